#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

// One column as a table is created: CHAR(n) is 'C' n wide, DECIMAL(p,s) is 'N' p wide with
// s decimals, DATE is 'D' (eight characters yyyyMMdd).
struct DbfColumn
{
    QByteArray name;
    char type = 'C';
    int length = 0;
    int decimals = 0;

    static DbfColumn character(const char *name, int width) { return {name, 'C', width, 0}; }
    static DbfColumn decimal(const char *name, int width, int decimals)
    {
        return {name, 'N', width, decimals};
    }
    static DbfColumn date(const char *name) { return {name, 'D', 8, 0}; }
};

struct DbfField : DbfColumn
{
    int offset = 0; // within the record, after the deletion flag
};

// The header of a dBase table file. Reads dBase III/IV headers (32-byte field descriptors)
// and level 7 headers (48-byte descriptors); writes dBase III with the Windows-1250 code page.
class DbfHeader
{
public:
    static constexpr char kDeletedFlag = '*';
    static constexpr char kValidFlag = ' ';
    static constexpr char kEndOfFile = 0x1A;
    static constexpr int kIndexFlagOffset = 28;
    static constexpr int kCountOffset = 4;

    // `bytes` holds at least the whole header (or the whole file); `fileSize` is the file's
    // real size, against which the announced lengths are checked. On failure `error` says why.
    [[nodiscard]] static std::optional<DbfHeader> parse(const QByteArray &bytes, qint64 fileSize,
                                                        QString *error);
    // How many leading bytes parse() needs, read from the fixed part; 0 when too short.
    static qint64 announcedHeaderLength(const QByteArray &firstBytes);

    static DbfHeader forColumns(const QList<DbfColumn> &columns);
    QByteArray serialize() const; // dBase III form, date of today

    const QList<DbfField> &fields() const { return m_fields; }
    int fieldIndex(QByteArrayView name) const; // without regard to case; -1 when absent
    qint64 recordCount() const { return m_recordCount; }
    void setRecordCount(qint64 count) { m_recordCount = count; }
    int headerLength() const { return m_headerLength; }
    int recordLength() const { return m_recordLength; }
    bool isLevel7() const { return m_level7; }

private:
    QList<DbfField> m_fields;
    qint64 m_recordCount = 0;
    int m_headerLength = 0;
    int m_recordLength = 0;
    bool m_level7 = false;
};

// Writes today's date into bytes 1..3 and the record count into bytes 4..7 of a header.
void StampHeader(QByteArray &headerBytes, qint64 recordCount);

class Clock;

// While one lives, "today" in a table header (bytes 1..3, the date of the last update) is the
// given clock's: a program holds one around its run with the run's clock, so that the date a
// table shows is the day the rest of its work stands on. Without one it is the system's date.
class DbfStampClock
{
public:
    explicit DbfStampClock(const Clock &clock);
    ~DbfStampClock();
    DbfStampClock(const DbfStampClock &) = delete;
    DbfStampClock &operator=(const DbfStampClock &) = delete;

private:
    const Clock *m_previous;
};
