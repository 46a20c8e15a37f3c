#pragma once

#include "core/amount.h"
#include "storage/data_source.h"
#include "storage/tables.h"

#include <QAbstractTableModel>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// One line of the contract list: the contract and what is still unpaid on its whole schedule.
struct ContractListRow
{
    Contract contract;
    Amount restanta;   // sum of RATACALC - ACHITAT over every installment, without penalties
    QString searchKey; // SearchKeyOf(contract), folded once at reading, never per keystroke
};

// What the list was read from: one row per contract that has installments, and the distinct
// non-blank names and ROL numbers of every contract, in ascending order, for the filter lists.
struct ContractListData
{
    QList<ContractListRow> rows; // Contract file order
    QStringList names;
    QStringList rols;
};

// Reads Contract once and streams Rate once (the installments are summed, never kept).
// Raises StorageError.
ContractListData LoadContractList(const DataSource &dataDir);

// The filters of the list. An absent name or ROL is "* indiferent *"; an empty search lets
// every row through.
struct ContractFilter
{
    std::optional<QString> name;
    std::optional<QString> rol;
    bool activeOnly = false;
    QString search; // as typed in "Cauta"

    // The name, ROL and active-only conditions; the search needs the row's folded key.
    bool accepts(const Contract &contract) const;
};

// Holds back the filter while the filter lists are refilled, and applies it once more when a
// request arrives while it is being applied, so the list never misses the last change.
class FilterGuard
{
public:
    // While held, every request is counted and swallowed.
    void hold() { m_count = 1; }
    void release() { m_count = 0; }
    bool held() const { return m_count > 0; }
    // Runs `apply` unless held; again while requests came in during the run.
    void request(const std::function<void()> &apply);

private:
    int m_count = 0;
};

// The list as the grid shows it: the rows of the last reading, in the chosen order, narrowed by
// the filter. Filtering and ordering work on the rows read, without reading the tables again.
class ContractListModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    // The grid's columns, in order.
    enum Column {
        NumberColumn,       // NRCON
        DateColumn,         // DATACONS
        DurationColumn,     // NRRATE
        RestantaColumn,     // RESTANTA
        ActiveColumn,       // ACTIV
        NameColumn,         // NUME
        RolColumn,          // ROL
        CnpColumn,          // CNP
        AddressColumn,      // ADRESA
        LocalityColumn,     // LOC
        CountyColumn,       // JUD
        SurfaceColumn,      // SUPRAFT
        ValueColumn,        // RATA
        CurrencyColumn,     // MONEDA
        FirstInstallColumn, // DATARATA1S
        StopColumn,         // StopPenS
        ColumnCount
    };

    explicit ContractListModel(QObject *parent = nullptr);

    // Replaces the rows with a fresh reading, in the current order and through the current
    // filter. Raises StorageError (the list is then closed).
    void reload(const DataSource &dataDir);
    // Lets the rows go: the list is closed and shows nothing.
    void close();
    bool isOpen() const { return m_open; }

    // The default order: by DATACON, then NRCON. Takes effect at the next reload.
    void resetOrder();
    // Whether a click on the title of `column` reorders the list: not RESTANTA, and only when
    // more than one row is shown.
    bool canOrderBy(int column) const;
    // Orders by the stored Contract column behind `column` from now on (also through reloads
    // until resetOrder): by value, so amounts and dates never order as text. Descending is the
    // ascending order turned round, ties included. Returns false, changing nothing, when
    // refused.
    [[nodiscard]] bool orderBy(int column, Qt::SortOrder order = Qt::AscendingOrder);
    // The column the list is ordered by, or -1 for the default order.
    int orderColumn() const { return m_orderColumn; }
    Qt::SortOrder sortOrder() const { return m_sortOrder; }

    void setFilter(const ContractFilter &filter);
    const ContractFilter &filter() const { return m_filter; }

    // The distinct names and ROL numbers of the last reading.
    const QStringList &names() const { return m_names; }
    const QStringList &rols() const { return m_rols; }

    const ContractListRow &rowAt(int row) const { return m_rows.at(m_shown.at(row)); }
    // The shown row of contract `contractId`, or -1.
    int rowOf(qint64 contractId) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

    // "-" when no stop date is set, else the date as dd.MM.yyyy.
    static QString stopText(DayNumber stopPen);

private:
    void sortRows();
    void refilter();
    // Drops from the rows shown those the (longer) search no longer matches.
    void narrowShown();

    QList<ContractListRow> m_rows; // every row read, in the current order
    QList<int> m_shown;            // indices into m_rows that pass the filter
    QStringList m_names;
    QStringList m_rols;
    ContractFilter m_filter;
    QString m_foldedSearch; // m_filter.search folded, once per change of the filter
    int m_orderColumn = -1;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
    bool m_open = false;
};
