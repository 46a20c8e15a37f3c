/*
 * A flat table model over an in-memory list of change-log rows. setEntries replaces the whole list
 * with a model reset. data() maps each column to one LogEntry field, for display and tooltip
 * alike. LoadHistory reads the rows that setEntries is given.
 */
#include "shell/history_model.h"

HistoryModel::HistoryModel(QObject *parent) : QAbstractTableModel(parent)
{
}

void HistoryModel::setEntries(QList<LogEntry> entries)
{
    // A full reset makes attached views drop their selection and reread every row, which suits
    // replacing the whole list at once.
    beginResetModel();
    m_entries = std::move(entries);
    endResetModel();
}

void HistoryModel::clear()
{
    setEntries({});
}

int HistoryModel::rowCount(const QModelIndex &parent) const
{
    // Only the invisible root has children; any valid parent gets zero rows, which keeps the model
    // flat.
    return parent.isValid() ? 0 : int(m_entries.size());
}

int HistoryModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant HistoryModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_entries.size())
        return {};
    const LogEntry &entry = m_entries[index.row()];
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole: // the action and the user are often wider than their columns
        switch (index.column()) {
        case DateColumn:
            // The program's date format whatever the regional settings.
            return entry.DATAL.isValid() ? entry.DATAL.toString(QStringLiteral("dd.MM.yyyy"))
                                         : QString();
        case TimeColumn:
            return entry.ORA;
        case ActionColumn:
            return entry.ACTIUNE;
        case UserColumn:
            return entry.UTILIZATOR;
        }
        // Reached for a column number past UserColumn.
        return {};
    case Qt::TextAlignmentRole:
        if (index.column() == DateColumn || index.column() == TimeColumn)
            return int(Qt::AlignCenter);
        return int(Qt::AlignLeft | Qt::AlignVCenter);
    default:
        return {};
    }
}

QVariant HistoryModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Vertical headers and roles other than display fall back to the base class.
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    switch (section) {
    case DateColumn:
        return QStringLiteral("Data");
    case TimeColumn:
        return QStringLiteral("Ora");
    case ActionColumn:
        return QStringLiteral("Actiunea");
    case UserColumn:
        return QStringLiteral("Operator");
    }
    return {};
}

QList<LogEntry> LoadHistory(const DataSource &dataDir)
{
    // The comparator sorts rows by ascending IDLOG, so entry 0 is the oldest.
    return Table<LogEntry>(dataDir).select(
        {}, [](const LogEntry &a, const LogEntry &b) { return a.IDLOG < b.IDLOG; });
}
