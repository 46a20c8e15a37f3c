#include "admin/integrity_check.h"
#include "cli_process.h"
#include "formats/archive/archive.h"
#include "local_state.h"
#include "startup/startup_steps.h"
#include "storage/settings.h"
#include "storage/tables.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

// Two processes on one data folder, as two workstations: one imports contracts while the other
// takes backups, or is killed half way through its import. Whatever moment a backup or a kill
// falls on, what is kept is a council whose every contract holds its whole schedule. Nothing
// here waits for a moment: the checks hold at any.

namespace {

constexpr int kContracts = 60;

// `count` contracts of 10 yearly installments, numbered from `first`.
QByteArray contractsCsv(int first, int count)
{
    QByteArray csv = "NRCON,DATACON,NUME,RATA,NRRATE,DATARATA1,DATAPEN1\n";
    for (int i = first; i < first + count; ++i)
        csv += QByteArray::number(i) + ",03.04.2018,TITULAR " + QByteArray::number(i) +
               ",1000,10,01.10.2018,01.11.2018\n";
    return csv;
}

class Council
{
public:
    Council()
    {
        const ProgramState state = LocalStateIn(m_dir.path());
        m_data = state.places.dataDir.text();
        CreateMissingTables(DataSource::fromText(m_data));
        const DataSettings settings(DataSource::fromText(m_data));
        settings.WriteDataSetting(kConstSection, QStringLiteral("JUDET"), QStringLiteral("12"));
        settings.WriteDataSetting(kConstSection, QStringLiteral("COMUNA"), QStringLiteral("DEJ"));
    }

    const QString &data() const { return m_data; }
    QString path(const QString &name) const { return m_dir.filePath(name); }
    QString home() const { return path(QStringLiteral("home")); }

    // Starts the import of `count` contracts from number `first`.
    void startImport(QProcess &process, int first, int count) const
    {
        const QString csv = path(QStringLiteral("contracte%1.csv").arg(first));
        QFile file(csv);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(file.write(contractsCsv(first, count)) > 0);
        file.close();
        StartCli(process,
                 {QStringLiteral("import"), QStringLiteral("contracts"), csv,
                  QStringLiteral("--data"), m_data},
                 home());
        QVERIFY(process.waitForStarted());
    }

    CliRun backup(const QString &archive) const
    {
        return RunCli({QStringLiteral("backup"), QStringLiteral("--data"), m_data,
                       QStringLiteral("--out"), archive},
                      home());
    }

private:
    QTemporaryDir m_dir;
    QString m_data;
};

// What the integrity check finds in a folder; a council whole at one moment has nothing.
QStringList findingsIn(const QString &folder)
{
    QStringList texts;
    for (const IntegrityFinding &finding : CheckDataIntegrity(DataSource::folder(folder)))
        texts.append(finding.text);
    return texts;
}

bool journalLeftIn(const QString &folder)
{
    return !QDir(folder).entryList({QStringLiteral("Contract*.jnl")}, QDir::Files).isEmpty();
}

} // namespace

class CliBackupDuringImportTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void everyBackupTakenDuringAnImportIsAWholeCouncil();
    void importKilledAnywhereIsFinishedByTheNextStart();
};

void CliBackupDuringImportTest::everyBackupTakenDuringAnImportIsAWholeCouncil()
{
    const Council council;
    QProcess import;
    council.startImport(import, 1, kContracts);
    if (QTest::currentTestFailed())
        return;

    QStringList archives;
    do {
        const QString archive = council.path(QStringLiteral("salvare%1.tvl").arg(archives.size()));
        const CliRun run = council.backup(archive);
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));
        archives.append(archive);
        // Without an event loop the process's end is only seen by asking.
    } while (!import.waitForFinished(0));
    QVERIFY2(import.exitCode() == 0, import.readAllStandardError().constData());

    qsizetype previous = 0;
    for (const QString &archive : archives) {
        const QString restored = archive + QStringLiteral(".d");
        QCOMPARE(DecompressFiles(archive, restored), QString());
        QVERIFY2(findingsIn(restored).isEmpty(),
                 qPrintable(archive + QLatin1Char('\n') + findingsIn(restored).join('\n')));
        // The archives follow the import: none holds fewer contracts than the one before it.
        const qsizetype contracts = Table<Contract>(DataSource::fromText(restored)).count();
        QVERIFY(contracts >= previous && contracts <= kContracts);
        previous = contracts;
    }
    const QString last = council.path(QStringLiteral("dupa.tvl"));
    QCOMPARE(council.backup(last).exitCode, 0);
    QCOMPARE(DecompressFiles(last, last + QStringLiteral(".d")), QString());
    QCOMPARE(Table<Contract>(DataSource::fromText(last + QStringLiteral(".d"))).count(),
             qint64(kContracts));
}

void CliBackupDuringImportTest::importKilledAnywhereIsFinishedByTheNextStart()
{
    const Council council;
    int first = 1;
    for (int attempt = 0; attempt < 3; ++attempt, first += kContracts) {
        QProcess import;
        council.startImport(import, first, kContracts);
        if (QTest::currentTestFailed())
            return;
        // Killed as soon as a contract's work is seen under way, or wherever it then is.
        while (!import.waitForFinished(0) && !journalLeftIn(council.data()))
            QThread::usleep(200);
        import.kill();
        import.waitForFinished();
        const bool leftHalfDone = journalLeftIn(council.data());

        // Any command starts as the program does; the backup is one.
        const CliRun run = council.backup(council.path(QStringLiteral("k%1.tvl").arg(attempt)));
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));
        QCOMPARE(run.err.contains(QLatin1String(" a fost intrerupta; ")), leftHalfDone);
        QVERIFY(!journalLeftIn(council.data()));
        QVERIFY2(findingsIn(council.data()).isEmpty(),
                 qPrintable(findingsIn(council.data()).join('\n')));
    }
}

QTEST_GUILESS_MAIN(CliBackupDuringImportTest)
#include "backup_during_import_test.moc"
