/*
 * Builds and serves the contract grid. LoadContractList first sums the unpaid part of every
 * installment per contract, then walks the contracts, keeping only those that have installments
 * and gathering the distinct names and ROL numbers. ContractListModel holds those rows in m_rows,
 * sorted on the chosen column, plus m_shown, the indices of the rows that pass the filter; the
 * grid sees rows only through m_shown. Because sorting moves rows inside m_rows, every sort must
 * be followed by a refilter inside the same model reset. FilterGuard folds requests that arrive
 * while a filter is being applied into one more run.
 */
#include "contracts/contract_list_model.h"

#include "contracts/contract_rules.h"
#include "contracts/contract_search.h"
#include "core/fixed_point.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <cmath>

namespace {

// QString's operator< compares UTF-16 code units, so the filter lists come out case-sensitive and
// not in locale order.
QStringList sortedDistinct(const QSet<QString> &values)
{
    QStringList list(values.cbegin(), values.cend());
    std::sort(list.begin(), list.end());
    return list;
}

// Three-way result built from operator< alone for non-strings: 3 against 5 gives -1, 5 against 3
// gives 1, equal values give 0.
template <class Value> int compareValues(const Value &a, const Value &b)
{
    if constexpr (std::is_same_v<Value, QString>)
        return a.compare(b);
    else
        return a < b ? -1 : (b < a ? 1 : 0);
}

// Compares two contracts on the stored column behind a grid column; 0 when they tie.
int compareOn(int column, const Contract &a, const Contract &b)
{
    // Every column not listed here, RestantaColumn and -1 among them, takes the default branch.
    switch (column) {
    case ContractListModel::NumberColumn:
        return compareValues(a.NRCON, b.NRCON);
    case ContractListModel::DateColumn:
        return compareValues(a.DATACON, b.DATACON);
    case ContractListModel::DurationColumn:
        return compareValues(a.NRRATE, b.NRRATE);
    case ContractListModel::ActiveColumn:
        return compareValues(a.ACTIV, b.ACTIV);
    case ContractListModel::NameColumn:
        return compareValues(a.NUME, b.NUME);
    case ContractListModel::RolColumn:
        return compareValues(a.ROL, b.ROL);
    case ContractListModel::CnpColumn:
        return compareValues(a.CNP, b.CNP);
    case ContractListModel::AddressColumn:
        return compareValues(a.ADRESA, b.ADRESA);
    case ContractListModel::LocalityColumn:
        return compareValues(a.LOC, b.LOC);
    case ContractListModel::CountyColumn:
        return compareValues(a.JUD, b.JUD);
    case ContractListModel::SurfaceColumn:
        return compareValues(a.SUPRAFT, b.SUPRAFT);
    case ContractListModel::ValueColumn:
        return compareValues(a.RATA, b.RATA);
    case ContractListModel::CurrencyColumn:
        return compareValues(a.MONEDA, b.MONEDA);
    case ContractListModel::FirstInstallColumn:
        return compareValues(a.DATARATA1, b.DATARATA1);
    case ContractListModel::StopColumn:
        return compareValues(a.StopPen, b.StopPen);
    default: // the default order
        // The date decides first. Only contracts of the same day go on to NRCON, so two contracts
        // of one day numbered 4 and 9 put 4 first.
        if (const int byDate = compareValues(a.DATACON, b.DATACON))
            return byDate;
        return compareValues(a.NRCON, b.NRCON);
    }
}

// Rounds to the nearest whole FixedPoint4 unit before formatting, so a stored double that sits a
// hair below a unit boundary still shows the intended digits rather than a truncated one.
QString surfaceText(double surface)
{
    return FixedPoint4::fromUnits(qint64(std::llround(surface * double(FixedPoint4::kScale))))
        .text();
}

} // namespace

// A contract missing from `unpaid` has no installments and gets no row. Its name and ROL still go
// into the filter lists, which are tested for blankness after trimming but stored untrimmed.
ContractListData LoadContractList(const DataSource &dataDir)
{
    // Installments first: the contracts without any are left out of the list.
    const QHash<qint64, Amount> unpaid = Table<Installment>(dataDir).sumByKey(
        &Installment::IDCON, &Installment::RATACALC, &Installment::ACHITAT);

    ContractListData data;
    QSet<QString> names;
    QSet<QString> rols;
    Table<Contract>(dataDir).forEach([&](const Contract &contract) {
        if (!contract.NUME.trimmed().isEmpty())
            names.insert(contract.NUME);
        if (!contract.ROL.trimmed().isEmpty())
            rols.insert(contract.ROL);
        // One lookup both tests for installments and yields the amount due.
        const auto due = unpaid.constFind(contract.IDCON);
        if (due != unpaid.cend())
            data.rows.append(ContractListRow{contract, due.value(), SearchKeyOf(contract)});
    });
    data.names = sortedDistinct(names);
    data.rols = sortedDistinct(rols);
    return data;
}

bool ContractFilter::accepts(const Contract &contract) const
{
    return (!name || contract.NUME == *name) && (!rol || contract.ROL == *rol) &&
           (!activeOnly || contract.ACTIV == kActiveYes);
}

// m_count counts requests. A request that finds it above zero, because the guard is held or apply
// is running, only bumps it. For example, if apply calls request twice, m_count reaches 3, `seen`
// is 3 and apply runs once more. release() sets the count to zero, so requests swallowed while
// held are not replayed.
void FilterGuard::request(const std::function<void()> &apply)
{
    if (++m_count > 1)
        return;
    int seen = 0;
    do {
        m_count = 1;
        apply();
        seen = m_count;
        m_count = 0;
    } while (seen > 1);
}

ContractListModel::ContractListModel(QObject *parent) : QAbstractTableModel(parent)
{
}

// The first reset empties and closes the list before reading. If LoadContractList throws, the grid
// is then left closed rather than showing stale rows. The names and ROL lists keep their previous
// values until a reading succeeds.
void ContractListModel::reload(const DataSource &dataDir)
{
    beginResetModel();
    m_open = false;
    m_rows.clear();
    m_shown.clear();
    endResetModel();

    ContractListData data = LoadContractList(dataDir);
    beginResetModel();
    m_rows = std::move(data.rows);
    m_names = std::move(data.names);
    m_rols = std::move(data.rols);
    m_open = true;
    // sortRows must come before refilter, because m_shown holds positions in m_rows.
    sortRows();
    refilter();
    endResetModel();
}

void ContractListModel::close()
{
    // Unlike reload, close keeps m_names and m_rols.
    beginResetModel();
    m_open = false;
    m_rows.clear();
    m_shown.clear();
    endResetModel();
}

void ContractListModel::resetOrder()
{
    m_orderColumn = -1;
    m_sortOrder = Qt::AscendingOrder;
}

bool ContractListModel::canOrderBy(int column) const
{
    // With zero or one row shown there is nothing to reorder, so the click is refused.
    return column >= 0 && column < ColumnCount && column != RestantaColumn && m_shown.size() > 1;
}

bool ContractListModel::orderBy(int column, Qt::SortOrder order)
{
    if (!canOrderBy(column))
        return false;
    beginResetModel();
    m_orderColumn = column;
    m_sortOrder = order;
    sortRows();
    // After the sort, the old indices in m_shown point at other rows, so the filter is run again
    // over the whole list.
    refilter();
    endResetModel();
    return true;
}

void ContractListModel::setFilter(const ContractFilter &filter)
{
    // An empty previous search is contained in every query, so the first letter typed after
    // clearing the search also takes the narrowing path.
    QString foldedSearch = FoldForSearch(filter.search);
    // A letter typed at the end (or anywhere) of the query can only take rows away: a row that
    // holds the longer query holds the shorter one, so only the rows shown are tried again.
    const bool narrowing = m_open && filter.name == m_filter.name && filter.rol == m_filter.rol &&
                           filter.activeOnly == m_filter.activeOnly &&
                           foldedSearch.contains(m_foldedSearch);
    beginResetModel();
    m_filter = filter;
    m_foldedSearch = std::move(foldedSearch);
    if (narrowing)
        narrowShown();
    else
        refilter();
    endResetModel();
}

int ContractListModel::rowOf(qint64 contractId) const
{
    // Linear scan over the shown rows only. A contract that is filtered out, or not read at all,
    // gives -1.
    for (int i = 0; i < m_shown.size(); ++i) {
        if (m_rows.at(m_shown.at(i)).contract.IDCON == contractId)
            return i;
    }
    return -1;
}

void ContractListModel::sortRows()
{
    // Ties fall back on IDCON, so that equal keys keep one order through every reload.
    const int column = m_orderColumn;
    const bool descending = m_sortOrder == Qt::DescendingOrder;
    std::sort(m_rows.begin(), m_rows.end(),
              [column, descending](const ContractListRow &a, const ContractListRow &b) {
                  int order = compareOn(column, a.contract, b.contract);
                  if (order == 0)
                      order = compareValues(a.contract.IDCON, b.contract.IDCON);
                  // The IDCON tie-break is flipped along with the key, so a descending list is the
                  // exact reverse of the ascending one.
                  return descending ? order > 0 : order < 0;
              });
}

void ContractListModel::refilter()
{
    // Walking m_rows in order keeps the shown rows in the sorted order.
    m_shown.clear();
    for (int i = 0; i < m_rows.size(); ++i) {
        const ContractListRow &row = m_rows.at(i);
        if (m_filter.accepts(row.contract) && MatchesSearch(row.searchKey, m_foldedSearch))
            m_shown.append(i);
    }
}

void ContractListModel::narrowShown()
{
    const auto unmatched = [this](int i) {
        return !MatchesSearch(m_rows.at(i).searchKey, m_foldedSearch);
    };
    // remove_if keeps the surviving indices in their existing order, so no sort is needed.
    m_shown.erase(std::remove_if(m_shown.begin(), m_shown.end(), unmatched), m_shown.end());
}

int ContractListModel::rowCount(const QModelIndex &parent) const
{
    // The model is a flat table: no index has children.
    return parent.isValid() ? 0 : int(m_shown.size());
}

int ContractListModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QString ContractListModel::stopText(DayNumber stopPen)
{
    // kNoStopDate is the value meaning no stop is set, shown as "-".
    return stopPen == kNoStopDate ? QStringLiteral("-")
                                  : stopPen.toDate().toString(QStringLiteral("dd.MM.yyyy"));
}

QVariant ContractListModel::data(const QModelIndex &index, int role) const
{
    // Out-of-range columns are not rejected here; they reach the default branch of the switch
    // below.
    if (!index.isValid() || index.row() >= m_shown.size())
        return {};
    const ContractListRow &row = rowAt(index.row());
    const Contract &c = row.contract;
    // Numeric columns are right-aligned so that digits line up; every other column is
    // left-aligned.
    if (role == Qt::TextAlignmentRole) {
        switch (index.column()) {
        case NumberColumn:
        case DurationColumn:
        case RestantaColumn:
        case SurfaceColumn:
        case ValueColumn:
            return QVariant::fromValue(Qt::Alignment(Qt::AlignRight | Qt::AlignVCenter));
        default:
            return QVariant::fromValue(Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter));
        }
    }
    if (role != Qt::DisplayRole)
        return {};
    switch (index.column()) {
    case NumberColumn:
        return QString::number(c.NRCON);
    case DateColumn:
        return DayText(c.DATACON);
    case DurationColumn:
        return QString::number(c.NRRATE);
    case RestantaColumn:
        return AmountText(row.restanta);
    case ActiveColumn:
        return c.ACTIV;
    case NameColumn:
        return c.NUME;
    case RolColumn:
        return c.ROL;
    case CnpColumn:
        return c.CNP;
    case AddressColumn:
        return c.ADRESA;
    case LocalityColumn:
        return c.LOC;
    case CountyColumn:
        return c.JUD;
    case SurfaceColumn:
        return surfaceText(c.SUPRAFT);
    case ValueColumn:
        return AmountText(c.RATA);
    case CurrencyColumn:
        return c.MONEDA;
    case FirstInstallColumn:
        return DayText(c.DATARATA1);
    case StopColumn:
        return stopText(c.StopPen);
    default:
        return {};
    }
}

QVariant ContractListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // The heading is also what a screen reader says for the column.
    if (orientation != Qt::Horizontal ||
        (role != Qt::DisplayRole && role != Qt::AccessibleTextRole))
        return QAbstractTableModel::headerData(section, orientation, role);
    // The titles must stay in the order of the Column enum, one per column. value() gives an empty
    // string for a section past the end.
    static const QStringList titles = {
        QStringLiteral("Numarul"),
        QStringLiteral("Din data"),
        QStringLiteral("Durata (ani)"),
        QStringLiteral("Suma restanta"),
        QStringLiteral("Activ"),
        QStringLiteral("Nume si prenume"),
        QStringLiteral("ROL"),
        QStringLiteral("CNP / CUI"),
        QStringLiteral("Adresa"),
        QStringLiteral("Localitatea"),
        QStringLiteral("Judetul"),
        QStringLiteral("Suprafata concesionata"),
        QStringLiteral("Rata"),
        QStringLiteral("Moneda"),
        QStringLiteral("Data primei rate"),
        QStringLiteral("Oprire Penalitati"),
    };
    return titles.value(section);
}
