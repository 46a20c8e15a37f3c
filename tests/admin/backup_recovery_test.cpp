#include "admin/backup.h"
#include "admin/backup_recovery.h"
#include "file_helpers.h"
#include "scripted_feedback.h"
#include "storage/program_state.h"
#include "storage/settings.h"
#include "storage/startup_steps.h"
#include "storage/tables.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The eight files of a council's data directory, each with content of its own.
Files council(const QByteArray &tag)
{
    Files files;
    for (const char *name : {"Contract.DBF", "Rate.DBF", "Chitante.DBF", "UndoRate.DBF",
                             "PenalIst.DBF", "Inflatie.DBF", "LOG.DBF", "TVLO.set"})
        files.insert(QString::fromLatin1(name), tag + ' ' + name + QByteArray(20000, 'x'));
    return files;
}

struct Fixture
{
    QTemporaryDir root;
    QTemporaryDir otherDrive{QStringLiteral("/dev/shm/tarvelo-XXXXXX")};
    Places places;

    explicit Fixture(bool dataOnAnotherDrive = false)
    {
        places.machineDir = root.filePath("machine");
        places.programDir = root.filePath("program");
        places.dataDir = dataOnAnotherDrive ? otherDrive.filePath("Data") : places.localDataDir();
        places.nonNetworkDataDir = places.localDataDir();
        QDir().mkpath(places.machineDir);
        QDir().mkpath(places.dataDir);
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

QString makeArchive(const QString &path, const Files &content)
{
    QTemporaryDir source;
    writeFiles(source.path(), content);
    QStringList paths;
    for (const QString &name : content.keys())
        paths.append(source.filePath(name));
    return CompressFiles(path, paths);
}

} // namespace

class BackupRecoveryTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void killedRestore_data();
    void killedRestore();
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

    for (const char *step : {"extracted", "journal", "backup-aside", "data-moved", "fill-begun",
                             "fill-half", "filled", "committed"})
        QTest::addRow("%s", step) << QString::fromLatin1(step) << true << false
                                  << (QByteArray(step) == "committed");
    QTest::newRow("data-moved, no earlier DataBAK") << "data-moved" << false << false << false;
    QTest::newRow("fill-half, no earlier DataBAK") << "fill-half" << false << false << false;
    // The data directory cannot be renamed from another filesystem: it is copied instead.
    if (QFileInfo(QStringLiteral("/dev/shm")).isWritable()) {
        for (const char *step : {"backup-copied", "data-moved", "fill-half", "committed"})
            QTest::addRow("other drive, %s", step)
                << QString::fromLatin1(step) << true << true << (QByteArray(step) == "committed");
    }
}

void BackupRecoveryTest::killedRestore()
{
    QFETCH(QString, step);
    QFETCH(bool, earlierBackup);
    QFETCH(bool, otherDrive);
    QFETCH(bool, replaced);
    Fixture f(otherDrive);
    const Files current = council("CURRENT");
    const Files earlier = council("EARLIER");
    const Files saved = council("SAVED");
    writeFiles(f.places.dataDir, current);
    if (earlierBackup)
        writeFiles(f.dataBak(), earlier);
    const QString archive = f.path("salvare.tvl");
    QCOMPARE(makeArchive(archive, saved), QString());

    QProcess worker;
    worker.setProcessChannelMode(QProcess::ForwardedChannels);
    worker.start(QStringLiteral(BACKUP_RESTORE_WORKER),
                 {f.places.machineDir, f.places.programDir, f.places.dataDir, archive, step});
    QVERIFY(worker.waitForFinished(60000));
    QCOMPARE(worker.exitStatus(), QProcess::CrashExit);

    // A restore started again before the program starts must not take the only whole copy of
    // the data: it refuses while a replace is unfinished.
    ScriptedFeedback feedback;
    const bool unfinished = QFileInfo::exists(f.places.programDir + "/Restaurare.jnl");
    if (unfinished) {
        QString error;
        QCOMPARE(RestoreFromArchive(f.places, archive, feedback, &error), RestoreResult::Failed);
        QVERIFY(error.contains("Restaurare.jnl"));
    }

    // The next start, before anything opens the data.
    const RestoreRecovery recovery = RecoverInterruptedRestore(f.places.programDir);
    RemoveTempLeftovers(f.places);
    QCOMPARE(recovery.outcome, unfinished ? RestoreRecovery::Undone : RestoreRecovery::Nothing);
    if (unfinished)
        QVERIFY(recovery.text.contains("Datele anterioare au fost puse la loc."));
    QCOMPARE(filesOf(f.places.dataDir), replaced ? saved : current);
    QCOMPARE(filesOf(f.dataBak()), replaced ? current : (earlierBackup ? earlier : Files{}));
    QStringList expected{"DataBAK"};
    if (!otherDrive)
        expected.prepend("Data");
    if (!replaced && !earlierBackup)
        expected.removeAll("DataBAK");
    QCOMPARE(f.programEntries(), expected);
    QCOMPARE(f.tempEntries(), QStringList());
    QCOMPARE(RecoverInterruptedRestore(f.places.programDir).outcome, RestoreRecovery::Nothing);

    // The restore can be made again, and DataBAK then holds the data it replaced.
    const Files before = filesOf(f.places.dataDir);
    QCOMPARE(RestoreFromArchive(f.places, archive, feedback), RestoreResult::Restored);
    QCOMPARE(filesOf(f.places.dataDir), saved);
    QCOMPARE(filesOf(f.dataBak()), before);
    QVERIFY(!f.programEntries().contains("Restaurare.jnl"));
}

void BackupRecoveryTest::unreadableJournalStopsTheStart()
{
    Fixture f;
    writeFiles(f.places.dataDir, council("CURRENT"));
    writeFile(f.places.programDir + "/Restaurare.jnl", "{ not a journal");
    const RestoreRecovery recovery = RecoverInterruptedRestore(f.places.programDir);
    QCOMPARE(recovery.outcome, RestoreRecovery::Failed);
    QVERIFY(recovery.text.contains("Datele anterioare sunt in"));
    // Kept, so that every start stops until someone looks at it; nothing was touched.
    QVERIFY(QFileInfo::exists(f.places.programDir + "/Restaurare.jnl"));
    QCOMPARE(filesOf(f.places.dataDir), council("CURRENT"));
}

// A restore running in another process (the command-line program beside the windows) holds
// its journal's lock: a start meanwhile neither undoes it nor opens the data, and a second
// restore refuses.
void BackupRecoveryTest::restoreRunningElsewhereIsLeftAlone()
{
    Fixture f;
    writeFiles(f.places.dataDir, council("CURRENT"));
    writeFiles(f.dataBak(), council("EARLIER"));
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
        QCOMPARE(RestoreFromArchive(f.places, archive, feedback, &error), RestoreResult::Failed);
        QVERIFY(error.contains("in curs"));
        QVERIFY(QFileInfo::exists(journal));
        QCOMPARE(filesOf(f.places.dataDir), council("CURRENT"));
        QCOMPARE(filesOf(f.dataBak()), council("EARLIER"));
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
    const QString data = f.places.dataDir;
    CreateMissingTables(data); // the rate tables' ids come from the counters: 1 up
    const QString rateIds = DataSettings(data).PeekCounter("IDP");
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
    Table<Contract>(data).insert(contracts);
    Table<Installment>(data).insert(installments);
    // A payment that was undone leaves no Chitante row, only its UndoRate copy.
    RateSnapshot snapshot;
    snapshot.IDCHIT = 12;
    snapshot.IDCON = 20;
    snapshot.IDRATA = 60;
    Table<RateSnapshot>(data).insert(snapshot);
    if (lost)
        QVERIFY(QFile::remove(DataSettings(data).path()));
    for (const QString &counter : stored)
        DataSettings(data).SetCounter(counter.section('=', 0, 0), counter.section('=', 1));

    QStringList got = RaiseCountersToIdsInUse(data);
    got.sort();
    const DataSettings after(data);
    QCOMPARE(got, raised);
    QCOMPARE(after.PeekCounter("IDCON"), nextContract);
    QCOMPARE(after.PeekCounter("IDRATA"), nextInstallment);
    QVERIFY(after.PeekCounter("IDCHIT").toInt() >= 13);
    QCOMPARE(after.PeekCounter("IDP"), rateIds); // the default rates' ids, drawn from 1
    QVERIFY(RaiseCountersToIdsInUse(data).isEmpty());
}

QTEST_GUILESS_MAIN(BackupRecoveryTest)
#include "backup_recovery_test.moc"
