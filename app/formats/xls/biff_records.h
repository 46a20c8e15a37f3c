#pragma once

#include <QByteArray>
#include <QString>
#include <vector>

namespace xls {

// Record types of the BIFF8 Workbook stream that this module reads or rebuilds.
namespace rt {
constexpr quint16 Formula = 0x0006;
constexpr quint16 Eof = 0x000A;
constexpr quint16 ExternSheet = 0x0017;
constexpr quint16 Name = 0x0018;
constexpr quint16 FilePass = 0x002F;
constexpr quint16 Continue = 0x003C;
constexpr quint16 Window1 = 0x003D;
constexpr quint16 DefColWidth = 0x0055;
constexpr quint16 ColInfo = 0x007D;
constexpr quint16 BoundSheet = 0x0085;
constexpr quint16 MulRk = 0x00BD;
constexpr quint16 MulBlank = 0x00BE;
constexpr quint16 RString = 0x00D6;
constexpr quint16 DbCell = 0x00D7;
constexpr quint16 MergedCells = 0x00E5;
constexpr quint16 Sst = 0x00FC;
constexpr quint16 LabelSst = 0x00FD;
constexpr quint16 ExtSst = 0x00FF;
constexpr quint16 SupBook = 0x01AE;
constexpr quint16 Dimensions = 0x0200;
constexpr quint16 Blank = 0x0201;
constexpr quint16 Number = 0x0203;
constexpr quint16 Label = 0x0204;
constexpr quint16 BoolErr = 0x0205;
constexpr quint16 String = 0x0207;
constexpr quint16 Row = 0x0208;
constexpr quint16 Index = 0x020B;
constexpr quint16 Array = 0x0221;
constexpr quint16 Table = 0x0236;
constexpr quint16 Window2 = 0x023E;
constexpr quint16 Rk = 0x027E;
constexpr quint16 ShrFmla = 0x04BC;
constexpr quint16 Bof = 0x0809;
} // namespace rt

constexpr int MaxRecordData = 8224;

struct Record
{
    quint16 type = 0;
    QByteArray data;
};

// Appends one record (header and body) to a stream.
void appendRecord(QByteArray &stream, quint16 type, const QByteArray &data);

// An XLUnicodeString (16-bit length) or ShortXLUnicodeString (8-bit length) as BIFF8 writes it.
QByteArray encodeUnicodeString(const QString &text, bool shortLength);
// Reads one at `at`; false when the bytes run out. `*end` receives the first byte after it.
[[nodiscard]] bool decodeUnicodeString(const QByteArray &data, int at, bool shortLength,
                                       QString *text, int *end);

} // namespace xls
