/*
 * Checks that the command-line reports match the reports built in-process by the same report
 * functions (MakeDebtsList, MakePaymentsRegister, BuildCalculationSheet) on the same fixture data
 * and day. Each test fills a ReportFixture through addCouncil and runs the command line with
 * RunCli, pointing --data at the fixture's data folder and --out at a file, then reads that file
 * back. The data-driven test pairs each argument list with a ReportRequest that windowsReport
 * replays in-process, and compares the bytes. Another test compares the sheets as LibreOffice
 * reads them. The last two cover what is left on disk after a successful and after a failed run.
 */
#include "cli_process.h"
#include "file_helpers.h"
#include "libreoffice_convert.h"
#include "report_fixture.h"
#include "reports/calculation_sheet.h"
#include "reports/debts_list.h"
#include "reports/payments_register.h"
#include "scripted_feedback.h"

#include <QDir>
#include <QFile>
#include <QTest>

// The reports of tarvelo-cli are the windows' reports: the same logic and templates on the same
// data and day give the same bytes, checked against the logic run here in the test's process.

namespace {

using F = ReportFixture;

// A small council: two holders with debts (one in arrears, one current), a stopped penalty,
// payments of the three document types, and a payment whose contract is gone.
void addCouncil(ReportFixture &f)
{
    f.addPenaltyRate(F::day(1, 1, 2010), 0.1);
    f.addPenaltyRate(F::day(1, 1, 2024), 0.02, 2);
    f.addContract(1, QStringLiteral("Ţăran Ştefan"), "1700101123456", "R-17");
    f.addContract(2, QStringLiteral("Alexe Maria"), "2800202123456", "0012");
    // Contract 3 is the only one given a day as a fifth argument, and its sheet is the row named
    // for a stopped penalty.
    f.addContract(3, QStringLiteral("Bîrlea Ion"), "", "9", F::day(10, 5, 2024));
    f.addInstallment(1, F::day(1, 3, 2023), F::day(1, 4, 2023), F::day(1, 4, 2023), 1200, 200, 0);
    f.addInstallment(1, F::day(1, 3, 2024), F::day(1, 6, 2024), F::day(1, 6, 2024), 1200, 0, 0);
    // Contract 2's installments are added with the 2024 one before the 2023 one, so the reports
    // cannot rely on insertion order.
    f.addInstallment(2, F::day(1, 3, 2024), F::day(1, 4, 2024), F::day(2, 4, 2024), 450, 500, 9);
    f.addInstallment(2, F::day(1, 3, 2023), F::day(1, 4, 2023), F::day(1, 4, 2023), 450, 0, 0);
    f.addInstallment(3, F::day(1, 3, 2024), F::day(1, 4, 2024), F::day(1, 4, 2024), 300, 0, 0);
    // A second contract numbered 3, signed on another day: --contract-date tells them apart.
    Contract renewed;
    // It is inserted straight into the contracts table with IDCON 4 but NRCON 3 and a DATACON. The
    // sheet row that passes --contract 3 with --contract-date 01.02.2020 therefore expects IDCON
    // 4.
    renewed.IDCON = 4;
    renewed.NRCON = 3;
    renewed.DATACON = F::day(1, 2, 2020);
    renewed.NUME = QStringLiteral("Bîrlea Ion");
    renewed.ROL = QStringLiteral("9");
    renewed.ACTIV = QStringLiteral("DA");
    Table<Contract>(f.state.places.dataDir).insert(renewed);
    f.addInstallment(4, F::day(1, 3, 2022), F::day(1, 4, 2022), F::day(1, 4, 2022), 800, 100, 0);
    // Payments give their own id, then the contract. Three document types are spread over February
    // and March 2024, which the register rows filter by period and type.
    f.addPayment(1, 1, QStringLiteral("Chitanta"), F::day(1, 3, 2024), 5, 500, 10);
    f.addPayment(2, 2, QStringLiteral("Ordin de plata"), F::day(15, 3, 2024), 2, 700, 4);
    f.addPayment(3, 2, QStringLiteral("Chitanta"), F::day(29, 2, 2024), 9, 100, 0);
    f.addPayment(4, 99, QStringLiteral("Chitanta"), F::day(10, 3, 2024), 7, 100, 0);
    f.addPayment(5, 3, QStringLiteral("Nota contabila"), F::day(31, 3, 2024), 1, 50, 0);
}

// What a report is asked for: by the command line, and by the windows' logic in-process.
struct ReportRequest
{
    QString report; // "debts", "payments" or "sheet"
    QDate day;      // the clock's day
    // The payments register's period and document type, left empty for the other reports.
    QDate first;
    QDate last;
    QString documentType;
    // Zero for reports without a contract. windowsReport looks the contract up by this id, not by
    // its number.
    qint64 contract = 0; // IDCON
};

// The report the windows make for `request` on the fixture's data: its bytes.
QByteArray windowsReport(ReportFixture &f, const ReportRequest &request)
{
    // The day reaches the report logic only through the fixture's clock, which is set before any
    // report is made. The debts list and the sheet take no day argument.
    f.setToday(request.day.day(), request.day.month(), request.day.year());
    QString produced;
    // The model gets an empty path and a callback. The callback records the path of the file the
    // report logic saves, which is how this function finds the bytes.
    TExportXLSModel filler(QString(), [&produced](const QString &path) { produced = path; });
    ScriptedFeedback feedback;
    if (request.report == QLatin1String("debts")) {
        MakeDebtsList(f.state, filler, feedback);
    } else if (request.report == QLatin1String("payments")) {
        MakePaymentsRegister(f.state, filler, feedback, DayNumber::fromDate(request.first),
                             DayNumber::fromDate(request.last), request.documentType);
    } else {
        // The sheet needs a whole Contract, so it is looked up by IDCON. Zero or several matches
        // return an empty result, which the caller treats as a failure.
        const QList<Contract> contracts =
            Table<Contract>(f.state.places.dataDir).select([&](const Contract &c) {
                return c.IDCON == request.contract;
            });
        if (contracts.size() != 1)
            return {};
        BuildCalculationSheet(f.state, filler, feedback, contracts.first());
    }
    // The saved copy is read and then deleted, so the fixture's folders keep only what the tests
    // themselves write.
    const QByteArray bytes = readFile(produced);
    QFile::remove(produced);
    return bytes;
}

} // namespace

// Lets ReportRequest be a column type for QTest::addColumn and QFETCH.
Q_DECLARE_METATYPE(ReportRequest)

class CliReportTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void reportIsTheWindowsReportByteForByte_data();
    void reportIsTheWindowsReportByteForByte();
    void reportReadsCellForCellAsTheWindowsReportInLibreOffice();
    void reportReplacesOutAndLeavesNothingBehind();
    void failedReportLeavesThePreviousOut();
};

void CliReportTest::reportIsTheWindowsReportByteForByte_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<ReportRequest>("request");
    const QDate may15(2024, 5, 15);
    QTest::newRow("debts list") << QStringList{"report", "debts", "--date", "15.05.2024"}
                                << ReportRequest{"debts", may15, {}, {}, {}, 0};
    // The option may be joined to its value with an equals sign, and the date may be written
    // without leading zeros.
    QTest::newRow("debts list of an earlier day")
        << QStringList{"report", "debts", "--date=1.4.2024"}
        << ReportRequest{"debts", QDate(2024, 4, 1), {}, {}, {}, 0};
    // With no --types, the in-process side is given kAnyDocumentType.
    QTest::newRow("payments register, any type")
        << QStringList{"report", "payments", "--from", "01.02.2024", "--to", "31.03.2024"}
        << ReportRequest{"payments",       may15, QDate(2024, 2, 1), QDate(2024, 3, 31),
                         kAnyDocumentType, 0};
    // The type matches whatever its case: chitanta on the command line is Chitanta in-process.
    QTest::newRow("payments register, receipts only")
        << QStringList{"report", "payments",   "--from",  "01.02.2024",
                       "--to",   "31.03.2024", "--types", "chitanta"}
        << ReportRequest{"payments", may15, QDate(2024, 2, 1), QDate(2024, 3, 31), "Chitanta", 0};
    // A type of several words is passed as one argument.
    QTest::newRow("payments register, payment orders by their full name")
        << QStringList{"report", "payments",   "--from",  "01.01.2024",
                       "--to",   "31.12.2024", "--types", "Ordin de plata"}
        << ReportRequest{"payments",       may15, QDate(2024, 1, 1), QDate(2024, 12, 31),
                         "Ordin de plata", 0};
    QTest::newRow("calculation sheet")
        << QStringList{"report", "sheet", "--contract", "2", "--date", "15.05.2024"}
        << ReportRequest{"sheet", may15, {}, {}, {}, 2};
    // Contract number 3 exists twice. This date selects IDCON 3, while the next row's 01.02.2020,
    // the renewed contract's DATACON, selects IDCON 4.
    QTest::newRow("calculation sheet with a stopped penalty")
        << QStringList{"report",          "sheet",      "--contract", "3",
                       "--contract-date", "30.12.1899", "--date",     "20.06.2024"}
        << ReportRequest{"sheet", QDate(2024, 6, 20), {}, {}, {}, 3};
    QTest::newRow("calculation sheet of the other contract of that number")
        << QStringList{"report",          "sheet",      "--contract", "3",
                       "--contract-date", "01.02.2020", "--date",     "20.06.2024"}
        << ReportRequest{"sheet", QDate(2024, 6, 20), {}, {}, {}, 4};
}

void CliReportTest::reportIsTheWindowsReportByteForByte()
{
    QFETCH(QStringList, arguments);
    QFETCH(ReportRequest, request);
    ReportFixture f;
    addCouncil(f);
    const QString out = f.dir.filePath(QStringLiteral("out.xls"));
    // --data and --out are appended after each row's arguments, so every row writes into its own
    // fixture folder.
    const CliRun run = RunCli(
        arguments + QStringList{"--data", f.state.places.dataDir.text(), "--out", out}, f.dir);
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    // A successful run must also be silent: any stderr text fails the row, even with exit code 0.
    QCOMPARE(run.err, QString());

    // Built after the command line has run, on the same fixture. windowsReport moves the fixture's
    // clock to the request's day.
    const QByteArray expected = windowsReport(f, request);
    // Guards against two empty outputs comparing equal, for instance when no contract has the
    // requested IDCON.
    QVERIFY(!expected.isEmpty());
    const QByteArray made = readFile(out);
    // Sizes are compared first so that a mismatch reports two numbers rather than a bare false
    // from the byte comparison.
    QCOMPARE(made.size(), expected.size());
    QVERIFY(made == expected);
}

void CliReportTest::reportReadsCellForCellAsTheWindowsReportInLibreOffice()
{
    // The test needs LibreOffice's soffice program and is skipped, not failed, without it.
    if (libreoffice::program().isEmpty())
        QSKIP("LibreOffice (soffice) is not installed");
    ReportFixture f;
    addCouncil(f);
    const QString out = f.dir.filePath(QStringLiteral("datorii.xls"));
    const CliRun run = RunCli({"report", "debts", "--date", "15.05.2024", "--data",
                               f.state.places.dataDir.text(), "--out", out},
                              f.dir);
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));

    const QString windows = f.dir.filePath(QStringLiteral("windows.xls"));
    {
        QFile file(windows);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The inner block closes the file, so its bytes are on disk before LibreOffice reads it.
        file.write(windowsReport(f, {"debts", QDate(2024, 5, 15), {}, {}, {}, 0}));
    }
    // Both conversions are given the same folder under the fixture as home.
    const QString home = f.dir.filePath(QStringLiteral("lo"));
    // Each map goes from a sheet name to its rows as text. The sheet names must match before the
    // rows are compared sheet by sheet.
    const QMap<QString, QStringList> made = libreoffice::sheetsAsCsv(home, out);
    const QMap<QString, QStringList> expected = libreoffice::sheetsAsCsv(home, windows);
    // Two empty maps would pass the comparisons below, so the command line's file must yield at
    // least one sheet.
    QVERIFY(!made.isEmpty());
    QCOMPARE(made.keys(), expected.keys());
    for (auto sheet = made.begin(); sheet != made.end(); ++sheet)
        QCOMPARE(sheet.value(), expected.value(sheet.key()));
    // The holders with debts are there, read back by a program that is not ours.
    const QString text = made.first().join(QLatin1Char('\n'));
    // The first sheet's rows are joined by newlines, so each name can be found anywhere in that
    // sheet.
    QVERIFY(text.contains(QStringLiteral("Ţăran Ştefan")));
    QVERIFY(text.contains(QStringLiteral("Alexe Maria")));
}

void CliReportTest::reportReplacesOutAndLeavesNothingBehind()
{
    ReportFixture f;
    addCouncil(f);
    // The out file sits in a subfolder of its own, so the folder listing below sees only what this
    // run leaves beside it.
    const QString out = f.dir.filePath(QStringLiteral("reports/luna.xls"));
    QVERIFY(QDir().mkpath(QFileInfo(out).path()));
    {
        QFile old(out);
        QVERIFY(old.open(QIODevice::WriteOnly));
        // Text that is no workbook. If the run kept it or appended to it, the signature check
        // below would fail.
        old.write("last month's list");
    }
    // The run gets its own machine home, whose Temp folder is checked afterwards.
    const QString machineHome = CliMachineHome(f.dir);
    // No --date is given, so the report is for the clock's day. Only the file's kind and what
    // remains on disk are checked, not its content.
    const CliRun run = RunCli(
        {"report", "debts", "--data", f.state.places.dataDir.text(), "--out", out}, machineHome);
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    QVERIFY(readFile(out).startsWith("\xD0\xCF\x11\xE0")); // an OLE compound file
    // Only the out file remains in its folder: no copy of the old file and no partly written one.
    QCOMPARE(QDir(QFileInfo(out).path()).entryList(QDir::Files), QStringList{"luna.xls"});
    // The copy the logic saved in the shared temporary folder is gone.
    const QString temp = machineHome + QStringLiteral("/Tarvelo/Temp");
    QCOMPARE(QDir(temp).entryList(QDir::Files), QStringList());
}

void CliReportTest::failedReportLeavesThePreviousOut()
{
    ReportFixture f;
    addCouncil(f);
    // A template an administrator saved as something that is no workbook.
    QFile damaged(f.state.places.dataDir.folderPath() + QStringLiteral("/Datorii.xls"));
    QVERIFY(damaged.open(QIODevice::WriteOnly));
    damaged.write("saved as text by mistake");
    damaged.close();
    const QString out = f.dir.filePath(QStringLiteral("luna.xls"));
    {
        QFile old(out);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("last month's list");
    }
    const CliRun run =
        RunCli({"report", "debts", "--data", f.state.places.dataDir.text(), "--out", out}, f.dir);
    // A failure exits with 1 and exactly one line on stderr, which begins with the report's
    // failure message.
    QCOMPARE(run.exitCode, 1);
    QCOMPARE(run.errorLines().size(), 1);
    QVERIFY2(run.err.startsWith(QStringLiteral("Raportul nu poate fi realizat! ")),
             qPrintable(run.err));
    // The old out file is left byte for byte, and no other .xls file is left in the fixture
    // folder.
    QCOMPARE(readFile(out), QByteArray("last month's list"));
    QCOMPARE(QDir(f.dir.path()).entryList({"*.xls"}, QDir::Files), QStringList{"luna.xls"});
}

// A core application without a GUI is enough, since the reports run in a child process or write
// files.
QTEST_GUILESS_MAIN(CliReportTest)
#include "report_test.moc"
