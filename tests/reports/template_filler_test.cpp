/*
 * Checks TExportXLSModel, which writes single values into placeholder cells of an XLS template and
 * repeats the last marked template row once per record. It saves the result under a RapN.xls name
 * in a reports folder and hands the path to an opener callback. Each test gets a fresh temporary
 * directory from init holding Incas.xls, and reads the saved report back through XlsWorkbook. The
 * calls go OpenTemplate, then SetSingleValue and FillRows, then SaveAndOpen, after which the
 * filler is closed. Raw formula tokens are inspected to prove that totals and row formulas moved
 * with the rows.
 */
#include "formats/xls/template_filler.h"
#include "reports/report_output.h"
#include "xls_test_support.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace xlstest;

namespace {

// Rows of a SUM over one area: ptgArea then the SUM function token or the sum attribute.
std::pair<int, int> sumRows(const QByteArray &tokens)
{
    // Any other shape, such as a formula of a different length, yields {-1, -1}, which no real
    // pair of rows equals, so the comparison fails instead of reading unrelated bytes. Otherwise
    // the two 16-bit values after the first byte are returned as the area's first and last row.
    if (tokens.size() != 13 || (xls::u8(tokens, 0) & 0x1F) != 0x05 ||
        (xls::u8(tokens, 9) != 0x42 && xls::u8(tokens, 9) != 0x19))
        return {-1, -1};
    return {xls::u16(tokens, 1), xls::u16(tokens, 3)};
}

// The row of the single reference of "X*2".
int addedRow(const QByteArray &tokens)
{
    // Returns -1 unless the formula starts with a single-cell reference. Otherwise its row is the
    // 16-bit value after the first byte, which lets a row formula copied down be checked to point
    // at its own row.
    if (tokens.size() < 5 || (xls::u8(tokens, 0) & 0x1F) != 0x04)
        return -1;
    return xls::u16(tokens, 1);
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    // An unreadable file gives empty bytes, so a byte comparison against the template fails
    // instead of aborting.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

XlsWorkbook openReport(const QString &path)
{
    QString error;
    auto book = XlsWorkbook::fromBytes(readAll(path), &error);
    // qFatal stops the whole run, printing the report path and the parser's reason, since nothing
    // after this point could check an unreadable report.
    if (!book)
        qFatal("report %s: %s", qPrintable(path), qPrintable(error));
    return *book;
}

// A list that is exactly {kAll} is expanded to 0 .. 100 by reportNameNeverTakesOneInUse, the whole
// range of report names it covers.
constexpr int kAll = -1; // every report number, in a table of cases

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    // True only when the file opened and every byte was written.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// The payments register layout with a few awkward placeholders added: a single value in mixed
// case among blanks, a field placeholder in lower case and one naming no column.
QByteArray awkwardTemplate()
{
    // Overwrites row 2 column 4 and row 6 columns 3 and 4. Row 6 is the template row, so the
    // lower-case ROL placeholder and the unknown one are repeated with every record.
    XlsBuilder b = registerTemplate();
    b.setText(0, 2, 4, QStringLiteral("  #PerioadA  "));
    b.setText(0, 6, 3, QStringLiteral(" #rol "));
    b.setText(0, 6, 4, QStringLiteral("#NUEXISTA"));
    return b.toBytes(nullptr);
}

ReportTable payments(int count)
{
    ReportTable table;
    // The flag marks text columns: NUME, CNP and ROL stay text, while the others are numbers, the
    // only kind blankZeros shows being blanked.
    table.columns = {{QStringLiteral("NUME"), true},  {QStringLiteral("CNP"), true},
                     {QStringLiteral("ROL"), true},   {QStringLiteral("DATACHIT"), false},
                     {QStringLiteral("SUMA"), false}, {QStringLiteral("PENAL"), false}};
    // Record i (from 0) gets "Titular i+1", a personal code ending in i padded to two digits, role
    // 700+i, day number 45352+i, sum 100·(i+1) and penalty i. For i = 0 that is Titular 1,
    // 1800101123400, 700, 45352, 100 and 0.
    for (int i = 0; i < count; ++i)
        table.rows.append({QStringLiteral("Titular %1").arg(i + 1),
                           QStringLiteral("18001011234%1").arg(i, 2, 10, QLatin1Char('0')),
                           QString::number(700 + i), 45352 + i, 100 * (i + 1), i});
    return table;
}

} // namespace

class TemplateFillerTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void fillsOneRowPerRecord_data();
    void fillsOneRowPerRecord();
    void blankZeros_data();
    void blankZeros();
    void recordsBeyondTheSheetGoOnCopies_data();
    void recordsBeyondTheSheetGoOnCopies();
    void withoutMarkerOnlySingleValues();
    void lastMarkerIsTheTemplateRow();
    void missingOrDamagedTemplate();
    void reportNameNeverTakesOneInUse_data();
    void reportNameNeverTakesOneInUse();
    void noFreeNameClosesUnsaved();
    void refusedCellWriteFailsTheReport_data();
    void refusedCellWriteFailsTheReport();

private:
    QString templatePath() const { return m_dir->filePath(QStringLiteral("Incas.xls")); }
    QString reportsFolder() const { return m_dir->filePath(QStringLiteral("TEMP")); }

    std::unique_ptr<QTemporaryDir> m_dir;
    QStringList m_opened;
};

void TemplateFillerTest::init()
{
    // Qt Test calls init before each test function, so every test starts from a fresh directory
    // holding the awkward template as Incas.xls, with an empty list of opened paths.
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    QVERIFY(writeFile(templatePath(), awkwardTemplate()));
    m_opened.clear();
}

void TemplateFillerTest::fillsOneRowPerRecord_data()
{
    // Zero records checks that the template row disappears and the totals still sum only the
    // heading row. 250 records cover a long run of repeated rows.
    QTest::addColumn<int>("count");
    QTest::newRow("no records") << 0;
    QTest::newRow("one record") << 1;
    QTest::newRow("three records") << 3;
    QTest::newRow("many records") << 250;
}

void TemplateFillerTest::fillsOneRowPerRecord()
{
    QFETCH(int, count);
    // Kept to prove below that filling leaves the template file byte for byte as it was.
    const QByteArray before = readAll(templatePath());
    TExportXLSModel filler(reportsFolder(), [&](const QString &path) { m_opened << path; });
    QVERIFY(filler.OpenTemplate(templatePath()));
    // The name is given in upper case without blanks while the template cell reads "  #PerioadA
    // ", so the match must ignore case and surrounding blanks.
    QVERIFY(filler.SetSingleValue(QStringLiteral("#PERIOADA"),
                                  QStringLiteral("in perioada 01.03.2024")));
    QVERIFY(filler.FillRows(payments(count)));
    const QString report = filler.SaveAndOpen();
    // The reports folder does not exist yet, so the first name is Rap0.xls. The opener receives
    // exactly that path once, and the filler is closed afterwards.
    QCOMPARE(report, QDir(reportsFolder()).filePath(QStringLiteral("Rap0.xls")));
    QCOMPARE(m_opened, QStringList{report});
    QVERIFY(!filler.isOpen());
    QCOMPARE(readAll(templatePath()), before);

    const XlsWorkbook book = openReport(report);
    QCOMPARE(book.cellText(2, 4), QStringLiteral("in perioada 01.03.2024"));
    const int first = 6; // the template row's place
    for (int i = 0; i < count; ++i) {
        const int row = first + i;
        // Column 0 holds the running number from 1. Column 3 gets the ROL value even though its
        // placeholder read " #rol ", and column 4 keeps #NUEXISTA in every row since no record
        // column matches it.
        QCOMPARE(book.cellNumber(row, 0), std::optional<double>(i + 1));
        QCOMPARE(book.cellText(row, 1), QStringLiteral("Titular %1").arg(i + 1));
        // A personal code is text, never a number.
        QVERIFY(!book.cellNumber(row, 2));
        QCOMPARE(book.cellText(row, 2),
                 QStringLiteral("18001011234%1").arg(i, 2, 10, QLatin1Char('0')));
        QCOMPARE(book.cellText(row, 3), QString::number(700 + i));
        QCOMPARE(book.cellText(row, 4), QStringLiteral("#NUEXISTA"));
        QCOMPARE(book.cellNumber(row, 6), std::optional<double>(45352 + i));
        QCOMPARE(book.cellNumber(row, 7), std::optional<double>(100 * (i + 1)));
        QCOMPARE(book.cellNumber(row, 8), std::optional<double>(i));
        QVERIFY(book.isFormula(row, 9));
        QCOMPARE(book.cellText(row, 10), QString());
    }
    // The template row is gone: the totals follow the data rows directly and sum exactly
    // them (from the heading row above, which holds no numbers).
    const int totals = first + count;
    // For three records the data rows are 6 to 8, the totals land on row 9, and each SUM spans
    // rows 5 to 8. With no records the totals move up to row 6 and sum row 5 alone.
    QCOMPARE(book.cellText(totals, 5), QStringLiteral("TOTAL"));
    for (int col = 7; col <= 9; ++col)
        QCOMPARE(sumRows(book.formulaTokens(totals, col)), std::pair(first - 1, totals - 1));
    // Nothing follows the totals row, so the removed template row left no extra row behind.
    QCOMPARE(book.usedRowCount(), totals + 1);
}

void TemplateFillerTest::blankZeros_data()
{
    QTest::addColumn<bool>("blank");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("shown");
    // With blanking on, a zero or a missing value becomes an empty cell and other numbers are
    // kept. With it off, a missing value is written as 0.
    QTest::newRow("zero blanked") << true << QVariant(0) << QString();
    QTest::newRow("empty blanked") << true << QVariant() << QString();
    QTest::newRow("other kept") << true << QVariant(12) << QStringLiteral("12");
    QTest::newRow("zero shown") << false << QVariant(0) << QStringLiteral("0");
    QTest::newRow("empty shown as zero") << false << QVariant() << QStringLiteral("0");
}

void TemplateFillerTest::blankZeros()
{
    QFETCH(bool, blank);
    QFETCH(QVariant, value);
    QFETCH(QString, shown);
    TExportXLSModel filler(reportsFolder(), {});
    QVERIFY(filler.OpenTemplate(templatePath()));
    filler.BlankZeros(blank);
    ReportTable table;
    table.columns = {{QStringLiteral("SUMA"), false}, {QStringLiteral("NUME"), true}};
    table.rows = {{value, QStringLiteral("0")}};
    QVERIFY(filler.FillRows(table));
    const XlsWorkbook book = openReport(filler.SaveAndOpen());
    // Row 6 is the first data row and column 7 the SUMA column in this layout. A blanked cell
    // holds no number at all, rather than a number shown as empty.
    QCOMPARE(book.cellText(6, 7), shown);
    QCOMPARE(book.cellNumber(6, 7).has_value(), !shown.isEmpty());
    QCOMPARE(book.cellText(6, 1), QStringLiteral("0")); // text columns are never blanked

    // Every opening starts without blanking.
    QVERIFY(filler.OpenTemplate(templatePath()));
    table.rows = {{0, QString()}};
    QVERIFY(filler.FillRows(table));
    QCOMPARE(openReport(filler.SaveAndOpen()).cellText(6, 7), QStringLiteral("0"));
}

void TemplateFillerTest::recordsBeyondTheSheetGoOnCopies_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<QList<int>>("perSheet");
    // The template row stands so low that 34 records fill the sheet to its last row.
    QTest::newRow("just fits") << 34 << QList<int>{34};
    // Each further copy also takes up to 34 records: 35 leaves one for a second sheet, and 100
    // gives 34, 34 and 32.
    QTest::newRow("one more") << 35 << QList<int>{34, 1};
    QTest::newRow("three sheets") << 100 << QList<int>{34, 34, 32};
}

void TemplateFillerTest::recordsBeyondTheSheetGoOnCopies()
{
    QFETCH(int, count);
    QFETCH(QList<int>, perSheet);
    // Row index 65500 is row 65501 in A1 terms. That is why the row formula reads C65501 and the
    // SUM spans C65500:C65501, covering the heading row and the template row.
    constexpr int templateRow = 65500;
    XlsBuilder b;
    const int sheet = b.addSheet(QStringLiteral("Incasari"));
    b.setText(sheet, 0, 1, QStringLiteral("#PERIOADA"));
    b.setText(sheet, templateRow - 1, 0, QStringLiteral("Nr."));
    b.setText(sheet, templateRow, 0, QStringLiteral("%NRCRT"));
    b.setText(sheet, templateRow, 1, QStringLiteral("#NUME"));
    b.setText(sheet, templateRow, 2, QStringLiteral("#SUMA"));
    QVERIFY(b.setFormula(sheet, templateRow, 3, QStringLiteral("C65501*2")));
    // #DBF marks this row as the template row, as lastMarkerIsTheTemplateRow shows.
    b.setText(sheet, templateRow, 4, QStringLiteral("#DBF"));
    b.setText(sheet, templateRow + 1, 1, QStringLiteral("TOTAL"));
    QVERIFY(b.setFormula(sheet, templateRow + 1, 2, QStringLiteral("SUM(C65500:C65501)")));
    QVERIFY(writeFile(templatePath(), b.toBytes(nullptr)));

    TExportXLSModel filler(reportsFolder(), {});
    QVERIFY(filler.OpenTemplate(templatePath()));
    QVERIFY(filler.SetSingleValue(QStringLiteral("#PERIOADA"), QStringLiteral("martie")));
    QVERIFY2(filler.FillRows(payments(count)), qPrintable(filler.lastError()));
    XlsWorkbook book = openReport(filler.SaveAndOpen());

    QCOMPARE(book.sheetCount(), perSheet.size());
    // After filling, the first sheet must be active again even though copies were added behind it.
    QCOMPARE(book.activeSheet(), 0); // the report opens on its first part
    int record = 0;
    for (int k = 0; k < perSheet.size(); ++k) {
        QVERIFY(book.setActiveSheet(k));
        // Copies are named after the template sheet with their sheet number in brackets, starting
        // at (2). Each copy keeps the rows above the template row, such as the period and the
        // heading.
        QCOMPARE(book.sheetName(k),
                 k == 0 ? QStringLiteral("Incasari") : QStringLiteral("Incasari (%1)").arg(k + 1));
        QCOMPARE(book.cellText(0, 1), QStringLiteral("martie"));
        QCOMPARE(book.cellText(templateRow - 1, 0), QStringLiteral("Nr."));
        for (int i = 0; i < perSheet[k]; ++i, ++record) {
            const int row = templateRow + i;
            // Numbering continues across sheets: in the 35 case, the single record on the second
            // sheet is number 35.
            QCOMPARE(book.cellNumber(row, 0), std::optional<double>(record + 1));
            QCOMPARE(book.cellText(row, 1), QStringLiteral("Titular %1").arg(record + 1));
            // The copied row formula must point at its own row on every sheet, not at the template
            // row.
            QCOMPARE(addedRow(book.formulaTokens(row, 3)), row);
        }
        const int totals = templateRow + perSheet[k];
        QCOMPARE(book.cellText(totals, 1), QStringLiteral("TOTAL"));
        // On the first sheet of the 35 case, the totals sit on row 65534 and sum rows 65499 to
        // 65533. On the second sheet they sit on row 65501 and sum rows 65499 and 65500.
        QCOMPARE(sumRows(book.formulaTokens(totals, 2)), std::pair(templateRow - 1, totals - 1));
        QCOMPARE(book.usedRowCount(), totals + 1);
    }
    QCOMPARE(record, count);
}

void TemplateFillerTest::withoutMarkerOnlySingleValues()
{
    XlsBuilder b;
    const int s = b.addSheet(QStringLiteral("Foaie"));
    // Without a #DBF marker there is no template row. FillRows still succeeds but writes no
    // records, #NUME stays literal, and both spellings of #LADATA receive the value given as
    // #LaData.
    b.setText(s, 0, 0, QStringLiteral("#LADATA"));
    b.setText(s, 1, 0, QStringLiteral("#NUME"));
    b.setText(s, 2, 0, QStringLiteral("#ladata"));
    QVERIFY(writeFile(templatePath(), b.toBytes(nullptr)));
    TExportXLSModel filler(reportsFolder(), {});
    QVERIFY(filler.OpenTemplate(templatePath()));
    QVERIFY(
        filler.SetSingleValue(QStringLiteral("#LaData"), QStringLiteral("La data de 15.05.2021")));
    QVERIFY(filler.FillRows(payments(2)));
    const XlsWorkbook book = openReport(filler.SaveAndOpen());
    QCOMPARE(book.usedRowCount(), 3);
    QCOMPARE(book.cellText(0, 0), QStringLiteral("La data de 15.05.2021"));
    QCOMPARE(book.cellText(1, 0), QStringLiteral("#NUME"));
    QCOMPARE(book.cellText(2, 0), QStringLiteral("La data de 15.05.2021"));
}

void TemplateFillerTest::lastMarkerIsTheTemplateRow()
{
    XlsBuilder b;
    const int s = b.addSheet(QStringLiteral("Foaie"));
    b.setText(s, 0, 0, QStringLiteral("#NUME"));
    b.setText(s, 0, 3, QStringLiteral("#dbf"));
    // Two rows carry #DBF, and the last one, row 2, becomes the template row. Row 0 keeps its
    // #NUME, and its marker cell reads empty afterwards.
    b.setText(s, 2, 0, QStringLiteral("#NUME"));
    b.setText(s, 2, 1, QStringLiteral("%nrcrt"));
    b.setText(s, 2, 2, QStringLiteral(" #DBF "));
    QVERIFY(writeFile(templatePath(), b.toBytes(nullptr)));
    TExportXLSModel filler(reportsFolder(), {});
    QVERIFY(filler.OpenTemplate(templatePath()));
    QVERIFY(filler.FillRows(payments(2)));
    const XlsWorkbook book = openReport(filler.SaveAndOpen());
    QCOMPARE(book.cellText(0, 0), QStringLiteral("#NUME"));
    QCOMPARE(book.cellText(0, 3), QString());
    QCOMPARE(book.cellText(2, 0), QStringLiteral("Titular 1"));
    QCOMPARE(book.cellText(3, 0), QStringLiteral("Titular 2"));
    // The lower-case %nrcrt is still numbered. The row after the two records is empty because this
    // template has nothing below its template row.
    QCOMPARE(book.cellNumber(3, 1), std::optional<double>(2));
    QCOMPARE(book.cellText(4, 0), QString());
}

void TemplateFillerTest::missingOrDamagedTemplate()
{
    TExportXLSModel filler(reportsFolder(), [&](const QString &path) { m_opened << path; });
    // A missing file fails, leaves the filler closed and sets a reason.
    QVERIFY(!filler.OpenTemplate(m_dir->filePath(QStringLiteral("Lipsa.xls"))));
    QVERIFY(!filler.isOpen());
    QVERIFY(!filler.lastError().isEmpty());

    const QString garbage = m_dir->filePath(QStringLiteral("Stricat.xls"));
    QVERIFY(writeFile(garbage, QByteArrayLiteral("\xD0\xCF\x11\xE0 not really a workbook")));
    QVERIFY(!filler.OpenTemplate(garbage));
    // A file that cannot be parsed fails with a reason that names the file.
    QVERIFY(filler.lastError().contains(QStringLiteral("Stricat.xls")));

    // A crafted string table that once crashed every report is a damaged template too.
    const QString crafted = m_dir->filePath(QStringLiteral("Datorii.xls"));
    QVERIFY(QFile::copy(QStringLiteral(TARVELO_TEST_DATA "/xls/sst_header_at_record_end.xls"),
                        crafted));
    QVERIFY(!filler.OpenTemplate(crafted));
    QVERIFY(filler.lastError().contains(QStringLiteral("nu este un fisier Excel valid")));

    // Nothing open: nothing is saved or shown.
    QVERIFY(!filler.SetSingleValue(QStringLiteral("#PERIOADA"), QStringLiteral("x")));
    // With no template open, every later step fails too: no path is returned, the opener is never
    // called and no Rap0.xls appears.
    QVERIFY(!filler.FillRows(payments(1)));
    QVERIFY(filler.SaveAndOpen().isEmpty());
    QVERIFY(m_opened.isEmpty());
    QVERIFY(!QFileInfo::exists(reportsFolder() + QStringLiteral("/Rap0.xls")));
}

void TemplateFillerTest::reportNameNeverTakesOneInUse_data()
{
    // Report numbers; {kAll} stands for every one of Rap0 .. Rap100.
    QTest::addColumn<QList<int>>("existing");
    QTest::addColumn<QList<int>>("oldestFirst"); // written before the others, in this order
    // A report counts as shown in a spreadsheet when a LibreOffice lock file .~lock.RapN.xls#
    // stands beside it, which the test below creates.
    QTest::addColumn<QList<int>>("openInSpreadsheet");
    QTest::addColumn<QList<int>>("folders"); // names that are folders, not files
    QTest::addColumn<int>("expected");       // -1: no name
    using L = QList<int>;
    // As these cases expect, a missing name is taken first, lowest number first. Only when Rap0 to
    // Rap100 all exist is the oldest file replaced, passing over shown reports and folders.
    QTest::newRow("empty folder") << L{} << L{} << L{} << L{} << 0;
    QTest::newRow("earlier reports kept") << L{0, 1} << L{} << L{} << L{} << 2;
    QTest::newRow("first gap taken") << L{0, 2} << L{} << L{} << L{} << 1;
    QTest::newRow("report shown in a spreadsheet") << L{0} << L{} << L{0} << L{} << 1;
    QTest::newRow("all taken: oldest replaced") << L{kAll} << L{57} << L{} << L{} << 57;
    QTest::newRow("all taken: oldest shown is kept") << L{kAll} << L{57, 3} << L{57} << L{} << 3;
    QTest::newRow("all taken: a folder is passed over") << L{kAll} << L{20, 8} << L{} << L{20} << 8;
    // With every modification time equal, the tie goes to the lowest number.
    QTest::newRow("all taken at one time: lowest number") << L{kAll} << L{} << L{} << L{} << 0;
    // Rap4 is the oldest, but like every other report it is shown, so no name is returned.
    QTest::newRow("all shown: no name") << L{kAll} << L{4} << L{kAll} << L{} << -1;
}

void TemplateFillerTest::reportNameNeverTakesOneInUse()
{
    QFETCH(QList<int>, existing);
    QFETCH(QList<int>, oldestFirst);
    QFETCH(QList<int>, openInSpreadsheet);
    QFETCH(QList<int>, folders);
    QFETCH(int, expected);
    // Turns {kAll} into 0 .. 100 and leaves any other list as given.
    const auto expand = [](const QList<int> &numbers) {
        if (numbers != QList<int>{kAll})
            return numbers;
        QList<int> all;
        for (int n = 0; n <= 100; ++n)
            all.append(n);
        return all;
    };
    const QDir folder(reportsFolder());
    QVERIFY(QDir().mkpath(reportsFolder()));
    const auto name = [&](int n) { return folder.filePath(QStringLiteral("Rap%1.xls").arg(n)); };
    // One day back, so every time written here lies in the past.
    const QDateTime recent = QDateTime::currentDateTime().addDays(-1);
    for (int n : expand(existing)) {
        if (folders.contains(n)) {
            // A folder bearing a report's name gets no time and no content, and the chooser must
            // pass over it.
            QVERIFY(folder.mkpath(name(n)));
            continue;
        }
        QVERIFY(writeFile(name(n), QByteArray::number(n)));
        // Earlier entries of oldestFirst get larger ages: for {57, 3}, Rap57 is set two hours and
        // Rap3 one hour before the common time. Numbers not in the list keep the common time, and
        // their age is unused.
        const qsizetype age = oldestFirst.size() - oldestFirst.indexOf(n);
        QFile file(name(n));
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.setFileTime(oldestFirst.contains(n) ? recent.addSecs(-3600 * age) : recent,
                                 QFileDevice::FileModificationTime));
    }
    for (int n : expand(openInSpreadsheet))
        QVERIFY(writeFile(folder.filePath(QStringLiteral(".~lock.Rap%1.xls#").arg(n)), "lock"));

    const QString chosen = TExportXLSModel::NextReportName(reportsFolder());
    // NextReportName is static and needs no open template.
    QCOMPARE(chosen, expected < 0 ? QString() : name(expected));
    // The name is free for the new report; every other report is still there as it was.
    QVERIFY(expected < 0 || !QFileInfo::exists(chosen));
    for (int n : expand(existing)) {
        if (n == expected)
            continue;
        QVERIFY(QFileInfo::exists(name(n)));
        if (!folders.contains(n))
            QCOMPARE(readAll(name(n)), QByteArray::number(n));
    }
}

void TemplateFillerTest::noFreeNameClosesUnsaved()
{
    const QDir folder(reportsFolder());
    // Every name from Rap0.xls to Rap100.xls is made a folder, which also creates the reports
    // folder, so no file can be replaced.
    for (int n = 0; n <= 100; ++n)
        QVERIFY(folder.mkpath(QStringLiteral("Rap%1.xls").arg(n)));
    QVERIFY(TExportXLSModel::NextReportName(reportsFolder()).isEmpty());
    TExportXLSModel filler(reportsFolder(), [&](const QString &path) { m_opened << path; });
    QVERIFY(filler.OpenTemplate(templatePath()));
    // Without a free name, the filler closes the opened template unsaved, reports no error and
    // never calls the opener.
    QVERIFY(filler.SaveAndOpen().isEmpty());
    QVERIFY(!filler.isOpen());
    QVERIFY(filler.lastError().isEmpty());
    QVERIFY(m_opened.isEmpty());
}

void TemplateFillerTest::refusedCellWriteFailsTheReport_data()
{
    // A cell holds at most 32,767 characters; a longer text is refused by the workbook.
    const QString tooLong(40000, QLatin1Char('x'));
    QTest::addColumn<SingleValues>("singleValues");
    QTest::addColumn<ReportTable>("rows");
    QTest::addColumn<QString>("expected");
    // The over-long single value must name its placeholder in the reason.
    QTest::newRow("single value") << SingleValues{{QStringLiteral("#PERIOADA"), tooLong}}
                                  << payments(2)
                                  << QStringLiteral("Nu pot scrie #PERIOADA in raport");
    ReportTable longName = payments(3);
    // Only the second record's name is too long, so the first row may already be written when the
    // refusal comes. The reason must quote the limit.
    longName.rows[1][0] = tooLong;
    QTest::newRow("field of the second record")
        << SingleValues{{QStringLiteral("#PERIOADA"), QStringLiteral("martie")}} << longName
        << QStringLiteral("32767");
}

// A value the workbook refuses must end the report with the reason, not leave "#NUME" or
// "#PERIOADA" standing in a report that looks made.
void TemplateFillerTest::refusedCellWriteFailsTheReport()
{
    QFETCH(SingleValues, singleValues);
    QFETCH(ReportTable, rows);
    QFETCH(QString, expected);
    TExportXLSModel filler(reportsFolder(), [&](const QString &path) { m_opened << path; });
    // FillReport takes the template folder and name, the single values and the table, and returns
    // a reason text, which here must carry the refusal.
    const QString why =
        FillReport(filler, m_dir->path(), QStringLiteral("Incas.xls"), singleValues, rows);
    QVERIFY2(why.contains(expected), qPrintable(why));
    // The refusal leaves the filler closed, shows nothing and writes no Rap0.xls.
    QVERIFY(!filler.isOpen());
    QVERIFY(m_opened.isEmpty());
    QVERIFY(!QFileInfo::exists(QDir(reportsFolder()).filePath(QStringLiteral("Rap0.xls"))));
}

QTEST_APPLESS_MAIN(TemplateFillerTest)
#include "template_filler_test.moc"
