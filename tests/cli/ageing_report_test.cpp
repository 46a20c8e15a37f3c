/*
 * Checks that `tarvelo-cli report ageing` writes exactly the bytes the windows' ageing report
 * makes from the same fixture data and day. It also checks that LibreOffice reads the expected
 * bands and totals from it, that a refused command exits with 2, prints one error line and leaves
 * no file, and that help lists the command. Each test builds a fresh ReportFixture with addCouncil
 * and runs the CLI through runAgeing; the byte test then makes the windows' report on that fixture
 * for comparison.
 */
#include "cli_process.h"
#include "file_helpers.h"
#include "libreoffice_convert.h"
#include "report_fixture.h"
#include "reports/ageing_report.h"
#include "scripted_feedback.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

// tarvelo-cli report ageing is the windows' "Datorii pe vechime": the same logic and template on
// the same data and day give the same bytes.

namespace {

using F = ReportFixture;

// Two holders, lines in three bands and one current on 15.05.2024, penalties running.
void addCouncil(ReportFixture &f)
{
    // A penalty rate from 2010 on means penalties run on every overdue line.
    f.addPenaltyRate(F::day(1, 1, 2010), 0.1);
    f.addContract(1, QStringLiteral("Ţăran Ştefan"), "1700101123456", "R-17");
    f.addContract(2, QStringLiteral("Alexe Maria"), "2800202123456", "0012");
    // Holder 1's 2023 line of 1200 with 200 against it is what the LibreOffice check sees on
    // 15.05.2024 as 1000 in the band over a year.
    f.addInstallment(1, F::day(1, 3, 2023), F::day(1, 4, 2023), F::day(1, 4, 2023), 1200, 200, 0);
    f.addInstallment(1, F::day(1, 3, 2024), F::day(1, 6, 2024), F::day(1, 6, 2024), 1200, 0, 0);
    // Due 01.02.2024, this 450 is 104 days late on 15.05.2024 (29+31+30+14), and it leaves 9 lei
    // of penalties.
    f.addInstallment(2, F::day(1, 1, 2024), F::day(1, 2, 2024), F::day(1, 2, 2024), 450, 0, 9);
    // Due 01.05.2024, this 300 is 14 days late on 15.05.2024.
    f.addInstallment(2, F::day(1, 4, 2024), F::day(1, 5, 2024), F::day(1, 5, 2024), 300, 0, 0);
}

// The report the windows make as of `day` on the fixture's data: its bytes.
QByteArray windowsReport(ReportFixture &f, const QDate &day)
{
    // The fixture's today is set to the same day the CLI gets through --date, so both runs compute
    // the same report.
    f.setToday(day.day(), day.month(), day.year());
    QString produced;
    // The callback records where the report was written; the file is read and then removed so that
    // no Rap*.xls file stays in the shared folder the byte test checks.
    TExportXLSModel filler(QString(), [&produced](const QString &path) { produced = path; });
    ScriptedFeedback feedback;
    MakeAgeingReport(f.state, DayNumber::fromDate(day), filler, feedback);
    const QByteArray bytes = readFile(produced);
    QFile::remove(produced);
    return bytes;
}

CliRun runAgeing(const ReportFixture &f, const QStringList &options)
{
    // f.dir is the run's home, whose CliMachineHome folder the byte test searches for leftover
    // reports.
    return RunCli(
        QStringList{"report", "ageing", "--data", f.state.places.dataDir.text()} + options, f.dir);
}

} // namespace

class CliAgeingReportTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void reportIsTheWindowsReportByteForByte_data();
    void reportIsTheWindowsReportByteForByte();
    void reportReadsAsTheWindowsReportInLibreOffice();
    void refusalLeavesNoReport_data();
    void refusalLeavesNoReport();
    void helpNamesTheCommand();
};

void CliAgeingReportTest::reportIsTheWindowsReportByteForByte_data()
{
    QTest::addColumn<QString>("dateOption");
    QTest::addColumn<QDate>("day");
    QTest::newRow("15.05.2024") << "15.05.2024" << QDate(2024, 5, 15);
    // A day written without leading zeros must parse to the same date and give the same bytes.
    QTest::newRow("a later day, written short") << "1.1.2025" << QDate(2025, 1, 1);
}

void CliAgeingReportTest::reportIsTheWindowsReportByteForByte()
{
    QFETCH(QString, dateOption);
    QFETCH(QDate, day);
    ReportFixture f;
    addCouncil(f);
    const QString out = f.dir.filePath(QStringLiteral("vechime.xls"));
    const CliRun run = runAgeing(f, {"--date", dateOption, "--out", out});
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    QCOMPARE(run.err, QString());

    const QByteArray expected = windowsReport(f, day);
    QVERIFY(!expected.isEmpty());
    const QByteArray made = readFile(out);
    // Sizes are compared first to give a readable failure; the full byte comparison follows.
    QCOMPARE(made.size(), expected.size());
    QVERIFY(made == expected);
    // Nothing is left in the temporary folder the windows share.
    QCOMPARE(QDir(CliMachineHome(f.dir))
                 .entryList({QStringLiteral("Rap*.xls")}, QDir::Files, QDir::NoSort),
             QStringList());
}

void CliAgeingReportTest::reportReadsAsTheWindowsReportInLibreOffice()
{
    if (libreoffice::program().isEmpty())
        QSKIP("LibreOffice (soffice) is not installed");
    ReportFixture f;
    addCouncil(f);
    const QString out = f.dir.filePath(QStringLiteral("vechime.xls"));
    const CliRun run = runAgeing(f, {"--date", "15.05.2024", "--out", out});
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    const QStringList lines = libreoffice::onlySheetRows(f.dir.filePath(QStringLiteral("lo")), out);
    QVERIFY(lines.size() > 8);
    // Row 2 carries the date header, rows 6 and 7 the holders numbered 1 and 2, and row 8 the
    // totals.
    QCOMPARE(lines[2], QStringLiteral(",,,La data de 15.05.2024"));
    // Alexe Maria: 300 for 14 days, 450 for 104 days, 9 lei of penalties left and those
    // running since 01.02.2024.
    QVERIFY2(
        lines[6].startsWith(QStringLiteral("1,Alexe Maria,2800202123456,0012,2,,300,,450,,,,")),
        qPrintable(lines[6]));
    // Ţăran Ştefan: 1000 over a year, 1200 current.
    QVERIFY2(
        lines[7].startsWith(QStringLiteral("2,Ţăran Ştefan,1700101123456,R-17,1,,,,,,1000,1200,")),
        qPrintable(lines[7]));
    // Each band total is the sum of both holders' rows, for example 300 for Alexe Maria alone in
    // the first band.
    QVERIFY(lines[8].startsWith(QStringLiteral("TOTAL,,,,,,300,0,450,0,1000,1200,")));
}

void CliAgeingReportTest::refusalLeavesNoReport_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("line");
    QTest::newRow("no --out") << QStringList{"--date", "15.05.2024"} << "Lipseste optiunea --out";
    QTest::newRow("day that does not exist")
        << QStringList{"--date", "31.02.2024", "--out", "{out}"} << "Data incorecta: 31.02.2024";
}

void CliAgeingReportTest::refusalLeavesNoReport()
{
    QFETCH(QStringList, options);
    QFETCH(QString, line);
    ReportFixture f;
    addCouncil(f);
    const QString out = f.dir.filePath(QStringLiteral("vechime.xls"));
    // The placeholder becomes the real path, so in the second case only the impossible date is
    // refused.
    options.replaceInStrings(QStringLiteral("{out}"), out);
    const CliRun run = runAgeing(f, options);
    QCOMPARE(run.exitCode, 2);
    QCOMPARE(run.errorLines(), QStringList{line});
    // A refused command must not create the output file.
    QVERIFY(!QFileInfo::exists(out));
}

void CliAgeingReportTest::helpNamesTheCommand()
{
    QTemporaryDir dir;
    const CliRun group = RunCli({"report", "--help"}, dir.path());
    QCOMPARE(group.exitCode, 0);
    QVERIFY2(group.out.contains(QStringLiteral("ageing")), qPrintable(group.out));
    const CliRun own = RunCli({"report", "ageing", "--help"}, dir.path());
    QCOMPARE(own.exitCode, 0);
    // Only the first line of the command's help is compared, and it must be the usage line.
    QCOMPARE(own.out.section(QLatin1Char('\n'), 0, 0),
             QStringLiteral("Utilizare: tarvelo-cli report ageing --data DIR [--date zz.ll.aaaa] "
                            "--out FISIER.xls"));
}

QTEST_MAIN(CliAgeingReportTest)
#include "ageing_report_test.moc"
