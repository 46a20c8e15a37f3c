/*
 * Builds the inputs shared by the XLS tests. rawWorkbook assembles a minimal BIFF8 Workbook stream
 * record by record and wraps it in a compound file. registerTemplate describes the payments
 * register through XlsBuilder. fillRegister runs the report's filling sequence on an opened
 * workbook, finding its template row through the "#DBF" marker that registerTemplate places at row
 * 6, column 10.
 */
#include "xls_test_support.h"

namespace xlstest {

namespace {

// The fixtures' formulas are fixed texts: one the builder cannot read is a broken fixture.
void requireFormula(bool accepted)
{
    // qFatal ends the whole test run, since no test can rely on a template that lacks one of its
    // formulas.
    if (!accepted)
        qFatal("a fixture formula was refused");
}

} // namespace

QByteArray cellRecordBody(int row, int col, int xf)
{
    // The three 16-bit fields that start every cell record: row, column and format index.
    QByteArray b;
    xls::append16(b, quint16(row));
    xls::append16(b, quint16(col));
    xls::append16(b, quint16(xf));
    return b;
}

QByteArray rawWorkbook(const std::vector<xls::Record> &cells, const QStringList &strings,
                       quint16 version, const std::vector<xls::Record> &globalsExtra)
{
    using namespace xls;
    QByteArray s;
    QByteArray bof;
    // BOF body: the version, substream type 0x0005 for the workbook globals, and 12 zero bytes.
    append16(bof, version);
    append16(bof, 0x0005);
    bof.append(QByteArray(12, '\0'));
    appendRecord(s, rt::Bof, bof);
    for (const Record &r : globalsExtra)
        appendRecord(s, r.type, r.data);
    // Position of the BoundSheet body, just after its 4-byte header. Its first 4 bytes are the
    // sheet's BOF offset, which is patched in once known.
    const qsizetype boundAt = s.size() + 4;
    // A 4-byte offset and 2 bytes of flags, both zero for now, then the sheet name.
    QByteArray bound(6, '\0');
    bound.append(encodeUnicodeString(QStringLiteral("Foaie"), true));
    appendRecord(s, rt::BoundSheet, bound);
    QByteArray sst;
    // Total and unique counts are equal, since each string is written once.
    append32(sst, quint32(strings.size()));
    append32(sst, quint32(strings.size()));
    for (const QString &t : strings)
        sst.append(encodeUnicodeString(t, false));
    appendRecord(s, rt::Sst, sst);
    appendRecord(s, rt::Eof, {});
    // The sheet substream starts right after the globals EOF, so the stream size at this point is
    // the sheet's offset.
    put32(s, boundAt, quint32(s.size()));
    // The same BOF body is reused with its type word changed to 0x0010, a worksheet.
    put16(bof, 2, 0x0010);
    appendRecord(s, rt::Bof, bof);
    appendRecord(s, rt::Dimensions, QByteArray(14, '\0'));
    for (const Record &r : cells)
        appendRecord(s, r.type, r.data);
    appendRecord(s, rt::Window2, QByteArray::fromHex("B60600000000400000000000000000000000"));
    appendRecord(s, rt::Eof, {});
    CompoundFile file;
    // The stream goes into a compound file under the name "Workbook".
    file.setStream(QStringLiteral("Workbook"), s);
    return file.toBytes();
}

XlsBuilder registerTemplate()
{
    XlsBuilder b;
    // Rows and columns below are zero-based: the title is in row 1, the headers in rows 4 and 5,
    // the template in row 6 and the totals in row 7.
    const int sheet = b.addSheet(QStringLiteral("Incasari"));
    const int bold = b.addFont({QStringLiteral("Arial"), 12, true, false});
    const int title = b.addStyle({bold, {}, XlsCellStyle::Align::Center, false, false});
    const int whole = b.addStyle({0, QStringLiteral("0"), XlsCellStyle::Align::Right, false, true});
    const int date =
        b.addStyle({0, QStringLiteral("dd.mm.yyyy"), XlsCellStyle::Align::General, false, true});
    b.setText(sheet, 1, 4, QStringLiteral("BORDEROU INCASARI TARVELO"), title);
    // The title spans columns 4 to 7 of row 1.
    b.mergeCells(sheet, 1, 4, 1, 7);
    b.setText(sheet, 2, 4, QStringLiteral("#perioada"));
    const QStringList head{"Nr.",   "Titular contract", "CNP/CUI", "ROL",        "Document",
                           "Numar", "Din data",         "Rata",    "Penalitati", "Total"};
    for (int c = 0; c < head.size(); ++c)
        b.setText(sheet, 4, c, head[c]);
    b.setText(sheet, 5, 0, QStringLiteral("crt."));
    const QStringList fields{"%NRCRT",  "#NUME",     "#CNP",  "#ROL",  "#DOCJUS",
                             "#NRCHIT", "#DATACHIT", "#SUMA", "#PENAL"};
    for (int c = 0; c < fields.size(); ++c)
        b.setText(sheet, 6, c, fields[c], c == 6 ? date : (c >= 7 ? whole : 0));
    // A row formula over the template row's own amounts.
    requireFormula(b.setFormula(sheet, 6, 9, QStringLiteral("H7+I7"), whole));
    b.setText(sheet, 6, 10, QStringLiteral("#DBF"));
    b.setText(sheet, 7, 5, QStringLiteral("TOTAL"));
    // Each total sums from row 5 (H6) down to the template row 6 (H7), so inserting copies at the
    // template row stretches it.
    requireFormula(b.setFormula(sheet, 7, 7, QStringLiteral("SUM(H6:H7)"), whole));
    requireFormula(b.setFormula(sheet, 7, 8, QStringLiteral("SUM(I6:I7)"), whole));
    requireFormula(b.setFormula(sheet, 7, 9, QStringLiteral("SUM(J6:J7)"), whole));
    b.setColumnWidth(sheet, 1, 30);
    return b;
}

bool fillRegister(XlsWorkbook &book, const std::vector<Payment> &payments)
{
    int templateRow = -1;
    // Scans row by row and stops at the first row that holds the marker, ignoring case and
    // surrounding spaces.
    for (int r = 0; r < book.usedRowCount() && templateRow < 0; ++r)
        for (int c = 0; c < book.usedColumnCount(); ++c)
            if (book.cellText(r, c).trimmed().toUpper() == QStringLiteral("#DBF")) {
                // Cleared before any copy is made, so no copy carries the marker.
                if (!book.clearCellText(r, c))
                    return false;
                templateRow = r;
                break;
            }
    if (templateRow < 0)
        return false;
    int counter = 0;
    for (const Payment &p : payments) {
        // Copies the template row onto its own place: the copy takes the template's row and the
        // template moves down one. A total whose range ends at the template row stretches by one.
        if (!book.insertRowCopies(templateRow, templateRow, templateRow, 1))
            return false;
        const int row = templateRow;
        bool written = true;
        // Stops at the first cell whose write is refused. Placeholders without a branch here keep
        // their text.
        for (int c = 0; c < book.usedColumnCount() && written; ++c) {
            const QString text = book.cellText(row, c).trimmed().toUpper();
            if (text == QStringLiteral("%NRCRT"))
                written = book.setCellNumber(row, c, ++counter);
            else if (text == QStringLiteral("#NUME"))
                written = book.setCellText(row, c, p.name);
            else if (text == QStringLiteral("#CNP"))
                written = book.setCellText(row, c, p.cnp);
            else if (text == QStringLiteral("#SUMA"))
                written = book.setCellNumber(row, c, p.amount);
            else if (text == QStringLiteral("#PENAL"))
                written = book.setCellNumber(row, c, p.penalty);
            else if (text == QStringLiteral("#DATACHIT"))
                written = book.setCellNumber(row, c, p.day);
        }
        if (!written)
            return false;
        // Follows the template row to where the last insertion pushed it.
        ++templateRow;
    }
    // Removes the template row. With no payments this is the only change, and the totals are left
    // at 5..5.
    return book.deleteRows(templateRow, 1);
}

} // namespace xlstest
