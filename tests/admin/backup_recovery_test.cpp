#include "admin/backup.h"
#include "archive_helpers.h"
#include "cli_process.h"
#include "core/clock.h"
#include "council_files.h"
#include "file_helpers.h"
#include "scripted_feedback.h"
#include "startup/backup_recovery.h"
#include "startup/program_state.h"
#include "startup/startup_steps.h"
#include "storage/settings.h"
#include "storage/tables.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

Files council(const QByteArray &tag)
{
    return CouncilFiles(QString::fromLatin1(tag));
}

struct Fixture
{
    QTemporaryDir root;
    FixedClock clock{QDateTime(QDate(2026, 12, 14), QTime(17, 30))};
    QTemporaryDir otherDrive{QStringLiteral("/dev/shm/tarvelo-XXXXXX")};
    Places places;

    explicit Fixture(bool dataOnAnotherDrive = false)
    {
        places.machineDir = root.filePath("machine");
        places.programDir = root.filePath("program");
        places.dataDir = DataSource::folder(dataOnAnotherDrive ? otherDrive.filePath("Data")
                                                               : places.localDataDir());
        places.nonNetworkDataDir = places.localDataDir();
        QDir().mkpath(places.machineDir);
        QDir().mkpath(places.dataDir.folderPath());
        // The archives of the data that restores replace go here, not to the user's home.
        MachineSettings(places.machineDir)
            .WriteMachineSetting(QStringLiteral("CALESALVARI"), keepFolder());
    }
    QString keepFolder() const { return root.filePath("salvari"); }
    // The archives a restore left in the backups folder, each as the files it holds.
    QList<Files> keptArchives() const
    {
        QList<Files> kept;
        for (const QString &name : QDir(keepFolder()).entryList(QDir::Files, QDir::Name)) {
            QTemporaryDir out;
            if (DecompressFiles(QDir(keepFolder()).filePath(name), out.path()).isEmpty())
                kept.append(filesOf(out.path()));
        }
        return kept;
    }
    QString path(const QString &name) const { return root.filePath(name); }
    QString dataBak() const { return places.programDir + "/DataBAK"; }
    // Everything the program directory holds besides the data directory.
    QStringList programEntries() const
    {
        return QDir(places.programDir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    }
    QStringList tempEntries() const
    {
        return QDir(places.tempFolder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    }
};

} // namespace

class BackupRecoveryTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void killedRestore_data();
    void killedRestore();
    void handMadeStates_data();
    void handMadeStates();
    void unreadableJournalStopsTheStart();
    void restoreRunningElsewhereIsLeftAlone();
    void leftoversInTempAreRemovedUnlessHeld();
    void countersGoPastTheIdsInUse_data();
    void countersGoPastTheIdsInUse();
};

void BackupRecoveryTest::killedRestore_data()
{
    QTest::addColumn<QString>("step");
    QTest::addColumn<bool>("earlierBackup");
    QTest::addColumn<bool>("otherDrive");
    QTest::addColumn<bool>("replaced"); // the restore had completed when it was killed
    QTest::addColumn<bool>("byCli");    // the next start is tarvelo-cli's, not the program's

    for (const bool byCli : {false, true}) {
        const char *starter = byCli ? "tarvelo-cli" : "program";
        for (const char *step : {"extracted", "kept", "journal", "backup-aside", "data-moved",
                                 "fill-begun", "fill-half", "fill-half:6", "filled", "committed"})
            QTest::addRow("%s, %s", step, starter) << QString::fromLatin1(step) << true << false
                                                   << (QByteArray(step) == "committed") << byCli;
        QTest::addRow("data-moved, no earlier DataBAK, %s", starter)
            << "data-moved" << false << false << false << byCli;
        QTest::addRow("fill-half, no earlier DataBAK, %s", starter)
            << "fill-half" << false << false << false << byCli;
        // The data directory cannot be renamed from another filesystem: it is copied instead.
        // (tarvelo-cli finds the journal beside the data folder, the program's own layout.)
        if (!byCli && QFileInfo(QStringLiteral("/dev/shm")).isWritable()) {
            for (const char *step : {"backup-copied", "data-moved", "fill-half", "committed"})
                QTest::addRow("other drive, %s, %s", step, starter)
                    << QString::fromLatin1(step) << true << true
                    << (QByteArray(step) == "committed") << byCli;
        }
    }
}

void BackupRecoveryTest::killedRestore()
{
    QFETCH(QString, step);
    QFETCH(bool, earlierBackup);
    QFETCH(bool, otherDrive);
    QFETCH(bool, replaced);
    QFETCH(bool, byCli);
    Fixture f(otherDrive);
    const Files current = council("CURRENT");
    const Files earlier = council("EARLIER");
    const Files saved = council("SAVED");
    writeFiles(f.places.dataDir.text(), current);
    if (earlierBackup)
        writeFiles(f.dataBak(), earlier);
    const QString archive = f.path("salvare.tvl");
    QCOMPARE(makeArchive(archive, saved), QString());

    QProcess worker;
    worker.setProcessChannelMode(QProcess::ForwardedChannels);
    worker.start(QStringLiteral(BACKUP_RESTORE_WORKER), {f.places.machineDir, f.places.programDir,
                                                         f.places.dataDir.text(), archive, step});
    QVERIFY(worker.waitForFinished(60000));
    QVERIFY(EndedKilled(worker));
    // Once the restore got past "kept", the data it was replacing are whole in an archive of
    // the backups folder, whatever became of the folders.
    const bool keptYet = step != "extracted";
    QCOMPARE(f.keptArchives(), keptYet ? QList<Files>{current} : QList<Files>{});

    // A restore started again before the program starts must not take the only whole copy of
    // the data: it refuses while a replace is unfinished.
    ScriptedFeedback feedback;
    const QDateTime now(QDate(2026, 12, 14), QTime(17, 30));
    const bool unfinished = QFileInfo::exists(f.places.programDir + "/Restaurare.jnl");
    if (unfinished) {
        QString error;
        QCOMPARE(RestoreFromArchive(f.places, archive, now, feedback, &error),
                 RestoreResult::Failed);
        QVERIFY(error.contains("Restaurare.jnl"));
    }

    // The next start, before anything opens the data: the program's own steps, or any command
    // of tarvelo-cli, which must find the data folder put back even where the kill left none.
    if (byCli) {
        const CliRun run = RunCli({"check", "--data", f.places.dataDir.text()}, f.path("cli"));
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));
        QCOMPARE(run.err.contains("Datele anterioare au fost puse la loc."), unfinished);
    } else {
        const RestoreRecovery recovery = RecoverInterruptedRestore(f.places.programDir);
        QCOMPARE(recovery.outcome, unfinished ? RestoreRecovery::Undone : RestoreRecovery::Nothing);
        if (unfinished)
            QVERIFY(recovery.text.contains("Datele anterioare au fost puse la loc."));
    }
    RemoveTempLeftovers(f.places);
    QCOMPARE(filesOf(f.places.dataDir.text()), replaced ? saved : current);
    QCOMPARE(filesOf(f.dataBak()), replaced ? current : (earlierBackup ? earlier : Files{}));
    QStringList expected{"DataBAK"};
    if (!otherDrive)
        expected.prepend("Data");
    if (!replaced && !earlierBackup)
        expected.removeAll("DataBAK");
    QCOMPARE(f.programEntries(), expected);
    QCOMPARE(f.tempEntries(), QStringList());
    QCOMPARE(RecoverInterruptedRestore(f.places.programDir).outcome, RestoreRecovery::Nothing);
    if (!byCli && !otherDrive) {
        // The rest of the program's start works on what was put back.
        const ProgramState state =
            PrepareProgramState(f.places.programDir, f.places.machineDir, f.clock, "T");
        StartupObserver observer;
        PrepareLocalData(state, observer);
        QCOMPARE(Table<Contract>(state.places.dataDir).count(), 2);
    }

    // The restore can be made again, and DataBAK then holds the data it replaced.
    const Files before = filesOf(f.places.dataDir.text());
    QCOMPARE(RestoreFromArchive(f.places, archive, now, feedback), RestoreResult::Restored);
    QCOMPARE(filesOf(f.places.dataDir.text()), saved);
    QCOMPARE(filesOf(f.dataBak()), before);
    QVERIFY(!f.programEntries().contains("Restaurare.jnl"));
    QCOMPARE(f.keptArchives().size(), keptYet ? 2 : 1);
}

// States a hand or a crash left, journal and all: the recovery goes by what each folder holds,
// never deletes the only whole council, and the command line recovers them as the program does.
void BackupRecoveryTest::handMadeStates_data()
{
    QTest::addColumn<QString>("phase");       // the journal's
    QTest::addColumn<bool>("hadBackup");      // the journal says an earlier DataBAK was there
    QTest::addColumn<QStringList>("folders"); // name=council|empty|readme|missing
    QTest::addColumn<QString>("dataAfter");   // council in Data after the recovery
    QTest::addColumn<QString>("backupAfter"); // council in DataBAK after; "" for none
    QTest::addColumn<bool>("undone");         // false: the recovery stops the start

    QTest::newRow("killed after the move: no data folder")
        << "backup" << true << QStringList{"DataBAK=CURRENT", "DataBAK.vechi=EARLIER"} << "CURRENT"
        << "EARLIER" << true;
    QTest::newRow("an empty data folder made by hand")
        << "backup" << true << QStringList{"Data=empty", "DataBAK=CURRENT", "DataBAK.vechi=EARLIER"}
        << "CURRENT"
        << "EARLIER" << true;
    QTest::newRow("a data folder holding a stray file, no earlier DataBAK")
        << "backup" << false << QStringList{"Data=readme", "DataBAK=CURRENT"} << "CURRENT"
        << "" << true;
    QTest::newRow("filling, the data folder emptied by hand")
        << "fill" << true << QStringList{"Data=empty", "DataBAK=CURRENT", "DataBAK.vechi=EARLIER"}
        << "CURRENT"
        << "EARLIER" << true;
    QTest::newRow("filling, DataBAK holding no council")
        << "fill" << false << QStringList{"Data=SAVED", "DataBAK=empty"} << "SAVED"
        << "" << true;
    QTest::newRow("two different whole councils: nothing is deleted")
        << "backup" << true << QStringList{"Data=OTHER", "DataBAK=CURRENT", "DataBAK.vechi=EARLIER"}
        << "OTHER"
        << "CURRENT" << false;
}

void BackupRecoveryTest::handMadeStates()
{
    QFETCH(QString, phase);
    QFETCH(bool, hadBackup);
    QFETCH(QStringList, folders);
    QFETCH(QString, dataAfter);
    QFETCH(QString, backupAfter);
    QFETCH(bool, undone);

    for (const bool byCli : {false, true}) {
        Fixture f;
        DelDir(f.places.dataDir.text());
        QMap<QString, Files> councils;
        for (const QString &folder : folders) {
            const QString name = folder.section('=', 0, 0);
            const QString content = folder.section('=', 1);
            const QString path = f.places.programDir + '/' + name;
            QVERIFY(QDir().mkpath(path));
            if (content == "readme")
                writeFile(path + "/readme.txt", "nu e o baza de date");
            else if (content != "empty") {
                if (!councils.contains(content))
                    councils.insert(content, council(content.toLatin1()));
                writeFiles(path, councils[content]);
            }
        }
        const QString journal = f.places.programDir + "/Restaurare.jnl";
        writeFile(journal, QStringLiteral(R"({"data": "%1", "backup": "%2/DataBAK",
            "oldBackup": "%2/DataBAK.vechi", "newBackup": "%2/DataBAK.nou",
            "hadBackup": %3, "phase": "%4", "moved": true})")
                               .arg(f.places.dataDir.folderPath(), f.places.programDir,
                                    hadBackup ? "true" : "false", phase)
                               .toUtf8());
        const Files before = filesOf(f.places.dataDir.text());
        const Files backupBefore = filesOf(f.dataBak());

        if (byCli) {
            const CliRun run = RunCli({"check", "--data", f.places.dataDir.text()}, f.path("cli"));
            QVERIFY2(run.exitCode == (undone ? 0 : 1), qPrintable(run.err));
            if (!undone)
                QVERIFY2(run.err.contains("nu a fost sters"), qPrintable(run.err));
        } else {
            const RestoreRecovery recovery = RecoverInterruptedRestore(f.places.programDir);
            QCOMPARE(recovery.outcome, undone ? RestoreRecovery::Undone : RestoreRecovery::Failed);
            QCOMPARE(recovery.stopsTheStart(), !undone);
        }
        if (!undone) {
            // Stopped before anything was deleted; the journal stays for the next start.
            QCOMPARE(filesOf(f.places.dataDir.text()), before);
            QCOMPARE(filesOf(f.dataBak()), backupBefore);
            QCOMPARE(filesOf(f.places.programDir + "/DataBAK.vechi"), councils.value("EARLIER"));
            QVERIFY(QFileInfo::exists(journal));
            continue;
        }
        QCOMPARE(filesOf(f.places.dataDir.text()), councils.value(dataAfter));
        QCOMPARE(filesOf(f.dataBak()), councils.value(backupAfter));
        QStringList expected{"Data"};
        if (!backupAfter.isEmpty())
            expected.append("DataBAK");
        QCOMPARE(f.programEntries(), expected);
    }
}

void BackupRecoveryTest::unreadableJournalStopsTheStart()
{
    Fixture f;
    const Files current = council("CURRENT");
    writeFiles(f.places.dataDir.text(), current);
    writeFile(f.places.programDir + "/Restaurare.jnl", "{ not a journal");
    const RestoreRecovery recovery = RecoverInterruptedRestore(f.places.programDir);
    QCOMPARE(recovery.outcome, RestoreRecovery::Failed);
    QVERIFY(recovery.text.contains("Datele anterioare sunt in"));
    // Kept, so that every start stops until someone looks at it; nothing was touched.
    QVERIFY(QFileInfo::exists(f.places.programDir + "/Restaurare.jnl"));
    QCOMPARE(filesOf(f.places.dataDir.text()), current);
}

// A restore running in another process (the command-line program beside the windows) holds
// its journal's lock: a start meanwhile neither undoes it nor opens the data, and a second
// restore refuses.
void BackupRecoveryTest::restoreRunningElsewhereIsLeftAlone()
{
    Fixture f;
    const Files current = council("CURRENT");
    const Files earlier = council("EARLIER");
    writeFiles(f.places.dataDir.text(), current);
    writeFiles(f.dataBak(), earlier);
    const QString journal = f.places.programDir + "/Restaurare.jnl";
    writeFile(journal, "{ being written");
    const QString archive = f.path("salvare.tvl");
    QCOMPARE(makeArchive(archive, council("SAVED")), QString());
    {
        TempFolderLock running;
        QVERIFY(running.claim(journal));

        const RestoreRecovery recovery = RecoverInterruptedRestore(f.places.programDir);
        QCOMPARE(recovery.outcome, RestoreRecovery::InProgress);
        QVERIFY(recovery.stopsTheStart());
        QVERIFY(recovery.text.contains("in curs"));

        ScriptedFeedback feedback;
        QString error;
        QCOMPARE(RestoreFromArchive(f.places, archive, QDateTime(), feedback, &error),
                 RestoreResult::Failed);
        QVERIFY(error.contains("in curs"));
        QVERIFY(QFileInfo::exists(journal));
        QCOMPARE(filesOf(f.places.dataDir.text()), current);
        QCOMPARE(filesOf(f.dataBak()), earlier);
    }
    // Once its holder is gone, the journal is one left by a restore that did not end.
    QCOMPARE(RecoverInterruptedRestore(f.places.programDir).outcome, RestoreRecovery::Failed);
    QVERIFY(!RestoreRecovery{}.stopsTheStart());
}

void BackupRecoveryTest::leftoversInTempAreRemovedUnlessHeld()
{
    Fixture f;
    const QString temp = f.places.ensureTempFolder();
    writeFiles(temp + "/GMT0", council("COPY"));
    writeFiles(temp + "/dir3/Data", council("WORK"));
    writeFile(temp + "/GMT7.lck", {}); // a lock file of a run that ended
    writeFiles(temp + "/GMT1", council("IN USE"));
    writeFiles(temp + "/DIR1/Data", council("IN USE"));
    writeFile(temp + "/Raport0.xls", "a report the desktop may still show");
    writeFile(temp + "/GMTX/a.txt", "not ours");

    // Folders another running copy works in: their locks are held.
    TempFolderLock copy;
    TempFolderLock work;
    QVERIFY(copy.claim(temp + "/GMT1"));
    QVERIFY(work.claim(temp + "/DIR1"));

    QStringList removed = RemoveTempLeftovers(f.places);
    removed.sort();
    QCOMPARE(removed, (QStringList{temp + "/GMT0", temp + "/dir3"}));
    QCOMPARE(f.tempEntries(),
             (QStringList{"DIR1", "DIR1.lck", "GMT1", "GMT1.lck", "GMTX", "Raport0.xls"}));

    // A new working folder passes over the held one and is held itself until released.
    TempFolderLock next;
    QCOMPARE(ClaimTempFolder(f.places, "GMT", 0, 99, next), temp + "/GMT0");
    QCOMPARE(ClaimTempFolder(f.places, "GMT", 1, 99, next), temp + "/GMT2");
    QVERIFY(!TempFolderLock().claim(temp + "/GMT2"));
    next.release();
    copy.release();
    work.release();
    RemoveTempLeftovers(f.places);
    QCOMPARE(f.tempEntries(), (QStringList{"GMTX", "Raport0.xls"}));
}

void BackupRecoveryTest::countersGoPastTheIdsInUse_data()
{
    QTest::addColumn<bool>("lost");          // TVLO.set is gone
    QTest::addColumn<QStringList>("stored"); // KEY=value counters as found at start
    QTest::addColumn<QStringList>("raised");
    QTest::addColumn<QString>("nextContract");
    QTest::addColumn<QString>("nextInstallment");

    QTest::newRow("settings file lost")
        << true << QStringList{} << QStringList{"IDCHIT", "IDCON", "IDINF", "IDP", "IDRATA"} << "21"
        << "61";
    QTest::newRow("older settings file") << false << QStringList{"IDCON=5", "IDRATA=61", "IDCHIT=9"}
                                         << QStringList{"IDCHIT", "IDCON"} << "21"
                                         << "61";
    QTest::newRow("counters at the highest id")
        << false << QStringList{"IDCON=20", "IDRATA=60", "IDCHIT=12"}
        << QStringList{"IDCHIT", "IDCON", "IDRATA"} << "21"
        << "61";
    QTest::newRow("counters past the ids stay")
        << false << QStringList{"IDCON=500", "IDRATA=900", "IDCHIT=40"} << QStringList{} << "500"
        << "900";
}

void BackupRecoveryTest::countersGoPastTheIdsInUse()
{
    QFETCH(bool, lost);
    QFETCH(QStringList, stored);
    QFETCH(QStringList, raised);
    QFETCH(QString, nextContract);
    QFETCH(QString, nextInstallment);
    Fixture f;
    const QString data = f.places.dataDir.text();
    CreateMissingTables(
        DataSource::fromText(data)); // the rate tables' ids come from the counters: 1 up
    const QString rateIds = DataSettings(DataSource::fromText(data)).PeekCounter("IDP");
    QList<Contract> contracts;
    QList<Installment> installments;
    for (qint64 id = 1; id <= 20; ++id) {
        Contract contract;
        contract.IDCON = id;
        contracts.append(contract);
        for (qint64 n = 1; n <= 3; ++n) {
            Installment installment;
            installment.IDCON = id;
            installment.IDRATA = (id - 1) * 3 + n;
            installments.append(installment);
        }
    }
    Table<Contract>(DataSource::fromText(data)).insert(contracts);
    Table<Installment>(DataSource::fromText(data)).insert(installments);
    // A payment that was undone leaves no Chitante row, only its UndoRate copy.
    RateSnapshot snapshot;
    snapshot.IDCHIT = 12;
    snapshot.IDCON = 20;
    snapshot.IDRATA = 60;
    Table<RateSnapshot>(DataSource::fromText(data)).insert(snapshot);
    if (lost)
        QVERIFY(QFile::remove(DataSettings(DataSource::fromText(data)).path()));
    for (const QString &counter : stored)
        DataSettings(DataSource::fromText(data))
            .SetCounter(counter.section('=', 0, 0), counter.section('=', 1));

    QStringList got = RaiseCountersToIdsInUse(DataSource::fromText(data));
    got.sort();
    const DataSettings after(DataSource::fromText(data));
    QCOMPARE(got, raised);
    QCOMPARE(after.PeekCounter("IDCON"), nextContract);
    QCOMPARE(after.PeekCounter("IDRATA"), nextInstallment);
    QVERIFY(after.PeekCounter("IDCHIT").toInt() >= 13);
    QCOMPARE(after.PeekCounter("IDP"), rateIds); // the default rates' ids, drawn from 1
    QVERIFY(RaiseCountersToIdsInUse(DataSource::fromText(data)).isEmpty());
}

QTEST_GUILESS_MAIN(BackupRecoveryTest)
#include "backup_recovery_test.moc"
