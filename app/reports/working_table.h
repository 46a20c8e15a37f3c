#pragma once

#include "core/storage_error.h"
#include "startup/program_state.h"
#include "storage/table.h"

#include <QFile>

// A table a report works in: a file of the temporary folder named by UniqueTempFile, created
// empty, and removed when the object goes, whichever way the work ends.
template <class Row> class WorkingTable
{
public:
    // Raises StorageError when no free name is left or the file cannot be created.
    WorkingTable(const Places &places, const QString &baseName)
        : m_table(Table<Row>::inFile(UniqueTempFile(places, baseName, QStringLiteral(".dbf"))))
    {
        if (m_table.path().isEmpty())
            throw StorageError(
                QStringLiteral("Nu gasesc un nume liber pentru tabela de lucru %1 in %2.")
                    .arg(baseName, places.tempFolder()));
        try {
            m_table.create();
        } catch (...) {
            QFile::remove(m_table.path());
            throw;
        }
    }
    ~WorkingTable() { remove(); }
    WorkingTable(const WorkingTable &) = delete;
    WorkingTable &operator=(const WorkingTable &) = delete;

    const Table<Row> &operator*() const { return m_table; }
    const Table<Row> *operator->() const { return &m_table; }

    // Removes the file before the end of the work.
    void remove()
    {
        if (!m_removed)
            QFile::remove(m_table.path());
        m_removed = true;
    }

private:
    Table<Row> m_table;
    bool m_removed = false;
};
