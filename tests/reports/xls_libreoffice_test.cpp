/*
 * Builds or loads XLS reports with the project's workbook and template-filler code, writes them
 * into a temporary folder, and has LibreOffice convert them to CSV, so each check sees what a
 * spreadsheet program shows once its formulas are recomputed. Each test skips when no LibreOffice
 * program is found. Data goes from the template to the filled workbook's bytes, then to a file on
 * disk, then through sheetsAsCsv, which yields one list of CSV lines per sheet name. Rows are then
 * compared by index, so the template's layout is part of what is checked: the heading is on the
 * third line, data starts on the seventh, and the totals follow the last record.
 */
#include "formats/xls/template_filler.h"
#include "formats/xls/xls_workbook.h"
#include "report_templates.h"
#include "xls_test_support.h"

#include "libreoffice_convert.h"

#include <QDate>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace xlstest;

// LibreOffice, a program nobody here wrote, opens a filled report and computes its totals.
class XlsLibreOfficeTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void filledReportOpensWithTotals();
    void shippedDebtsTemplateFilled_data();
    void shippedDebtsTemplateFilled();
    void recordsBeyondOneSheet();
};

namespace {

// The first sheet of `xls` as LibreOffice shows it.
QStringList firstSheetAsCsv(const QTemporaryDir &home, const QString &xls)
{
    // sheetsAsCsv maps each sheet name to its CSV lines. Anything but exactly one sheet gives an
    // empty list, so the size checks that follow fail instead of reading some other sheet.
    const QMap<QString, QStringList> sheets = libreoffice::sheetsAsCsv(home.path(), xls);
    return sheets.size() == 1 ? sheets.first() : QStringList();
}

} // namespace

void XlsLibreOfficeTest::filledReportOpensWithTotals()
{
    // Checked before any work, so a machine without LibreOffice skips the test instead of failing
    // in the conversion.
    if (libreoffice::program().isEmpty())
        QSKIP("LibreOffice (soffice) is not installed");

    // The register template is built fresh. Its #PERIOADA placeholder is looked for in column 4 of
    // every used row and replaced with the period text, which the CSV check later finds on the
    // third line.
    auto book = registerTemplate().build(nullptr);
    QVERIFY(book);
    for (int r = 0; r < book->usedRowCount(); ++r)
        if (book->cellText(r, 4).trimmed().toUpper() == QStringLiteral("#PERIOADA"))
            QVERIFY(book->setCellText(r, 4, QStringLiteral("in perioada 01.03.2024 - 31.03.2024")));
    // Spreadsheet serial day number, counted in days from 30.12.1899, so 1 March 2024 is 45352.
    // march1 + 14 and march1 + 30 are 15 and 31 March, which the template's date format shows as
    // 15.03.2024 and 31.03.2024.
    const double march1 = double(QDate(1899, 12, 30).daysTo(QDate(2024, 3, 1)));
    const std::vector<Payment> payments{
        {QStringLiteral("Popescu Ion"), QStringLiteral("1800101123456"), 1500, 12, march1},
        {QStringLiteral("Ionescu Ana"), QStringLiteral("2800202123456"), 700, 0, march1 + 14},
        {QStringLiteral("SC Ţara SRL"), QStringLiteral("12345678"), 250, 3, march1 + 30}};
    // The Ţ in the third name is compared in the expected row, so non-ASCII text must survive the
    // file and the conversion unchanged.
    QVERIFY(fillRegister(*book, payments));
    QString error;
    // On failure toBytes returns empty bytes and fills error, which QVERIFY2 then prints.
    const QByteArray bytes = book->toBytes(&error);
    QVERIFY2(!bytes.isEmpty(), qPrintable(error));

    QTemporaryDir home;
    QVERIFY(home.isValid());
    // The same temporary folder holds the report and is handed to the conversion. It is deleted
    // with the QTemporaryDir when the test returns.
    QFile file(home.filePath(QStringLiteral("Rap0.xls")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.close();

    const QStringList lines = firstSheetAsCsv(home, file.fileName());

    // More than nine lines guarantees that every index read below exists, up to the totals line at
    // index 9.
    QVERIFY(lines.size() > 9);
    QVERIFY(lines[2].contains(QStringLiteral("in perioada 01.03.2024 - 31.03.2024")));
    // Placeholders of columns the records lack stay as they were; dates show in the
    // template's date format; the row formula and the totals are computed afresh.
    const QStringList expectedRows{
        QStringLiteral("1,Popescu Ion,1800101123456,#ROL,#DOCJUS,#NRCHIT,01.03.2024,1500,12,1512"),
        QStringLiteral("2,Ionescu Ana,2800202123456,#ROL,#DOCJUS,#NRCHIT,15.03.2024,700,0,700"),
        QStringLiteral("3,SC Ţara SRL,12345678,#ROL,#DOCJUS,#NRCHIT,31.03.2024,250,3,253"),
    };
    for (int i = 0; i < 3; ++i)
        QCOMPARE(lines[6 + i].trimmed(), expectedRows[i]);
    // Totals recomputed by LibreOffice: 1500 + 700 + 250 = 2450, 12 + 0 + 3 = 15, and 1512 + 700 +
    // 253 = 2465.
    QCOMPARE(lines[9].trimmed(), QStringLiteral(",,,,,TOTAL,,2450,15,2465"));
}

// The shipped debts list template filled by the report filler: the row formula and the
// totals LibreOffice computes sum exactly the data rows.
void XlsLibreOfficeTest::shippedDebtsTemplateFilled_data()
{
    // The test runs twice: once on the template bytes as the program generates them, and once on
    // the same template after LibreOffice has opened it and saved it again as XLS.
    QTest::addColumn<bool>("resaved");
    QTest::newRow("as shipped") << false;
    QTest::newRow("saved again by LibreOffice") << true;
}

void XlsLibreOfficeTest::shippedDebtsTemplateFilled()
{
    QFETCH(bool, resaved);
    if (libreoffice::program().isEmpty())
        QSKIP("LibreOffice (soffice) is not installed");
    QTemporaryDir home;
    QVERIFY(home.isValid());
    QString templ = home.filePath(QStringLiteral("Datorii.xls"));
    QFile file(templ);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(DatoriiTemplate().toBytes(nullptr));
    file.close();
    if (resaved) {
        // templ becomes the path of the resaved copy. An empty path means the resave failed.
        templ = libreoffice::resaveAsXls(home.path(), templ);
        QVERIFY(!templ.isEmpty());
    }

    // The filler works in the TEMP subfolder. Here OpenTemplate, SetSingleValue, FillRows and
    // SaveAndOpen are called in that order. SaveAndOpen gives the saved report's path, or an empty
    // string with lastError set.
    TExportXLSModel filler(home.filePath(QStringLiteral("TEMP")), {});
    QVERIFY(filler.OpenTemplate(templ));
    QVERIFY(
        filler.SetSingleValue(QStringLiteral("#LADATA"), QStringLiteral("La data de 15.05.2024")));
    ReportTable table;
    // Each column pairs a placeholder name with a flag: true here for NUME, CNP and ROL, false for
    // the date and the amounts. Each row lists its values in column order.
    table.columns = {{QStringLiteral("NUME"), true},     {QStringLiteral("CNP"), true},
                     {QStringLiteral("ROL"), true},      {QStringLiteral("DATAPEN"), false},
                     {QStringLiteral("CURENT"), false},  {QStringLiteral("RESTANTA"), false},
                     {QStringLiteral("PENTOTAL"), false}};
    // 1 April 2024 as a serial day (45383). april1 + 45 is 16 May 2024, which the second expected
    // row shows.
    const double april1 = double(QDate(1899, 12, 30).daysTo(QDate(2024, 4, 1)));
    table.rows = {
        {QStringLiteral("Alfa"), QStringLiteral("0800101123456"), QStringLiteral("12"), april1, 0,
         600, 11},
        {QStringLiteral("Alfa"), QStringLiteral("0800101123456"), QStringLiteral("12"), april1 + 45,
         1000, 0, 7},
        {QStringLiteral("Gama"), QStringLiteral("3"), QStringLiteral("7"), april1, 0, 1000, 10}};
    QVERIFY(filler.FillRows(table));
    const QString report = filler.SaveAndOpen();
    QVERIFY2(!report.isEmpty(), qPrintable(filler.lastError()));

    const QStringList lines = firstSheetAsCsv(home, report);
    QVERIFY(lines.size() > 9);
    // The other cells of the date line must stay empty, so the comparison also pins the column
    // that held #LADATA.
    QCOMPARE(lines[2].trimmed(), QStringLiteral(",,,La data de 15.05.2024,,,,,"));
    const QStringList expectedRows{
        QStringLiteral("1,Alfa,0800101123456,12,01.04.2024,0,600,11,611"),
        QStringLiteral("2,Alfa,0800101123456,12,16.05.2024,1000,0,7,1007"),
        QStringLiteral("3,Gama,3,7,01.04.2024,0,1000,10,1010"),
    };
    for (int i = 0; i < 3; ++i)
        QCOMPARE(lines[6 + i].trimmed(), expectedRows[i]);
    // Totals: CURENT 0 + 1000 + 0 = 1000, RESTANTA 600 + 0 + 1000 = 1600, PENTOTAL 11 + 7 + 10 =
    // 28, and the row totals 611 + 1007 + 1010 = 2628. The two Alfa rows stay separate lines.
    QCOMPARE(lines[9].trimmed(), QStringLiteral(",,,,TOTAL,1000,1600,28,2628"));
}

// A report too long for one sheet goes on over copies of it; LibreOffice reads every part with
// its heading, its rows numbered on from the part before, and totals of its own rows.
void XlsLibreOfficeTest::recordsBeyondOneSheet()
{
    if (libreoffice::program().isEmpty())
        QSKIP("LibreOffice (soffice) is not installed");
    // The register template with its template row moved so low that two records fill a sheet.
    constexpr int templateRow = 65532;
    // The template row sits at 0-based row 65532, close to the last row (65535) an XLS sheet can
    // hold. So the five records split 2, 2 and 1 over three sheets, as the expected lists show.
    XlsBuilder low;
    const int sheet = low.addSheet(QStringLiteral("Incasari"));
    low.setText(sheet, 0, 0, QStringLiteral("#PERIOADA"));
    low.setText(sheet, templateRow - 1, 0, QStringLiteral("Nr."));
    const QStringList fields{"%NRCRT", "#NUME", "#SUMA", "#PENAL"};
    for (int c = 0; c < fields.size(); ++c)
        low.setText(sheet, templateRow, c, fields[c]);
    // Formulas use 1-based row numbers: 65533 is the 0-based template row 65532, so the row
    // formula adds columns C and D of its own row.
    QVERIFY(low.setFormula(sheet, templateRow, 4, QStringLiteral("C65533+D65533")));
    low.setText(sheet, templateRow, 5, QStringLiteral("#DBF"));
    low.setText(sheet, templateRow + 1, 1, QStringLiteral("TOTAL"));
    // Totals go in columns C, D and E ('A' + 2, 3, 4). The SUM range is written with templateRow
    // and templateRow + 1 as 1-based rows, and after filling, each sheet's expected totals cover
    // just its own records.
    for (const int c : {2, 3, 4}) {
        const QString column(QChar('A' + c));
        QVERIFY(low.setFormula(
            sheet, templateRow + 1, c,
            QStringLiteral("SUM(%1%2:%1%3)").arg(column).arg(templateRow).arg(templateRow + 1)));
    }
    QTemporaryDir home;
    QVERIFY(home.isValid());
    const QString templ = home.filePath(QStringLiteral("Incas.xls"));
    QFile file(templ);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(low.toBytes(nullptr));
    file.close();

    TExportXLSModel filler(home.filePath(QStringLiteral("TEMP")), {});
    QVERIFY(filler.OpenTemplate(templ));
    QVERIFY(filler.SetSingleValue(QStringLiteral("#PERIOADA"), QStringLiteral("in martie")));
    ReportTable table;
    table.columns = {{QStringLiteral("NUME"), true},
                     {QStringLiteral("SUMA"), false},
                     {QStringLiteral("PENAL"), false}};
    table.rows = {{QStringLiteral("A"), 100, 1},
                  {QStringLiteral("B"), 200, 2},
                  {QStringLiteral("C"), 300, 3},
                  {QStringLiteral("D"), 400, 4},
                  {QStringLiteral("E"), 500, 5}};
    QVERIFY(filler.FillRows(table));
    const QString report = filler.SaveAndOpen();
    QVERIFY2(!report.isEmpty(), qPrintable(filler.lastError()));

    const QMap<QString, QStringList> sheets = libreoffice::sheetsAsCsv(home.path(), report);
    // QMap keeps its keys sorted, and the copies' names sort after the original, with (2) before
    // (3). So keys() and values() come in sheet order.
    QCOMPARE(sheets.keys(), (QStringList{QStringLiteral("Incasari"), QStringLiteral("Incasari (2)"),
                                         QStringLiteral("Incasari (3)")}));
    const QList<QStringList> expected{
        {QStringLiteral("1,A,100,1,101"), QStringLiteral("2,B,200,2,202"),
         QStringLiteral(",TOTAL,300,3,303")},
        {QStringLiteral("3,C,300,3,303"), QStringLiteral("4,D,400,4,404"),
         QStringLiteral(",TOTAL,700,7,707")},
        {QStringLiteral("5,E,500,5,505"), QStringLiteral(",TOTAL,500,5,505")}};
    for (int k = 0; k < expected.size(); ++k) {
        const QStringList lines = sheets.values()[k];
        // Each sheet's CSV must reach its last expected line. The leading blank rows are kept, so
        // a line index equals the sheet's 0-based row.
        QVERIFY(lines.size() > templateRow + expected[k].size() - 1);
        QCOMPARE(lines[0].left(9), QStringLiteral("in martie"));
        QCOMPARE(lines[templateRow - 1].left(3), QStringLiteral("Nr."));
        // Exact comparison. Row numbers go on across sheets (3 and 4 on the second), and each
        // total covers only that sheet's records, e.g. 300 + 400 = 700 and 3 + 4 = 7.
        for (int i = 0; i < expected[k].size(); ++i)
            QCOMPARE(lines[templateRow + i], expected[k][i]);
    }
}

// QTEST_APPLESS_MAIN creates no QApplication; these tests build no widgets.
QTEST_APPLESS_MAIN(XlsLibreOfficeTest)
#include "xls_libreoffice_test.moc"
