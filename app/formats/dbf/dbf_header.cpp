/*
 * Reads and writes the fixed part and the column descriptors of a dBase table header.
 * announcedHeaderLength tells a reader how many bytes to load. parse checks those bytes against
 * the file's size and gives each field its offset within a record. forColumns and serialize build
 * a new header in dBase III form. StampHeader writes the last-update date and the record count
 * into raw header bytes, taking today from the clock of the innermost living DbfStampClock, or
 * from the system when none lives.
 */
#include "formats/dbf/dbf_header.h"

#include "core/clock.h"

#include <QDate>
#include <QtEndian>

#include <atomic>

namespace {

// The clock of the innermost DbfStampClock; tables may be written from worker threads.
std::atomic<const Clock *> g_stampClock{nullptr};

constexpr int kFixedLength = 32;
constexpr int kLevel7FixedLength = 68; // 32 + language driver name (32) + 4 reserved
constexpr int kDescriptorLength = 32;
constexpr int kLevel7DescriptorLength = 48;
constexpr char kHeaderTerminator = 0x0D;
constexpr quint8 kDbase3 = 0x03;
constexpr quint8 kCodePage1250 = 0xC8;

// The low three bits pick the format: 0x04 or 0x8C give 4 and count as level 7, while 0x03 gives 3
// and does not.
bool isLevel7Version(quint8 version)
{
    return (version & 0x07) == 0x04;
}

// Field types other dBase programs write. Only C, N, F and D are read into rows; the others
// are carried along untouched.
bool isKnownType(char type)
{
    switch (type) {
    case 'C':
    case 'N':
    case 'F':
    case 'D':
    case 'L':
    case 'M':
    case 'B':
    case 'G':
    case 'I':
    case 'O':
    case '@':
    case '+':
        return true;
    default:
        return false;
    }
}

quint32 readU32(const QByteArray &bytes, int offset)
{
    return qFromLittleEndian<quint32>(bytes.constData() + offset);
}

quint16 readU16(const QByteArray &bytes, int offset)
{
    return qFromLittleEndian<quint16>(bytes.constData() + offset);
}

} // namespace

// Byte 8 is read only once the whole 32-byte fixed part is present; a shorter buffer gives 0.
qint64 DbfHeader::announcedHeaderLength(const QByteArray &firstBytes)
{
    if (firstBytes.size() < kFixedLength)
        return 0;
    return readU16(firstBytes, 8);
}

std::optional<DbfHeader> DbfHeader::parse(const QByteArray &bytes, qint64 fileSize, QString *error)
{
    auto fail = [error](const QString &why) -> std::optional<DbfHeader> {
        if (error)
            *error = why;
        return std::nullopt;
    };
    if (bytes.size() < kFixedLength || fileSize < kFixedLength)
        return fail(QStringLiteral("antetul tabelei este incomplet"));

    DbfHeader header;
    const auto version = static_cast<quint8>(bytes[0]);
    header.m_level7 = isLevel7Version(version);
    header.m_recordCount = readU32(bytes, kCountOffset);
    header.m_headerLength = readU16(bytes, 8);
    header.m_recordLength = readU16(bytes, 10);

    const int fixedLength = header.m_level7 ? kLevel7FixedLength : kFixedLength;
    const int descriptorLength = header.m_level7 ? kLevel7DescriptorLength : kDescriptorLength;
    // The announced length must leave room for the terminator after the fixed part and lie within
    // both the file and the buffer, which keeps every descriptor read below inside bytes.
    if (header.m_headerLength < fixedLength + 1 || header.m_headerLength > fileSize ||
        header.m_headerLength > bytes.size())
        return fail(QStringLiteral("antetul tabelei este mai scurt decat cel anuntat"));

    // Offsets count from 1 because byte 0 of every record is the deletion flag, so columns of
    // widths 10 and 5 get offsets 1 and 11.
    int offset = 1; // after the deletion flag
    int position = fixedLength;
    // Descriptors follow one another until the 0x0D terminator; a header without one ends when
    // position reaches the announced length.
    while (position < header.m_headerLength && bytes[position] != kHeaderTerminator) {
        if (position + descriptorLength > header.m_headerLength)
            return fail(QStringLiteral("descrierea coloanelor este incompleta"));
        DbfField field;
        const int nameLength = header.m_level7 ? 32 : 11;
        field.name = QByteArray(bytes.constData() + position, nameLength);
        // A name is padded with zeros in its slot; everything from the first zero on is dropped
        // before trimming and upper-casing.
        if (const int zero = field.name.indexOf('\0'); zero >= 0)
            field.name.truncate(zero);
        field.name = field.name.trimmed().toUpper();
        const int typeOffset = header.m_level7 ? 32 : 11;
        field.type = bytes[position + typeOffset];
        const int lengthOffset = header.m_level7 ? 33 : 16;
        field.length = static_cast<quint8>(bytes[position + lengthOffset]);
        field.decimals = static_cast<quint8>(bytes[position + lengthOffset + 1]);
        if (!isKnownType(field.type))
            return fail(QStringLiteral("coloana %1 are un tip necunoscut (%2)")
                            .arg(QString::fromLatin1(field.name))
                            .arg(QChar::fromLatin1(field.type)));
        // A zero width would give a column that takes no bytes, and an empty name one that
        // fieldIndex cannot find.
        if (field.length == 0 || field.name.isEmpty())
            return fail(QStringLiteral("descrierea unei coloane este deteriorata"));
        field.offset = offset;
        offset += field.length;
        header.m_fields.append(field);
        position += descriptorLength;
    }
    if (position >= header.m_headerLength)
        return fail(QStringLiteral("antetul tabelei nu are sfarsit"));
    if (header.m_fields.isEmpty())
        return fail(QStringLiteral("tabela nu are coloane"));
    // offset is now one past the last column: widths 10 and 5 need a record length of at least 16.
    if (offset > header.m_recordLength)
        return fail(QStringLiteral("lungimea inregistrarii nu cuprinde toate coloanele"));
    // Widened to 64 bits before multiplying; a 97-byte header with 10 records of 16 bytes needs a
    // file of at least 257 bytes.
    const qint64 dataBytes = qint64(header.m_recordLength) * header.m_recordCount;
    if (header.m_headerLength + dataBytes > fileSize)
        return fail(QStringLiteral("numarul de inregistrari anuntat depaseste fisierul"));
    return header;
}

DbfHeader DbfHeader::forColumns(const QList<DbfColumn> &columns)
{
    DbfHeader header;
    int offset = 1;
    for (const DbfColumn &column : columns) {
        DbfField field;
        static_cast<DbfColumn &>(field) = column;
        field.offset = offset;
        offset += column.length;
        header.m_fields.append(field);
    }
    header.m_recordLength = offset;
    // Two columns give 32 + 2 * 32 + 1 = 97 bytes; the record count stays 0 until setRecordCount.
    header.m_headerLength = kFixedLength + kDescriptorLength * int(columns.size()) + 1;
    return header;
}

QByteArray DbfHeader::serialize() const
{
    // The buffer starts zeroed, so name padding and reserved bytes not set below stay zero; for a
    // header from forColumns its size is exactly the fixed part, one descriptor per field and the
    // terminator.
    QByteArray bytes(m_headerLength, '\0');
    bytes[0] = char(kDbase3);
    StampHeader(bytes, m_recordCount);
    qToLittleEndian<quint16>(quint16(m_headerLength), bytes.data() + 8);
    qToLittleEndian<quint16>(quint16(m_recordLength), bytes.data() + 10);
    bytes[29] = char(kCodePage1250);
    int position = kFixedLength;
    for (const DbfField &field : m_fields) {
        // Names are cut to 10 characters so at least the last byte of the 11-byte name slot stays
        // zero.
        const QByteArray name = field.name.left(10).toUpper();
        std::copy(name.begin(), name.end(), bytes.begin() + position);
        bytes[position + 11] = field.type;
        bytes[position + 16] = char(field.length);
        bytes[position + 17] = char(field.decimals);
        position += kDescriptorLength;
    }
    bytes[position] = kHeaderTerminator;
    return bytes;
}

int DbfHeader::fieldIndex(QByteArrayView name) const
{
    for (int i = 0; i < m_fields.size(); ++i) {
        if (m_fields[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

void StampHeader(QByteArray &headerBytes, qint64 recordCount)
{
    const Clock *clock = g_stampClock.load();
    const QDate today = clock ? clock->today() : QDate::currentDate();
    // The year goes in one byte as years since 1900.
    headerBytes[1] = char(today.year() - 1900);
    headerBytes[2] = char(today.month());
    headerBytes[3] = char(today.day());
    // The count is cut to 32 bits, the width of the field at kCountOffset.
    qToLittleEndian<quint32>(quint32(recordCount), headerBytes.data() + DbfHeader::kCountOffset);
}

// The given clock replaces the shared one and the one it replaced is kept, so these objects nest;
// each puts back the right clock only if they end in the reverse order of their making.
DbfStampClock::DbfStampClock(const Clock &clock) : m_previous(g_stampClock.exchange(&clock))
{
}

DbfStampClock::~DbfStampClock()
{
    g_stampClock.store(m_previous);
}
