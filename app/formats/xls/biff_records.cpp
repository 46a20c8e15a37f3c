/*
 * Writes and reads the basic pieces of a BIFF8 stream: a record as a 16-bit type and a 16-bit
 * length followed by its bytes, and the Unicode strings stored inside records with either one or
 * two bytes per character.
 */
#include "biff_records.h"

#include "binary.h"

namespace xls {

void appendRecord(QByteArray &stream, quint16 type, const QByteArray &data)
{
    append16(stream, type);
    append16(stream, quint16(data.size()));
    stream.append(data);
}

QByteArray encodeUnicodeString(const QString &text, bool shortLength)
{
    QByteArray out;
    bool wide = false;
    // One character above 0xFF makes the whole string two bytes per character; otherwise each
    // character is stored as its low byte and the flag byte is 0.
    for (QChar c : text)
        wide = wide || c.unicode() > 0xFF;
    if (shortLength)
        out.append(char(qMin<qsizetype>(text.size(), 255)));
    else
        append16(out, quint16(text.size()));
    out.append(char(wide ? 1 : 0));
    // The 8-bit form keeps only the first 255 characters, matching the length byte written above.
    const qsizetype count = shortLength ? qMin<qsizetype>(text.size(), 255) : text.size();
    for (qsizetype i = 0; i < count; ++i) {
        if (wide)
            append16(out, text.at(i).unicode());
        else
            out.append(char(text.at(i).unicode()));
    }
    return out;
}

bool decodeUnicodeString(const QByteArray &data, int at, bool shortLength, QString *text, int *end)
{
    const int lengthSize = shortLength ? 1 : 2;
    if (at + lengthSize + 1 > data.size())
        return false;
    const int count = shortLength ? u8(data, at) : u16(data, at);
    const quint8 flags = u8(data, at + lengthSize);
    const bool wide = flags & 1;
    // For "AB" with a 16-bit length and one byte per character, the bytes 02 00 00 41 42 give the
    // text "AB" and set *end to at + 5.
    int pos = at + lengthSize + 1;
    if (flags & 0x08) // rich text: a run count, runs follow the characters
        pos += 2;
    if (flags & 0x04) // phonetic block size
        pos += 4;
    if (pos + count * (wide ? 2 : 1) > data.size())
        return false;
    QString out;
    out.reserve(count);
    for (int i = 0; i < count; ++i)
        out.append(QChar(wide ? u16(data, pos + 2 * i) : u8(data, pos + i)));
    pos += count * (wide ? 2 : 1);
    *text = out;
    if (end)
        *end = pos;
    return true;
}

} // namespace xls
