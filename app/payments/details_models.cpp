/*
 * Two flat Qt table models, one for installment lines and one for payment summaries. Each is
 * filled whole through setLines or setPayments inside a model reset. Its data answers font,
 * alignment and display roles per column, with dates and amounts shown as text through DayText and
 * AmountText. Header titles come from static lists indexed by the column enum values.
 */
#include "payments/details_models.h"

#include <QFont>

namespace {

QVariant boldFont()
{
    QFont font;
    font.setBold(true);
    return font;
}

// Amount columns are right-aligned and the rest left-aligned; both are vertically centred.
QVariant alignment(bool amount)
{
    return QVariant::fromValue(Qt::Alignment(amount ? Qt::AlignRight | Qt::AlignVCenter
                                                    : Qt::AlignLeft | Qt::AlignVCenter));
}

} // namespace

void InstallmentsModel::setLines(QList<InstallmentLine> lines)
{
    // The reset around the swap tells attached views to drop every cached row before the list
    // changes.
    beginResetModel();
    m_lines = std::move(lines);
    endResetModel();
}

int InstallmentsModel::rowCount(const QModelIndex &parent) const
{
    // Only the invisible root has rows, so any valid parent has none and the model stays a flat
    // table.
    return parent.isValid() ? 0 : int(m_lines.size());
}

int InstallmentsModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant InstallmentsModel::data(const QModelIndex &index, int role) const
{
    // The row bound check turns an index beyond the current list into an empty answer.
    if (!index.isValid() || index.row() >= m_lines.size())
        return {};
    const int column = index.column();
    // Only the RESTANTA, PENALTOT and DEACHITAT columns are bold; an empty QVariant leaves other
    // columns in the view's own font.
    if (role == Qt::FontRole)
        return column == RESTANTA || column == PENALTOT || column == DEACHITAT ? boldFont()
                                                                               : QVariant();
    if (role == Qt::TextAlignmentRole)
        return alignment(column != DATARATAS && column != DATAPENS);
    if (role != Qt::DisplayRole)
        return {};
    // Stored columns come from the installment row, while RESTANTA, PENALCUR, PENALTOT and
    // DEACHITAT come from its figures.
    const Installment &row = m_lines[index.row()].row;
    const InstallmentFigures &figures = m_lines[index.row()].figures;
    switch (column) {
    case NRRATA:
        return QString::number(row.NRRATA);
    case DATARATAS:
        return DayText(row.DATARATA);
    case DATAPENS:
        return DayText(row.DATAPEN);
    case RATAINI:
        return AmountText(row.RATAINI);
    case RATACALC:
        return AmountText(row.RATACALC);
    case ACHITAT:
        return AmountText(row.ACHITAT);
    case RESTANTA:
        return AmountText(figures.RESTANTA);
    case PENALREST:
        return AmountText(row.PENALREST);
    case PENALCUR:
        return AmountText(figures.PENALCUR);
    case PENALTOT:
        return AmountText(figures.PENALTOT);
    case DEACHITAT:
        return AmountText(figures.DEACHITAT);
    default:
        return {};
    }
}

QVariant InstallmentsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal)
        return {};
    if (role == Qt::FontRole)
        return section == RESTANTA || section == PENALTOT || section == DEACHITAT ? boldFont()
                                                                                  : QVariant();
    if (role != Qt::DisplayRole)
        return {};
    // The titles are built once, and their order must match the column enum values. QList::value
    // gives an empty string for a section past the end.
    static const QStringList titles = {
        QStringLiteral("Nr. rata"),           QStringLiteral("Data impunerii"),
        QStringLiteral("Data scadenta"),      QStringLiteral("Rata initiala"),
        QStringLiteral("Rata actualizata"),   QStringLiteral("Achitat"),
        QStringLiteral("Rest de plata"),      QStringLiteral("Penalitati Sold"),
        QStringLiteral("Penalitati curente"), QStringLiteral("Total"),
        QStringLiteral("De achitat")};
    return titles.value(section);
}

void PaymentsModel::setPayments(QList<PaymentSummary> payments)
{
    beginResetModel();
    m_payments = std::move(payments);
    endResetModel();
}

// This is a linear search that returns the first row whose IDCHIT matches, or -1 when there is
// none.
int PaymentsModel::rowOf(qint64 paymentId) const
{
    for (qsizetype i = 0; i < m_payments.size(); ++i) {
        if (m_payments[i].IDCHIT == paymentId)
            return int(i);
    }
    return -1;
}

int PaymentsModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_payments.size());
}

int PaymentsModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant PaymentsModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_payments.size())
        return {};
    const int column = index.column();
    if (role == Qt::FontRole)
        return column == TOTAL ? boldFont() : QVariant();
    // DOCJUS and DATACHITS are left-aligned; NRCHIT and the amounts are right-aligned.
    if (role == Qt::TextAlignmentRole)
        return alignment(column != DOCJUS && column != DATACHITS);
    if (role != Qt::DisplayRole)
        return {};
    const PaymentSummary &payment = m_payments[index.row()];
    switch (column) {
    case DOCJUS:
        return payment.DOCJUS;
    case NRCHIT:
        return QString::number(payment.NRCHIT);
    case DATACHITS:
        return DayText(payment.DATACHIT);
    case SUMA:
        return AmountText(payment.SUMA);
    case PENAL:
        return AmountText(payment.PENAL);
    case TOTAL:
        // TOTAL is not stored; it is obtained from PaymentSummary::TOTAL() on each request.
        return AmountText(payment.TOTAL());
    default:
        return {};
    }
}

QVariant PaymentsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal)
        return {};
    if (role == Qt::FontRole)
        return section == TOTAL ? boldFont() : QVariant();
    if (role != Qt::DisplayRole)
        return {};
    // There are six titles, one per column in enum order from DOCJUS to TOTAL.
    static const QStringList titles = {
        QStringLiteral("Tip"),           QStringLiteral("Numarul"),    QStringLiteral("Din data"),
        QStringLiteral("Rata achitata"), QStringLiteral("Penalitati"), QStringLiteral("Total")};
    return titles.value(section);
}
