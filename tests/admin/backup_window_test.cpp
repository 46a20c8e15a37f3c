// Clicks go through the window system, as a user's do, so that modality decides who gets them.
#define QTEST_QPA_MOUSE_HANDLING
#include "admin/administration.h"
#include "admin/backup_module.h"
#include "admin/backup_window.h"
#include "archive_helpers.h"
#include "core/clock.h"
#include "council_files.h"
#include "file_helpers.h"
#include "formats/dbf/dbf_header.h"
#include "program/main_window.h"
#include "scripted_feedback.h"
#include "shell/message_box.h"
#include "shell/progress_window.h"
#include "shell/widget_feedback.h"
#include "startup/program_state.h"
#include "storage/settings.h"
#include "storage/tables.h"

#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

namespace {

// Extracts the archive into a temporary folder and returns what filesOf reads there. The read
// happens before the QTemporaryDir goes out of scope and deletes the folder. When extraction
// fails, the warning logs the reason, and the files that did come out are returned, so a
// comparison with the expected set still fails.
Files extracted(const QString &archive)
{
    QTemporaryDir folder;
    if (const QString error = DecompressFiles(archive, folder.path()); !error.isEmpty())
        qWarning("%s", qPrintable(error));
    return filesOf(folder.path());
}

// Answers the file dialogs with scripted paths and remembers what they were asked.
class ScriptedDialogs final : public BackupFileDialogs
{
public:
    // Answers given to the dialogs in order, the first one to the first dialog shown. Once the
    // list is empty every dialog returns an empty string, which the window takes as a cancel (see
    // saveCancelled).
    QStringList paths;
    // Compared whole in the tests, so an extra or missing dialog, or a changed title or filter,
    // makes them fail.
    QStringList asked;   // "title|filter" of every dialog shown
    QStringList folders; // the folder each one opened in

    QString saveFileName(QWidget *, const QString &title, const QString &folder,
                         const QString &filter) override
    {
        return next(title, folder, filter);
    }
    QString openFileName(QWidget *, const QString &title, const QString &folder,
                         const QString &filter) override
    {
        return next(title, folder, filter);
    }

private:
    // Both dialog kinds share this path, so one script serves a save and a load alike. For
    // example, with paths = {"a", "b"} the first dialog gets "a", the second "b" and a third an
    // empty string.
    QString next(const QString &title, const QString &folder, const QString &filter)
    {
        asked.append(title + QLatin1Char('|') + filter);
        folders.append(folder);
        return paths.isEmpty() ? QString() : paths.takeFirst();
    }
};

// A table whose header reads: a backup refuses a damaged one.
const Files kData = {
    {"Contract.dbf",
     DbfHeader::forColumns(Contract::definition().dbfColumns()).serialize() + "\x1a"},
    {"TVLO.set", "[CONTOR]\r\nIDCON=3\r\n"}};

// Members are built in declaration order, so the clock exists before the state that takes it, and
// the feedback and dialogs exist before the window that is given them.
struct Fixture
{
    QTemporaryDir root;
    // Fixed at 14.12.2026 17:30, so names built from the time are known in advance:
    // loadReplacesTheData expects "_14122026_173000" and moduleBackupAtExit expects "14122026_0".
    FixedClock clock{QDateTime(QDate(2026, 12, 14), QTime(17, 30))};
    ProgramState state{clock};
    ScriptedFeedback feedback;
    ScriptedDialogs dialogs;
    TForm21 window{state, feedback, dialogs};

    Fixture()
    {
        // Every folder the window works in is placed under the temporary root, which is removed
        // when the fixture is destroyed.
        state.places.machineDir = root.filePath("machine");
        state.places.programDir = root.filePath("program");
        state.places.dataDir = DataSource::folder(state.places.localDataDir());
        state.places.nonNetworkDataDir = state.places.dataDir.folderPath();
        // Set for every test; archiveWorkFolderGoesAtTheEnd overrides it per data row.
        state.administratorMode = true;
        QDir().mkpath(state.places.machineDir);
        // The data folder starts as an exact copy of kData, so comparing filesOf(dataDir) with
        // kData shows whether an operation left the data untouched.
        for (auto it = kData.begin(); it != kData.end(); ++it)
            writeFile(state.places.dataDir.folderPath() + "/" + it.key(), it.value());
        // Shown so that isVisible tells whether an operation closed the window. Tests that change
        // state.places hide it and show it again before checking it.
        window.show();
    }
    QString path(const QString &name) const { return root.filePath(name); }
    // The archives of the data restores replace go to the automatic backups' folder, set here
    // so that they do not go to the user's home.
    QString keepFolder() const
    {
        // The folder is only named here, not created. A listing of a folder that does not exist
        // comes back empty, as loadDeclinedOrMissing expects when nothing was kept.
        const QString folder = root.filePath("salvari");
        MachineSettings(state.places.machineDir).WriteMachineSetting("CALESALVARI", folder);
        return folder;
    }
    const DataSource &dataDir() const { return state.places.dataDir; }
};

// Table-like text, large enough that compressing or extracting it takes many blocks of data.
QByteArray tableRows(int rows)
{
    // A fixed seed gives the same bytes on every run. Each row is 9 + 10 + 8 + 2 = 29 bytes, so
    // the 40 reserved per row is more than enough; 250000 rows make 7,250,000 bytes.
    QRandomGenerator random(7);
    QByteArray bytes;
    bytes.reserve(rows * 40);
    for (int i = 0; i < rows; ++i)
        bytes += QByteArray::number(i).rightJustified(9) + " CONTRACT " +
                 QByteArray::number(random.bounded(1000000)).rightJustified(8) + "\r\n";
    return bytes;
}

// The program's own progress window, with the message box answered as a script says.
class ProgressWidgetFeedback final : public WidgetFeedback
{
public:
    // Only mesaj is overridden, so its questions are answered from the script. Every other call
    // goes to WidgetFeedback, which is given the real message box and progress window.
    ProgressWidgetFeedback(TErori &box, TContor &progress) : WidgetFeedback(box, progress) {}
    Answer mesaj(const QString &heading, const QString &text, Buttons buttons,
                 MessageKind kind) override
    {
        return script.mesaj(heading, text, buttons, kind);
    }
    ScriptedFeedback script;
};

// The main window with its working commands, the backup window over it and the real progress
// window; `poke` runs on a timer while an operation shows `text` in the progress window.
struct LiveWindows
{
    // Same declaration-order rule as in Fixture: box and progress exist before the feedback that
    // uses them, and main exists before the window that is given its address.
    QTemporaryDir root;
    FixedClock clock{QDateTime(QDate(2026, 12, 14), QTime(17, 30))};
    ProgramState state{clock};
    TErori box;
    TContor progress;
    ProgressWidgetFeedback feedback{box, progress};
    ScriptedDialogs dialogs;
    TForm3 main;
    TForm21 window{state, feedback, dialogs, &main};
    // Counters that stay at zero unless a click on the main window is acted on during an
    // operation.
    int closingQuestions = 0;
    int contractLists = 0;
    int timerTicks = 0; // ticks seen while the operation's text was shown
    // Makes sure the timer clicks only once, even though it keeps ticking after the third tick.
    bool poked = false;

    LiveWindows()
    {
        state.places.machineDir = root.filePath("machine");
        state.places.programDir = root.filePath("program");
        state.places.dataDir = DataSource::folder(state.places.localDataDir());
        state.places.nonNetworkDataDir = state.places.dataDir.folderPath();
        state.administratorMode = true;
        QDir().mkpath(state.places.machineDir);
        // Points the automatic backups folder inside the root, so a restore keeps the replaced
        // data there and not in the user's home.
        MachineSettings(state.places.machineDir)
            .WriteMachineSetting(QStringLiteral("CALESALVARI"), root.filePath("salvari"));
        // A header that reads, then text enough for the archive to take a while.
        writeFile(state.places.dataDir.folderPath() + "/Contract.dbf",
                  DbfHeader::forColumns(Contract::definition().dbfColumns()).serialize() +
                      tableRows(250000));
        // The second data file, so a restore has more than the table to back up and replace.
        writeFile(state.places.dataDir.folderPath() + "/TVLO.set", "[INDEX]\r\nIDCON=3\r\n");

        // Returns false after counting, so a click on "Iesire" acted on mid-save would show up as
        // a nonzero count.
        MainWindowCommands commands;
        commands.closingQuestions = [this] {
            ++closingQuestions;
            return false;
        };
        // A command that writes into the data directory, as the contract list's would.
        commands.openContractList = [this] {
            ++contractLists;
            writeFile(state.places.dataDir.folderPath() + "/scris_in_timpul_operatiei.txt", "x");
        };
        // Lets the main window's own command open the backup window.
        commands.backupWindow = [this] { return window.run(); };
        main.setCommands(commands);
        main.ShowMainCommands();
        main.show();
        // qWaitForWindowActive in the tests waits for this activation before any click is made.
        main.activateWindow();
    }

    // Clicks `caption` on the main window once the operation has shown `text` for a few ticks
    // (so the click lands between blocks of data, not at the start of the operation).
    void pokeDuring(const QString &text, const QString &caption)
    {
        // Parented to main, so it is deleted with it. An interval of 0 fires on each pass of the
        // event loop, so it only ticks while the operation lets events through.
        auto *timer = new QTimer(&main);
        timer->setInterval(0);
        QObject::connect(timer, &QTimer::timeout, timer, [this, timer, text, caption] {
            // Ticks outside the operation's progress text do not count, so the click cannot land
            // before the operation starts or after it ends.
            if (!progress.shown() || progress.description() != text)
                return;
            if (++timerTicks == 3 && !poked) {
                poked = true;
                // Because mouse handling goes through the window system, a modal progress window
                // keeps this click from reaching the button, which is what the tests check.
                QTest::mouseClick(main.button(caption), Qt::LeftButton);
            }
        });
        timer->start();
    }
    QString path(const QString &name) const { return root.filePath(name); }
};

} // namespace

// Each slot builds its own Fixture or LiveWindows, so no temporary folder or window state carries
// from one test to the next.
class BackupWindowTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void layout();
    void saveCancelled();
    void saveAppendsExtension();
    void saveRefusedInTheDataDirectory();
    void saveOverExistingArchive_data();
    void saveOverExistingArchive();
    void loadDeclinedOrMissing();
    void dialogsOpenWhereTheBackupsAre_data();
    void dialogsOpenWhereTheBackupsAre();
    void loadRefusesBadArchive();
    void loadReplacesTheData();
    void noRestoreInArchiveWork();
    void escapeCloses();
    void moduleBackupAtExit();
    void moduleReportsRestore();
    void archiveWorkFolderGoesAtTheEnd_data();
    void archiveWorkFolderGoesAtTheEnd();
    void mainWindowTakesNoInputWhileSaving();
    void mainWindowTakesNoInputWhileRestoring();
};

void BackupWindowTest::layout()
{
    Fixture f;
    QCOMPARE(f.window.windowTitle(), QStringLiteral("Copie - inlocuieste baza de date"));
    QCOMPARE(f.window.saveButton()->text(), QStringLiteral("Salveaza o copie a datelor"));
    QCOMPARE(f.window.loadButton()->text(), QStringLiteral("Incarca o salvare anterioara"));
    QCOMPARE(f.window.loadButton()->accessibleName(), f.window.loadButton()->text());
    QVERIFY(f.window.loadButton()->isEnabled());
    // The screenshot is only saved when the variable names a folder. The check then fails if the
    // picture cannot be written there.
    const QString shot = qEnvironmentVariable("TARVELO_SCREENSHOTS");
    if (!shot.isEmpty())
        QVERIFY(f.window.grab().save(shot + "/backup_window.png"));
}

// No scripted path, so the save dialog returns empty. The window must then ask nothing, show no
// progress and stay open.
void BackupWindowTest::saveCancelled()
{
    Fixture f;
    f.window.saveButton()->click();
    QCOMPARE(f.dialogs.asked, QStringList{"Unde salvam datele ?|Arhiva Tarvelo (*.tvl)"});
    QVERIFY(f.feedback.questions().isEmpty());
    QVERIFY(f.feedback.progressCalls().isEmpty());
    QVERIFY(f.window.isVisible());
}

void BackupWindowTest::saveAppendsExtension()
{
    Fixture f;
    QDir().mkpath(f.path("salvari"));
    // The chosen name has no extension. The check below expects ".tvl" to be added and no other
    // file, such as a temporary one, left in the folder.
    f.dialogs.paths = {f.path("salvari/copie")};
    f.window.saveButton()->click();

    QCOMPARE(extracted(f.path("salvari/copie.tvl")), kData);
    QCOMPARE(QDir(f.path("salvari")).entryList(QDir::Files), QStringList{"copie.tvl"});
    QCOMPARE(f.feedback.questions().size(), 1);
    QCOMPARE(f.feedback.questions()[0].heading, QStringLiteral("Informatie"));
    QCOMPARE(f.feedback.questions()[0].text, QStringLiteral("Salvare incheiata cu succes !"));
    QCOMPARE(f.feedback.questions()[0].kind, MessageKind::Information);
    // A successful save closes the window and hides the progress display.
    QVERIFY(!f.window.isVisible());
    QVERIFY(!f.feedback.progressShown());
}

void BackupWindowTest::saveRefusedInTheDataDirectory()
{
    Fixture f;
    // The target lies inside the data folder itself, which the save refuses with an error. The
    // data stays as it was and the window stays open.
    f.dialogs.paths = {f.dataDir().folderPath() + "/copie.tvl"};
    f.window.saveButton()->click();

    QCOMPARE(f.feedback.questions().size(), 1);
    QCOMPARE(f.feedback.questions()[0].heading, QStringLiteral("Salvare date"));
    QCOMPARE(f.feedback.questions()[0].text, QStringLiteral("Nu puteti salva aici!"));
    QCOMPARE(f.feedback.questions()[0].kind, MessageKind::Error);
    QCOMPARE(filesOf(f.dataDir().text()), kData);
    QVERIFY(f.window.isVisible());
}

void BackupWindowTest::saveOverExistingArchive_data()
{
    QTest::addColumn<Answer>("answer");
    QTest::newRow("replace") << Answer::Yes;
    QTest::newRow("keep") << Answer::No;
}

void BackupWindowTest::saveOverExistingArchive()
{
    QFETCH(Answer, answer);
    Fixture f;
    const QString archive = f.path("copie.tvl");
    writeFile(archive, "the older save");
    f.dialogs.paths = {archive};
    // The scripted answer goes with the question that names the archive in native separators, for
    // example with backslashes on Windows.
    f.feedback.answer(
        answer,
        QStringLiteral("Vreti sa inlocuiti salvarea %1?").arg(QDir::toNativeSeparators(archive)));
    f.window.saveButton()->click();

    QCOMPARE(f.feedback.questions()[0].heading, QStringLiteral("Atentionare"));
    QCOMPARE(f.feedback.questions()[0].kind, MessageKind::Warning);
    // "Nu" is the default button, so an overwrite has to be chosen explicitly.
    QVERIFY(f.feedback.questions()[0].defaultNo());
    if (answer == Answer::Yes) {
        QCOMPARE(extracted(archive), kData);
        QCOMPARE(f.feedback.questions().last().text,
                 QStringLiteral("Salvare incheiata cu succes !"));
    } else {
        // On "Nu" the old file keeps its bytes, no success message follows and the window stays
        // open.
        QCOMPARE(readFile(archive), QByteArray("the older save"));
        QCOMPARE(f.feedback.questions().size(), 1);
        QVERIFY(f.window.isVisible());
    }
}

// The question comes once the archive is chosen and checked, so that it can say what the
// archive holds; "Nu" leaves everything as it was.
void BackupWindowTest::loadDeclinedOrMissing()
{
    Fixture f;
    const QString keep = f.keepFolder();
    const QString archive = f.path("salvare.tvl");
    // makeArchive returns an empty string on success, as CompressFiles does below.
    QCOMPARE(makeArchive(archive, CouncilFiles("SALVARE")), QString());
    f.dialogs.paths = {archive};
    f.feedback.answer(Answer::No, QStringLiteral("Continuam operatiunea?"));
    f.window.loadButton()->click();
    QCOMPARE(f.dialogs.asked,
             QStringList{"Indicati salvarea precedenta Tarvelo|Salvare Tarvelo (*.tvl)"});
    QCOMPARE(f.feedback.questions().size(), 1);
    QCOMPARE(f.feedback.questions()[0].heading, QStringLiteral("Incarcare date"));
    QVERIFY(f.feedback.questions()[0].defaultNo());
    QVERIFY(f.feedback.questions()[0].text.startsWith(
        QStringLiteral("Prin preluarea datelor dintr-o salvare anterioara,\n"
                       "se sterg datele curente si sunt inlocuite cu cele din salvare!\n"
                       "Salvarea %1 are date pana la 01.12.2026")
            .arg(QDir::toNativeSeparators(archive))));
    QCOMPARE(filesOf(f.dataDir().text()), kData);
    QVERIFY(!f.window.restored());
    // After the decline, no backup was written to the keep folder and no GMT* work folder was left
    // in the temporary folder.
    QCOMPARE(QDir(keep).entryList(QDir::Files), QStringList());
    QCOMPARE(QDir(f.state.places.tempFolder()).entryList({"GMT*"}, QDir::Dirs), QStringList());

    const QString missing = f.path("lipsa.tvl");
    // Shown again so the second load starts from an open window.
    f.window.show();
    f.dialogs.paths = {missing};
    // A path that does not exist is reported as an error before any question, and the data is left
    // as it was.
    f.window.loadButton()->click();
    QCOMPARE(f.feedback.questions().last().heading, QStringLiteral("Eroare"));
    QCOMPARE(f.feedback.questions().last().text,
             QStringLiteral("Salvarea %1 nu exista !").arg(QDir::toNativeSeparators(missing)));
    QCOMPARE(filesOf(f.dataDir().text()), kData);
    QVERIFY(!f.window.restored());
}

void BackupWindowTest::dialogsOpenWhereTheBackupsAre_data()
{
    // Folders under the test's root; "" is none. The default backups folder is the home's.
    QTest::addColumn<QString>("automatic"); // CALESALVARI; "-" switches it off
    QTest::addColumn<bool>("defaultExists");
    QTest::addColumn<QString>("savedInto"); // a save made in this window before
    QTest::addColumn<QString>("expected");
    const QString home = QStringLiteral("home/Salvari_Tarvelo");
    // No setting and no default folder, so the dialogs open with an empty folder.
    QTest::newRow("nothing to start from") << "" << false << ""
                                           << "";
    // Windows looks for the default folder on the drives D: to G:, which a test cannot make.
#ifndef Q_OS_WIN
    QTest::newRow("default backups folder") << "" << true << "" << home;
    // "-" switches off the automatic backups, and the dialogs then fall back to the default folder
    // in the home.
    QTest::newRow("automatic backups switched off") << "-" << true << "" << home;
#endif
    QTest::newRow("automatic backups folder") << "auto" << true << ""
                                              << "auto";
    // The setting names a folder that is never made, since only "auto" and savedInto are created.
    // The result is an empty folder, not the default one.
    QTest::newRow("automatic backups folder gone") << "gone" << false << ""
                                                   << "";
    // A folder the window saved into before wins over the automatic backups folder.
    QTest::newRow("last backup made") << "auto" << true << "manual"
                                      << "manual";
}

void BackupWindowTest::dialogsOpenWhereTheBackupsAre()
{
    QFETCH(QString, automatic);
    QFETCH(bool, defaultExists);
    QFETCH(QString, savedInto);
    QFETCH(QString, expected);
    Fixture f;
    const QByteArray home = qgetenv("HOME");
    // Puts HOME back however the test ends, including when a QVERIFY returns early.
    const auto restoreHome = qScopeGuard([&] { qputenv("HOME", home); });
    QVERIFY(QDir().mkpath(f.path("home")));
    qputenv("HOME", f.path("home").toLocal8Bit());
    if (defaultExists)
        QVERIFY(QDir().mkpath(f.path("home/Salvari_Tarvelo")));
    // "auto" is always created, so in the "gone" row only the set folder is missing.
    for (const QString &folder : {QStringLiteral("auto"), savedInto})
        if (!folder.isEmpty())
            QVERIFY(QDir().mkpath(f.path(folder)));
    if (!automatic.isEmpty())
        MachineSettings(f.state.places.machineDir)
            .WriteMachineSetting(kBackupFolderKey,
                                 automatic == QStringLiteral("-") ? automatic : f.path(automatic));
    if (!savedInto.isEmpty()) {
        f.dialogs.paths = {f.path(savedInto + QStringLiteral("/copie.tvl"))};
        f.window.saveButton()->click();
        QVERIFY(QFileInfo::exists(f.path(savedInto + QStringLiteral("/copie.tvl"))));
        // A successful save hides the window, so it is shown again, and the folders recorded so
        // far are dropped so that only the two dialogs below are compared.
        f.window.show();
        f.dialogs.folders.clear();
    }

    f.window.saveButton()->click(); // cancelled
    f.window.loadButton()->click(); // cancelled
    const QString folder = expected.isEmpty() ? QString() : f.path(expected);
    // Both the save dialog and the load dialog must open in the same expected folder.
    QCOMPARE(f.dialogs.folders, (QStringList{folder, folder}));
}

void BackupWindowTest::loadRefusesBadArchive()
{
    Fixture f;
    const QString archive = f.path("gol.tvl");
    // Four zero bytes are read as an archive with no files in it.
    writeFile(archive, QByteArray(4, '\0')); // N = 0
    f.dialogs.paths = {archive};
    f.window.loadButton()->click();

    // Refused before any question, with the reason.
    QCOMPARE(f.feedback.questions().size(), 1);
    QCOMPARE(f.feedback.questions().last().heading, QStringLiteral("Restaurare date"));
    QCOMPARE(f.feedback.questions().last().text,
             QStringLiteral("Restaurare esuata!\nArhiva nu contine niciun fisier."));
    QCOMPARE(filesOf(f.dataDir().text()), kData);
    // Refused before anything is moved, so no DataBAK folder was made.
    QVERIFY(!QFileInfo::exists(f.state.places.programDir + "/DataBAK"));
    QVERIFY(!f.window.restored());
}

void BackupWindowTest::loadReplacesTheData()
{
    Fixture f;
    const QString keep = f.keepFolder();
    const Files saved = CouncilFiles("SALVARE");
    // The upper-case ".TVL" extension is accepted like ".tvl".
    const QString archive = f.path("veche.TVL");
    QCOMPARE(makeArchive(archive, saved), QString());
    f.dialogs.paths = {archive};
    f.feedback.answer(Answer::Yes, QStringLiteral("Continuam operatiunea?"));
    f.window.loadButton()->click();

    // The name comes from the fixed clock: 14.12.2026 17:30:00 gives "14122026_173000".
    const QString kept = keep + "/Inainte_de_restaurare_14122026_173000.TVL";
    QCOMPARE(f.feedback.questions().last().heading, QStringLiteral("Informatie"));
    QCOMPARE(f.feedback.questions().last().text,
             QStringLiteral("Restaurare incheiata cu succes !\n"
                            "Datele inlocuite sunt pastrate in arhiva %1 si in directorul %2.\n"
                            "Va rog sa porniti programul din nou !")
                 .arg(QDir::toNativeSeparators(kept),
                      QDir::toNativeSeparators(f.state.places.programDir + "/DataBAK")));
    // The restored files replace the data, and the replaced data is kept twice: in DataBAK and in
    // the kept archive.
    QCOMPARE(filesOf(f.dataDir().text()), saved);
    QCOMPARE(filesOf(f.state.places.programDir + "/DataBAK"), kData);
    QCOMPARE(extracted(kept), kData);
    QVERIFY(f.window.restored());
    QVERIFY(!f.window.isVisible());
}

void BackupWindowTest::noRestoreInArchiveWork()
{
    Fixture f;
    f.window.hide();
    // With an archive opened for work, a restore is refused. The window is hidden and shown again
    // so it sees the new state.
    f.state.places.openedArchive = f.path("lucru.tvl");
    f.window.show();
    QVERIFY(!f.window.loadButton()->isEnabled());
    // Called directly, past the disabled button, to show that LoadDate itself asks and opens
    // nothing.
    f.window.LoadDate();
    QVERIFY(f.feedback.questions().isEmpty());
    QVERIFY(f.dialogs.asked.isEmpty());
}

void BackupWindowTest::escapeCloses()
{
    Fixture f;
    // Waits until the window is on screen, so the key press reaches it.
    QVERIFY(QTest::qWaitForWindowExposed(&f.window));
    QTest::keyClick(&f.window, Qt::Key_Escape);
    QVERIFY(!f.window.isVisible());
}

void BackupWindowTest::moduleBackupAtExit()
{
    Fixture f;
    const QString folder = f.path("Salvari_Tarvelo");
    MachineSettings(f.state.places.machineDir).WriteMachineSetting("CALESALVARI", folder);
    BackupModule module(f.state, f.feedback);
    f.feedback.answer(Answer::Yes, QStringLiteral("Doriti sa facem o copie la datele de azi?"));
    QVERIFY(module.closingQuestions());
    // The name comes from the fixed clock's date, 14.12.2026, giving "14122026_0.TVL".
    module.saveAtExit();
    QCOMPARE(extracted(folder + "/14122026_0.TVL"), kData);

    // Switched off, nothing is asked.
    MachineSettings(f.state.places.machineDir).WriteMachineSetting("CALESALVARI", "-");
    QVERIFY(!module.closingQuestions());
    // With the backups switched off, no second question was asked; the count still holds only the
    // one from before.
    QCOMPARE(f.feedback.questions().size(), 1);
}

void BackupWindowTest::moduleReportsRestore()
{
    Fixture f;
    f.keepFolder();
    // Hidden so that only the module's own window takes the clicks and keys below.
    f.window.hide();
    const QString archive = f.path("veche.tvl");
    const Files saved = CouncilFiles("SALVARE");
    QCOMPARE(makeArchive(archive, saved), QString());

    BackupModule module(f.state, f.feedback);
    module.window().setFileDialogs(f.dialogs);
    f.dialogs.paths = {archive};
    f.feedback.answer(Answer::Yes);
    // Queued with a delay of 0, so the click runs once showBackupWindow has the window up and its
    // event loop running.
    QTimer::singleShot(0, &module.window(), [&] { module.window().loadButton()->click(); });
    // Returns true here because the load restored the data.
    QVERIFY(module.showBackupWindow());
    QCOMPARE(filesOf(f.dataDir().text()), saved);

    // Opened again and closed with Escape: nothing was restored this time.
    QTimer::singleShot(0, &module.window(),
                       [&] { QTest::keyClick(&module.window(), Qt::Key_Escape); });
    // The same module window is used again, and this time it returns false because nothing was
    // restored.
    QVERIFY(!module.showBackupWindow());
}

void BackupWindowTest::archiveWorkFolderGoesAtTheEnd_data()
{
    QTest::addColumn<bool>("administrator");
    QTest::addColumn<ScriptedAnswer>("saveChanges"); // the answer to "Salvare modificari", if asked
    QTest::addColumn<bool>("archiveGone"); // the opened archive's folder is gone by the end
    QTest::addColumn<bool>("kept");

    // Not an administrator: no "Salvare modificari" question, so no answer is scripted.
    QTest::newRow("not administrator") << false << ScriptedAnswer() << false << false;
    QTest::newRow("changes not saved") << true << ScriptedAnswer(Answer::No) << false << false;
    QTest::newRow("saved back") << true << ScriptedAnswer(Answer::Yes) << false << false;
    // The work directory then holds the only copy of the changes.
    QTest::newRow("save-back failed") << true << ScriptedAnswer(Answer::Yes) << true << true;
}

void BackupWindowTest::archiveWorkFolderGoesAtTheEnd()
{
    QFETCH(bool, administrator);
    QFETCH(ScriptedAnswer, saveChanges);
    QFETCH(bool, archiveGone);
    QFETCH(bool, kept);
    Fixture f;
    f.window.hide();
    f.state.administratorMode = administrator;
    QTemporaryDir source;
    writeFile(source.filePath("Contract.dbf"),
              DbfHeader::forColumns(Contract::definition().dbfColumns()).serialize() + "\x1a");
    const QString archive = f.path("arhive/lucru.tvl");
    QVERIFY(QDir().mkpath(f.path("arhive")));
    // The working archive holds a single table that reads.
    QCOMPARE(CompressFiles(archive, {source.filePath("Contract.dbf")}), QString());
    f.state.places.openedArchive = archive;
    // The working directory is saved here and set back after the module is gone, so later tests
    // start from it.
    const QString current = QDir::currentPath();
    QString workDir;
    {
        // The inner block destroys the module before the checks below, since the work folder is
        // dealt with at the module's end.
        BackupModule module(f.state, f.feedback);
        QVERIFY(module.openArchive(f.state, f.feedback));
        workDir = f.state.places.programDir;
        // The work folder becomes the program folder and lies inside the temporary folder.
        QVERIFY(workDir.startsWith(f.state.places.tempFolder()));
        // Held for the run: the start of another copy leaves it alone.
        QVERIFY(RemoveTempLeftovers(f.state.places).isEmpty());
        QVERIFY(QFileInfo::exists(workDir + "/Data/Contract.dbf"));
        if (archiveGone)
            QVERIFY(QDir(f.path("arhive")).removeRecursively());
        // An answer is queued only for rows that have one. pendingAnswers() == 0 at the end shows
        // each queued answer was asked for.
        if (saveChanges)
            f.feedback.answer(*saveChanges, QStringLiteral("Salvare modificari"));
        if (module.closingQuestions())
            module.saveAtExit();
    }
    QDir::setCurrent(current);
    QCOMPARE(QFileInfo::exists(workDir + "/Data/Contract.dbf"), kept);
    QCOMPARE(f.feedback.pendingAnswers(), 0);
    if (kept) {
        QCOMPARE(f.feedback.questions().last().heading, QStringLiteral("Salvare"));
        // A later start finds it no longer held and removes it with the other leftovers.
        QCOMPARE(RemoveTempLeftovers(f.state.places), QStringList{workDir});
    }
}

void BackupWindowTest::mainWindowTakesNoInputWhileSaving()
{
    LiveWindows w;
    QVERIFY(QTest::qWaitForWindowActive(&w.main));
    const QString archive = w.path("copie.tvl");
    // The expected archived table is a copy of the data file. Only the copy is changed, and the
    // check at the end expects the archive to hold it in this form.
    QByteArray table = readFile(w.state.places.dataDir.folderPath() + "/Contract.dbf");
    table[28] = 0; // archived detached from its index
    w.dialogs.paths = {archive};
    w.pokeDuring(QStringLiteral("Salvez datele..."), QStringLiteral("Iesire"));
    // The save starts from a queued call, once run() has the window up and its event loop running.
    QTimer::singleShot(0, &w.window, [&] { w.window.saveButton()->click(); });
    // run() returns false because a save restores nothing.
    QVERIFY(!w.window.run());

    // The window kept painting while the archive was written, and the click on "Iesire" made
    // then was not acted on: no closing questions mid-save, the main window still open.
    QVERIFY2(w.poked, qPrintable(QString::number(w.timerTicks)));
    QCOMPARE(w.closingQuestions, 0);
    QVERIFY(w.main.isVisible());
    QVERIFY(w.main.isEnabled());
    QCOMPARE(w.feedback.script.questions().last().text,
             QStringLiteral("Salvare incheiata cu succes !"));
    QCOMPARE(extracted(archive).value("Contract.dbf"), table);
    QVERIFY(!w.progress.isVisible());
}

void BackupWindowTest::mainWindowTakesNoInputWhileRestoring()
{
    LiveWindows w;
    QVERIFY(QTest::qWaitForWindowActive(&w.main));
    const Files before = filesOf(w.state.places.dataDir.text());
    // Large enough that extracting it takes many blocks of data.
    const Files saved = CouncilFiles("SALVARE", 20000);
    const QString archive = w.path("veche.tvl");
    QCOMPARE(makeArchive(archive, saved), QString());
    w.dialogs.paths = {archive};
    w.feedback.script.answer(Answer::Yes, QStringLiteral("Continuam operatiunea?"));
    // The poke clicks the contract list command, which would write into the data folder if it were
    // acted on mid-restore.
    w.pokeDuring(QStringLiteral("Desfac baza de date..."), QStringLiteral("Contracte / Incasari"));
    QTimer::singleShot(0, &w.window, [&] { w.window.loadButton()->click(); });
    // run() returns true because the restore went through.
    QVERIFY(w.window.run());

    QVERIFY2(w.poked, qPrintable(QString::number(w.timerTicks)));
    QCOMPARE(w.contractLists, 0);
    // The data folder holds only the restored files, with no file from the contract list command,
    // and DataBAK holds the data from before.
    QCOMPARE(filesOf(w.state.places.dataDir.text()), saved);
    QCOMPARE(filesOf(w.state.places.programDir + "/DataBAK"), before);
}

// QTEST_MAIN builds the application object the windows need and runs every slot in order.
QTEST_MAIN(BackupWindowTest)
#include "backup_window_test.moc"
