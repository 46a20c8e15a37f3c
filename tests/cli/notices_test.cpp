#include "addressed_contract.h"
#include "cli_process.h"
#include "file_helpers.h"
#include "report_fixture.h"
#include "reports/payment_notices.h"
#include "scripted_feedback.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// tarvelo-cli notices is the windows' document: the same logic and template on the same data and
// day give the same bytes, checked against the logic run here in the test's process.

namespace {

using F = ReportFixture;

// Three holders in arrears on 15.05.2024, in two villages, one with a small debt only.
void addCouncil(ReportFixture &f)
{
    f.addPenaltyRate(F::day(1, 1, 2010), 0.1);
    AddAddressedContract(f.state.places.dataDir.text(), 1, QStringLiteral("Ţăran Ştefan"),
                         QStringLiteral("Bradu, str. Morii 4"));
    AddAddressedContract(f.state.places.dataDir.text(), 2, QStringLiteral("Alexe Maria"),
                         QStringLiteral("Valea Mare, nr. 2"));
    AddAddressedContract(f.state.places.dataDir.text(), 3, QStringLiteral("Bîrlea Ion"),
                         QStringLiteral("Bradu, nr. 9"));
    f.addInstallment(1, F::day(1, 3, 2023), F::day(1, 4, 2023), F::day(1, 4, 2023), 1200, 200, 0);
    f.addInstallment(2, F::day(1, 3, 2024), F::day(1, 4, 2024), F::day(1, 4, 2024), 450, 0, 9);
    f.addInstallment(3, F::day(1, 3, 2024), F::day(1, 4, 2024), F::day(1, 4, 2024), 30, 0, 0);
}

} // namespace

class CliNoticesTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void documentIsTheWindowsDocumentByteForByte_data();
    void documentIsTheWindowsDocumentByteForByte();
    void refusalLeavesOutAsItWas_data();
    void refusalLeavesOutAsItWas();
    void helpNamesTheCommand();
};

void CliNoticesTest::documentIsTheWindowsDocumentByteForByte_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QDate>("day");
    QTest::addColumn<qint64>("minimum");
    QTest::addColumn<QStringList>("villages");
    QTest::addColumn<int>("count");
    QTest::newRow("everyone above 100 lei")
        << QStringList{"--min", "100", "--date", "15.05.2024"} << QDate(2024, 5, 15) << qint64(100)
        << QStringList() << 2;
    QTest::newRow("one village, any debt")
        << QStringList{"--min", "0", "--date", "15.05.2024", "--villages", "bradu, "}
        << QDate(2024, 5, 15) << qint64(0) << QStringList{"bradu"} << 2;
    QTest::newRow("two villages, a later day")
        << QStringList{"--min=1", "--date=1.9.2024", "--villages", "Bradu,Valea Mare"}
        << QDate(2024, 9, 1) << qint64(1) << QStringList{"Bradu", "Valea Mare"} << 3;
}

void CliNoticesTest::documentIsTheWindowsDocumentByteForByte()
{
    QFETCH(QStringList, arguments);
    QFETCH(QDate, day);
    QFETCH(qint64, minimum);
    QFETCH(QStringList, villages);
    QFETCH(int, count);
    ReportFixture f;
    addCouncil(f);
    const QString out = f.dir.filePath(QStringLiteral("instiintari.rtf"));
    const CliRun run = RunCli(
        QStringList{"notices", "--data", f.state.places.dataDir.text(), "--out", out} + arguments,
        f.dir);
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    QCOMPARE(run.err, QString());
    QCOMPARE(run.out, QStringLiteral("Instiintari de plata: %1, scrise in %2\n")
                          .arg(count)
                          .arg(QDir::toNativeSeparators(out)));

    // The command started the data folder as the program does: the log is there, with its line.
    const QList<LogEntry> log = Table<LogEntry>(f.state.places.dataDir).select();
    QVERIFY(!log.isEmpty());
    QCOMPARE(log.last().ACTIUNE, NoticesLogText(count, DayNumber::fromDate(day)));

    const QString windows = f.dir.filePath(QStringLiteral("windows.rtf"));
    ScriptedFeedback feedback;
    const NoticesResult result = MakePaymentNotices(
        f.state, {DayNumber::fromDate(day), Amount(minimum), villages}, windows, feedback);
    QCOMPARE(result.count, count);
    const QByteArray made = readFile(out);
    QVERIFY(!made.isEmpty());
    QVERIFY(made == readFile(windows));
}

void CliNoticesTest::refusalLeavesOutAsItWas_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("line");
    QTest::newRow("no minimum") << QStringList{} << 2 << "Lipseste optiunea --min";
    QTest::newRow("minimum not a number") << QStringList{"--min", "multi"} << 2 << "";
    QTest::newRow("day that does not exist")
        << QStringList{"--min", "0", "--date", "31.02.2024"} << 2 << "Data incorecta: 31.02.2024";
    QTest::newRow("nobody owes enough")
        << QStringList{"--min", "100000", "--date", "15.05.2024"} << 1
        << "Nimeni nu datoreaza mai mult de 100000 lei la data de 15.05.2024; nu s-a scris "
           "nicio instiintare.";
    QTest::newRow("village without debts")
        << QStringList{"--min", "0", "--date", "15.05.2024", "--villages", "Stejar"} << 1
        << "Nimeni nu datoreaza mai mult de 0 lei la data de 15.05.2024; nu s-a scris nicio "
           "instiintare.";
}

void CliNoticesTest::refusalLeavesOutAsItWas()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, line);
    ReportFixture f;
    addCouncil(f);
    const QString out = f.dir.filePath(QStringLiteral("instiintari.rtf"));
    {
        QFile earlier(out);
        QVERIFY(earlier.open(QIODevice::WriteOnly));
        earlier.write("earlier notices");
    }
    const CliRun run = RunCli(
        QStringList{"notices", "--data", f.state.places.dataDir.text(), "--out", out} + arguments,
        f.dir);
    QCOMPARE(run.exitCode, exitCode);
    QCOMPARE(run.out, QString());
    QCOMPARE(run.errorLines().size(), 1);
    if (!line.isEmpty())
        QCOMPARE(run.errorLines().first(), line);
    QCOMPARE(readFile(out), QByteArray("earlier notices"));
}

void CliNoticesTest::helpNamesTheCommand()
{
    QTemporaryDir dir;
    const CliRun general = RunCli({"--help"}, dir.path());
    QCOMPARE(general.exitCode, 0);
    QVERIFY(general.out.contains(QStringLiteral("notices")));
    const CliRun own = RunCli({"notices", "--help"}, dir.path());
    QCOMPARE(own.exitCode, 0);
    QVERIFY(own.out.contains(QStringLiteral("--min LEI")));
    QVERIFY(own.out.contains(QStringLiteral("--villages")));
}

QTEST_GUILESS_MAIN(CliNoticesTest)
#include "notices_test.moc"
