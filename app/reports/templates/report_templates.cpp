/*
 * Builds the four report templates as XlsBuilder objects. Each is a single sheet with its own copy
 * of a common style set, a title block, two heading rows, one template row of markers and, in
 * three of them, a totals row. Each function adds the styles first, because the Styles indices
 * come from the builder and mean something only in it; then it adds the sheet, the cells and the
 * layout. Template rows hold text markers beginning with '#' or '%' instead of values, plus an
 * unstyled '#DBF' cell past the bordered columns. Formulas refer to the template row, and totals
 * ranges start on the heading row above it.
 */
#include "report_templates.h"

#include <QLatin1StringView>
#include <QList>

#include <initializer_list>
#include <iterator>

namespace {

// The styles every template uses.
struct Styles
{
    int title;    // the report heading
    int subtitle; // the single-value lines under it
    int head;     // column headings
    int plain;    // a bordered cell of the template row
    int text;     // a bordered cell kept as text
    int whole;    // a bordered whole number
    int date;     // a bordered date
    int total;    // the totals row
    // Bold, right-aligned and bordered, with the same whole-number format as whole.
    int totalNumber;
};

// Adds three Arial fonts, one of 12 points and two of 10, and builds the nine styles on them. The
// formats are the well-known codes '@' for text, '0' for a whole number and a day.month.year date.
Styles addStyles(XlsBuilder &b)
{
    const int titleFont = b.addFont({QStringLiteral("Arial"), 12, true, false});
    const int boldFont = b.addFont({QStringLiteral("Arial"), 10, true, false});
    const int italicFont = b.addFont({QStringLiteral("Arial"), 10, false, true});
    using Align = XlsCellStyle::Align;
    Styles s;
    s.title = b.addStyle({titleFont, {}, Align::Left, false, false});
    s.subtitle = b.addStyle({italicFont, {}, Align::Left, false, false});
    s.head = b.addStyle({boldFont, {}, Align::Center, false, true});
    s.plain = b.addStyle({0, {}, Align::General, false, true});
    s.text = b.addStyle({0, QStringLiteral("@"), Align::Left, false, true});
    s.whole = b.addStyle({0, QStringLiteral("0"), Align::Right, false, true});
    s.date = b.addStyle({0, QStringLiteral("dd.mm.yyyy"), Align::Center, false, true});
    s.total = b.addStyle({boldFont, {}, Align::Right, false, false});
    s.totalNumber = b.addStyle({boldFont, QStringLiteral("0"), Align::Right, false, true});
    return s;
}

// Cells of one row from column A on; an empty text leaves the cell as a bordered blank.
void headingRow(XlsBuilder &b, int sheet, int row, std::initializer_list<const char *> texts,
                int style)
{
    // Columns count from 0, so the n-th text lands in column n-1. Each text must be a non-null C
    // string.
    int c = 0;
    for (const char *text : texts) {
        if (*text == '\0')
            b.setBlank(sheet, row, c, style);
        else
            b.setText(sheet, row, c, QLatin1StringView(text), style);
        ++c;
    }
}

// qFatal aborts the program, so a template whose formula the builder rejects is never written out.
// The error string carries the builder's reason into the message.
void formula(XlsBuilder &b, int sheet, int row, int col, const QString &text, int style)
{
    QString error;
    if (!b.setFormula(sheet, row, col, text, style, &error))
        qFatal("template formula %s: %s", qPrintable(text), qPrintable(error));
}

// Column widths, and the whole width of the table printed across one page.
void sheetLayout(XlsBuilder &b, int sheet, const QList<double> &characters)
{
    // Only the listed columns get a width. A column past the list keeps the default, as the '#DBF'
    // column of each template does.
    for (int c = 0; c < characters.size(); ++c)
        b.setColumnWidth(sheet, c, characters[c]);
    b.setPrintLayout(sheet, true, true);
}

} // namespace

// Rows and columns below are zero-based: row 8 here is the sheet's row 9.
XlsBuilder FisaCalculTemplate()
{
    XlsBuilder b;
    const Styles st = addStyles(b);
    const int s = b.addSheet(QStringLiteral("FisaCalcul"));
    // The title block sits in column B: the heading, then three marker lines. Row 4 also carries a
    // label and two more markers in columns D to F.
    b.setText(s, 1, 1, QStringLiteral("FISA DE CALCUL CONTRACT CONCESIUNE"), st.title);
    b.setText(s, 2, 1, QStringLiteral("#LaData"), st.subtitle);
    b.setText(s, 3, 1, QStringLiteral("#NUME"), st.subtitle);
    b.setText(s, 4, 1, QStringLiteral("#CONTRACT"), st.subtitle);
    b.setText(s, 4, 3, QStringLiteral("Suma"), st.subtitle);
    b.setText(s, 4, 4, QStringLiteral("#RATA"), st.subtitle);
    b.setText(s, 4, 5, QStringLiteral("#MONEDA"), st.subtitle);
    headingRow(b, s, 6,
               {"Nr.", "Data", "Explicatii", "Adaugat", "Achitat", "Sold", "Zile", "Luni", "",
                "Penalitati", ""},
               st.head);
    headingRow(
        b, s, 7,
        {"crt.", "impunerii", "", "la plata", "", "", "", "", "Adaugate", "Achitate", "Sold"},
        st.head);
    // This is the template row, sheet row 9: '%NRCRT' in A and '#' markers in B to K, each styled
    // per column as whole number, date or text.
    b.setText(s, 8, 0, QStringLiteral("%NRCRT"), st.whole);
    b.setText(s, 8, 1, QStringLiteral("#DATASTAB"), st.date);
    b.setText(s, 8, 2, QStringLiteral("#EXPLIC"), st.text);
    // fields[i] goes to column 3 + i, so the eight markers fill D through K.
    const char *const fields[] = {"#ADDCUR", "#PLATACUR", "#SOLDCUR",  "#NRZILE",
                                  "#NRLUNI", "#ADDPEN",   "#PLATAPEN", "#SOLDPEN"};
    for (int i = 0; i < static_cast<int>(std::size(fields)); ++i)
        b.setText(s, 8, 3 + i, QLatin1StringView(fields[i]), st.whole);
    // It is set with no style argument, so it stays outside the bordered table.
    b.setText(s, 8, 11, QStringLiteral("#DBF"));
    // Row 10 gets bordered, number-formatted blanks under D to K and nothing in A to C.
    for (int c = 3; c <= 10; ++c)
        b.setBlank(s, 9, c, st.whole);
    sheetLayout(b, s, {6, 11, 45, 10, 10, 10, 7, 7, 10, 10, 10});
    return b;
}

XlsBuilder IncasTemplate()
{
    XlsBuilder b;
    const Styles st = addStyles(b);
    const int s = b.addSheet(QStringLiteral("Incasari"));
    // Here the title block starts at column E, not B.
    b.setText(s, 1, 4, QStringLiteral("BORDEROU INCASARI TARVELO"), st.title);
    b.setText(s, 2, 4, QStringLiteral("#perioada"), st.subtitle);
    headingRow(b, s, 4,
               {"Nr.", "Titular contract", "CNP/CUI", "ROL", "Document", "Numar", "Din data",
                "Rata", "Penalitati", "Total"},
               st.head);
    // Only the first column's caption continues onto the second heading row; the other nine cells
    // are bordered blanks.
    headingRow(b, s, 5, {"crt.", "", "", "", "", "", "", "", "", ""}, st.head);
    b.setText(s, 6, 0, QStringLiteral("%NRCRT"), st.whole);
    b.setText(s, 6, 1, QStringLiteral("#NUME"), st.text);
    b.setText(s, 6, 2, QStringLiteral("#CNP"), st.text);
    b.setText(s, 6, 3, QStringLiteral("#ROL"), st.text);
    b.setText(s, 6, 4, QStringLiteral("#DOCJUS"), st.text);
    b.setText(s, 6, 5, QStringLiteral("#NRCHIT"), st.whole);
    b.setText(s, 6, 6, QStringLiteral("#DATACHIT"), st.date);
    b.setText(s, 6, 7, QStringLiteral("#SUMA"), st.whole);
    b.setText(s, 6, 8, QStringLiteral("#PENAL"), st.whole);
    // H7+I7 refers to sheet row 7, which is this zero-based row 6, so each row totals itself.
    formula(b, s, 6, 9, QStringLiteral("H7+I7"), st.whole);
    b.setText(s, 6, 10, QStringLiteral("#DBF"));
    // The totals row sits directly under the template row, with its label in F and sums in H to J.
    b.setText(s, 7, 5, QStringLiteral("TOTAL"), st.total);
    // The range runs from the second heading row (sheet row 6) down to the template row, and SUM
    // skips the heading's text. Under movedRange's insert rule, rows inserted at index 6 fall
    // inside the range and widen it: 5..6 with 3 rows inserted becomes 5..9.
    formula(b, s, 7, 7, QStringLiteral("SUM(H6:H7)"), st.totalNumber);
    formula(b, s, 7, 8, QStringLiteral("SUM(I6:I7)"), st.totalNumber);
    formula(b, s, 7, 9, QStringLiteral("SUM(J6:J7)"), st.totalNumber);
    sheetLayout(b, s, {6, 32, 15, 10, 16, 9, 11, 12, 12, 13});
    return b;
}

XlsBuilder DatoriiTemplate()
{
    XlsBuilder b;
    const Styles st = addStyles(b);
    const int s = b.addSheet(QStringLiteral("Datorii"));
    b.setText(s, 1, 3, QStringLiteral("BORDEROU DATORII"), st.title);
    b.setText(s, 2, 3, QStringLiteral("#LADATA"), st.subtitle);
    headingRow(b, s, 4,
               {"Nr.", "Titular contract", "CNP/CUI", "ROL", "Data", "Curent", "Restanta",
                "Penalitati", "Total"},
               st.head);
    headingRow(b, s, 5, {"crt.", "", "", "", "scadentei", "", "", "", ""}, st.head);
    b.setText(s, 6, 0, QStringLiteral("%NRCRT"), st.whole);
    b.setText(s, 6, 1, QStringLiteral("#NUME"), st.text);
    b.setText(s, 6, 2, QStringLiteral("#CNP"), st.text);
    b.setText(s, 6, 3, QStringLiteral("#ROL"), st.text);
    b.setText(s, 6, 4, QStringLiteral("#DATAPEN"), st.date);
    b.setText(s, 6, 5, QStringLiteral("#CURENT"), st.whole);
    b.setText(s, 6, 6, QStringLiteral("#RESTANTA"), st.whole);
    b.setText(s, 6, 7, QStringLiteral("#PENTOTAL"), st.whole);
    // F7+G7+H7 adds the three amount columns of the template row.
    formula(b, s, 6, 8, QStringLiteral("F7+G7+H7"), st.whole);
    b.setText(s, 6, 9, QStringLiteral("#DBF"));
    // The label goes in E and the sums under F to I, laid out like the Incas totals.
    b.setText(s, 7, 4, QStringLiteral("TOTAL"), st.total);
    formula(b, s, 7, 5, QStringLiteral("SUM(F6:F7)"), st.totalNumber);
    formula(b, s, 7, 6, QStringLiteral("SUM(G6:G7)"), st.totalNumber);
    formula(b, s, 7, 7, QStringLiteral("SUM(H6:H7)"), st.totalNumber);
    formula(b, s, 7, 8, QStringLiteral("SUM(I6:I7)"), st.totalNumber);
    sheetLayout(b, s, {6, 32, 15, 10, 11, 12, 12, 12, 13});
    return b;
}

XlsBuilder VechimeTemplate()
{
    XlsBuilder b;
    const Styles st = addStyles(b);
    const int s = b.addSheet(QStringLiteral("Vechime"));
    b.setText(s, 1, 3, QStringLiteral("DATORII PE VECHIME"), st.title);
    b.setText(s, 2, 3, QStringLiteral("#LADATA"), st.subtitle);
    headingRow(b, s, 4,
               {"Nr.", "Titular contract", "CNP/CUI", "ROL", "Contract", "Data", "Restanta",
                "Restanta", "Restanta", "Restanta", "Restanta", "Curent", "Penalitati", "Total"},
               st.head);
    headingRow(b, s, 5,
               {"crt.", "", "", "", "numar", "contract", "0-30 zile", "31-90 zile", "91-180 zile",
                "181-365 zile", "peste 365 zile", "", "", ""},
               st.head);
    b.setText(s, 6, 0, QStringLiteral("%NRCRT"), st.whole);
    b.setText(s, 6, 1, QStringLiteral("#NUME"), st.text);
    b.setText(s, 6, 2, QStringLiteral("#CNP"), st.text);
    b.setText(s, 6, 3, QStringLiteral("#ROL"), st.text);
    b.setText(s, 6, 4, QStringLiteral("#NRCON"), st.whole);
    b.setText(s, 6, 5, QStringLiteral("#DATACON"), st.date);
    // amounts[i] goes to column 6 + i, so the seven markers fill G through M.
    const char *const amounts[] = {"#ZILE30",   "#ZILE90", "#ZILE180", "#ZILE365",
                                   "#PESTE365", "#CURENT", "#PENTOTAL"};
    for (int i = 0; i < static_cast<int>(std::size(amounts)); ++i)
        b.setText(s, 6, 6 + i, QLatin1StringView(amounts[i]), st.whole);
    // SUM(G7:M7) covers all seven amount columns of this row.
    formula(b, s, 6, 13, QStringLiteral("SUM(G7:M7)"), st.whole);
    b.setText(s, 6, 14, QStringLiteral("#DBF"));
    // The label stands first in the row, where a reader of the sheet looks for it.
    b.setText(s, 7, 0, QStringLiteral("TOTAL"), st.total);
    // Columns G to N get a total, the row's own total column N included. The letter is built as
    // 'A' + c, which holds only while c stays below 26; for c = 6 the text is SUM(G6:G7).
    for (int c = 6; c <= 13; ++c) {
        const QString column(QLatin1Char(char('A' + c)));
        formula(b, s, 7, c,
                QStringLiteral("SUM(") + column + QStringLiteral("6:") + column +
                    QStringLiteral("7)"),
                st.totalNumber);
    }
    sheetLayout(b, s, {6, 30, 15, 9, 9, 11, 13, 13, 13, 13, 13, 11, 11, 12});
    return b;
}
