#include "cli_process.h"
#include "council_files.h"
#include "file_helpers.h"
#include "startup/startup_steps.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

// How tarvelo-cli opens the data folder its commands name: a folder that holds no council is
// refused before anything is written into it, and a restore cut short is put right before the
// folder is even looked for.

class CliDataFolderTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void folderThatIsNoCouncilIsLeftUntouched_data();
    void folderThatIsNoCouncilIsLeftUntouched();
    void restoreCutShortIsPutRightBeforeTheFolderIsLookedFor();
    void importBeginsCouncilInEmptyFolder();
};

void CliDataFolderTest::folderThatIsNoCouncilIsLeftUntouched_data()
{
    QTest::addColumn<Files>("content");
    QTest::addColumn<QString>("why");
    QTest::addColumn<QStringList>("command"); // {data} and {dir} stand for the folders

    const Files council = CouncilFiles(QStringLiteral("ACUM"));
    Files damaged = council;
    damaged.insert(QStringLiteral("Contract.DBF"), "not a table");
    const QList<std::pair<const char *, QStringList>> commands = {
        {"report", {"report", "debts", "--data", "{data}", "--out", "{dir}/d.xls"}},
        {"import", {"import", "contracts", "--data", "{data}", "{dir}/c.csv"}},
    };
    for (const auto &[name, command] : commands) {
        // An import into an empty folder begins a new council (importBeginsCouncilInEmptyFolder).
        if (QByteArray(name) != "import")
            QTest::addRow("empty folder, %s", name)
                << Files{} << "nu contine datele programului: lipseste tabela Contract.DBF"
                << command;
        QTest::addRow("documents folder, %s", name)
            << Files{{"scrisoare.doc", "draga primar"}}
            << "nu contine datele programului: lipseste tabela Contract.DBF" << command;
        QTest::addRow("damaged contracts table, %s", name)
            << damaged << "nu contine datele programului: tabela Contract.DBF este deteriorata"
            << command;
    }
}

void CliDataFolderTest::folderThatIsNoCouncilIsLeftUntouched()
{
    QFETCH(Files, content);
    QFETCH(QString, why);
    QFETCH(QStringList, command);
    QTemporaryDir dir;
    const QString data = dir.filePath(QStringLiteral("Data"));
    QVERIFY(QDir().mkpath(data));
    writeFiles(data, content);
    writeFile(dir.filePath(QStringLiteral("c.csv")), "NRCON,NUME\n1,ION\n");
    for (QString &argument : command)
        argument.replace(QStringLiteral("{data}"), data)
            .replace(QStringLiteral("{dir}"), dir.path());

    const CliRun run = RunCli(command, dir);
    QCOMPARE(run.exitCode, 1);
    QCOMPARE(run.errorLines().size(), 1);
    QVERIFY2(run.err.contains(why), qPrintable(run.err));
    // No table, template or settings file was written into it.
    QCOMPARE(filesOf(data), content);
    QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("d.xls"))));
}

// A council moving in from an older register imports its contracts into a new, empty folder:
// the folder becomes a council with the imported contracts.
void CliDataFolderTest::importBeginsCouncilInEmptyFolder()
{
    QTemporaryDir dir;
    const QString data = dir.filePath(QStringLiteral("Data"));
    QVERIFY(QDir().mkpath(data));
    writeFile(dir.filePath(QStringLiteral("c.csv")),
              "NRCON,DATACON,NUME,RATA,NRRATE,DATARATA1,DATAPEN1,JUD,LOC\n"
              "7,03.04.2018,ION POPESCU,1000,10,01.10.2018,01.11.2018,CLUJ,DEJ\n");
    const CliRun run =
        RunCli({"import", "contracts", "--data", data, dir.filePath(QStringLiteral("c.csv"))}, dir);
    QVERIFY2(run.exitCode == 0, qPrintable(run.err + run.out));
    QVERIFY2(HoldsCouncil(data), qPrintable(CouncilProblem(data, CouncilCheck::InUse)));
    const CliRun check = RunCli({"check", "--data", data}, dir);
    QVERIFY2(check.exitCode == 0, qPrintable(check.out + check.err));
}

// A restore killed between moving the data folder away and making it again: every command
// finds the folder put back, where it used to stop at "Directorul de date ... nu exista!".
void CliDataFolderTest::restoreCutShortIsPutRightBeforeTheFolderIsLookedFor()
{
    for (const char *command : {"check", "report"}) {
        QTemporaryDir dir;
        const QString data = dir.filePath(QStringLiteral("Data"));
        const Files current = CouncilFiles(QStringLiteral("ACUM"));
        const Files earlier = CouncilFiles(QStringLiteral("ALTADATA"));
        writeFiles(dir.filePath(QStringLiteral("DataBAK")), current);
        writeFiles(dir.filePath(QStringLiteral("DataBAK.vechi")), earlier);
        writeFile(dir.filePath(QStringLiteral("Restaurare.jnl")),
                  QStringLiteral(R"({"data": "%1/Data", "backup": "%1/DataBAK",
                      "oldBackup": "%1/DataBAK.vechi", "newBackup": "%1/DataBAK.nou",
                      "hadBackup": true, "phase": "backup", "moved": false})")
                      .arg(dir.path())
                      .toUtf8());
        const QStringList arguments =
            QByteArray(command) == "check"
                ? QStringList{"check", "--data", data}
                : QStringList{"report", "debts", "--data", data, "--out", dir.filePath("d.xls")};
        const CliRun run = RunCli(arguments, dir);
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));
        QVERIFY2(run.err.contains(QStringLiteral("Datele anterioare au fost puse la loc.")),
                 qPrintable(run.err));
        if (QByteArray(command) == "check")
            QCOMPARE(filesOf(data), current);
        QCOMPARE(filesOf(dir.filePath(QStringLiteral("DataBAK"))), earlier);
        QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("Restaurare.jnl"))));
        QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("DataBAK.vechi"))));
    }
}

QTEST_GUILESS_MAIN(CliDataFolderTest)
#include "data_folder_test.moc"
