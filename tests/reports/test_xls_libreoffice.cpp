/*
 * Checks filled XLS reports against LibreOffice run headless: the workbook is written to a
 * temporary folder and converted to CSV, and the computed lines are compared. The row formulas and
 * totals are thus evaluated by a separate spreadsheet program rather than by this project's
 * reader. Each test skips when soffice is not on the path. The first test fills the register
 * template in memory through fillRegister. The second fills the Datorii template through
 * TExportXLSModel, once as built and once after LibreOffice has saved it again as Excel 97.
 */
#include "report_templates.h"
#include "reports/template_filler.h"
#include "xls_test_support.h"
#include "xls_workbook.h"

#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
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
};

namespace {

// Runs LibreOffice headless with its profile in `home` and converts `file` to `format` into
// `outDir`; false when it does not finish.
bool convertWithLibreOffice(const QString &soffice, const QTemporaryDir &home, const QString &format,
                            const QString &outDir, const QString &file)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // HOME and the UserInstallation profile both point into the temporary folder, so the run
    // neither reads nor changes the user's own LibreOffice profile.
    env.insert(QStringLiteral("HOME"), home.path());
    process.setProcessEnvironment(env);
    process.start(soffice, {QStringLiteral("-env:UserInstallation=file://") +
                                home.filePath(QStringLiteral("profile")),
                            QStringLiteral("--headless"), QStringLiteral("--convert-to"), format,
                            QStringLiteral("--outdir"), outDir, file});
    // Waits without a time limit. The result says only that the process ended, so callers look for
    // the output file themselves.
    return process.waitForFinished(-1);
}

// The first sheet of `xls` as CSV lines, as LibreOffice computes it; empty when it fails.
QStringList convertToCsv(const QString &soffice, const QTemporaryDir &home, const QString &xls)
{
    if (!convertWithLibreOffice(soffice, home, QStringLiteral("csv:Text - txt - csv (StarCalc):44,34,76"),
                                home.path(), xls))
        return {};
    // LibreOffice names the output after the input's base name, so Rap0.xls becomes Rap0.csv in
    // the same folder.
    QFile csv(home.filePath(QFileInfo(xls).completeBaseName() + QStringLiteral(".csv")));
    if (!csv.open(QIODevice::ReadOnly))
        return {};
    // Lines are split on newline only; callers trim each line, which also drops any trailing
    // carriage return.
    return QString::fromUtf8(csv.readAll()).split(QChar('\n'));
}

// `xls` saved again by LibreOffice as an Excel 97 workbook, as an administrator who edited a
// template would leave it; the path of the new file, empty when it fails.
QString resaveWithLibreOffice(const QString &soffice, const QTemporaryDir &home, const QString &xls)
{
    const QString outDir = home.filePath(QStringLiteral("resaved"));
    if (!convertWithLibreOffice(soffice, home, QStringLiteral("xls:MS Excel 97"), outDir, xls))
        return {};
    // The resaved copy keeps the file name but lands in the resaved subfolder, so it does not
    // overwrite the original template.
    const QString resaved = outDir + QLatin1Char('/') + QFileInfo(xls).fileName();
    return QFileInfo::exists(resaved) ? resaved : QString();
}

} // namespace

void XlsLibreOfficeTest::filledReportOpensWithTotals()
{
    const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    if (soffice.isEmpty())
        QSKIP("LibreOffice (soffice) is not installed");

    auto book = registerTemplate().build(nullptr);
    QVERIFY(book);
    // The period placeholder is found by content in column 4, ignoring blanks and case, rather
    // than at a fixed row.
    for (int r = 0; r < book->usedRowCount(); ++r)
        if (book->cellText(r, 4).trimmed().toUpper() == QStringLiteral("#PERIOADA"))
            book->setCellText(r, 4, QStringLiteral("in perioada 01.03.2024 - 31.03.2024"));
    // Spreadsheet day numbers count from 30.12.1899, so march1 is the serial of 1 March 2024, and
    // march1 + 14 shows as 15.03.2024.
    const double march1 = double(QDate(1899, 12, 30).daysTo(QDate(2024, 3, 1)));
    // The third name carries a non-ASCII letter, checking that text survives the conversion to
    // UTF-8 CSV.
    const std::vector<Payment> payments{
        {QStringLiteral("Popescu Ion"), QStringLiteral("1800101123456"), 1500, 12, march1},
        {QStringLiteral("Ionescu Ana"), QStringLiteral("2800202123456"), 700, 0, march1 + 14},
        {QStringLiteral("SC Ţara SRL"), QStringLiteral("12345678"), 250, 3, march1 + 30}};
    QVERIFY(fillRegister(*book, payments));
    QString error;
    const QByteArray bytes = book->toBytes(&error);
    QVERIFY2(!bytes.isEmpty(), qPrintable(error));

    QTemporaryDir home;
    QVERIFY(home.isValid());
    QFile file(home.filePath(QStringLiteral("Rap0.xls")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.close();

    const QStringList lines = convertToCsv(soffice, home, file.fileName());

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
    // The totals row sums the three records: 1500 + 700 + 250 = 2450, 12 + 0 + 3 = 15, and 2450 +
    // 15 = 2465.
    QCOMPARE(lines[9].trimmed(), QStringLiteral(",,,,,TOTAL,,2450,15,2465"));
}

// The shipped debts list template filled by the report filler: the row formula and the
// totals LibreOffice computes sum exactly the data rows.
void XlsLibreOfficeTest::shippedDebtsTemplateFilled_data()
{
    QTest::addColumn<bool>("resaved");
    QTest::newRow("as shipped") << false;
    QTest::newRow("saved again by LibreOffice") << true;
}

void XlsLibreOfficeTest::shippedDebtsTemplateFilled()
{
    QFETCH(bool, resaved);
    const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    if (soffice.isEmpty())
        QSKIP("LibreOffice (soffice) is not installed");
    QTemporaryDir home;
    QVERIFY(home.isValid());
    QString templ = home.filePath(QStringLiteral("Datorii.xls"));
    QFile file(templ);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(DatoriiTemplate().toBytes(nullptr));
    file.close();
    // The resaved case checks that a template whose records LibreOffice rewrote is still read and
    // filled the same way.
    if (resaved) {
        templ = resaveWithLibreOffice(soffice, home, templ);
        QVERIFY(!templ.isEmpty());
    }

    TExportXLSModel filler(home.filePath(QStringLiteral("TEMP")), {});
    QVERIFY(filler.OpenTemplate(templ));
    // The result of SetSingleValue is not checked here; the third CSV line shows whether the date
    // landed.
    filler.SetSingleValue(QStringLiteral("#LADATA"), QStringLiteral("La data de 15.05.2024"));
    ReportTable table;
    table.columns = {{QStringLiteral("NUME"), true},     {QStringLiteral("CNP"), true},
                     {QStringLiteral("ROL"), true},      {QStringLiteral("DATAPEN"), false},
                     {QStringLiteral("CURENT"), false},  {QStringLiteral("RESTANTA"), false},
                     {QStringLiteral("PENTOTAL"), false}};
    // april1 + 45 passes the 30 days of April and lands on 16 May 2024.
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

    const QStringList lines = convertToCsv(soffice, home, report);
    QVERIFY(lines.size() > 9);
    QCOMPARE(lines[2].trimmed(), QStringLiteral(",,,La data de 15.05.2024,,,,,"));
    const QStringList expectedRows{
        QStringLiteral("1,Alfa,0800101123456,12,01.04.2024,0,600,11,611"),
        QStringLiteral("2,Alfa,0800101123456,12,16.05.2024,1000,0,7,1007"),
        QStringLiteral("3,Gama,3,7,01.04.2024,0,1000,10,1010"),
    };
    // Each row's last column adds CURENT, RESTANTA and PENTOTAL, e.g. 0 + 600 + 11 = 611 and 1000
    // + 0 + 7 = 1007.
    for (int i = 0; i < 3; ++i)
        QCOMPARE(lines[6 + i].trimmed(), expectedRows[i]);
    // The totals are 0 + 1000 + 0 = 1000, 600 + 0 + 1000 = 1600, 11 + 7 + 10 = 28 and 611 + 1007 +
    // 1010 = 2628, so they span exactly the three data rows.
    QCOMPARE(lines[9].trimmed(), QStringLiteral(",,,,TOTAL,1000,1600,28,2628"));
}

QTEST_APPLESS_MAIN(XlsLibreOfficeTest)
#include "test_xls_libreoffice.moc"
