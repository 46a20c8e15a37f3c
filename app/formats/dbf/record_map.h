#pragma once

#include "formats/dbf/dbf_header.h"
#include "platform/file_lock.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <mutex>
#include <unordered_map>
#include <vector>

// Where the rows of each value of one numeric column lie in one table file (the record
// numbers of every IDCON in Rate, say), so that one contract's rows are read without reading
// the whole table. The tables stay plain dBase files that other workstations and other
// programs write, so the map is a guess that every use checks, never a truth:
//  - before each use, under the file's lock, it catches up with the file: records appended
//    since are read from the last count it knew;
//  - a file replaced at its path (a pack, a restore, a new column), a changed layout, a count
//    that went down, a header date that went back, or a last known record that is no longer
//    the row it was makes it start again from one streamed pass over the file;
//  - whoever reads a record through it checks that the record holds the key; one that does
//    not means the map went stale in a way none of the above shows, and it is built again.
// Deleted records are never handed out: they are left out when the map is built and skipped
// by the reader when they were deleted since.
class RecordMap
{
public:
    // Reads the records [first, first + count) into `buffer`.
    using ReadRecords = std::function<void(qint64 first, qint64 count, QByteArray &buffer)>;

    struct FileState
    {
        FileIdentity identity;
        QByteArray date; // the header's three date bytes
        int headerLength = 0;
        int recordLength = 0;
        qint64 recordCount = 0;
    };

    // A run of consecutive record numbers.
    struct Run
    {
        qint64 first = 0;
        qint64 count = 0;
    };

    // Brings the map up to date with the file, whose key column is `key`.
    void update(const FileState &state, const DbfField &key, const ReadRecords &read);
    // Forgets everything and reads the whole file again.
    void rebuild(const FileState &state, const DbfField &key, const ReadRecords &read);

    // The records last seen holding `value`, in file order, joined into runs.
    std::vector<Run> runsOf(qint64 value) const;

    // Our own process wrote `count` whole records from record `first` on: keeps the copy of
    // the last known record current, so an update in place is not taken for a moved record.
    void noteWritten(qint64 first, const char *records, qint64 count);

    // How many times the map was built from the whole file (for the tests).
    int builds() const { return m_builds; }

private:
    static constexpr quint32 kNone = 0xFFFFFFFFu;
    struct Ends
    {
        quint32 first;
        quint32 last;
    };

    void readFrom(qint64 first, const DbfField &key, const ReadRecords &read);
    bool sameFile(const FileState &state) const;

    FileState m_state;                       // as last brought up to date
    QByteArray m_lastRecord;                 // the last known record without its flag
    std::vector<quint32> m_next;             // per record: the next record with the same value
    std::unordered_map<qint64, Ends> m_ends; // per value: its first and last record
    bool m_built = false;
    int m_builds = 0;
};

// The process's map of one column of one table file, with the mutex to hold while using it.
struct SharedRecordMap
{
    std::mutex mutex;
    RecordMap map;
};

// The map of `column` in the file at `path` (made empty on first use, kept for the process).
SharedRecordMap &RecordMapOf(const QString &path, const QByteArray &column);

// Empties every map kept for the file at `path`: the next use builds it from the file.
void ForgetRecordMaps(const QString &path);

// Calls `note` with every map kept for the file at `path`, its mutex held.
void ForEachRecordMapOf(const QString &path, const std::function<void(RecordMap &)> &note);
