#pragma once

#include <QByteArray>
#include <QtGlobal>

// Little-endian access to raw bytes. Callers check bounds before reading and refuse what
// does not fit; a read past the end that a check missed still stays inside the buffer and
// gives 0, so a damaged file can never make the reader touch memory that is not its own.
namespace xls {

// GCC 12 cannot tie the size of a QByteArray to its data: on the path where the data is the
// shared one-byte empty buffer it sees an index the size check has already ruled out and warns
// (-Warray-bounds) for callers that read at a fixed offset. The bounds check below is real.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Warray-bounds"
#endif
inline quint8 u8(const QByteArray &b, qsizetype at)
{
    return at >= 0 && at < b.size() ? quint8(b.constData()[at]) : 0;
}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
inline quint16 u16(const QByteArray &b, qsizetype at)
{
    return quint16(u8(b, at) | (u8(b, at + 1) << 8));
}
inline quint32 u32(const QByteArray &b, qsizetype at)
{
    return quint32(u16(b, at)) | (quint32(u16(b, at + 2)) << 16);
}
// Writes that would fall outside the buffer are dropped, for the same reason.
inline void put16(QByteArray &b, qsizetype at, quint16 v)
{
    if (at < 0 || at + 1 >= b.size())
        return;
    b[at] = char(v & 0xFF);
    b[at + 1] = char(v >> 8);
}
inline void put32(QByteArray &b, qsizetype at, quint32 v)
{
    put16(b, at, quint16(v & 0xFFFF));
    put16(b, at + 2, quint16(v >> 16));
}
inline void append16(QByteArray &b, quint16 v)
{
    b.append(char(v & 0xFF));
    b.append(char(v >> 8));
}
inline void append32(QByteArray &b, quint32 v)
{
    append16(b, quint16(v & 0xFFFF));
    append16(b, quint16(v >> 16));
}

} // namespace xls
