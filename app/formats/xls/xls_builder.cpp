/*
 * Turns a description of sheets, cells, fonts, styles, column widths, merges, print layout and
 * simple A1 formulas into an Excel 97-2003 workbook. Callers register fonts and styles, add
 * sheets, fill cells with the set methods, then call build or toBytes. FormulaParser turns formula
 * text into tokens as each formula is set. workbookStream writes the global records and one
 * substream per sheet, with every text cell written as a blank. build wraps that stream in a
 * compound file, reopens it as an XlsWorkbook and writes the texts through it, so that class fills
 * the shared string table.
 */
#include "xls_builder.h"

#include "biff_records.h"
#include "binary.h"
#include "compound_file.h"

#include <QRegularExpression>
#include <cstring>

using namespace xls;

namespace {

// Index of the first custom number format. formatIndex and the FORMAT records written by
// workbookStream both count from here, so the n-th registered format (zero-based) is 164 + n.
constexpr int FirstCustomFormat = 164;
// XF index of the first user style. workbookStream writes fifteen style XFs and one default cell
// XF (index 15) before the user styles, so style 1 lands at 16.
constexpr int FirstUserXf = 16;

// A small recursive-descent reader of A1 formulas producing BIFF8 tokens in reverse
// Polish order.
class FormulaParser
{
public:
    // All whitespace goes before parsing: simplified turns runs of whitespace into single spaces
    // and remove drops them, so "SUM( A1 , B2 )" is read as "SUM(A1,B2)". The error text later
    // shows this stripped form.
    explicit FormulaParser(const QString &text) : m_text(text.simplified().remove(QLatin1Char(' ')))
    {
    }

    // Succeeds only when the whole text is consumed, so "A1+" or "A1)" fail. On failure tokens is
    // left as it was.
    bool parse(QByteArray *tokens, QString *error)
    {
        if (!expression(false) || m_pos != m_text.size()) {
            if (error)
                *error = QStringLiteral("formula nerecunoscuta: %1").arg(m_text);
            return false;
        }
        *tokens = m_out;
        return true;
    }

private:
    // Returns a null QChar past the end. It matches no operator, comma or parenthesis, so every
    // loop below stops there.
    QChar peek() const { return m_pos < m_text.size() ? m_text.at(m_pos) : QChar(); }

    // Additive level. Each operator token goes after both of its operands, giving reverse Polish
    // order: "A1-2*B1" becomes A1, 2, B1, multiply, subtract. Only the first term gets
    // asReference; the operands after an operator are always parsed with it false.
    bool expression(bool asReference)
    {
        if (!term(asReference))
            return false;
        while (peek() == QLatin1Char('+') || peek() == QLatin1Char('-')) {
            const char op = peek() == QLatin1Char('+') ? 0x03 : 0x04;
            ++m_pos;
            if (!term(false))
                return false;
            m_out.append(op);
        }
        return true;
    }

    // Multiplicative level. It is called from expression, so * and / bind tighter than + and -.
    bool term(bool asReference)
    {
        if (!factor(asReference))
            return false;
        while (peek() == QLatin1Char('*') || peek() == QLatin1Char('/')) {
            const char op = peek() == QLatin1Char('*') ? 0x05 : 0x06;
            ++m_pos;
            if (!factor(false))
                return false;
            m_out.append(op);
        }
        return true;
    }

    // Tries, in this order, a parenthesis, a unary minus, a function call, a cell or range, and a
    // number; anything else fails.
    bool factor(bool asReference)
    {
        if (peek() == QLatin1Char('(')) {
            ++m_pos;
            if (!expression(false) || peek() != QLatin1Char(')'))
                return false;
            ++m_pos;
            // The parenthesis token follows the inner expression, so the parentheses stay in the
            // token stream as written.
            m_out.append(char(0x15));
            return true;
        }
        // Unary minus takes a single factor, so "-A1*2" negates A1 before multiplying.
        if (peek() == QLatin1Char('-')) {
            ++m_pos;
            if (!factor(false))
                return false;
            m_out.append(char(0x13));
            return true;
        }
        static const QRegularExpression number(QStringLiteral("^\\d+(\\.\\d+)?"));
        static const QRegularExpression function(QStringLiteral("^(SUM|MIN|MAX|AVERAGE)\\("),
                                                 QRegularExpression::CaseInsensitiveOption);
        static const QRegularExpression cell(
            QStringLiteral("^(\\$?)([A-Za-z]{1,2})(\\$?)(\\d{1,5})"));
        const QString rest = m_text.mid(m_pos);
        // The name is matched case-insensitively and upper-cased for the id lookup, so "sum(" and
        // "SUM(" give the same id.
        if (auto m = function.match(rest); m.hasMatch()) {
            static const std::map<QString, quint16> ids{{QStringLiteral("SUM"), 4},
                                                        {QStringLiteral("AVERAGE"), 5},
                                                        {QStringLiteral("MIN"), 6},
                                                        {QStringLiteral("MAX"), 7}};
            const quint16 id = ids.at(m.captured(1).toUpper());
            m_pos += int(m.capturedLength());
            int arguments = 0;
            // Arguments are comma-separated expressions parsed with asReference set. "SUM()"
            // leaves the loop at once with zero arguments. A missing closing parenthesis fails
            // inside expression, because peek then yields a null character that no factor accepts.
            while (peek() != QLatin1Char(')')) {
                if (arguments > 0) {
                    if (peek() != QLatin1Char(','))
                        return false;
                    ++m_pos;
                }
                if (!expression(true))
                    return false;
                ++arguments;
            }
            ++m_pos;
            m_out.append(char(0x42)); // ptgFuncVar, value class
            // The argument count is a single byte, followed by the 16-bit function id.
            m_out.append(char(arguments));
            append16(m_out, id);
            return true;
        }
        // A cell reference, optionally followed by ":" and a second cell to form a range. length
        // covers only the first cell.
        if (auto m = cell.match(rest); m.hasMatch()) {
            int length = int(m.capturedLength());
            const auto first = reference(m);
            if (!first)
                return false;
            if (m_pos + length < m_text.size() && m_text.at(m_pos + length) == QLatin1Char(':')) {
                // The second cell must follow the colon directly. "A1:B" fails here rather than
                // falling back to a single reference.
                auto second = cell.match(rest.mid(length + 1));
                if (!second.hasMatch())
                    return false;
                const auto last = reference(second);
                if (!last)
                    return false;
                // A range is written as first row, last row, first column, last column. The
                // reference-class form is chosen inside function arguments and the value-class
                // form elsewhere. For example, "A1:B3" gives rows 0 and 2 and columns 0 and 1,
                // each column field with both relative bits set.
                m_out.append(char(asReference ? 0x25 : 0x45));
                append16(m_out, first->first);
                append16(m_out, last->first);
                append16(m_out, first->second);
                append16(m_out, last->second);
                // Consumes the first cell, the colon and the second cell.
                m_pos += length + 1 + int(second.capturedLength());
                return true;
            }
            m_out.append(char(asReference ? 0x24 : 0x44));
            append16(m_out, first->first);
            append16(m_out, first->second);
            m_pos += length;
            return true;
        }
        // Numbers carry no sign here; a leading minus is handled as unary minus above.
        if (auto m = number.match(rest); m.hasMatch()) {
            const double value = m.captured(0).toDouble();
            // Whole numbers from 0 to 65535 written without a decimal point take the short 16-bit
            // form, so "12" gives one 16-bit value of 12. "12.0" and "0.5" take the eight-byte
            // double form.
            if (value == double(quint16(value)) && !m.captured(0).contains(QLatin1Char('.'))) {
                m_out.append(char(0x1E));
                append16(m_out, quint16(value));
            } else {
                m_out.append(char(0x1F));
                quint64 bits;
                // The double's bits are copied out and appended low 32 bits first, the same way
                // workbookStream writes numeric cells.
                std::memcpy(&bits, &value, sizeof bits);
                append32(m_out, quint32(bits));
                append32(m_out, quint32(bits >> 32));
            }
            m_pos += int(m.capturedLength());
            return true;
        }
        return false;
    }

    // Row and column field of a reference; relative unless marked with "$".
    static std::optional<std::pair<quint16, quint16>> reference(const QRegularExpressionMatch &m)
    {
        // Letters are read as base 26 with A = 1: "C" is 3 and "AB" is 1*26 + 2 = 28. The stored
        // column is one less.
        int col = 0;
        for (QChar c : m.captured(2).toUpper())
            col = col * 26 + (c.unicode() - 'A' + 1);
        const int row = m.captured(4).toInt() - 1;
        // Accepts only columns 1 to 256 and rows 1 to 65536 as written; "A0" gives row -1 and
        // fails.
        if (col < 1 || col > 256 || row < 0 || row > 65535)
            return std::nullopt;
        // The zero-based column goes in the low bits. 0x4000 is set when the column has no "$" and
        // 0x8000 when the row has none, so "$B3" yields 1 | 0x8000 and "B$3" yields 1 | 0x4000.
        quint16 colField = quint16(col - 1);
        if (m.captured(1).isEmpty())
            colField |= 0x4000;
        if (m.captured(3).isEmpty())
            colField |= 0x8000;
        return std::pair{quint16(row), colField};
    }

    QString m_text;
    int m_pos = 0;
    QByteArray m_out;
};

// Two-byte record body, used for the many records that hold one 16-bit value.
QByteArray u16Bytes(quint16 v)
{
    QByteArray b;
    append16(b, v);
    return b;
}

// FONT record body. The height is stored in twentieths of a point, so 10 pt gives 200. Bold is
// stored as weight 700 and normal as 400.
QByteArray fontRecord(const XlsFont &font)
{
    QByteArray b;
    append16(b, quint16(font.heightPoints * 20));
    append16(b, font.italic ? 0x0002 : 0x0000);
    append16(b, 0x7FFF); // automatic colour
    append16(b, font.bold ? 700 : 400);
    append16(b, 0);    // no super- or subscript
    b.append(char(0)); // no underline
    b.append(char(0)); // family
    b.append(char(1)); // default character set
    b.append(char(0));
    b.append(encodeUnicodeString(font.name, true));
    return b;
}

// XF record body, shared by style and cell formats. style selects the style form and the attribute
// flags, and align is the byte built in workbookStream. With border set, the two border words are
// filled in for the thin line on all four sides that XlsCellStyle::border describes; otherwise
// both are zero.
QByteArray xfRecord(int font, int format, bool style, quint8 align, bool border)
{
    QByteArray b;
    append16(b, quint16(font));
    append16(b, quint16(format));
    append16(b, style ? 0xFFF5 : 0x0001);
    b.append(char(align));
    b.append(char(0));
    b.append(char(0));
    b.append(char(style ? 0x00 : 0xFC));
    if (border) {
        append32(b, 0x1111u | (8u << 16) | (8u << 23));
        append32(b, 8u | (8u << 7));
    } else {
        append32(b, 0);
        append32(b, 0);
    }
    append16(b, 0x20C0);
    return b;
}

} // namespace

// Index 0 of both lists is the default font and the default style. So addFont and addStyle return
// indexes from 1, and 0 means the default in XlsCellStyle::font and in the style arguments.
XlsBuilder::XlsBuilder()
{
    m_fonts.push_back(XlsFont{});
    m_styles.push_back(XlsCellStyle{});
}

// Fonts are not de-duplicated: adding the same font twice gives two indexes and two FONT records.
int XlsBuilder::addFont(const XlsFont &font)
{
    m_fonts.push_back(font);
    return int(m_fonts.size()) - 1;
}

int XlsBuilder::addStyle(const XlsCellStyle &style)
{
    // Registers a format only once, and only when it is neither built in nor already known, so two
    // styles using "0.000" share one index.
    if (!style.numberFormat.isEmpty() && formatIndex(style.numberFormat) < 0)
        m_customFormats.push_back(style.numberFormat);
    m_styles.push_back(style);
    return int(m_styles.size()) - 1;
}

// A sheet's index is its position in m_sheets, which is also the order of its BOUNDSHEET record
// and of its substream.
int XlsBuilder::addSheet(const QString &name)
{
    m_sheets.push_back(SheetPlan{name, {}, {}, {}, false, false});
    return int(m_sheets.size()) - 1;
}

// Entries are keyed by (row, column), so writing a cell again replaces its earlier entry of any
// kind. The style is not checked here; cellFormat maps it when the stream is written.
void XlsBuilder::setText(int sheet, int row, int col, const QString &text, int style)
{
    Entry e;
    e.kind = Entry::Kind::Text;
    e.text = text;
    e.style = style;
    m_sheets.at(sheet).cells[{row, col}] = e;
}

void XlsBuilder::setNumber(int sheet, int row, int col, double value, int style)
{
    Entry e;
    e.kind = Entry::Kind::Number;
    e.number = value;
    e.style = style;
    m_sheets.at(sheet).cells[{row, col}] = e;
}

// Relies on Entry defaulting to Kind::Blank. A styled blank keeps its XF in the file, and a text
// later written into it by XlsWorkbook keeps that XF too.
void XlsBuilder::setBlank(int sheet, int row, int col, int style)
{
    Entry e;
    e.style = style;
    m_sheets.at(sheet).cells[{row, col}] = e;
}

// The text is parsed at once. On failure the method returns false with error set, and any earlier
// entry of the cell is kept.
bool XlsBuilder::setFormula(int sheet, int row, int col, const QString &formula, int style,
                            QString *error)
{
    Entry e;
    e.kind = Entry::Kind::Formula;
    e.style = style;
    if (!FormulaParser(formula).parse(&e.tokens, error))
        return false;
    m_sheets.at(sheet).cells[{row, col}] = e;
    return true;
}

void XlsBuilder::setPrintLayout(int sheet, bool landscape, bool fitToPageWidth)
{
    m_sheets[size_t(sheet)].landscape = landscape;
    m_sheets[size_t(sheet)].fitToPageWidth = fitToPageWidth;
}

void XlsBuilder::setColumnWidth(int sheet, int col, double characters)
{
    m_sheets.at(sheet).widths[col] = characters;
}

// Stored in the order firstRow, lastRow, firstCol, lastCol, which is the order the MERGEDCELLS
// record takes, so workbookStream writes the four values as they are.
void XlsBuilder::mergeCells(int sheet, int firstRow, int firstCol, int lastRow, int lastCol)
{
    m_sheets.at(sheet).merges.push_back({firstRow, lastRow, firstCol, lastCol});
}

// Style 0, or any negative value, maps to the default cell XF 15. Style n ≥ 1 maps to XF 16 + n -
// 1, so style 3 gives 18.
int XlsBuilder::cellFormat(int style)
{
    return style <= 0 ? 15 : FirstUserXf + style - 1;
}

// Built-in names map to fixed format indexes and need no FORMAT record. Custom formats are looked
// up by their position in m_customFormats. The result -1 means unknown, and addStyle uses it to
// decide whether to register a format. An empty string and "General" both give 0.
int XlsBuilder::formatIndex(const QString &format) const
{
    static const std::map<QString, int> builtIn{{QString(), 0},
                                                {QStringLiteral("General"), 0},
                                                {QStringLiteral("0"), 1},
                                                {QStringLiteral("0.00"), 2},
                                                {QStringLiteral("#,##0"), 3},
                                                {QStringLiteral("#,##0.00"), 4},
                                                {QStringLiteral("0%"), 9},
                                                {QStringLiteral("0.00%"), 10},
                                                {QStringLiteral("short date"), 14},
                                                {QStringLiteral("@"), 49}};
    if (const auto it = builtIn.find(format); it != builtIn.end())
        return it->second;
    for (size_t i = 0; i < m_customFormats.size(); ++i)
        if (m_customFormats[i] == format)
            return FirstCustomFormat + int(i);
    return -1;
}

// Each record is a 2-byte type, a 2-byte body length and the body, as the BOUNDSHEET scan below
// reads them. The globals BOF body is built first because each sheet's BOF is a copy of it.
QByteArray XlsBuilder::workbookStream() const
{
    QByteArray s;
    QByteArray bof;
    append16(bof, 0x0600);
    append16(bof, 0x0005);
    append16(bof, 0x0DBB);
    append16(bof, 0x07CC);
    append32(bof, 0);
    append32(bof, 0x00000006);
    appendRecord(s, rt::Bof, bof);
    appendRecord(s, 0x00E1, u16Bytes(0x04B0)); // INTERFACEHDR
    appendRecord(s, 0x00C1, u16Bytes(0));      // MMS
    appendRecord(s, 0x00E2, {});               // INTERFACEEND
    QByteArray access = encodeUnicodeString(QStringLiteral("Tarvelo"), false);
    // The WRITEACCESS body is padded with spaces to a fixed 112 bytes.
    access.append(QByteArray(112 - access.size(), ' '));
    appendRecord(s, 0x005C, access);           // WRITEACCESS
    appendRecord(s, 0x0042, u16Bytes(0x04B0)); // CODEPAGE: UTF-16
    appendRecord(s, 0x0161, u16Bytes(0));      // DSF
    QByteArray tabIds;
    // One tab id per sheet, numbered from 1 in sheet order.
    for (size_t i = 0; i < m_sheets.size(); ++i)
        append16(tabIds, quint16(i + 1));
    appendRecord(s, 0x013D, tabIds);           // TABID
    appendRecord(s, 0x009C, u16Bytes(0x000E)); // FNGROUPCOUNT
    appendRecord(s, 0x0019, u16Bytes(0));      // WINDOWPROTECT
    appendRecord(s, 0x0012, u16Bytes(0));      // PROTECT
    appendRecord(s, 0x0013, u16Bytes(0));      // PASSWORD
    appendRecord(s, 0x01AF, u16Bytes(0));      // PROT4REV
    appendRecord(s, 0x01BC, u16Bytes(0));      // PROT4REVPASS
    appendRecord(s, 0x0040, u16Bytes(0));      // BACKUP
    appendRecord(s, 0x008D, u16Bytes(0));      // HIDEOBJ
    QByteArray window;
    // The value at offset 10, which is 0 here, is what XlsWorkbook::fromBytes reads to choose the
    // active sheet on opening.
    for (quint16 v : {0x0168, 0x001E, 0x3A5C, 0x2328, 0x0038, 0, 0, 1, 0x0258})
        append16(window, v);
    appendRecord(s, rt::Window1, window);
    appendRecord(s, 0x0022, u16Bytes(0)); // DATEMODE: 1900
    appendRecord(s, 0x000E, u16Bytes(1)); // PRECISION
    appendRecord(s, 0x01B7, u16Bytes(0)); // REFRESHALL
    appendRecord(s, 0x00DA, u16Bytes(0)); // BOOKBOOL
    // Fonts 0 to 3 are the defaults; index 4 is never used, so ours count from 5.
    for (int i = 0; i < 4; ++i)
        appendRecord(s, 0x0031, fontRecord(m_fonts.front()));
    for (size_t i = 1; i < m_fonts.size(); ++i)
        appendRecord(s, 0x0031, fontRecord(m_fonts[i]));
    // FORMAT records are written for custom formats only, numbered from 164 in registration order
    // to match formatIndex.
    for (size_t i = 0; i < m_customFormats.size(); ++i) {
        QByteArray format;
        append16(format, quint16(FirstCustomFormat + i));
        format.append(encodeUnicodeString(m_customFormats[i], false));
        appendRecord(s, 0x041E, format);
    }
    // Fifteen style XFs (indexes 0 to 14), all using the default font and the General format.
    for (int i = 0; i < 15; ++i)
        appendRecord(s, 0x00E0, xfRecord(0, 0, true, 0x20, false));
    // The default cell XF at index 15. cellFormat uses it for style 0, and XlsWorkbook gives it to
    // new cells on rows and columns without a format.
    appendRecord(s, 0x00E0, xfRecord(0, 0, false, 0x20, false));
    for (size_t i = 1; i < m_styles.size(); ++i) {
        const XlsCellStyle &st = m_styles[i];
        // A font index of 1 from addFont becomes 5 here, skipping index 4 as the comment above the
        // FONT records says. A font of 0 or less means the default font 0.
        const int font = st.font <= 0 ? 0 : st.font + 4;
        // The Align value fills the low bits (General 0 to Right 3), and 0x08 is added for
        // wrapping. The 0x20 bit is set in every XF, as in the default ones above.
        const quint8 align = quint8(int(st.align) | (st.wrap ? 0x08 : 0) | 0x20);
        appendRecord(s, 0x00E0,
                     xfRecord(font, formatIndex(st.numberFormat), false, align, st.border));
    }
    appendRecord(s, 0x0293, QByteArray::fromHex("008000FF")); // STYLE: Normal
    // Each BOUNDSHEET record starts with a zero offset. The per-sheet loop below patches it once
    // that sheet's BOF position is known.
    for (const SheetPlan &sheet : m_sheets) {
        QByteArray bound;
        append32(bound, 0); // set when the workbook is written
        bound.append(char(0));
        bound.append(char(0));
        bound.append(encodeUnicodeString(sheet.name, true));
        appendRecord(s, rt::BoundSheet, bound);
    }
    appendRecord(s, 0x008C, QByteArray::fromHex("28002800")); // COUNTRY: Romania
    // An empty shared string table. build adds the texts after parsing, through
    // XlsWorkbook::setCellText.
    appendRecord(s, rt::Sst, QByteArray(8, '\0'));
    appendRecord(s, rt::Eof, {});

    for (size_t index = 0; index < m_sheets.size(); ++index) {
        const SheetPlan &sheet = m_sheets[index];
        // Scans the stream written so far, record by record from its start, counting BOUNDSHEET
        // records up to this sheet's one, and yields the position of its body. From the second
        // sheet on, the scan also walks through the substreams already written, which hold only
        // records of other types.
        const qsizetype boundAt = [&] {
            // Find this sheet's BOUNDSHEET record to store where the sheet begins.
            qsizetype pos = 0;
            size_t seen = 0;
            while (pos + 4 <= s.size()) {
                if (u16(s, pos) == rt::BoundSheet && seen++ == index)
                    return pos + 4;
                pos += 4 + u16(s, pos + 2);
            }
            return qsizetype(-1);
        }();
        // The sheet's BOF starts at the current end of the stream, and that is the offset its
        // BOUNDSHEET record must hold.
        put32(s, boundAt, quint32(s.size()));
        // Same body as the globals BOF, with only the type field at offset 2 changed.
        QByteArray sheetBof = bof;
        put16(sheetBof, 2, 0x0010);
        appendRecord(s, rt::Bof, sheetBof);
        // INDEX here and DIMENSIONS below are written zero-filled.
        appendRecord(s, rt::Index, QByteArray(16, '\0'));
        appendRecord(s, 0x000D, u16Bytes(1));                             // CALCMODE: automatic
        appendRecord(s, 0x000C, u16Bytes(100));                           // CALCCOUNT
        appendRecord(s, 0x000F, u16Bytes(1));                             // REFMODE: A1
        appendRecord(s, 0x0011, u16Bytes(0));                             // ITERATION
        appendRecord(s, 0x0010, QByteArray::fromHex("FCA9F1D24D62503F")); // DELTA 0.001
        appendRecord(s, 0x005F, u16Bytes(1));                             // SAVERECALC
        appendRecord(s, 0x002A, u16Bytes(0));                             // PRINTHEADERS
        appendRecord(s, 0x002B, u16Bytes(0));                             // PRINTGRIDLINES
        appendRecord(s, 0x0082, u16Bytes(1));                             // GRIDSET
        appendRecord(s, 0x0080, QByteArray(8, '\0'));                     // GUTS
        appendRecord(s, 0x0225, QByteArray::fromHex("0000FF00"));         // DEFAULTROWHEIGHT
        // WSBOOL, with "fit to pages" when the sheet prints one page wide.
        appendRecord(s, 0x0081, u16Bytes(sheet.fitToPageWidth ? 0x05C1 : 0x04C1));
        if (sheet.landscape || sheet.fitToPageWidth) {
            QByteArray setup;
            append16(setup, 9);                                 // A4
            append16(setup, 100);                               // scale, when not fitted
            append16(setup, 1);                                 // first page number
            append16(setup, sheet.fitToPageWidth ? 1 : 0);      // pages wide
            append16(setup, 0);                                 // pages tall: as many as needed
            append16(setup, sheet.landscape ? 0x0000 : 0x0002); // orientation given, portrait bit
            append16(setup, 600);
            append16(setup, 600);
            setup.append(QByteArray::fromHex("000000000000E03F")); // header margin 0.5"
            setup.append(QByteArray::fromHex("000000000000E03F")); // footer margin 0.5"
            append16(setup, 1);                                    // copies
            appendRecord(s, 0x00A1, setup);                        // SETUP
        }
        appendRecord(s, rt::DefColWidth, u16Bytes(8));
        // One COLINFO record per column given a width. The map is ordered, so the records come by
        // ascending column, each covering a single column.
        for (const auto &[col, width] : sheet.widths) {
            QByteArray info;
            append16(info, quint16(col));
            append16(info, quint16(col));
            // Widths are in 1/256 of a character, so 12.5 characters gives 3200. Negative widths
            // give 0, and very large ones are capped at 65535.
            append16(info, quint16(qBound(0.0, width * 256, 65535.0)));
            append16(info, 15);
            append16(info, 0x0002); // custom width
            append16(info, 0);
            appendRecord(s, rt::ColInfo, info);
        }
        appendRecord(s, rt::Dimensions, QByteArray(14, '\0'));
        // The cells map is ordered by (row, column), so cell records come row by row, left to
        // right. Each record starts with the row, the column and the XF from cellFormat.
        for (const auto &[position, entry] : sheet.cells) {
            QByteArray body;
            append16(body, quint16(position.first));
            append16(body, quint16(position.second));
            append16(body, quint16(cellFormat(entry.style)));
            if (entry.kind == Entry::Kind::Number) {
                // Stored low 32 bits first, like the double constants in formula tokens.
                quint64 bits;
                std::memcpy(&bits, &entry.number, sizeof bits);
                append32(body, quint32(bits));
                append32(body, quint32(bits >> 32));
                appendRecord(s, rt::Number, body);
            } else if (entry.kind == Entry::Kind::Formula) {
                body.append(QByteArray(8, '\0')); // last value 0 until computed
                append16(body, 0x0001);           // computed again on opening
                append32(body, 0);
                // The token length in bytes comes right before the tokens.
                append16(body, quint16(entry.tokens.size()));
                body.append(entry.tokens);
                appendRecord(s, rt::Formula, body);
            } else {
                appendRecord(s, rt::Blank, body); // texts are put in after loading
            }
        }
        QByteArray window2;
        // The first sheet gets a different option word from the others, matching the WINDOW1 value
        // at offset 10 that names sheet 0.
        append16(window2, index == 0 ? 0x06B6 : 0x00B6);
        append16(window2, 0);
        append16(window2, 0);
        append32(window2, 0x40);
        append16(window2, 0);
        append16(window2, 0);
        append32(window2, 0);
        appendRecord(s, rt::Window2, window2);
        // All ranges go into one MERGEDCELLS record: a count, then four 16-bit values per range in
        // their stored order.
        if (!sheet.merges.empty()) {
            QByteArray merges;
            append16(merges, quint16(sheet.merges.size()));
            for (const auto &m : sheet.merges)
                for (int v : m)
                    append16(merges, quint16(v));
            appendRecord(s, rt::MergedCells, merges);
        }
        appendRecord(s, rt::Eof, {});
    }
    return s;
}

// The result is a parsed XlsWorkbook that holds the texts, so the caller can edit it further or
// write it.
std::optional<XlsWorkbook> XlsBuilder::build(QString *error) const
{
    if (m_sheets.empty()) {
        if (error)
            *error = QStringLiteral("registrul nu are nicio foaie");
        return std::nullopt;
    }
    // Rows and columns are 16-bit in the file: a cell past the sheet's edge would land on
    // another one.
    for (const SheetPlan &sheet : m_sheets) {
        // Every cell is checked before any bytes are made, and the first one off the sheet fails
        // the whole build.
        for (const auto &[at, entry] : sheet.cells) {
            if (at.first < 0 || at.first >= XlsWorkbook::RowLimit || at.second < 0 ||
                at.second >= 256) {
                if (error)
                    *error = QStringLiteral("Tabelul nu incape intr-o foaie Excel (cel mult %1 "
                                            "de randuri si 256 de coloane).")
                                 .arg(XlsWorkbook::RowLimit);
                return std::nullopt;
            }
        }
    }
    CompoundFile file;
    QByteArray stream = workbookStream();
    // Padded to 4096 bytes for the reason writeFile gives: a shorter stream would go to the mini
    // stream, and zeros after the last EOF are ignored.
    if (stream.size() < 4096)
        stream.append(QByteArray(4096 - stream.size(), '\0'));
    file.setStream(QStringLiteral("Workbook"), stream);
    // Parses the stream just built. On failure error holds the message from fromBytes.
    auto workbook = XlsWorkbook::fromBytes(file.toBytes(), error);
    if (!workbook)
        return std::nullopt;
    // Texts are written one sheet at a time into the blank cells written earlier. putCell keeps
    // the XF of an existing cell, so each text keeps its style. After the first failure no further
    // writes are tried, and the message comes from lastError.
    for (size_t index = 0; index < m_sheets.size(); ++index) {
        bool written = workbook->setActiveSheet(int(index));
        for (const auto &[position, entry] : m_sheets[index].cells)
            if (written && entry.kind == Entry::Kind::Text)
                written = workbook->setCellText(position.first, position.second, entry.text);
        if (!written) {
            if (error)
                *error = workbook->lastError();
            return std::nullopt;
        }
    }
    // Leaves the first sheet active, the same sheet fromBytes chose before the texts were written.
    if (!workbook->setActiveSheet(0))
        return std::nullopt;
    return workbook;
}

// Returns an empty QByteArray on any failure, with error set by build or by XlsWorkbook::toBytes.
QByteArray XlsBuilder::toBytes(QString *error) const
{
    const auto workbook = build(error);
    return workbook ? workbook->toBytes(error) : QByteArray();
}
