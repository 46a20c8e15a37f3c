#include "admin/backup.h"
#include "cli_process.h"
#include "file_helpers.h"
#include "formats/archive/archive.h"
#include "formats/dbf/dbf_header.h"
#include "platform/file_lock.h"
#include "report_fixture.h"
#include "scripted_feedback.h"
#include "storage/settings.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

// Backups and restores of tarvelo-cli: archives the windows' logic reads, restores that give
// the tables back byte for byte and keep the previous data in DataBAK, and old archives removed
// only once a new one is whole.

namespace {

// A council with a few rows in every table the reports read.
void addCouncil(ReportFixture &f)
{
    using F = ReportFixture;
    f.addPenaltyRate(F::day(1, 1, 2010), 0.1);
    f.addContract(1, QStringLiteral("Ţăran Ştefan"), "1700101123456", "R-17");
    f.addContract(2, QStringLiteral("Alexe Maria"), "2800202123456", "0012");
    f.addInstallment(1, F::day(1, 3, 2023), F::day(1, 4, 2023), F::day(1, 4, 2023), 1200, 200, 0);
    f.addInstallment(2, F::day(1, 3, 2024), F::day(1, 4, 2024), F::day(2, 4, 2024), 450, 500, 9);
    f.addPayment(1, 1, QStringLiteral("Chitanta"), F::day(1, 3, 2024), 5, 500, 10);
}

// Sets a file's time of change, the order --keep goes by.
void setModified(const QString &path, const QDateTime &when)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.setFileTime(when, QFileDevice::FileModificationTime));
}

} // namespace

class CliBackupTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void backupRestoredGivesTheTablesBackByteForByte();
    void backupIsAnArchiveTheWindowsOpen();
    void backupIntoAFolderTakesTheAutomaticBackupsName();
    void backupReplacesAnArchiveOnlyWithYes();
    void keepRemovesTheOldestArchives();
    void keepRemovesNothingWhenTheBackupFails();
    void damagedTablesMakeNoBackup_data();
    void damagedTablesMakeNoBackup();
    void failedRestoreLeavesTheDataAsTheyWere_data();
    void failedRestoreLeavesTheDataAsTheyWere();
    void restoreOfAForeignArchiveIsRefused();
    void progressIsDrawnOnATerminalAndWipedAtTheEnd();
};

void CliBackupTest::backupRestoredGivesTheTablesBackByteForByte()
{
    ReportFixture f;
    addCouncil(f);
    const QString data = f.state.places.dataDir.text();
    const QString machine = CliMachineHome(f.dir);
    const QString archive = f.dir.filePath(QStringLiteral("noaptea.tvl"));
    CliRun run = RunCli({"backup", "--data", data, "--out", archive}, machine);
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    QCOMPARE(run.err, QString());
    const QMap<QString, QByteArray> saved = filesOf(data);
    QVERIFY(saved.contains(QStringLiteral("Contract.DBF")));
    QVERIFY(saved.contains(QStringLiteral("TVLO.set")));

    // A day's work after the backup.
    f.addContract(3, QStringLiteral("Bîrlea Ion"), "", "9");
    f.addPayment(2, 2, QStringLiteral("Ordin de plata"), ReportFixture::day(2, 3, 2024), 6, 50, 0);
    const QMap<QString, QByteArray> changed = filesOf(data);
    QVERIFY(changed != saved);

    // The archives of the data restores replace go to the automatic backups' folder.
    const QString keep = f.dir.filePath(QStringLiteral("salvari"));
    MachineSettings(machine + QStringLiteral("/Tarvelo"))
        .WriteMachineSetting(QStringLiteral("CALESALVARI"), keep);
    run = RunCli({"restore", "--data", data, archive, "--yes"}, machine);
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    // What the archive holds and what is lost, then the result and where the data went.
    const QStringList lines = run.errorLines();
    QCOMPARE(lines.size(), 2);
    QVERIFY2(lines[0].contains(QStringLiteral("Se pierd 1 contract si 1 incasare")),
             qPrintable(lines[0]));
    QVERIFY(lines[1].startsWith(QStringLiteral("Restaurare incheiata cu succes !")));
    const QStringList keptNames = QDir(keep).entryList(QDir::Files);
    QCOMPARE(keptNames.size(), 1);
    QVERIFY(keptNames.first().startsWith(QStringLiteral("Inainte_de_restaurare_")));
    QVERIFY2(lines[1].contains(QDir::toNativeSeparators(QDir(keep).filePath(keptNames.first()))),
             qPrintable(lines[1]));
    QTemporaryDir keptFiles;
    QCOMPARE(DecompressFiles(QDir(keep).filePath(keptNames.first()), keptFiles.path()), QString());
    QVERIFY(filesOf(keptFiles.path()) == changed);
    QVERIFY(filesOf(data) == saved);
    // The data replaced are kept whole beside the data folder.
    const QMap<QString, QByteArray> kept = filesOf(f.dir.filePath(QStringLiteral("DataBAK")));
    QCOMPARE(kept.value(QStringLiteral("Contract.DBF")),
             changed.value(QStringLiteral("Contract.DBF")));
    QCOMPARE(kept.value(QStringLiteral("Chitante.DBF")),
             changed.value(QStringLiteral("Chitante.DBF")));
    QVERIFY(!QFileInfo::exists(f.dir.filePath(QStringLiteral("Restaurare.jnl"))));
}

void CliBackupTest::backupIsAnArchiveTheWindowsOpen()
{
    ReportFixture f;
    addCouncil(f);
    const QString data = f.state.places.dataDir.text();
    const QString archive = f.dir.filePath(QStringLiteral("copie"));
    const CliRun run = RunCli({"backup", "--data", data, "--out", archive}, f.dir);
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    // A name without an extension gets .tvl, as in the backup window.
    QVERIFY(QFileInfo::exists(archive + QStringLiteral(".tvl")));
    QVERIFY(!QFileInfo::exists(archive));

    const QString opened = f.dir.filePath(QStringLiteral("opened"));
    ScriptedFeedback feedback;
    QCOMPARE(OpenArchive(archive + QStringLiteral(".tvl"), opened, feedback), QString());
    QVERIFY(filesOf(opened) == filesOf(data));
}

void CliBackupTest::backupIntoAFolderTakesTheAutomaticBackupsName()
{
    ReportFixture f;
    addCouncil(f);
    const QString folder = f.dir.filePath(QStringLiteral("salvari"));
    QVERIFY(QDir().mkpath(folder));
    const QString machine = CliMachineHome(f.dir);
    for (int i = 0; i < 2; ++i) {
        const CliRun run =
            RunCli({"backup", "--data", f.state.places.dataDir.text(), "--out", folder}, machine);
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    }
    const QString stem = QDate::currentDate().toString(QStringLiteral("ddMMyyyy"));
    // The day could turn between the two runs; each name is then the first of its day.
    const QStringList names = QDir(folder).entryList(QDir::Files, QDir::Name);
    QCOMPARE(names.size(), 2);
    if (names.first().startsWith(stem) && names.last().startsWith(stem))
        QCOMPARE(names, (QStringList{stem + "_0.TVL", stem + "_1.TVL"}));
}

void CliBackupTest::backupReplacesAnArchiveOnlyWithYes()
{
    ReportFixture f;
    addCouncil(f);
    const QString archive = f.dir.filePath(QStringLiteral("copie.tvl"));
    writeFile(archive, "an older archive");
    const QString machine = CliMachineHome(f.dir);
    CliRun run =
        RunCli({"backup", "--data", f.state.places.dataDir.text(), "--out", archive}, machine);
    QCOMPARE(run.exitCode, 2);
    QCOMPARE(filesOf(f.dir.path()).value(QStringLiteral("copie.tvl")),
             QByteArray("an older archive"));

    run = RunCli({"backup", "--data", f.state.places.dataDir.text(), "--out", archive, "--yes"},
                 machine);
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    ScriptedFeedback feedback;
    QCOMPARE(OpenArchive(archive, f.dir.filePath(QStringLiteral("opened")), feedback), QString());
}

void CliBackupTest::keepRemovesTheOldestArchives()
{
    ReportFixture f;
    addCouncil(f);
    const QString folder = f.dir.filePath(QStringLiteral("salvari"));
    QVERIFY(QDir().mkpath(folder));
    // Names that do not sort by age: the time of change decides. Files of other kinds stay.
    const QDateTime base(QDate(2024, 1, 10), QTime(2, 0));
    const QStringList old{"zz_oldest.tvl", "aa_newer.TVL", "mm_newest.tvl", "b_old.tvl"};
    const int ageInDays[] = {40, 10, 1, 20};
    for (int i = 0; i < old.size(); ++i) {
        writeFile(folder + QLatin1Char('/') + old[i], "archive");
        setModified(folder + QLatin1Char('/') + old[i], base.addDays(-ageInDays[i]));
    }
    writeFile(folder + QStringLiteral("/note.txt"), "not an archive");
    setModified(folder + QStringLiteral("/note.txt"), base.addYears(-5));

    const CliRun run = RunCli(
        {"backup", "--data", f.state.places.dataDir.text(), "--out", folder, "--keep", "3"}, f.dir);
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    QStringList left = QDir(folder).entryList(QDir::Files, QDir::Name);
    QCOMPARE(left.size(), 4);
    const QString made =
        left.filter(QRegularExpression(QStringLiteral("^\\d{8}_0\\.TVL$"))).value(0);
    QVERIFY(!made.isEmpty());
    left.removeOne(made);
    QCOMPARE(left, (QStringList{"aa_newer.TVL", "mm_newest.tvl", "note.txt"}));
}

void CliBackupTest::keepRemovesNothingWhenTheBackupFails()
{
    ReportFixture f;
    addCouncil(f);
    const QString folder = f.dir.filePath(QStringLiteral("salvari"));
    QVERIFY(QDir().mkpath(folder));
    writeFile(folder + QStringLiteral("/veche.tvl"), "archive");
    LockedFile holder;
    QVERIFY(holder.open(f.state.places.dataDir.folderPath() + QStringLiteral("/Rate.DBF"),
                        QIODevice::ReadWrite, LockKind::Exclusive));
    const CliRun run = RunCli({"backup", "--data", f.state.places.dataDir.text(), "--out", folder,
                               "--keep", "1", "--wait", "0"},
                              f.dir);
    QCOMPARE(run.exitCode, 1);
    QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList{"veche.tvl"});
}

void CliBackupTest::damagedTablesMakeNoBackup_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<qint64>("offset");
    QTest::addColumn<QByteArray>("written");
    QTest::addColumn<QString>("why");
    QTest::addColumn<QString>("refusal"); // how the refusal begins
    const QString atOpening = QStringLiteral("nu contine datele programului: tabela %1");
    const QString atCopy = QStringLiteral("Tabela %1 este deteriorata: ");
    // A copy cut short: the header announces more records than the file holds. A core table
    // damaged makes the folder no council, refused before anything is read; another table is
    // refused by the backup's own look at what it copied.
    for (const char *table : {"Rate.DBF", "PenalIst.DBF"})
        QTest::addRow("record count past the end, %s", table)
            << table << qint64(DbfHeader::kCountOffset) << QByteArray("\xff\xff\x00\x00", 4)
            << "numarul de inregistrari anuntat depaseste fisierul"
            << (QByteArray(table) == "Rate.DBF" ? atOpening : atCopy).arg(table);
    // A write lost by a power failure: zeros where the header was.
    for (const char *table : {"Contract.DBF", "Inflatie.DBF"})
        QTest::addRow("header of zeros, %s", table)
            << table << qint64(0) << QByteArray(32, '\0') << "antetul tabelei"
            << (QByteArray(table) == "Contract.DBF" ? atOpening : atCopy).arg(table);
}

void CliBackupTest::damagedTablesMakeNoBackup()
{
    QFETCH(QString, table);
    QFETCH(qint64, offset);
    QFETCH(QByteArray, written);
    QFETCH(QString, why);
    QFETCH(QString, refusal);
    ReportFixture f;
    addCouncil(f);
    const QString folder = f.dir.filePath(QStringLiteral("salvari"));
    QVERIFY(QDir().mkpath(folder));
    writeFile(folder + QStringLiteral("/veche.tvl"), "archive");
    QFile file(f.state.places.dataDir.folderPath() + QLatin1Char('/') + table);
    QVERIFY2(file.exists(), qPrintable(table)); // a table of the council, damaged
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.seek(offset));
    QCOMPARE(file.write(written), written.size());
    file.close();

    const CliRun run = RunCli(
        {"backup", "--data", f.state.places.dataDir.text(), "--out", folder, "--keep", "1"}, f.dir);
    QCOMPARE(run.exitCode, 1);
    QCOMPARE(run.errorLines().size(), 1);
    QVERIFY2(run.err.contains(refusal), qPrintable(run.err));
    QVERIFY2(run.err.contains(why), qPrintable(run.err));
    // No archive, and the older one is not rotated away.
    QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList{"veche.tvl"});
}

void CliBackupTest::failedRestoreLeavesTheDataAsTheyWere_data()
{
    QTest::addColumn<int>("keptBytes"); // of a whole archive; -1 for a file that is none
    QTest::newRow("not an archive") << -1;
    QTest::newRow("archive cut short") << 200;
    QTest::newRow("archive without its last byte") << 0;
}

void CliBackupTest::failedRestoreLeavesTheDataAsTheyWere()
{
    QFETCH(int, keptBytes);
    ReportFixture f;
    addCouncil(f);
    const QString data = f.state.places.dataDir.text();
    const QString machine = CliMachineHome(f.dir);
    const QString archive = f.dir.filePath(QStringLiteral("salvare.tvl"));
    QCOMPARE(RunCli({"backup", "--data", data, "--out", archive}, machine).exitCode, 0);
    // Rows the archive does not hold, written as the windows write them (the counters drawn).
    f.addContract(3, QStringLiteral("Bîrlea Ion"), "", "9");
    QCOMPARE(DataSettings(DataSource::fromText(data)).NextId(QStringLiteral("IDCON")), 3);
    QByteArray bytes = filesOf(f.dir.path()).value(QStringLiteral("salvare.tvl"));
    if (keptBytes < 0)
        bytes = QByteArray("PK\x03\x04 a zip, not an archive of ours");
    else
        bytes.truncate(keptBytes > 0 ? keptBytes : bytes.size() - 1);
    writeFile(archive, bytes);
    const QMap<QString, QByteArray> before = filesOf(data);

    const CliRun run = RunCli({"restore", "--data", data, archive, "--yes"}, machine);
    QCOMPARE(run.exitCode, 1);
    QCOMPARE(run.errorLines().size(), 1);
    QVERIFY2(run.err.startsWith(QStringLiteral("Restaurare esuata! ")), qPrintable(run.err));
    QVERIFY(filesOf(data) == before);
    QVERIFY(!QFileInfo::exists(f.dir.filePath(QStringLiteral("DataBAK"))));
}

// An archive that holds no council (the readme of the issue) is refused with its reason, and
// the data stay as they were.
void CliBackupTest::restoreOfAForeignArchiveIsRefused()
{
    ReportFixture f;
    addCouncil(f);
    const QString data = f.state.places.dataDir.text();
    const QString machine = CliMachineHome(f.dir);
    QTemporaryDir source;
    writeFile(source.filePath(QStringLiteral("readme.txt")), "o arhiva straina");
    const QString archive = f.dir.filePath(QStringLiteral("straina.tvl"));
    QCOMPARE(CompressFiles(archive, {source.filePath(QStringLiteral("readme.txt"))}), QString());
    const QMap<QString, QByteArray> before = filesOf(data);

    const CliRun run = RunCli({"restore", "--data", data, archive, "--yes"}, machine);
    QCOMPARE(run.exitCode, 1);
    QCOMPARE(run.errorLines(),
             QStringList{QStringLiteral("Restaurare esuata! Salvarea nu contine datele "
                                        "programului: lipseste tabela Contract.DBF.")});
    QVERIFY(filesOf(data) == before);
    QVERIFY(!QFileInfo::exists(f.dir.filePath(QStringLiteral("DataBAK"))));
}

void CliBackupTest::progressIsDrawnOnATerminalAndWipedAtTheEnd()
{
    // script(1) gives the program a terminal; the runs above, on pipes, printed nothing.
    const QString script = QStandardPaths::findExecutable(QStringLiteral("script"));
    if (script.isEmpty())
        QSKIP("script (util-linux) is not installed");
    ReportFixture f;
    addCouncil(f);
    const QString command =
        QStringLiteral("'%1' backup --data '%2' --out '%3'")
            .arg(QStringLiteral(TARVELO_CLI_PATH), f.state.places.dataDir.text(),
                 f.dir.filePath(QStringLiteral("tty.tvl")));
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_DATA_HOME"), f.dir.filePath(QStringLiteral("m")));
    process.setProcessEnvironment(environment);
    process.start(script, {"-qec", command, "/dev/null"});
    QVERIFY(process.waitForFinished(120000));
    QCOMPARE(process.exitCode(), 0);
    const QString screen = QString::fromUtf8(process.readAllStandardOutput());
    QVERIFY2(screen.contains(QStringLiteral("\rSalvez datele...")), qPrintable(screen));
    QVERIFY(screen.contains(QRegularExpression(QStringLiteral("Salvez datele\\.\\.\\. +\\d+%"))));
    // Each drawing rewrites the one line; the last leaves it blank for the shell's prompt.
    QVERIFY(!screen.contains(QLatin1Char('\n')));
    const QString last = screen.section(QLatin1Char('\r'), -2, -2);
    QVERIFY2(last.trimmed().isEmpty(), qPrintable(last));
    QVERIFY(QFileInfo(f.dir.filePath(QStringLiteral("tty.tvl"))).size() > 0);
}

QTEST_GUILESS_MAIN(CliBackupTest)
#include "backup_test.moc"
