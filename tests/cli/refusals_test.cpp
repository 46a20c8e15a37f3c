#include "cli_process.h"
#include "file_helpers.h"
#include "platform/file_lock.h"
#include "report_fixture.h"
#include "startup/backup_recovery.h"
#include "startup/startup_steps.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <thread>

// What tarvelo-cli refuses, and how: one line on stderr, nothing on stdout, exit 2 for a wrong
// command line and 1 for work that could not be done. A refusal leaves the data as they were.

class CliRefusalsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void refusalIsOneLineAndAnExitCode_data();
    void refusalIsOneLineAndAnExitCode();
    void helpGoesToStdoutAndSucceeds_data();
    void helpGoesToStdoutAndSucceeds();
    void tableHeldForAWhileIsWaitedFor();
};

void CliRefusalsTest::refusalIsOneLineAndAnExitCode_data()
{
    // In the arguments and the line: {data} is the council's data folder, {dir} the test's
    // folder. A line ending in "..." is compared up to there.
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("holdContracts"); // another program holds Contract.DBF

    const QStringList debts{"report", "debts", "--data", "{data}", "--out", "{dir}/d.xls"};
    const QStringList payments{"report", "payments", "--data", "{data}", "--out", "{dir}/p.xls"};
    QTest::newRow("no command") << QStringList{} << 2
                                << "Lipseste comanda; vedeti tarvelo-cli --help" << false;
    QTest::newRow("unknown command")
        << QStringList{"salvare"} << 2 << "Comanda necunoscuta: salvare" << false;
    QTest::newRow("unknown report")
        << QStringList{"report", "taxe"} << 2 << "Comanda necunoscuta: report taxe" << false;
    QTest::newRow("unknown option")
        << debts + QStringList{"--color"} << 2 << "Optiune necunoscuta: --color" << false;
    QTest::newRow("option without its value")
        << QStringList{"report", "debts", "--out", "{dir}/d.xls", "--data"} << 2
        << "Lipseste valoarea optiunii --data" << false;
    QTest::newRow("no --out") << QStringList{"report", "debts", "--data", "{data}"} << 2
                              << "Lipseste optiunea --out" << false;
    QTest::newRow("no data folder") << QStringList{"backup", "--out", "{dir}/b.tvl"} << 2
                                    << "Lipseste optiunea --data" << false;
    QTest::newRow("day that does not exist") << debts + QStringList{"--date", "31.02.2024"} << 2
                                             << "Data incorecta: 31.02.2024" << false;
    QTest::newRow("day not written dd.mm.yyyy")
        << payments + QStringList{"--from", "2024-01-01", "--to", "31.01.2024"} << 2
        << "Data incorecta: 2024-01-01" << false;
    QTest::newRow("period ending before it starts")
        << payments + QStringList{"--from", "01.02.2024", "--to", "31.01.2024"} << 2
        << "Perioada incorecta!" << false;
    QTest::newRow("unknown document type")
        << payments + QStringList{"--from", "01.01.2024", "--to", "31.01.2024", "--types", "cec"}
        << 2
        << "Mod de incasare necunoscut: cec (Chitanta, Ordin de plata, Nota contabila sau "
           "indiferent)"
        << false;
    QTest::newRow("contract number not a number")
        << QStringList{"report",     "sheet", "--data", "{data}",
                       "--contract", "7a",    "--out",  "{dir}/f.xls"}
        << 2 << "Numar incorect pentru --contract: 7a" << false;
    QTest::newRow("keep nothing") << QStringList{"backup", "--data", "{data}", "--out",
                                                 "{dir}",  "--keep", "0"}
                                  << 2 << "Numar incorect pentru --keep: 0" << false;
    QTest::newRow("restore without --yes")
        << QStringList{"restore", "--data", "{data}", "{dir}/old.tvl"} << 2
        << "Restaurarea sterge datele curente si le inlocuieste cu cele din salvare: adaugati "
           "--yes pentru a continua."
        << false;
    QTest::newRow("restore without an archive")
        << QStringList{"restore", "--data", "{data}", "--yes"} << 2 << "Lipseste FISIER.tvl"
        << false;
    QTest::newRow("backup over an archive without --yes")
        << QStringList{"backup", "--data", "{data}", "--out", "{dir}/old.tvl"} << 2
        << "Salvarea {dir}/old.tvl exista; adaugati --yes pentru a o inlocui." << false;

    QTest::newRow("missing data folder")
        << QStringList{"report", "debts", "--data", "{dir}/nu-e", "--out", "{dir}/d.xls"} << 1
        << "Directorul de date {dir}/nu-e nu exista!" << false;
    QTest::newRow("contract number of two contracts")
        << QStringList{"report",     "sheet", "--data", "{data}",
                       "--contract", "2",     "--out",  "{dir}/f.xls"}
        << 2
        << "Sunt 2 contracte cu numarul 2 (din 01.02.2020, 01.03.2021): alegeti unul cu "
           "--contract-date"
        << false;
    QTest::newRow("contract of that number and day not found")
        << QStringList{"report", "sheet",           "--data",     "{data}", "--contract",
                       "2",      "--contract-date", "02.02.2020", "--out",  "{dir}/f.xls"}
        << 1 << "Contractul 2 nu exista!" << false;
    QTest::newRow("unknown contract") << QStringList{"report",     "sheet", "--data", "{data}",
                                                     "--contract", "77",    "--out",  "{dir}/f.xls"}
                                      << 1 << "Contractul 77 nu exista!" << false;
    QTest::newRow("report into a folder that does not exist")
        << QStringList{"report", "debts", "--data", "{data}", "--out", "{dir}/nu-e/d.xls"} << 1
        << "Raportul nu poate fi realizat! Nu pot scrie fisierul {dir}/nu-e/d.xls: ..." << false;
    QTest::newRow("table held by another program")
        << debts + QStringList{"--wait", "0"} << 1
        << "Fisierul {data}/Contract.DBF este folosit de alt program." << true;
    QTest::newRow("backup while a table is held")
        << QStringList{"backup", "--data", "{data}", "--out", "{dir}/b.tvl", "--wait", "1"} << 1
        << "Fisierul {data}/Contract.DBF este folosit de alt program." << true;
    QTest::newRow("restore of a missing archive")
        << QStringList{"restore", "--data", "{data}", "{dir}/nu-e.tvl", "--yes"} << 1
        << "Salvarea {dir}/nu-e.tvl nu exista !" << false;
    QTest::newRow("restore of a file that is no archive")
        << QStringList{"restore", "--data", "{data}", "{dir}/old.tvl", "--yes"} << 1
        << "Restaurare esuata! ..." << false;
}

void CliRefusalsTest::refusalIsOneLineAndAnExitCode()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, line);
    QFETCH(bool, holdContracts);

    ReportFixture f;
    f.addContract(1, QStringLiteral("Alexe Maria"), "2800202123456", "0012");
    for (const auto &[id, signedOn] : {std::pair{5, QDate(2020, 2, 1)}, {6, QDate(2021, 3, 1)}}) {
        Contract c;
        c.IDCON = id;
        c.NRCON = 2;
        c.DATACON = DayNumber::fromDate(signedOn);
        Table<Contract>(f.state.places.dataDir).insert(c);
    }
    const QString dir = f.dir.path();
    const QString data = f.state.places.dataDir.text();
    writeFile(dir + QStringLiteral("/old.tvl"), "not an archive at all");
    const auto fill = [&](QString text) {
        return text.replace(QStringLiteral("{data}"), data).replace(QStringLiteral("{dir}"), dir);
    };
    for (QString &argument : arguments)
        argument = fill(argument);
    // The program names files with the system's separators.
    line = QDir::toNativeSeparators(fill(line));

    // The folder as a start of the program leaves it, so that a refusal at any point, before
    // the folder is opened or after, must leave it as it is.
    CreateMissingTables(DataSource::fromText(data));
    RaiseCountersToIdsInUse(DataSource::fromText(data));
    const QMap<QString, QByteArray> before = filesOf(data);
    LockedFile holder;
    if (holdContracts)
        QVERIFY(holder.open(data + QStringLiteral("/Contract.DBF"), QIODevice::ReadWrite,
                            LockKind::Exclusive));
    const CliRun run = RunCli(arguments, dir + QStringLiteral("/cli-machine"));
    holder.close();

    QVERIFY(run.finished);
    QCOMPARE(run.out, QString());
    QCOMPARE(run.errorLines().size(), 1);
    if (line.endsWith(QStringLiteral("...")))
        QVERIFY2(run.errorLines().first().startsWith(line.chopped(3)), qPrintable(run.err));
    else
        QCOMPARE(run.errorLines().first(), line);
    QCOMPARE(run.exitCode, exitCode);
    QVERIFY(filesOf(data) == before);
    QVERIFY(!QFileInfo::exists(dir + QStringLiteral("/DataBAK")));
}

void CliRefusalsTest::helpGoesToStdoutAndSucceeds_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("firstLine");
    QTest::newRow("program") << QStringList{"--help"}
                             << "Utilizare: tarvelo-cli <comanda> [optiuni]";
    QTest::newRow("group of reports") << QStringList{"report", "--help"} << "Comenzi report:";
    QTest::newRow("debts list")
        << QStringList{"report", "debts", "--help"}
        << "Utilizare: tarvelo-cli report debts --data DIR [--date zz.ll.aaaa] --out FISIER.xls";
    QTest::newRow("payments register") << QStringList{"report", "payments", "-h"}
                                       << "Utilizare: tarvelo-cli report payments --data DIR "
                                          "--from zz.ll.aaaa --to zz.ll.aaaa [--types TIP] --out "
                                          "FISIER.xls";
    QTest::newRow("calculation sheet")
        << QStringList{"report", "sheet", "--help"}
        << "Utilizare: tarvelo-cli report sheet --data DIR --contract NR [--contract-date "
           "zz.ll.aaaa] [--date zz.ll.aaaa] --out FISIER.xls";
    QTest::newRow("backup") << QStringList{"backup", "--help"}
                            << "Utilizare: tarvelo-cli backup --data DIR --out FISIER.tvl|DIR "
                               "[--keep N] [--yes]";
    // Help wins over the options that would be refused.
    QTest::newRow("restore") << QStringList{"restore", "--help", "--nu-exista"}
                             << "Utilizare: tarvelo-cli restore --data DIR FISIER.tvl --yes";
}

void CliRefusalsTest::helpGoesToStdoutAndSucceeds()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, firstLine);
    QTemporaryDir dir;
    const CliRun run = RunCli(arguments, dir.path());
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.err, QString());
    QCOMPARE(run.out.section(QLatin1Char('\n'), 0, 0), firstLine);
    if (arguments.size() > 1 && arguments[1] != QLatin1String("--help")) {
        QVERIFY(run.out.contains(QStringLiteral("--data DIR")));
        QVERIFY(run.out.contains(QStringLiteral("--help")));
    }
}

void CliRefusalsTest::tableHeldForAWhileIsWaitedFor()
{
    ReportFixture f;
    f.addContract(1, QStringLiteral("Alexe Maria"), "2800202123456", "0012");
    LockedFile holder;
    QVERIFY(holder.open(f.state.places.dataDir.folderPath() + QStringLiteral("/Contract.DBF"),
                        QIODevice::ReadWrite, LockKind::Exclusive));
    // A pack or a write of another workstation ends after a moment.
    std::thread release([&holder] {
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        holder.close();
    });
    const QString out = f.dir.filePath(QStringLiteral("d.xls"));
    const CliRun run = RunCli(
        {"report", "debts", "--data", f.state.places.dataDir.text(), "--out", out, "--wait", "60"},
        f.dir);
    release.join();
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    QVERIFY(QFileInfo(out).size() > 0);
}

QTEST_GUILESS_MAIN(CliRefusalsTest)
#include "refusals_test.moc"
