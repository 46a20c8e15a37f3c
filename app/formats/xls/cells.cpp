/*
 * Reads and rewrites single worksheet cell records. Each body starts with a 6-byte header of row,
 * column and XF index, and the value starts at byte 6. Display text and numbers come from each
 * record type's own encoding, and a formula's cached result comes from its fixed part. Formula
 * token arrays are cut out and replaced at bytes 20 and 22, and new NUMBER, LABELSST and BLANK
 * records are built on the same header.
 */
#include "cells.h"

#include "binary.h"

#include <cstring>

namespace xls {

namespace {

double readDouble(const QByteArray &b, int at)
{
    const quint64 bits = quint64(u32(b, at)) | (quint64(u32(b, at + 4)) << 32);
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

void appendDouble(QByteArray &b, double value)
{
    quint64 bits;
    std::memcpy(&bits, &value, sizeof bits);
    append32(b, quint32(bits & 0xFFFFFFFF));
    append32(b, quint32(bits >> 32));
}

// If bit 1 is set, the upper 30 bits are a signed integer; otherwise they are the top of a double
// whose low 34 bits are zero. Bit 0 then divides by 100. For rk 0x193, bit 1 is set, 0x193 >> 2 =
// 100, and bit 0 is set, so the value is 1.0.
double rkValue(quint32 rk)
{
    double value;
    if (rk & 2) {
        value = double(qint32(rk) >> 2);
    } else {
        const quint64 bits = quint64(rk & 0xFFFFFFFC) << 32;
        std::memcpy(&value, &bits, sizeof value);
    }
    return (rk & 1) ? value / 100 : value;
}

QString numberText(double value)
{
    // Fifteen significant digits, so a sum such as 0.1 + 0.2 shows as 0.3 rather than with the
    // double's trailing error.
    return QString::number(value, 'g', 15);
}

QString errorText(quint8 code)
{
    switch (code) {
    case 0x00:
        return QStringLiteral("#NULL!");
    case 0x07:
        return QStringLiteral("#DIV/0!");
    case 0x0F:
        return QStringLiteral("#VALUE!");
    case 0x17:
        return QStringLiteral("#REF!");
    case 0x1D:
        return QStringLiteral("#NAME?");
    case 0x24:
        return QStringLiteral("#NUM!");
    case 0x2A:
        return QStringLiteral("#N/A");
    // Any code not listed also shows as #N/A.
    default:
        return QStringLiteral("#N/A");
    }
}

QString boolOrError(quint8 value, bool isError)
{
    if (isError)
        return errorText(value);
    return value ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
}

// A formula whose result bytes 12–13 are 0xFFFF holds no double; byte 6 then tells whether the
// result is a string, a boolean or an error.
bool isCachedSpecial(const Cell &cell)
{
    return u16(cell.body, 12) == 0xFFFF;
}

QString formulaString(const Cell &cell)
{
    // A string result is not in the FORMULA record but in a STRING record kept among the cell's
    // extra records; the first one that decodes is used.
    for (const Record &extra : cell.extra) {
        if (extra.type != rt::String)
            continue;
        QString text;
        if (decodeUnicodeString(extra.data, 0, false, &text, nullptr))
            return text;
    }
    return {};
}

QByteArray cellHeader(int row, int col, quint16 xf)
{
    QByteArray body;
    append16(body, quint16(row));
    append16(body, quint16(col));
    append16(body, xf);
    return body;
}

} // namespace

QString cellDisplayText(const Cell &cell, const std::vector<SstString> &sst)
{
    const QByteArray &b = cell.body;
    QString text;
    switch (cell.type) {
    case rt::LabelSst: {
        const quint32 index = u32(b, 6);
        return index < sst.size() ? sst[index].text : QString();
    }
    case rt::Label:
    case rt::RString:
        // A label cut short by a damaged file shows as an empty cell.
        if (!decodeUnicodeString(b, 6, false, &text, nullptr))
            return {};
        return text;
    case rt::Number:
    case rt::Rk:
        // cellNumberValue always gives a value for these two types, so the dereference is never
        // empty.
        return numberText(*cellNumberValue(cell));
    case rt::BoolErr:
        return boolOrError(u8(b, 6), u8(b, 7));
    case rt::Formula:
        if (!isCachedSpecial(cell))
            return numberText(readDouble(b, 6));
        switch (u8(b, 6)) {
        case 0:
            return formulaString(cell);
        case 1:
            return boolOrError(u8(b, 8), false);
        case 2:
            return boolOrError(u8(b, 8), true);
        default:
            return {};
        }
    default:
        return {};
    }
}

std::optional<double> cellNumberValue(const Cell &cell)
{
    switch (cell.type) {
    case rt::Number:
        return readDouble(cell.body, 6);
    case rt::Rk:
        return rkValue(u32(cell.body, 6));
    case rt::Formula:
        if (!isCachedSpecial(cell))
            return readDouble(cell.body, 6);
        return std::nullopt;
    default:
        return std::nullopt;
    }
}

quint16 cellXf(const Cell &cell)
{
    return u16(cell.body, 4);
}

QByteArray formulaRgce(const Cell &cell)
{
    if (cell.type != rt::Formula)
        return {};
    // The token array's length is the 16-bit value at byte 20, and the tokens start right after
    // it, at byte 22.
    return cell.body.mid(22, u16(cell.body, 20));
}

void setFormulaRgce(Cell &cell, const QByteArray &rgce, const QByteArray &rgcb)
{
    // Keeps the fixed part before the token length, then writes the new length, the tokens and the
    // extra data.
    QByteArray body = cell.body.left(20);
    append16(body, quint16(rgce.size()));
    body.append(rgce);
    body.append(rgcb);
    cell.body = body;
}

void setFormulaRgce(Cell &cell, const QByteArray &rgce)
{
    const int cce = u16(cell.body, 20);
    // The old extra data is whatever follows the old token array, so it survives a change in the
    // tokens' length.
    setFormulaRgce(cell, rgce, cell.body.mid(22 + cce));
}

void formulaToValue(Cell &cell)
{
    if (cell.type != rt::Formula)
        return;
    const int row = u16(cell.body, 0), col = u16(cell.body, 2);
    const quint16 xf = cellXf(cell);
    const QByteArray b = cell.body;
    Cell value;
    if (!isCachedSpecial(cell)) {
        value = makeNumberCell(row, col, xf, readDouble(b, 6));
    } else if (u8(b, 6) == 0) {
        value.type = rt::Label;
        value.body = cellHeader(row, col, xf) + encodeUnicodeString(formulaString(cell), false);
    } else if (u8(b, 6) == 1 || u8(b, 6) == 2) {
        value.type = rt::BoolErr;
        value.body = cellHeader(row, col, xf);
        value.body.append(char(u8(b, 8)));
        // A BOOLERR body is the value byte followed by a flag that is 1 for an error code, as
        // cellDisplayText reads them at bytes 6 and 7.
        value.body.append(char(u8(b, 6) == 2 ? 1 : 0));
    } else {
        // Any other cached result type becomes a blank cell with the same format.
        value = makeBlankCell(row, col, xf);
    }
    cell = value;
}

Cell makeNumberCell(int row, int col, quint16 xf, double value)
{
    Cell cell;
    cell.type = rt::Number;
    cell.body = cellHeader(row, col, xf);
    appendDouble(cell.body, value);
    return cell;
}

Cell makeSstCell(int row, int col, quint16 xf, quint32 index)
{
    Cell cell;
    cell.type = rt::LabelSst;
    cell.body = cellHeader(row, col, xf);
    append32(cell.body, index);
    return cell;
}

Cell makeBlankCell(int row, int col, quint16 xf)
{
    Cell cell;
    cell.type = rt::Blank;
    cell.body = cellHeader(row, col, xf);
    return cell;
}

} // namespace xls
