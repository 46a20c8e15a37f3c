#include "admin/backup.h"
#include "archive_helpers.h"
#include "core/clock.h"
#include "council_files.h"
#include "file_helpers.h"
#include "formats/dbf/dbf_header.h"
#include "scripted_feedback.h"
#include "startup/program_state.h"
#include "storage/settings.h"
#include "storage/tables.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

namespace {

QByteArray le32(qint32 value)
{
    QByteArray bytes(4, Qt::Uninitialized);
    qToLittleEndian(value, bytes.data());
    return bytes;
}

// A dBase-looking table whose header says it has a production index (byte 28).
QByteArray indexedTable(const QByteArray &rows)
{
    // A header that reads (a backup refuses a damaged table), followed by text it does not count.
    QByteArray bytes =
        DbfHeader::forColumns(Contract::definition().dbfColumns()).serialize() + rows;
    bytes[28] = 1;
    return bytes;
}

// Text rows, repetitive the way tables are, so that compressing takes real work.
QByteArray textRows(int rows, quint32 seed)
{
    QRandomGenerator random(seed);
    QByteArray bytes;
    bytes.reserve(rows * 48);
    for (int i = 0; i < rows; ++i)
        bytes += QByteArray::number(i).rightJustified(9) + " CONTRACT " +
                 QByteArray::number(random.bounded(1000000)).rightJustified(8) + " LEI " +
                 QByteArray::number(random.bounded(45000, 48000)) + "\r\n";
    return bytes;
}

Files extracted(const QString &archive)
{
    QTemporaryDir folder;
    const QString error = DecompressFiles(archive, folder.path());
    if (!error.isEmpty())
        qWarning("%s", qPrintable(error));
    return filesOf(folder.path());
}

QStringList gmtFolders(const Places &places)
{
    return QDir(places.tempFolder())
        .entryList({QStringLiteral("GMT*")}, QDir::Dirs | QDir::NoDotAndDotDot);
}

// A machine directory, a program directory and its data directory in one temporary folder.
struct Fixture
{
    QTemporaryDir root;
    FixedClock clock{QDateTime(QDate(2026, 12, 14), QTime(17, 30))};
    ProgramState state{clock};
    Places &places = state.places;

    Fixture()
    {
        places.machineDir = root.filePath(QStringLiteral("machine"));
        places.programDir = root.filePath(QStringLiteral("program"));
        places.nonNetworkDataDir = places.localDataDir();
        places.dataDir = DataSource::folder(places.nonNetworkDataDir);
        QDir().mkpath(places.machineDir);
        QDir().mkpath(places.dataDir.folderPath());
        state.administratorMode = true;
        state.userIdentity = QStringLiteral("BIROU - ana");
        // The archives of the data restores replace go here, not to the user's home.
        MachineSettings(places.machineDir)
            .WriteMachineSetting(QStringLiteral("CALESALVARI"), keepFolder());
    }
    QString path(const QString &name) const { return root.filePath(name); }
    QString keepFolder() const { return root.filePath(QStringLiteral("salvari")); }
};

const Files kData = {
    {QStringLiteral("Contract.dbf"), indexedTable("CONTRACT ROWS")},
    {QStringLiteral("TVLO.set"), "[CONTOR]\r\nIDCON=3\r\n"},
};

} // namespace

class BackupTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void saveDetachesTheCopyNotTheData();
    void automaticBackupNames();
    void unwritableTargetSavesNothing_data();
    void unwritableTargetSavesNothing();
    void manualSavePlace_data();
    void manualSavePlace();
    void closingQuestions_data();
    void closingQuestions();
    void saveBackReplacesArchiveOnlyWhenComplete();
    void openArchiveWork();
    void openArchiveWorkRefusesDamagedArchive();
    void badArchiveRestoresNothing_data();
    void badArchiveRestoresNothing();
    void foreignArchiveIsRefused_data();
    void foreignArchiveIsRefused();
    void olderArchiveAndStrayMembers();
    void restoreQuestionNamesDateAndLosses();
    void secondRestoreKeepsOnlyWhatItReplaced_data();
    void secondRestoreKeepsOnlyWhatItReplaced();
    void killedBackupKeepsOldArchive();

private:
    QTemporaryDir m_archives; // archives the tables of cases make
};

void BackupTest::saveDetachesTheCopyNotTheData()
{
    Fixture f;
    writeFiles(f.places.dataDir.text(), kData);
    writeFile(f.places.dataDir.folderPath() + "/CONTRACT.MDX", "index");
    writeFile(f.places.dataDir.folderPath() + "/gol.txt", {});
    ScriptedFeedback feedback;

    const QString archive = f.path("copie.tvl");
    QCOMPARE(WriteDataArchive(f.places, archive, feedback), QString());

    // The archive holds the table detached, without its index and without the empty file.
    Files expected = kData;
    expected[QStringLiteral("Contract.dbf")][28] = 0;
    QCOMPARE(extracted(archive), expected);
    QCOMPARE(qFromLittleEndian<qint32>(readFile(archive).constData()), 2);
    // The data directory itself is left as it was, and the copy is gone.
    QCOMPARE(readFile(f.places.dataDir.folderPath() + "/Contract.dbf"),
             kData[QStringLiteral("Contract.dbf")]);
    QVERIFY(QFile::exists(f.places.dataDir.folderPath() + "/CONTRACT.MDX"));
    QCOMPARE(gmtFolders(f.places), QStringList());

    QStringList shown;
    for (const auto &call : feedback.progressCalls()) {
        if (call.op == ScriptedFeedback::ProgressOp::Show)
            shown.append(call.text);
    }
    QCOMPARE(shown,
             (QStringList{"Pregatesc datele...", "Salvez datele...", "Verific salvarea..."}));
    QVERIFY(!feedback.progressShown());
}

void BackupTest::automaticBackupNames()
{
    Fixture f;
    writeFiles(f.places.dataDir.text(), kData);
    ScriptedFeedback feedback;
    const QString folder = f.path("salvari/auto"); // created by the first backup

    const auto save = [&] {
        return SaveAtExit(f.state, feedback, ExitSave::AutomaticBackup, folder);
    };
    QVERIFY(save());
    QVERIFY(save());
    QCOMPARE(QDir(folder).entryList(QDir::Files),
             (QStringList{"14122026_0.TVL", "14122026_1.TVL"}));
    QCOMPARE(extracted(folder + "/14122026_1.TVL").keys(), kData.keys());

    // A deleted _0 is taken again; after it the next free one is _2.
    QVERIFY(QFile::remove(folder + "/14122026_0.TVL"));
    QVERIFY(save());
    QVERIFY(QFile::exists(folder + "/14122026_0.TVL"));
    QVERIFY(save());
    QVERIFY(QFile::exists(folder + "/14122026_2.TVL"));

    // A name in other letters is taken all the same; day and month keep two digits.
    writeFile(folder + "/05032027_0.tvl", "x");
    QCOMPARE(AutomaticBackupName(folder, QDate(2027, 3, 5)), folder + "/05032027_1.TVL");
    QCOMPARE(feedback.questions().size(), 0);
}

void BackupTest::unwritableTargetSavesNothing_data()
{
    QTest::addColumn<bool>("saveBack");
    QTest::newRow("automatic backup folder is a file") << false;
    QTest::newRow("opened archive's folder is gone") << true;
}

void BackupTest::unwritableTargetSavesNothing()
{
    QFETCH(bool, saveBack);
    Fixture f;
    writeFiles(f.places.dataDir.text(), kData);
    ScriptedFeedback feedback;
    QString folder;
    QString target;
    if (saveBack) {
        f.places.openedArchive = f.path("plecat/lucru.tvl");
        target = f.places.openedArchive;
    } else {
        folder = f.path("salvari");
        writeFile(folder, "not a folder");
        target = folder + "/14122026_0.TVL";
    }

    QVERIFY(!SaveAtExit(f.state, feedback,
                        saveBack ? ExitSave::SaveBack : ExitSave::AutomaticBackup, folder));
    QCOMPARE(feedback.questions().size(), 1);
    QCOMPARE(feedback.questions()[0].heading, QStringLiteral("Salvare"));
    QCOMPARE(feedback.questions()[0].text,
             QStringLiteral("Nu pot scrie in %1!").arg(QDir::toNativeSeparators(target)));
    QVERIFY(!QFileInfo::exists(target));
    QCOMPARE(gmtFolders(f.places), QStringList());
    // The data, and in archive work its work directory, are still there.
    QCOMPARE(filesOf(f.places.dataDir.text()), kData);
}

void BackupTest::manualSavePlace_data()
{
    QTest::addColumn<QString>("relative"); // under the fixture's root
    QTest::addColumn<bool>("network");
    QTest::addColumn<bool>("refused");
    QTest::newRow("data directory") << "program/Data/copie.tvl" << false << true;
    QTest::newRow("other letter case") << "PROGRAM/data/copie.tvl" << false << true;
    QTest::newRow("through ..") << "program/Salvari/../Data/copie.tvl" << false << true;
    QTest::newRow("local data in network work") << "program/Data/copie.tvl" << true << true;
    QTest::newRow("server data in network work") << "server/copie.tvl" << true << true;
    QTest::newRow("program directory") << "program/copie.tvl" << false << false;
    QTest::newRow("folder inside the data") << "program/Data/vechi/copie.tvl" << false << false;
    QTest::newRow("server folder in local work") << "server/copie.tvl" << false << false;
}

void BackupTest::manualSavePlace()
{
    QFETCH(QString, relative);
    QFETCH(bool, network);
    QFETCH(bool, refused);
    Fixture f;
    QDir().mkpath(f.path("server"));
    if (network)
        f.places.dataDir = DataSource::folder(f.path("server"));
    QCOMPARE(ManualSaveProblem(f.places, f.path(relative)),
             refused ? QStringLiteral("Nu puteti salva aici!") : QString());
}

void BackupTest::closingQuestions_data()
{
    QTest::addColumn<bool>("administrator");
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QList<Answer>>("answers");
    QTest::addColumn<QStringList>("headings");
    QTest::addColumn<int>("choice");

    const Answer yes = Answer::Yes;
    const Answer no = Answer::No;
    const QStringList automatic{"Salvare Automata"};
    const QStringList both{"Salvare modificari", "Salvare Automata"};
    QTest::newRow("not administrator")
        << false << "local"
        << "/salvari" << QList<Answer>{} << QStringList{} << int(ExitSave::Nothing);
    QTest::newRow("local, yes") << true << "local"
                                << "/salvari" << QList<Answer>{yes} << automatic
                                << int(ExitSave::AutomaticBackup);
    QTest::newRow("local, no") << true << "local"
                               << "/salvari" << QList<Answer>{no} << automatic
                               << int(ExitSave::Nothing);
    QTest::newRow("local, no folder")
        << true << "local"
        << "" << QList<Answer>{} << QStringList{} << int(ExitSave::Nothing);
    QTest::newRow("network") << true << "network"
                             << "/salvari" << QList<Answer>{} << QStringList{}
                             << int(ExitSave::Nothing);
    QTest::newRow("archive, save changes")
        << true << "archive"
        << "/salvari" << QList<Answer>{yes} << QStringList{"Salvare modificari"}
        << int(ExitSave::SaveBack);
    QTest::newRow("archive, no, then a copy")
        << true << "archive"
        << "/salvari" << QList<Answer>{no, yes} << both << int(ExitSave::AutomaticBackup);
    QTest::newRow("archive, no and no")
        << true << "archive"
        << "/salvari" << QList<Answer>{no, no} << both << int(ExitSave::Nothing);
    QTest::newRow("archive, no, no folder")
        << true << "archive"
        << "" << QList<Answer>{no} << QStringList{"Salvare modificari"} << int(ExitSave::Nothing);
}

void BackupTest::closingQuestions()
{
    QFETCH(bool, administrator);
    QFETCH(QString, mode);
    QFETCH(QString, folder);
    QFETCH(QList<Answer>, answers);
    QFETCH(QStringList, headings);
    QFETCH(int, choice);
    Fixture f;
    f.state.administratorMode = administrator;
    if (mode == "network")
        f.places.dataDir = DataSource::folder(f.path("server"));
    if (mode == "archive")
        f.places.openedArchive = f.path("lucru.tvl");
    ScriptedFeedback feedback;
    for (Answer answer : answers)
        feedback.answer(answer);

    QCOMPARE(int(AskClosingQuestions(f.state, feedback, folder)), choice);
    QStringList asked;
    for (const auto &question : feedback.questions()) {
        asked.append(question.heading);
        QCOMPARE(question.kind, MessageKind::Confirmation);
        QCOMPARE(question.buttons, Feedback::Yes | Feedback::No);
    }
    QCOMPARE(asked, headings);
    if (!asked.isEmpty())
        QCOMPARE(feedback.questions().last().text,
                 asked.last() == "Salvare Automata"
                     ? QStringLiteral("Doriti sa facem o copie la datele de azi?")
                     : QStringLiteral("Doriti sa salvati modificarile ?"));
    QCOMPARE(feedback.pendingAnswers(), 0);
}

void BackupTest::saveBackReplacesArchiveOnlyWhenComplete()
{
    Fixture f;
    // Archive work: the program directory is the work directory in the temporary folder.
    f.places.programDir = QDir(f.places.ensureTempFolder()).filePath(QStringLiteral("DIR1"));
    f.places.nonNetworkDataDir = f.places.localDataDir();
    f.places.dataDir = DataSource::folder(f.places.nonNetworkDataDir);
    f.places.openedArchive = f.path("arhive/lucru.TVL");
    QVERIFY(QDir().mkpath(f.path("arhive")));
    QCOMPARE(makeArchive(f.places.openedArchive, {{"Vechi.dbf", "before"}}), QString());
    const QByteArray before = readFile(f.places.openedArchive);
    const Files work = {{"A.xls", textRows(60000, 1)}, {"B.xls", textRows(100, 2)}};
    writeFiles(f.places.dataDir.text(), work);

    // The copy of B shrinks while A is being compressed: the save fails half way.
    ArchiveOptions options;
    options.threads = 1;
    options.blockSize = 64 * 1024;
    bool shrunk = false;
    options.progress = [&](const ArchiveProgress &) {
        if (!shrunk)
            shrunk = QFile::resize(QDir(f.places.tempFolder()).filePath("GMT0/B.xls"), 10);
    };
    ScriptedFeedback feedback;
    QVERIFY(!SaveAtExit(f.state, feedback, ExitSave::SaveBack, QString(), options));
    QVERIFY(shrunk);
    QCOMPARE(feedback.questions().size(), 1);
    QCOMPARE(feedback.questions()[0].heading, QStringLiteral("Salvare"));
    QVERIFY(feedback.questions()[0].text.contains("B.xls"));
    QCOMPARE(readFile(f.places.openedArchive), before);
    QCOMPARE(filesOf(f.places.dataDir.text()), work);
    QCOMPARE(gmtFolders(f.places), QStringList());

    // Complete, the archive is replaced and the work directory removed.
    const QString current = QDir::currentPath();
    QVERIFY(SaveAtExit(f.state, feedback, ExitSave::SaveBack, QString()));
    QDir::setCurrent(current);
    QCOMPARE(extracted(f.places.openedArchive), work);
    QVERIFY(!QFileInfo::exists(f.places.programDir));
    QCOMPARE(QDir(f.path("arhive")).entryList(QDir::Files), QStringList{"lucru.TVL"});
}

void BackupTest::openArchiveWork()
{
    Fixture f;
    const QString archive = f.path("Copie.TvL");
    QCOMPARE(makeArchive(archive, kData), QString());
    f.places.openedArchive = archive;
    // DIR1 cannot be a folder; DIR2 holds what an earlier run left and is taken over.
    const QString temp = f.places.ensureTempFolder();
    writeFile(temp + "/DIR1", "a file");
    writeFile(temp + "/DIR2/Data/ramas.dbf", "left over");
    const QString current = QDir::currentPath();
    ScriptedFeedback feedback;

    TempFolderLock lock;
    QVERIFY(OpenArchiveWork(f.state, feedback, lock));
    const QString workDir = temp + "/DIR2";
    QCOMPARE(QDir::currentPath(), QDir(workDir).canonicalPath());
    QDir::setCurrent(current);
    QCOMPARE(f.places.programDir, workDir);
    QCOMPARE(f.places.dataDir.folderPath(), workDir + "/Data");
    QCOMPARE(f.places.nonNetworkDataDir, f.places.dataDir.folderPath());
    QVERIFY(!f.places.isNetworkWork() && f.places.isArchiveWork());
    QCOMPARE(filesOf(f.places.dataDir.text()), kData);
    QCOMPARE(feedback.progressCalls().first().text, QStringLiteral("Deschid baza de date..."));
    QVERIFY(!feedback.progressShown());
}

void BackupTest::openArchiveWorkRefusesDamagedArchive()
{
    Fixture f;
    const QString archive = f.path("Copie.tvl");
    QCOMPARE(makeArchive(archive, kData), QString());
    QByteArray bytes = readFile(archive);
    bytes.chop(3);
    writeFile(archive, bytes);
    f.places.openedArchive = archive;
    const Places before = f.places;
    ScriptedFeedback feedback;

    TempFolderLock lock;
    QVERIFY(!OpenArchiveWork(f.state, feedback, lock));
    QVERIFY(!lock.holds());
    QCOMPARE(f.places.programDir, before.programDir);
    QCOMPARE(f.places.dataDir, before.dataDir);
    QVERIFY(!QFileInfo::exists(f.places.tempFolder() + "/DIR1"));
}

void BackupTest::badArchiveRestoresNothing_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("why"); // part of the error
    QTemporaryDir dir;
    const QString good = dir.filePath("bun.tvl");
    QCOMPARE(makeArchive(good, CouncilFiles("SALVARE")), QString());
    const QByteArray archive = readFile(good);
    QByteArray wrongCheck = archive;
    wrongCheck[wrongCheck.size() - 1] = char(wrongCheck.back() ^ 1);

    QTest::newRow("N = 0") << le32(0) << "niciun fisier";
    QTest::newRow("N negative") << le32(-3) << "niciun fisier";
    QTest::newRow("truncated in the last member")
        << archive.left(archive.size() - 100) << "trunchiata";
    // The other members are sound and would be whole on disk before the last one fails.
    QTest::newRow("last member's check value wrong") << wrongCheck << "deteriorat";
    QTest::newRow("name with a path")
        << le32(1) + le32(8) + QByteArray("../x.dbf") + le32(1) + qCompress("x", 9).mid(4)
        << "nepermis";
    QTest::newRow("empty file") << QByteArray() << "trunchiata";
}

void BackupTest::badArchiveRestoresNothing()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, why);
    Fixture f;
    const Files current = CouncilFiles("CURRENT");
    writeFiles(f.places.dataDir.text(), current);
    const QString dataBak = f.places.programDir + "/DataBAK";
    writeFile(dataBak + "/Contract.dbf", "from an earlier restore");
    const QString archive = f.path("rea.tvl");
    writeFile(archive, bytes);
    ScriptedFeedback feedback;

    QString error;
    QCOMPARE(RestoreFromArchive(f.places, archive, f.clock.now(), feedback, &error),
             RestoreResult::Failed);
    QVERIFY2(error.contains(why), qPrintable(error));
    QCOMPARE(filesOf(f.places.dataDir.text()), current);
    QCOMPARE(filesOf(dataBak), (Files{{"Contract.dbf", "from an earlier restore"}}));
    QCOMPARE(QDir(f.places.programDir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
             (QStringList{"Data", "DataBAK"}));
    QCOMPARE(gmtFolders(f.places), QStringList());
    QCOMPARE(QDir(f.keepFolder()).entryList(QDir::Files), QStringList());
    QVERIFY(!QFileInfo::exists(f.root.filePath("x.dbf")));
}

// Archives that unpack well but hold no council: each is refused before the data are touched,
// with the reason, and nothing of it reaches the disk beyond what the check needs.
void BackupTest::foreignArchiveIsRefused_data()
{
    QTest::addColumn<QString>("archive");
    QTest::addColumn<QString>("why"); // part of the error

    const Files council = CouncilFiles("SALVARE");
    const auto without = [&council](const QString &name) {
        Files files = council;
        files.remove(name);
        return files;
    };
    const auto with = [&council](const QString &name, const QByteArray &bytes) {
        Files files = council;
        files.insert(name, bytes);
        return files;
    };
    QByteArray cutShort = council.value("Contract.DBF");
    cutShort.chop(30);
    QByteArray countTooLow = council.value("Rate.DBF");
    countTooLow[4] = char(countTooLow[4] - 1);

    const auto add = [this](const char *row, const Files &files, const QString &why) {
        const QString path = m_archives.filePath(QString::fromLatin1(row).replace(' ', '_'));
        QCOMPARE(makeArchive(path, files), QString());
        QTest::newRow(row) << path << why;
    };
    add("only a readme", {{"readme.txt", "o arhiva straina"}},
        "nu contine datele programului: lipseste tabela Contract.DBF");
    add("no payments table", without("Chitante.DBF"), "lipseste tabela Chitante.DBF");
    add("no settings file", without("TVLO.set"), "lipseste fisierul de setari TVLO.set");
    add("settings file that is none", with("TVLO.set", QByteArray("\x00\x01binar\n", 8)),
        "TVLO.set: linia 1 nu se poate citi ca setare");
    add("table cut short", with("Contract.DBF", cutShort), "Tabela Contract.DBF din salvare");
    add("record count below the records", with("Rate.DBF", countTooLow),
        "Tabela Rate.DBF din salvare este deteriorata");
    add("a table twice in two letter cases", with("CONTRACT.DBF", council.value("Contract.DBF")),
        "de doua ori");
    add("settings file too large", with("TVLO.set", QByteArray(2 * 1024 * 1024, 'x')),
        "prea multi pentru un fisier de setari");

    // The gigabyte of zeros under a table's name: refused by its first bytes, never inflated to
    // disk. The sparse file costs no disk space to archive.
    const QString zeros = m_archives.filePath("Contract.DBF");
    QFile big(zeros);
    QVERIFY(big.open(QIODevice::WriteOnly) && big.resize(qint64(1) << 30));
    big.close();
    const QString path = m_archives.filePath("zeros.tvl");
    QCOMPARE(CompressFiles(path, {zeros}), QString());
    QFile::remove(zeros);
    QTest::newRow("a gigabyte of zeros as Contract.DBF")
        << path << "Tabela Contract.DBF din salvare este deteriorata";
}

void BackupTest::foreignArchiveIsRefused()
{
    QFETCH(QString, archive);
    QFETCH(QString, why);
    Fixture f;
    const Files current = CouncilFiles("CURRENT");
    writeFiles(f.places.dataDir.text(), current);
    ScriptedFeedback feedback;

    RestoreJob job(f.places, archive);
    QCOMPARE(job.unpack(feedback), RestoreResult::Failed);
    QVERIFY2(job.error().contains(why), qPrintable(job.error()));
    QCOMPARE(job.replace(f.clock.now(), feedback), RestoreResult::Failed);
    QCOMPARE(filesOf(f.places.dataDir.text()), current);
    QCOMPARE(QDir(f.places.programDir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
             QStringList{"Data"});
    QCOMPARE(QDir(f.keepFolder()).entryList(QDir::Files), QStringList());
    // No member of a refused archive stays on disk, even while the restore is at hand.
    QCOMPARE(gmtFolders(f.places), QStringList());
}

// An archive of an older release lacks the newer tables, and anything beside a council's files
// is left out: both restore, the start making what is missing.
void BackupTest::olderArchiveAndStrayMembers()
{
    Fixture f;
    writeFiles(f.places.dataDir.text(), CouncilFiles("CURRENT"));
    Files older = CouncilFiles("SALVARE");
    older.remove("UndoRate.DBF");
    older.remove("LOG.DBF");
    Files archived = older;
    archived.insert("readme.txt", "citeste-ma");
    archived.insert("Thumbs.db", QByteArray(100, '\x01'));
    archived.insert("incas.XLS", "sablonul consiliului");
    // A contract's work a killed run left half done: the restored data finish it.
    archived.insert("Contract7.jnl", "ADD 7");
    const QString archive = f.path("veche.tvl");
    QCOMPARE(makeArchive(archive, archived), QString());
    ScriptedFeedback feedback;

    RestoreJob job(f.places, archive);
    QCOMPARE(job.unpack(feedback), RestoreResult::Restored);
    const RestorePreview preview = job.preview();
    QCOMPARE(preview.leftOut, (QStringList{"Thumbs.db", "readme.txt"}));
    QCOMPARE(job.replace(f.clock.now(), feedback), RestoreResult::Restored);
    Files expected = older;
    expected.insert("incas.XLS", "sablonul consiliului");
    expected.insert("Contract7.jnl", "ADD 7");
    QCOMPARE(filesOf(f.places.dataDir.text()), expected);
}

// The issue of two restores in a row: each keeps the data it replaces as an archive of its
// own in the backups folder, named for the moment, besides the one DataBAK.
void BackupTest::secondRestoreKeepsOnlyWhatItReplaced_data()
{
    QTest::addColumn<bool>("dataOnAnotherDrive");
    QTest::newRow("same drive") << false;
    // /dev/shm is a filesystem of its own on Linux: the data directory cannot be renamed.
    if (QFileInfo(QStringLiteral("/dev/shm")).isWritable())
        QTest::newRow("data on another drive") << true;
}

void BackupTest::secondRestoreKeepsOnlyWhatItReplaced()
{
    QFETCH(bool, dataOnAnotherDrive);
    Fixture f;
    QTemporaryDir otherDrive(QStringLiteral("/dev/shm/tarvelo-XXXXXX"));
    if (dataOnAnotherDrive) {
        f.places.dataDir = DataSource::folder(otherDrive.filePath("Data"));
        QVERIFY(QDir().mkpath(f.places.dataDir.folderPath()));
    }
    Files original = CouncilFiles("ORIGINAL");
    original.insert("gol.txt", "");
    const Files first = CouncilFiles("FIRST");
    const Files second = CouncilFiles("SECOND");
    writeFiles(f.places.dataDir.text(), original);
    QCOMPARE(makeArchive(f.path("prima.tvl"), first), QString());
    QCOMPARE(makeArchive(f.path("a_doua.tvl"), second), QString());
    ScriptedFeedback feedback;
    const QString dataBak = f.places.programDir + "/DataBAK";

    QString error;
    const QDateTime firstTime(QDate(2026, 12, 14), QTime(9, 5, 7));
    QCOMPARE(RestoreFromArchive(f.places, f.path("prima.tvl"), firstTime, feedback, &error),
             RestoreResult::Restored);
    QCOMPARE(filesOf(f.places.dataDir.text()), first);
    QCOMPARE(filesOf(dataBak), original);

    QCOMPARE(RestoreFromArchive(f.places, f.path("a_doua.tvl"), firstTime, feedback, &error),
             RestoreResult::Restored);
    QCOMPARE(filesOf(f.places.dataDir.text()), second);
    QCOMPARE(filesOf(dataBak), first);
    QCOMPARE(gmtFolders(f.places), QStringList());

    // Both replaced councils are kept whole; a second restore in the same second gets a name of
    // its own. The empty file is no data.
    QCOMPARE(QDir(f.keepFolder()).entryList(QDir::Files, QDir::Name),
             (QStringList{"Inainte_de_restaurare_14122026_090507.TVL",
                          "Inainte_de_restaurare_14122026_090507_1.TVL"}));
    original.remove("gol.txt");
    QCOMPARE(extracted(f.keepFolder() + "/Inainte_de_restaurare_14122026_090507.TVL"), original);
    QCOMPARE(extracted(f.keepFolder() + "/Inainte_de_restaurare_14122026_090507_1.TVL"), first);
    QStringList shown;
    for (const auto &call : feedback.progressCalls()) {
        if (call.op == ScriptedFeedback::ProgressOp::Show)
            shown.append(call.text);
    }
    QCOMPARE(shown, (QStringList{"Desfac baza de date...", "Pastrez datele curente...",
                                 "Desfac baza de date...", "Pastrez datele curente..."}));
}

// The question names the archive's newest day and counts what the current data lose: contracts
// and payments whose ids the archive does not hold.
void BackupTest::restoreQuestionNamesDateAndLosses()
{
    Fixture f;
    // The current data: the archive's two contracts and payments, and three more of each since.
    Files current = CouncilFiles("AZI", 5, QDate(2026, 12, 10));
    writeFiles(f.places.dataDir.text(), current);
    const QString archive = f.path("salvare.tvl");
    QCOMPARE(makeArchive(archive, CouncilFiles("IERI", 2, QDate(2026, 11, 30))), QString());
    ScriptedFeedback feedback;

    RestoreJob job(f.places, archive);
    QCOMPARE(job.unpack(feedback), RestoreResult::Restored);
    const RestorePreview preview = job.preview();
    QCOMPARE(preview.newestDay, QDate(2026, 11, 30));
    QCOMPARE(preview.contractsLost, 3);
    QCOMPARE(preview.paymentsLost, 3);
    QCOMPARE(preview.keepFolder, f.keepFolder());

    feedback.answer(Answer::No);
    QVERIFY(!ConfirmRestore(feedback, archive, preview));
    const auto &box = feedback.questions().constLast();
    QCOMPARE(box.heading, QStringLiteral("Incarcare date"));
    QVERIFY(box.defaultNo());
    QVERIFY2(box.text.startsWith("Prin preluarea datelor dintr-o salvare anterioara,\n"),
             qPrintable(box.text));
    QVERIFY2(box.text.contains("are date pana la 30.11.2026"), qPrintable(box.text));
    QVERIFY2(box.text.contains("Se pierd 3 contracte si 3 incasari"), qPrintable(box.text));
    QVERIFY2(box.text.contains(QDir::toNativeSeparators(f.keepFolder())), qPrintable(box.text));
    QVERIFY(box.text.endsWith("Continuam operatiunea?"));

    // An archive without dated rows is named by its file's time.
    const QString empty = f.path("goala.tvl");
    QCOMPARE(makeArchive(empty, CouncilFiles("GOL", 0)), QString());
    RestoreJob none(f.places, empty);
    QCOMPARE(none.unpack(feedback), RestoreResult::Restored);
    RestorePreview undated = none.preview();
    undated.newestDay = {}; // the change-log entry of CouncilFiles dates it; take it away
    QVERIFY(RestorePreviewText(empty, undated).contains("fisierul ei este din"));
    QCOMPARE(none.preview().contractsLost, 5);
    // Declined: nothing was touched.
    QCOMPARE(filesOf(f.places.dataDir.text()), current);
}

void BackupTest::killedBackupKeepsOldArchive()
{
    Fixture f;
    // Enough work for one compressing thread that the kill lands half way.
    for (int i = 0; i < 24; ++i)
        writeFile(f.places.dataDir.folderPath() +
                      QStringLiteral("/T%1.dbf").arg(i, 2, 10, QLatin1Char('0')),
                  textRows(50000, quint32(i)));
    const QString folder = f.path("salvari");
    const QString archive = folder + "/14122026_0.TVL";
    QVERIFY(QDir().mkpath(folder));
    QCOMPARE(makeArchive(archive, kData), QString());
    const QByteArray before = readFile(archive);

    QProcess helper;
    helper.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    helper.start(QStringLiteral(BACKUP_SAVE_HELPER),
                 {f.places.machineDir, f.places.dataDir.text(), archive});
    QVERIFY(helper.waitForStarted());
    while (!helper.canReadLine() && helper.state() == QProcess::Running)
        helper.waitForReadyRead(-1);
    QCOMPARE(helper.readLine().trimmed(), QByteArray("writing")); // "\r\n" on Windows
    helper.kill();
    QVERIFY(helper.waitForFinished(-1));
    QVERIFY(EndedKilled(helper));

    // It died half way through the new archive (written aside, perhaps as an unnamed file
    // the system drops); the old one is whole.
    QVERIFY(QDir(folder).entryList(QDir::Files).contains(QStringLiteral("14122026_0.TVL")));
    QCOMPARE(readFile(archive), before);
    QCOMPARE(CheckArchive(archive), QString());
    QCOMPARE(extracted(archive), kData);

    // The whole copy of the data it was archiving stays in the temporary folder until the
    // next start removes it.
    QCOMPARE(gmtFolders(f.places), QStringList{"GMT0"});
    QCOMPARE(RemoveTempLeftovers(f.places), QStringList{f.places.tempFolder() + "/GMT0"});
    QCOMPARE(gmtFolders(f.places), QStringList());
}

QTEST_GUILESS_MAIN(BackupTest)
#include "backup_test.moc"
