#pragma once

#include "storage/data_source.h"
#include "storage/tables.h"

#include <QAbstractTableModel>
#include <QList>

// The rows of the change log as the history grid shows them, in the order given.
class HistoryModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Column { DateColumn, TimeColumn, ActionColumn, UserColumn, ColumnCount };

    explicit HistoryModel(QObject *parent = nullptr);

    void setEntries(QList<LogEntry> entries);
    void clear();
    const QList<LogEntry> &entries() const { return m_entries; }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

private:
    QList<LogEntry> m_entries;
};

// The change log of a data directory, oldest first (ascending IDLOG). StorageError when the
// log cannot be read.
QList<LogEntry> LoadHistory(const DataSource &dataDir);
