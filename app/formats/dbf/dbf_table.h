#pragma once

#include "formats/codepage/write_filter.h"
#include "formats/dbf/dbf_header.h"

#include <QString>
#include <functional>
#include <memory>

class QIODevice;

// Records a table is read in per pass, so a large table is never held in memory whole.
inline constexpr qint64 kDbfChunkRecords = 8192;

// One dBase table file. Every operation opens the file, takes its lock, works and closes,
// so a change made by another workstation is seen at the next operation. Reads take a
// shared lock and writes an exclusive one; an append therefore never loses a row to another
// workstation appending at the same moment. Errors raise StorageError naming the file.
class DbfTable
{
public:
    explicit DbfTable(QString path) : m_path(std::move(path)) {}
    const QString &path() const { return m_path; }

    // Writes an empty table with these columns, replacing any file of that name. Written
    // aside and renamed into place, so a failure leaves an older file of that name as it was.
    static void create(const QString &path, const QList<DbfColumn> &columns,
                       const WriteFilter &filter = {});

    // Every write of the operations below goes through `filter`.
    void setWriteFilter(WriteFilter filter) { m_writeFilter = std::move(filter); }

    DbfHeader header() const;

    // Calls `visit` with each live record in file order; `begin` first sees the header.
    // `visit` returns false to stop early.
    void scan(const std::function<void(const DbfHeader &)> &begin,
              const std::function<bool(const char *record)> &visit) const;

    // Like scan(), over the live records whose numeric column `keyColumn` holds `key` only,
    // found through the process's record map of that column (record_map.h), so the cost
    // follows the records found and not the size of the file. A file without that column is
    // scanned whole; the caller's own check of the key then decides.
    void scanKey(const QByteArray &keyColumn, qint64 key,
                 const std::function<void(const DbfHeader &)> &begin,
                 const std::function<bool(const char *record)> &visit) const;

    // Appends `count` records made by `fill` (into a buffer of blanks, flag included). The
    // file is written in place (other workstations hold it open); the records go in before
    // the count that announces them, so a write that fails leaves the count as it was and no
    // part of a new record is ever read as a row.
    void append(qsizetype count,
                const std::function<void(const DbfHeader &, qsizetype index, char *record)> &fill);

    // Offers every live record to `edit`, which returns true when it changed the bytes
    // (setting the flag to DbfHeader::kDeletedFlag deletes it); changed records are written
    // back in place. Returns how many were changed. A write that fails half way leaves the
    // records before the failure changed and those after it as they were.
    qint64 modify(const std::function<void(const DbfHeader &)> &begin,
                  const std::function<bool(char *record)> &edit);

    // Like modify(), over the live records whose `keyColumn` holds `key` only (see scanKey).
    qint64 modifyKey(const QByteArray &keyColumn, qint64 key,
                     const std::function<void(const DbfHeader &)> &begin,
                     const std::function<bool(char *record)> &edit);

    // Rewrites the file without its deleted records. Needs the file to itself: when another
    // program holds it, fails with the message that it is in use. Written aside and renamed
    // into place, so a failure leaves the table as it was.
    void pack();

    // Rewrites the file with one more column at the end, filled by `fill` in each record;
    // written aside like pack().
    void addColumn(const DbfColumn &column,
                   const std::function<void(const DbfField &, char *record)> &fill);

    // Puts back the header's last-update date (bytes 1..3: year - 1900, month, day) that a
    // copy of the table elsewhere kept, so that a table copied out and back reads the same
    // byte for byte. Every other write stamps today's date.
    void setHeaderDate(const QByteArray &yearMonthDay);

private:
    [[noreturn]] void fail(const QString &why) const;

    QString m_path;
    WriteFilter m_writeFilter;
};

// Clears the production-index flag of a table file and deletes its .mdx file, so the
// table can be used without its index. Does nothing when the file cannot be opened.
void DetachIndex(const QString &path);
