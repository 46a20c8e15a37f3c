/*
 * Indexes, per table file and column, which records hold each integer key value. The index is kept
 * as chains: m_next links each record to the next one with the same value, and m_ends holds each
 * chain's first and last record. update either appends newly added records to the chains or
 * streams the whole file again. It decides this by comparing the header state and the bytes of the
 * last known record. readFrom reads in chunks through the caller's ReadRecords callback, and
 * runsOf walks one chain. A process-wide registry holds one mutex-guarded map per absolute path
 * and upper-cased column name.
 */
#include "formats/dbf/record_map.h"

#include "formats/dbf/dbf_table.h"
#include "formats/dbf/dbf_value.h"

#include <QFileInfo>

#include <map>
#include <memory>

namespace {

// Using the absolute path lets a relative and an absolute spelling of one file share a single
// entry.
QString mapKey(const QString &path)
{
    return QFileInfo(path).absoluteFilePath();
}

struct Registry
{
    std::mutex mutex;
    // Per file, per column name. The entries never move or go away while the process runs.
    std::map<QString, std::map<QByteArray, std::unique_ptr<SharedRecordMap>>> files;
};

Registry &registry()
{
    static Registry instance;
    return instance;
}

} // namespace

// A count that has only grown, with identity, layout and date not gone back, is taken for appends.
bool RecordMap::sameFile(const FileState &state) const
{
    // A dBase date holds the year as an offset from 1900 in its first byte, then month and
    // day, so the bytes compare in date order.
    return state.identity == m_state.identity && state.headerLength == m_state.headerLength &&
           state.recordLength == m_state.recordLength && state.recordCount >= m_state.recordCount &&
           state.date >= m_state.date;
}

void RecordMap::update(const FileState &state, const DbfField &key, const ReadRecords &read)
{
    if (!m_built || !sameFile(state)) {
        rebuild(state, key, read);
        return;
    }
    // A rewrite in place by another program moves rows without replacing the file; the row
    // that was last is then another row (or the same row, with no row before it moved).
    if (m_state.recordCount > 0) {
        QByteArray last;
        // mid(1) drops the deletion flag, so a record deleted since the last update still matches
        // and does not force a rebuild.
        read(m_state.recordCount - 1, 1, last);
        if (last.mid(1) != m_lastRecord) {
            rebuild(state, key, read);
            return;
        }
    }
    // The old count is saved before m_state is overwritten, because reading resumes at that index.
    const qint64 known = m_state.recordCount;
    m_state = state;
    if (state.recordCount > known)
        readFrom(known, key, read);
}

void RecordMap::rebuild(const FileState &state, const DbfField &key, const ReadRecords &read)
{
    m_next.clear();
    m_ends.clear();
    m_lastRecord.clear();
    m_state = state;
    m_built = true;
    ++m_builds;
    readFrom(0, key, read);
}

void RecordMap::readFrom(qint64 first, const DbfField &key, const ReadRecords &read)
{
    const qint64 total = m_state.recordCount;
    const int length = m_state.recordLength;
    // m_next is indexed by record number, so after a read its size equals the record count.
    m_next.reserve(size_t(total));
    QByteArray buffer;
    for (qint64 chunk = first; chunk < total; chunk += kDbfChunkRecords) {
        const qint64 count = qMin<qint64>(kDbfChunkRecords, total - chunk);
        read(chunk, count, buffer);
        const char *record = buffer.constData();
        for (qint64 i = 0; i < count; ++i, record += length) {
            const auto number = quint32(chunk + i);
            // Deleted records still get an entry, which keeps each vector index equal to its
            // record number.
            m_next.push_back(kNone);
            if (record[0] == DbfHeader::kDeletedFlag)
                continue;
            const qint64 value = DbfValue::integer(record, key);
            // If value 7 sits in records 2 and 5, the first gives m_ends[7] = {2, 2}; the second
            // sets m_next[2] = 5 and last = 5.
            const auto [found, inserted] = m_ends.try_emplace(value, Ends{number, number});
            if (!inserted) {
                m_next[found->second.last] = number;
                found->second.last = number;
            }
        }
        // Only the final chunk holds the last record, which is kept without its flag.
        if (chunk + count == total)
            m_lastRecord = QByteArray(buffer.constData() + (count - 1) * length + 1, length - 1);
    }
}

std::vector<RecordMap::Run> RecordMap::runsOf(qint64 value) const
{
    std::vector<Run> runs;
    const auto found = m_ends.find(value);
    if (found == m_ends.end())
        return runs;
    for (quint32 record = found->second.first; record != kNone; record = m_next[record]) {
        // Chains run in file order, so records 2, 3, 4 and 9 give the runs {2, 3} and {9, 1}.
        if (!runs.empty() && runs.back().first + runs.back().count == qint64(record))
            ++runs.back().count;
        else
            runs.push_back({qint64(record), 1});
    }
    return runs;
}

void RecordMap::noteWritten(qint64 first, const char *records, qint64 count)
{
    const int length = m_state.recordLength;
    const qint64 last = m_state.recordCount - 1;
    // The copy changes only when the written range covers the last known record. With first = 10,
    // count = 5 and last = 12, the record at index 2 of `records` is copied.
    if (!m_built || length <= 0 || last < first || last >= first + count)
        return;
    m_lastRecord = QByteArray(records + (last - first) * length + 1, length - 1);
}

SharedRecordMap &RecordMapOf(const QString &path, const QByteArray &column)
{
    Registry &maps = registry();
    std::lock_guard lock(maps.mutex);
    // operator[] creates the inner map and a null entry on first use; unique_ptr keeps every map's
    // address fixed.
    std::unique_ptr<SharedRecordMap> &entry = maps.files[mapKey(path)][column.toUpper()];
    if (!entry)
        entry = std::make_unique<SharedRecordMap>();
    return *entry;
}

void ForEachRecordMapOf(const QString &path, const std::function<void(RecordMap &)> &note)
{
    Registry &maps = registry();
    std::unique_lock lock(maps.mutex);
    const auto found = maps.files.find(mapKey(path));
    if (found == maps.files.end())
        return;
    std::vector<SharedRecordMap *> entries;
    for (auto &[column, entry] : found->second)
        entries.push_back(entry.get());
    // The registry lock is released before any entry's mutex is taken. The pointers stay valid
    // because entries are never removed.
    lock.unlock();
    for (SharedRecordMap *entry : entries) {
        std::lock_guard entryLock(entry->mutex);
        note(entry->map);
    }
}

void ForgetRecordMaps(const QString &path)
{
    // A default RecordMap is not built, so the next update rebuilds it; this also resets the build
    // count to zero.
    ForEachRecordMapOf(path, [](RecordMap &map) { map = RecordMap(); });
}
