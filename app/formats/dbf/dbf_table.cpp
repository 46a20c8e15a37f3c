/*
 * Carries out each DbfTable operation on a freshly opened, locked file: openTable locks it and
 * parses its header, and readRecords brings records in chunks of kDbfChunkRecords. Writes either
 * patch the file in place (append, modify, modifyKey, setHeaderDate) or build a whole new file
 * aside through SafeFile and rename it in (create, pack, addColumn). WriteTarget lets an optional
 * filter stand between a write and the file. Keyed operations hold the shared record map of a path
 * and column under its mutex, and readKeyed checks the records it names, rebuilding the map once
 * when it is out of step.
 */
#include "formats/dbf/dbf_table.h"

#include "core/storage_error.h"
#include "formats/dbf/dbf_value.h"
#include "formats/dbf/record_map.h"
#include "platform/file_lock.h"
#include "platform/machine_paths.h"
#include "platform/safe_file.h"

#include <QDir>
#include <QFileInfo>
#include <cstring>

namespace {

// What every operation works from: the locked file, the header's raw bytes exactly headerLength
// long, and the parsed header.
struct OpenTable
{
    LockedFile file;
    QByteArray headerBytes;
    DbfHeader header;
};

// Opens and locks the table and reads its header; raises StorageError on any failure.
void openTable(OpenTable &table, const QString &path, QIODevice::OpenMode mode, LockKind kind,
               bool wait = true)
{
    if (!table.file.open(path, mode, kind, wait))
        throw StorageError(table.file.errorString());
    QFile &file = table.file.file();
    // A file shorter than 32 bytes gives an announced length of 0, so nothing more is read and
    // parse reports the header as incomplete.
    const QByteArray fixed = file.read(32);
    const qint64 headerLength = DbfHeader::announcedHeaderLength(fixed);
    QByteArray bytes = fixed;
    if (headerLength > fixed.size())
        bytes += file.read(headerLength - fixed.size());
    QString why;
    auto header = DbfHeader::parse(bytes, file.size(), &why);
    if (!header)
        throw StorageError(QStringLiteral("Tabela %1 este deteriorata: %2.").arg(path, why));
    // Only the header's own bytes are kept; the write paths patch bytes 1..7 of this copy and
    // write them back rather than serializing the header anew.
    table.headerBytes = bytes.left(header->headerLength());
    table.header = *header;
}

qint64 recordOffset(const DbfHeader &header, qint64 index)
{
    // A 97-byte header and 16-byte records put record 3 at 97 + 3 * 16 = 145.
    return header.headerLength() + index * header.recordLength();
}

// Reads the records [first, first + count) into `buffer`.
void readRecords(OpenTable &table, qint64 first, qint64 count, QByteArray &buffer,
                 const QString &path)
{
    QFile &file = table.file.file();
    // A failed seek or a short read raises, so a caller never works on a partly filled buffer.
    const qint64 length = count * table.header.recordLength();
    buffer.resize(length);
    if (!file.seek(recordOffset(table.header, first)) || file.read(buffer.data(), length) != length)
        throw StorageError(QStringLiteral("Nu pot citi tabela %1.").arg(path));
}

void writeAll(QIODevice &device, const QByteArray &bytes, const QString &path)
{
    if (device.write(bytes) != bytes.size())
        throw StorageError(
            QStringLiteral("Nu pot scrie tabela %1: %2").arg(path, device.errorString()));
}

// The device a writer writes `file` through: the file itself, or the filter's device.
class WriteTarget
{
public:
    // m_filtered is declared before m_device, so it is set first and m_device can refer to it; an
    // empty filter, or one that returns null, sends writes to the file itself.
    WriteTarget(QIODevice &file, const WriteFilter &filter)
        : m_filtered(filter ? filter(file) : nullptr), m_device(m_filtered ? *m_filtered : file)
    {
    }
    QIODevice &device() { return m_device; }
    bool isFiltered() const { return m_filtered != nullptr; }

private:
    std::unique_ptr<QIODevice> m_filtered;
    QIODevice &m_device;
};

RecordMap::FileState fileStateOf(OpenTable &table)
{
    // The facts of the file as opened, handed to the map on update and rebuild: its identity,
    // header date, lengths and record count.
    RecordMap::FileState state;
    state.identity = table.file.identity();
    state.date = table.headerBytes.mid(1, 3);
    state.headerLength = table.header.headerLength();
    state.recordLength = table.header.recordLength();
    state.recordCount = table.header.recordCount();
    return state;
}

// The records of one key value read through the map, in runs of consecutive records.
struct KeyedRecords
{
    std::vector<RecordMap::Run> runs;
    std::vector<QByteArray> bytes; // per run
};

// Reads the records the map gives for `key` and checks each: a live record that does not hold
// the key means the map is stale, so it is built again and the records read again. Records
// deleted since the map last saw them are left in the buffers for the caller to skip.
KeyedRecords readKeyed(OpenTable &table, RecordMap &map, const DbfField &keyField, qint64 key,
                       const QString &path)
{
    const RecordMap::ReadRecords read = [&](qint64 first, qint64 count, QByteArray &buffer) {
        readRecords(table, first, count, buffer, path);
    };
    const RecordMap::FileState state = fileStateOf(table);
    map.update(state, keyField, read);
    const int length = table.header.recordLength();
    // At most two passes: a stale first pass rebuilds the map, and a stale second one raises.
    for (int attempt = 0;; ++attempt) {
        KeyedRecords found;
        found.runs = map.runsOf(key);
        bool stale = false;
        for (const RecordMap::Run &run : found.runs) {
            // A run reaching past the count, such as first 10 and count 3 in a table of 12
            // records, cannot be read and marks the map stale.
            if (run.first + run.count > table.header.recordCount()) {
                stale = true;
                break;
            }
            QByteArray &buffer = found.bytes.emplace_back();
            readRecords(table, run.first, run.count, buffer, path);
            for (qint64 i = 0; i < run.count && !stale; ++i) {
                const char *record = buffer.constData() + i * length;
                // Deleted records are not held to the key; only a live record holding another key
                // marks the map stale.
                stale = record[0] != DbfHeader::kDeletedFlag &&
                        DbfValue::integer(record, keyField) != key;
            }
            if (stale)
                break;
        }
        if (!stale)
            return found;
        // Under the lock the file cannot change, so a map just built from it is never stale.
        if (attempt > 0)
            throw StorageError(QStringLiteral("Tabela %1: nu pot gasi inregistrarile cheii %2.")
                                   .arg(path)
                                   .arg(key));
        map.rebuild(state, keyField, read);
    }
}

const QString kCannotWrite = QStringLiteral("Nu pot scrie tabela %1: %2");
const QString kCannotWriteWhat = QStringLiteral("Nu pot scrie tabela.");

// Writes through the copy aside, failing with the copy's own message (a full disk named so)
// or, when a filter stands between, with the filter's reason; the copy is cancelled.
void writeAside(SafeFile &saved, QIODevice &device, const QByteArray &bytes)
{
    if (device.write(bytes) != bytes.size()) {
        const QString message = saved.message(kCannotWrite, kCannotWriteWhat, device.errorString());
        saved.cancel();
        throw StorageError(message);
    }
}

void commit(SafeFile &saved)
{
    if (!saved.commit())
        throw StorageError(saved.message(kCannotWrite, kCannotWriteWhat));
}

// Writes `bytes` at `offset` of a table changed in place, straight through the file's handle
// (or through the filter when there is one), counting `written`. Returns 0, the system's error
// code, or -1 when the filter failed with a reason of its own.
int writeInPlace(WriteTarget &target, QFileDevice &file, qint64 offset, const QByteArray &bytes,
                 qint64 &written)
{
    qint64 room = bytes.size();
    // The fault code from SafeFile::injectedWriteFault, given the bytes written so far and this
    // write's size, is returned only after the write is done, so the caller's rollback runs over
    // bytes that did reach the file.
    const int injected = SafeFile::injectedWriteFault(written, room);
    if (target.isFiltered()) {
        QIODevice &out = target.device();
        // Through a filter the underlying file is flushed as well, and any failure is reported as
        // -1 so that the caller takes the filter's own error text.
        if (!out.seek(offset) || out.write(bytes.constData(), room) != room || !file.flush())
            return -1;
    } else if (const int error = WriteToFile(file, offset, bytes.constData(), room); error != 0) {
        return error;
    }
    // written adds up across calls, so append's two writes share one running count.
    written += room;
    return injected;
}

} // namespace

void DbfTable::fail(const QString &why) const
{
    throw StorageError(QStringLiteral("Tabela %1: %2").arg(QDir::toNativeSeparators(m_path), why));
}

void DbfTable::create(const QString &path, const QList<DbfColumn> &columns,
                      const WriteFilter &filter)
{
    // The header, with a record count of 0, and the end-of-file marker go to the copy aside and
    // are renamed into place only by commit; a filter sees both.
    SafeFile out(path);
    if (!out.open())
        throw StorageError(out.message(QStringLiteral("Nu pot crea tabela %1: %2"),
                                       QStringLiteral("Nu pot crea tabela.")));
    WriteTarget target(out, filter);
    writeAside(out, target.device(),
               DbfHeader::forColumns(columns).serialize() + DbfHeader::kEndOfFile);
    commit(out);
}

DbfHeader DbfTable::header() const
{
    OpenTable table;
    openTable(table, m_path, QIODevice::ReadOnly, LockKind::Shared);
    return table.header;
}

void DbfTable::scan(const std::function<void(const DbfHeader &)> &begin,
                    const std::function<bool(const char *record)> &visit) const
{
    OpenTable table;
    openTable(table, m_path, QIODevice::ReadOnly, LockKind::Shared);
    if (begin)
        begin(table.header);
    const qint64 total = table.header.recordCount();
    const int length = table.header.recordLength();
    QByteArray buffer;
    // A table of 20000 records is read in chunks of 8192, 8192 and 3616, reusing one buffer.
    for (qint64 first = 0; first < total; first += kDbfChunkRecords) {
        const qint64 count = qMin<qint64>(kDbfChunkRecords, total - first);
        readRecords(table, first, count, buffer, m_path);
        const char *record = buffer.constData();
        for (qint64 i = 0; i < count; ++i, record += length) {
            if (record[0] == DbfHeader::kDeletedFlag)
                continue;
            if (!visit(record))
                return;
        }
    }
}

void DbfTable::scanKey(const QByteArray &keyColumn, qint64 key,
                       const std::function<void(const DbfHeader &)> &begin,
                       const std::function<bool(const char *record)> &visit) const
{
    OpenTable table;
    openTable(table, m_path, QIODevice::ReadOnly, LockKind::Shared);
    const int keyIndex = table.header.fieldIndex(keyColumn);
    if (keyIndex < 0) {
        // Without that column this handle is closed, and scan opens and locks the file again from
        // the start.
        table.file.close();
        scan(begin, visit);
        return;
    }
    if (begin)
        begin(table.header);
    SharedRecordMap &shared = RecordMapOf(m_path, keyColumn);
    // The map's mutex is held until return, through the reads and every call of visit.
    std::lock_guard mapLock(shared.mutex);
    const KeyedRecords found =
        readKeyed(table, shared.map, table.header.fields()[keyIndex], key, m_path);
    const int length = table.header.recordLength();
    for (const QByteArray &buffer : found.bytes) {
        for (qsizetype offset = 0; offset < buffer.size(); offset += length) {
            const char *record = buffer.constData() + offset;
            if (record[0] != DbfHeader::kDeletedFlag && !visit(record))
                return;
        }
    }
}

void DbfTable::append(qsizetype count,
                      const std::function<void(const DbfHeader &, qsizetype, char *)> &fill)
{
    // Nothing is opened or stamped when there is nothing to add.
    if (count <= 0)
        return;
    OpenTable table;
    openTable(table, m_path, QIODevice::ReadWrite, LockKind::Exclusive);
    const DbfHeader &header = table.header;
    const int length = header.recordLength();
    // Each record starts as blanks, flag byte included, so a fill that leaves the flag alone makes
    // a live record.
    QByteArray records(count * length, ' ');
    for (qsizetype i = 0; i < count; ++i)
        fill(header, i, records.data() + i * length);
    records.append(DbfHeader::kEndOfFile);

    // The records go in before the count that announces them, so a reader never sees a
    // count that reaches past the data. Whatever fails, the file is put back as it was: the
    // old header bytes go back over whatever reached them (in place, so no room is needed) and
    // the file is cut to its old length.
    QFile &file = table.file.file();
    const qint64 oldSize = file.size();
    // Bytes 1..7 hold the date and the count: the part that the header write below replaces and a
    // rollback restores.
    const QByteArray oldCount = table.headerBytes.mid(1, 7);
    const qint64 end = recordOffset(header, header.recordCount());
    // What lies past the last record now (the end marker) is overwritten by the first record.
    QByteArray oldTail;
    // With 5 records of 16 bytes after a 97-byte header, end is 177, and a 178-byte file has its
    // one-byte end marker as the tail. The tail is read before anything is written, so that it can
    // be put back.
    if (oldSize > end &&
        (!file.seek(end) || (oldTail = file.read(oldSize - end)).size() != oldSize - end))
        fail(QStringLiteral("nu pot adauga inregistrari"));
    WriteTarget target(file, m_writeFilter);
    qint64 written = 0;
    // records carries its own end marker after the new last record.
    int error = writeInPlace(target, file, end, records, written);
    const bool recordsWritten = error == 0;
    if (recordsWritten) {
        StampHeader(table.headerBytes, header.recordCount() + count);
        error = writeInPlace(target, file, 1, table.headerBytes.mid(1, 7), written);
    }
    if (error == 0)
        return;
    // A negative code means the filter failed, and its device holds the reason; otherwise the
    // system's code is turned into text.
    const QString reason =
        error < 0 ? target.device().errorString() : SystemErrorText(error, m_path);
    // The header is put back only when its write was tried; then the old tail goes back over the
    // first new record and the file is cut to its old size.
    if (recordsWritten)
        WriteToFile(file, 1, oldCount.constData(), oldCount.size());
    WriteToFile(file, end, oldTail.constData(), oldTail.size());
    file.resize(oldSize);
    // A full disk gets a message of its own, led by the system's reason.
    if (IsDiskFullError(error))
        throw StorageError(QStringLiteral("%1. Nu pot adauga inregistrari in tabela.").arg(reason));
    fail(recordsWritten ? QStringLiteral("nu pot actualiza antetul: %1").arg(reason)
                        : QStringLiteral("nu pot adauga inregistrari: %1").arg(reason));
}

qint64 DbfTable::modify(const std::function<void(const DbfHeader &)> &begin,
                        const std::function<bool(char *record)> &edit)
{
    OpenTable table;
    openTable(table, m_path, QIODevice::ReadWrite, LockKind::Exclusive);
    if (begin)
        begin(table.header);
    QFile &file = table.file.file();
    WriteTarget target(file, m_writeFilter);
    QIODevice &out = target.device();
    const qint64 total = table.header.recordCount();
    const int length = table.header.recordLength();
    QByteArray buffer;
    qint64 changed = 0;
    for (qint64 first = 0; first < total; first += kDbfChunkRecords) {
        const qint64 count = qMin<qint64>(kDbfChunkRecords, total - first);
        readRecords(table, first, count, buffer, m_path);
        // Changed records go back in one write per chunk: the span from the first changed
        // record to the last (the unchanged ones between are written as they were read).
        qint64 firstChanged = -1;
        qint64 lastChanged = -1;
        char *record = buffer.data();
        for (qint64 i = 0; i < count; ++i, record += length) {
            if (record[0] == DbfHeader::kDeletedFlag || !edit(record))
                continue;
            if (firstChanged < 0)
                firstChanged = i;
            lastChanged = i;
            ++changed;
        }
        if (firstChanged < 0)
            continue;
        // Changes at records 2 and 5 of a chunk write records 2 to 5, four records in one write.
        const qint64 spanLength = (lastChanged - firstChanged + 1) * length;
        if (!out.seek(recordOffset(table.header, first + firstChanged)) ||
            out.write(buffer.constData() + firstChanged * length, spanLength) != spanLength)
            fail(QStringLiteral("nu pot scrie inregistrarea %1: %2")
                     .arg(first + firstChanged + 1)
                     .arg(out.errorString()));
        // Every record map of this path is told what the written span now holds, whichever column
        // it is keyed on.
        ForEachRecordMapOf(m_path, [&](RecordMap &map) {
            map.noteWritten(first + firstChanged, buffer.constData() + firstChanged * length,
                            lastChanged - firstChanged + 1);
        });
    }
    // The count does not change, since a deleted record stays in the file with its flag set, so
    // only the date in bytes 1..3 is written back.
    if (changed > 0) {
        StampHeader(table.headerBytes, total);
        if (!out.seek(1) || out.write(table.headerBytes.mid(1, 3)) != 3 || !file.flush())
            fail(out.errorString());
    }
    return changed;
}

qint64 DbfTable::modifyKey(const QByteArray &keyColumn, qint64 key,
                           const std::function<void(const DbfHeader &)> &begin,
                           const std::function<bool(char *record)> &edit)
{
    OpenTable table;
    openTable(table, m_path, QIODevice::ReadWrite, LockKind::Exclusive);
    const int keyIndex = table.header.fieldIndex(keyColumn);
    if (keyIndex < 0) {
        // The handle is closed before modify, which opens and locks the file again itself.
        table.file.close();
        return modify(begin, edit);
    }
    if (begin)
        begin(table.header);
    SharedRecordMap &shared = RecordMapOf(m_path, keyColumn);
    std::lock_guard mapLock(shared.mutex);
    KeyedRecords found = readKeyed(table, shared.map, table.header.fields()[keyIndex], key, m_path);

    QFile &file = table.file.file();
    WriteTarget target(file, m_writeFilter);
    QIODevice &out = target.device();
    const int length = table.header.recordLength();
    qint64 changed = 0;
    // found.bytes holds one buffer per run, in the same order as found.runs.
    for (size_t r = 0; r < found.runs.size(); ++r) {
        QByteArray &buffer = found.bytes[r];
        const qint64 runStart = found.runs[r].first;
        qint64 changedInRun = 0;
        for (qsizetype offset = 0; offset < buffer.size(); offset += length) {
            char *record = buffer.data() + offset;
            if (record[0] != DbfHeader::kDeletedFlag && edit(record))
                ++changedInRun;
        }
        if (changedInRun == 0)
            continue;
        // The whole run goes back in one write; its unchanged records as they were read.
        if (!out.seek(recordOffset(table.header, runStart)) || out.write(buffer) != buffer.size())
            fail(QStringLiteral("nu pot scrie inregistrarea %1: %2")
                     .arg(runStart + 1)
                     .arg(out.errorString()));
        // Only the map of this key column is told of the write.
        shared.map.noteWritten(runStart, buffer.constData(), found.runs[r].count);
        changed += changedInRun;
    }
    if (changed > 0) {
        StampHeader(table.headerBytes, table.header.recordCount());
        if (!out.seek(1) || out.write(table.headerBytes.mid(1, 3)) != 3 || !file.flush())
            fail(out.errorString());
    }
    return changed;
}

void DbfTable::pack()
{
    OpenTable table;
    // Unlike the other operations, this one does not wait for the lock.
    openTable(table, m_path, QIODevice::ReadWrite, LockKind::Exclusive, false);
    const qint64 total = table.header.recordCount();
    const int length = table.header.recordLength();

    // Written aside and put in place by a rename, so a failure leaves the table as it was.
    // Writers waiting for our lock notice the new file and reopen it.
    SafeFile saved(m_path, &table.file.file());
    if (!saved.open())
        throw StorageError(saved.message(kCannotWrite, kCannotWriteWhat));
    WriteTarget target(saved, m_writeFilter);
    QIODevice &out = target.device();
    // The old header goes out first, old count included; the count is corrected at the end, once
    // the number of kept records is known.
    QByteArray headerBytes = table.headerBytes;
    writeAside(saved, out, headerBytes);
    QByteArray buffer;
    qint64 kept = 0;
    for (qint64 first = 0; first < total; first += kDbfChunkRecords) {
        const qint64 count = qMin<qint64>(kDbfChunkRecords, total - first);
        readRecords(table, first, count, buffer, m_path);
        QByteArray live;
        // Ten records with three flagged as deleted leave kept at 7 and seven records in the new
        // file.
        for (qint64 i = 0; i < count; ++i) {
            const char *record = buffer.constData() + i * length;
            if (record[0] != DbfHeader::kDeletedFlag) {
                live.append(record, length);
                ++kept;
            }
        }
        writeAside(saved, out, live);
    }
    writeAside(saved, out, QByteArray(1, DbfHeader::kEndOfFile));
    StampHeader(headerBytes, kept);
    // After the end marker, the copy is rewound to byte 1 so the new date and count go over the
    // old ones.
    if (!out.seek(1))
        fail(out.errorString());
    writeAside(saved, out, headerBytes.mid(1, 7));
    commit(saved);
}

void DbfTable::addColumn(const DbfColumn &column,
                         const std::function<void(const DbfField &, char *)> &fill)
{
    OpenTable table;
    openTable(table, m_path, QIODevice::ReadWrite, LockKind::Exclusive);
    const DbfHeader &old = table.header;
    QList<DbfColumn> columns;
    for (const DbfField &field : old.fields())
        columns.append(field);
    columns.append(column);
    // forColumns lays out the old fields again in dBase III form with 32-byte descriptors and the
    // new column last, so a level 7 table comes out in dBase III form.
    DbfHeader widened = DbfHeader::forColumns(columns);
    // forColumns leaves the count at 0; every record is carried over, deleted ones included.
    widened.setRecordCount(old.recordCount());
    const DbfField &added = widened.fields().constLast();

    SafeFile saved(m_path, &table.file.file());
    if (!saved.open())
        throw StorageError(saved.message(kCannotWrite, kCannotWriteWhat));
    WriteTarget target(saved, m_writeFilter);
    QIODevice &out = target.device();
    writeAside(saved, out, widened.serialize());
    QByteArray buffer;
    const qint64 total = old.recordCount();
    for (qint64 first = 0; first < total; first += kDbfChunkRecords) {
        const qint64 count = qMin<qint64>(kDbfChunkRecords, total - first);
        readRecords(table, first, count, buffer, m_path);
        // Each new record starts blank; the flag is copied and each old field is moved by position
        // to its new offset, leaving the added field blank for fill.
        QByteArray rewritten(count * widened.recordLength(), ' ');
        for (qint64 i = 0; i < count; ++i) {
            const char *from = buffer.constData() + i * old.recordLength();
            char *to = rewritten.data() + i * widened.recordLength();
            to[0] = from[0];
            for (int f = 0; f < old.fields().size(); ++f) {
                const DbfField &source = old.fields()[f];
                std::memcpy(to + widened.fields()[f].offset, from + source.offset, source.length);
            }
            fill(added, to);
        }
        writeAside(saved, out, rewritten);
    }
    writeAside(saved, out, QByteArray(1, DbfHeader::kEndOfFile));
    commit(saved);
}

void DbfTable::setHeaderDate(const QByteArray &yearMonthDay)
{
    // The length is checked before the file is opened, so a bad argument leaves the file
    // untouched.
    if (yearMonthDay.size() != 3)
        fail(QStringLiteral("data antetului trebuie sa aiba trei octeti"));
    OpenTable table;
    openTable(table, m_path, QIODevice::ReadWrite, LockKind::Exclusive);
    QFile &file = table.file.file();
    WriteTarget target(file, m_writeFilter);
    QIODevice &out = target.device();
    if (!out.seek(1))
        fail(QStringLiteral("nu pot actualiza antetul"));
    writeAll(out, yearMonthDay, m_path);
    if (!file.flush())
        fail(file.errorString());
}

void DetachIndex(const QString &path)
{
    // Opened only if it exists, so a missing table is not created.
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite | QIODevice::ExistingOnly))
        return;
    // Byte 28 is zeroed only in a file long enough to contain it.
    if (file.size() > DbfHeader::kIndexFlagOffset && file.seek(DbfHeader::kIndexFlagOffset))
        file.write(QByteArray(1, '\0'));
    file.close();
    const QFileInfo info(path);
    // The index name is the table's file name less its last four characters, plus .mdx:
    // /data/clienti.dbf gives clienti.mdx, looked up in the same folder through ResolveNoCase.
    const QString indexName =
        path.chopped(4).section(QLatin1Char('/'), -1) + QStringLiteral(".mdx");
    QFile::remove(ResolveNoCase(info.absolutePath(), indexName));
}
