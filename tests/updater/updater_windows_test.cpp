/*
 * Drives UpdaterShell through its timer slots, called directly instead of waiting for them,
 * against a LocalHttpServer. It then inspects the status window, offer dialog, message box, tray
 * text and the files left behind. Each test builds a Run: a temporary program folder with a
 * settings file pointing at the server, and a script starter that records the self-removal command
 * instead of executing it. Modal dialogs are answered through whenShown, which polls for the
 * window and acts on it, so it must be armed before the call that opens the dialog.
 */
#include "local_http_server.h"
#include "offer_dialog.h"
#include "shell/message_box.h"
#include "status_window.h"
#include "updater_places.h"
#include "updater_shell.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWindow>

namespace {

// Offers 1.0008 with an installer path without a host. Run at 1.0006 it yields changes a and b;
// run at 1.0008 there is nothing newer.
const QByteArray kNewer = "[56]\nFILE=/files/UpTarvelo.exe\nVER=1.0008\n//a\nVER=1.0007\n//b\n"
                          "VER=1.0006\n//c\n";

// Acts on the next visible top-level window of type W as soon as it shows.
template <typename W> void whenShown(std::function<void(W *)> act)
{
    // The timer has no parent, and it deletes itself once it acts. It fires every 10 ms, also
    // inside a modal dialog's event loop, until a matching window is visible.
    auto *poll = new QTimer;
    poll->setInterval(10);
    QObject::connect(poll, &QTimer::timeout, [poll, act] {
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            if (auto *window = qobject_cast<W *>(widget); window && window->isVisible()) {
                // The timer is stopped and scheduled for deletion before act runs, because act may
                // open another modal loop in which this timer would otherwise fire again.
                poll->stop();
                poll->deleteLater();
                act(window);
                return;
            }
        }
    });
    poll->start();
}

// An updater as the main program starts it, in its own folder, asking the local server.
struct Run
{
    // The folder and everything written into it are removed when the Run is destroyed.
    QTemporaryDir dir;
    QString programFile;
    std::unique_ptr<UpdaterShell> shell;
    QList<ScriptCommand> scripts;

    Run(const QString &server, const QStringList &parameters)
    {
        // The settings file in the machine folder holds ADRESAWEB in section 56 with the server's
        // address, so each request goes to the local server.
        QDir(dir.path()).mkdir(QStringLiteral("machine"));
        QFile settings(dir.filePath(QStringLiteral("machine/GMT.dII")));
        settings.open(QIODevice::WriteOnly);
        settings.write("[56]\r\nADRESAWEB=" + server.toUtf8() + "\r\n");
        settings.close();
        // An empty file at the program path lets tests check whether self removal would delete it.
        programFile = dir.filePath(QStringLiteral("Pirelo"));
        QFile program(programFile);
        program.open(QIODevice::WriteOnly);
        shell = std::make_unique<UpdaterShell>(parameters, programFile,
                                               dir.filePath(QStringLiteral("machine")));
        // Commands are recorded and reported as started, so no test runs a real removal script on
        // its folder.
        shell->setScriptStarter([this](const ScriptCommand &command) {
            scripts.append(command);
            return true;
        });
    }
};

// Four parameters with a quoted locality; a run given only three ends at once.
const QStringList kParameters{"56", "1.0006", "3", "\"SAT NOU\""};

} // namespace

class UpdaterWindowsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void timersAndIcon();
    void fewerThanFourParametersEnd();
    void nothingNewerShowsStatusThenRemovesItself();
    void failedConnectionLeavesTheKeysToTheClerk();
    void acceptedOfferDownloads();
    void declinedOfferCloses();
    void onlyTheInstallerIsSaved_data();
    void onlyTheInstallerIsSaved();
    void failedDownload_data();
    void failedDownload();
    void closingBeforeTheCheck();
    void slidePosition();
};

void UpdaterWindowsTest::timersAndIcon()
{
    Run run(QStringLiteral("http://127.0.0.1:1"), kParameters);
    UpdaterShell &shell = *run.shell;
    // The start timer waits 4 s, the check timer 5 s, and the status window's closer 4 s, each
    // firing once.
    QVERIFY(shell.startTimer()->isSingleShot());
    QCOMPARE(shell.startTimer()->interval(), 4000);
    QVERIFY(shell.checkTimer()->isSingleShot());
    QCOMPARE(shell.checkTimer()->interval(), 5000);
    QVERIFY(shell.statusWindow()->closer()->isSingleShot());
    QCOMPARE(shell.statusWindow()->closer()->interval(), 4000);
    QCOMPARE(shell.trayTip(), QStringLiteral("Actualizare 2013"));
    const QList<QAction *> items = shell.trayMenu()->actions();
    QCOMPARE(items.size(), 1);
    QCOMPARE(items[0]->text(), QStringLiteral("Inchide."));
    QCOMPARE(shell.statusWindow()->windowTitle(), QStringLiteral("Actualizare Tarvelo"));
    QVERIFY(shell.statusWindow()->windowFlags() & Qt::WindowStaysOnTopHint);
    QVERIFY(!(shell.statusWindow()->windowFlags() & Qt::WindowCloseButtonHint));
    QCOMPARE(shell.offerDialog()->windowTitle(), QStringLiteral("Tarvelo"));

    // start arms only the start timer and shows no window; the check timer is armed only once
    // StartTimer runs.
    shell.start();
    QVERIFY(shell.startTimer()->isActive());
    QVERIFY(!shell.checkTimer()->isActive());
    QVERIFY(!shell.statusWindow()->isVisible());
    shell.StartTimer();
    QVERIFY(shell.checkTimer()->isActive());
    // directory() is the folder that holds the program file.
    QCOMPARE(shell.directory(), run.dir.path());
}

void UpdaterWindowsTest::fewerThanFourParametersEnd()
{
    Run run(QStringLiteral("http://127.0.0.1:1"), {"56", "1.0006", "\"nespecificata\""});
    QSignalSpy quit(run.shell.get(), &UpdaterShell::quitRequested);
    // With three parameters, StartTimer asks to quit once instead of arming the check. No script
    // is started, so the program file remains.
    run.shell->start();
    run.shell->StartTimer();
    QCOMPARE(quit.size(), 1);
    QVERIFY(!run.shell->checkTimer()->isActive());
    QVERIFY(run.scripts.isEmpty());
    QVERIFY(QFile::exists(run.programFile));
}

void UpdaterWindowsTest::nothingNewerShowsStatusThenRemovesItself()
{
    LocalHttpServer server;
    QVERIFY(server.listen());
    server.answer("/demo/UpList.php", {200, kNewer, false});
    // Run at 1.0008, the newest version in kNewer, so the check finds nothing newer.
    Run run(server.address(), {"56", "1.0008", "3", "\"SAT NOU\""});
    UpdaterShell &shell = *run.shell;
    QSignalSpy quit(&shell, &UpdaterShell::quitRequested);
    // Calling the slots directly runs start and check in order without waiting out their
    // intervals.
    shell.StartTimer();
    shell.CheckUpTimer();

    QCOMPARE(server.requests().size(), 1);
    QCOMPARE(server.requests()[0].target, QByteArray("/demo/UpList.php?pr=56&nj=3&lc=SAT+NOU"));
    TViewUp *status = shell.statusWindow();
    QVERIFY(status->isVisible());
    // The window is shown at FullHeight with the up-to-date text, and its closer is armed.
    QCOMPARE(status->height(), TViewUp::FullHeight);
    QCOMPARE(status->statusText(), QStringLiteral("Aveti deja ultima versiune a programului."));
    QVERIFY(status->closer()->isActive());
    QVERIFY(!QFile::exists(run.dir.filePath(QStringLiteral("info.txt"))));
    // The picture is saved to the system temporary folder and is not read back by the test.
    status->grab().save(QDir::tempPath() + QStringLiteral("/tviewup.png"));

    // When the closer fires, the window hides, the shell asks to quit, and exactly one removal
    // script is written and handed to the starter.
    shell.CloserTimer();
    QVERIFY(!status->isVisible());
    QCOMPARE(quit.size(), 1);
    QCOMPARE(run.scripts.size(), 1);
    const QString script = SelfRemovalScriptPath(run.dir.path());
    QVERIFY(QFile::exists(script));
    // The command as the updater runs it (the process id it waits for aside).
    const ScriptCommand expected = SelfRemovalCommand(script, run.programFile, 0);
    QCOMPARE(run.scripts[0].program, expected.program);
    // mid(0, 3) compares only the first three arguments.
    QCOMPARE(run.scripts[0].arguments.mid(0, 3), expected.arguments.mid(0, 3));
}

void UpdaterWindowsTest::failedConnectionLeavesTheKeysToTheClerk()
{
    // Nothing listens on port 1: the check fails as it does at every start without internet.
    Run run(QStringLiteral("http://127.0.0.1:1"), kParameters);
    UpdaterShell &shell = *run.shell;
    shell.StartTimer();
    shell.CheckUpTimer();

    TViewUp *status = shell.statusWindow();
    QVERIFY(status->isVisible());
    QCOMPARE(status->statusText(), QStringLiteral("Eroare de conectare."));
    // Both the widget attribute and the property on its native window are checked.
    QVERIFY(status->testAttribute(Qt::WA_ShowWithoutActivating));
    // The offscreen platform activates every window it shows, so which window is active says
    // nothing here. What the desktop platforms read when they map the window is this property
    // of the window actually shown: set, they show it without taking the keyboard.
    QVERIFY(status->windowHandle());
    QVERIFY(status->windowHandle()->property("_q_showWithoutActivating").toBool());
    shell.Opreste1Click();
}

void UpdaterWindowsTest::acceptedOfferDownloads()
{
    LocalHttpServer server;
    QVERIFY(server.listen());
    server.answer("/demo/UpList.php", {200, kNewer, false});
    server.answer("/files/UpTarvelo.exe", {200, QByteArray(3000, 'x'), false});
    Run run(server.address(), kParameters);
    UpdaterShell &shell = *run.shell;
    shell.StartTimer();

    QString running, newest, warning;
    QStringList changes;
    // The outer handler reads the offer dialog. Before clicking accept it arms a second handler
    // for the message box the download opens, which is rejected to end its modal loop.
    whenShown<TDownload>([&](TDownload *dialog) {
        running = dialog->runningVersion()->text();
        newest = dialog->newVersion()->text();
        for (int i = 0; i < dialog->changes()->count(); ++i)
            changes.append(dialog->changes()->item(i)->text());
        dialog->grab().save(QDir::tempPath() + QStringLiteral("/tdownload.png"));
        whenShown<TErori>([&](TErori *box) {
            warning = box->heading()->text() + QLatin1Char('|') + box->text()->text();
            box->reject();
        });
        dialog->acceptButton()->click();
    });
    // CheckUpTimer returns only after both dialogs have been answered, so the captured texts are
    // ready below.
    shell.CheckUpTimer();

    QCOMPARE(running, QStringLiteral("1.0006"));
    QCOMPARE(newest, QStringLiteral("1.0008"));
    // Only the changes of versions newer than the running 1.0006 are listed.
    QCOMPARE(changes, (QStringList{"a", "b"}));
    QCOMPARE(warning,
             QStringLiteral("Actualizare program|Redeschideti programul pentru a fi actualizat!"));
    // Saved into the temporary folder of the machine directory, never beside the program.
    QVERIFY(!QFile::exists(run.dir.filePath(QStringLiteral("UpTarvelo.exe"))));
    QFile installer(run.dir.filePath(QStringLiteral("machine/Temp/UpTarvelo.exe")));
    QVERIFY(installer.open(QIODevice::ReadOnly));
    QCOMPARE(installer.size(), qint64(3000));
    // After the download, the tray tip shows the completion text and the closer is armed to end
    // the updater.
    QCOMPARE(shell.trayTip(), QStringLiteral("Finalizare actualizare..."));
    QVERIFY(shell.statusWindow()->closer()->isActive());
}

void UpdaterWindowsTest::declinedOfferCloses()
{
    LocalHttpServer server;
    QVERIFY(server.listen());
    server.answer("/demo/UpList.php", {200, kNewer, false});
    Run run(server.address(), kParameters);
    run.shell->StartTimer();
    // Escape declines the offer: no file request follows, and the status window shows the update
    // text and closes on its timer.
    whenShown<TDownload>([](TDownload *dialog) { QTest::keyClick(dialog, Qt::Key_Escape); });
    run.shell->CheckUpTimer();
    QCOMPARE(server.requests().size(), 1);
    QCOMPARE(run.shell->statusWindow()->statusText(), QStringLiteral("Actualizare program..."));
    QVERIFY(run.shell->statusWindow()->closer()->isActive());
}

// Names the list may give for the download; an empty savedAs means refused. Only the installer
// name, with or without .exe and in any letter case, is accepted, and it is saved under the
// shell's own spelling of that name.
void UpdaterWindowsTest::onlyTheInstallerIsSaved_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("savedAs"); // empty: refused
    QTest::newRow("Qt library") << "Qt6Core.dll"
                                << "";
    QTest::newRow("main program") << "Tarvelo.exe"
                                  << "";
    QTest::newRow("machine settings") << "GMT.dII"
                                      << "";
    QTest::newRow("receipt template") << "ModelChitanta.rtf"
                                      << "";
    QTest::newRow("the updater itself") << "Pirelo"
                                        << "";
    QTest::newRow("installer with another extension") << "UpTarvelo.exe.bat"
                                                      << "";
    QTest::newRow("Windows name") << "UpTarvelo.exe"
                                  << "UpTarvelo.exe";
    QTest::newRow("name without extension") << "UpTarvelo"
                                            << "UpTarvelo";
    QTest::newRow("other letter case") << "upTARVELO.exe"
                                       << "UpTarvelo.exe";
}

void UpdaterWindowsTest::onlyTheInstallerIsSaved()
{
    QFETCH(QString, name);
    QFETCH(QString, savedAs);
    LocalHttpServer server;
    QVERIFY(server.listen());
    // The list names the file under /files/, and the server serves that same path with 3000 bytes.
    const QByteArray path = "/files/" + name.toUtf8();
    server.answer("/demo/UpList.php", {200, "[56]\nFILE=" + path + "\nVER=1.0008\n//a\n", false});
    server.answer(path, {200, QByteArray(3000, 'x'), false});
    Run run(server.address(), kParameters);
    // Files beside the program before the run, to compare with those after it.
    const QStringList programFolder = QDir(run.dir.path()).entryList(QDir::Files);
    run.shell->StartTimer();
    QString shown;
    whenShown<TDownload>([&](TDownload *dialog) {
        whenShown<TErori>([&](TErori *box) {
            shown = box->text()->text();
            box->reject();
        });
        dialog->acceptButton()->click();
    });
    run.shell->CheckUpTimer();

    // Nothing is ever written beside the program.
    QCOMPARE(QDir(run.dir.path()).entryList(QDir::Files), programFolder);
    const QDir temp(run.dir.filePath(QStringLiteral("machine/Temp")));
    if (savedAs.isEmpty()) {
        QCOMPARE(shown, QStringLiteral("Eroare la actualizare!"));
        QCOMPARE(server.requests().size(), 1); // the list only: the file is never asked for
        QVERIFY(temp.isEmpty());
    } else {
        QCOMPARE(shown, QStringLiteral("Redeschideti programul pentru a fi actualizat!"));
        QCOMPARE(temp.entryList(QDir::Files), QStringList{savedAs});
        QCOMPARE(QFileInfo(temp.filePath(savedAs)).size(), qint64(3000));
    }
}

void UpdaterWindowsTest::failedDownload_data()
{
    QTest::addColumn<bool>("tray");
    QTest::newRow("with a notification area") << true;
    QTest::newRow("without one") << false;
}

void UpdaterWindowsTest::failedDownload()
{
    QFETCH(bool, tray);
    LocalHttpServer server;
    QVERIFY(server.listen());
    server.answer("/demo/UpList.php", {200, kNewer, false});
    // The installer path answers with an HTML page, which the download refuses.
    server.answer("/files/UpTarvelo.exe", {200, "<!DOCTYPE html>\n<html>", false});
    Run run(server.address(), kParameters);
    // Tells the shell whether a tray icon can be shown, which decides if it quits after the error.
    run.shell->setTrayAvailable(tray);
    QSignalSpy quit(run.shell.get(), &UpdaterShell::quitRequested);
    run.shell->StartTimer();
    QString error;
    int quitsWhileShown = -1;
    whenShown<TDownload>([&](TDownload *dialog) {
        whenShown<TErori>([&](TErori *box) {
            error = box->text()->text();
            // The quit count is taken while the box is shown, to show the updater has not asked to
            // quit before its message was read.
            quitsWhileShown = quit.size();
            box->reject();
        });
        dialog->acceptButton()->click();
    });
    run.shell->CheckUpTimer();
    QCOMPARE(error, QStringLiteral("Eroare la actualizare!"));
    // After the failure the status window is hidden and its closer stopped, so no timer ends the
    // updater.
    QVERIFY(!run.shell->statusWindow()->isVisible());
    QVERIFY(!run.shell->statusWindow()->closer()->isActive());
    QVERIFY(!QFile::exists(run.dir.filePath(QStringLiteral("UpTarvelo.exe"))));
    QVERIFY(!QFile::exists(run.dir.filePath(QStringLiteral("machine/Temp/UpTarvelo.exe"))));
    // With an icon the updater waits for "Inchide."; without one nothing could close it, so
    // it ends once its message has been read, leaving its file for the next start to replace.
    QCOMPARE(quitsWhileShown, 0);
    QCOMPARE(quit.size(), tray ? 0 : 1);
    // No removal script is started after a failed download.
    QVERIFY(run.scripts.isEmpty());
}

void UpdaterWindowsTest::closingBeforeTheCheck()
{
    LocalHttpServer server;
    QVERIFY(server.listen());
    Run run(server.address(), kParameters);
    QSignalSpy quit(run.shell.get(), &UpdaterShell::quitRequested);
    run.shell->start();
    // The tray menu's only item asks to quit, stops the start timer and sets the closing tray
    // text.
    run.shell->trayMenu()->actions().at(0)->trigger();
    QCOMPARE(quit.size(), 1);
    QVERIFY(!run.shell->startTimer()->isActive());
    QCOMPARE(run.shell->trayTip(), QStringLiteral("Inchidere Actualizare."));
    // A check timer that fires late finds nothing to do.
    run.shell->CheckUpTimer();
    QVERIFY(server.requests().isEmpty());
    QVERIFY(run.scripts.isEmpty());
}

void UpdaterWindowsTest::slidePosition()
{
    // A 40-pixel panel at the bottom; none at all.
    QCOMPARE(TViewUp::slidePosition(QRect(0, 0, 1024, 768), QRect(0, 0, 1024, 728), 300, 76),
             QPoint(1024 - 300 - 1, 768 - 40 - 76 - 1));
    // With no panel, x is 1024-300-1=723 and y is 768-76-1=691.
    QCOMPARE(TViewUp::slidePosition(QRect(0, 0, 1024, 768), QRect(0, 0, 1024, 768), 300, 76),
             QPoint(723, 691));
}

// QTEST_MAIN creates a QApplication, which the widgets under test need.
QTEST_MAIN(UpdaterWindowsTest)
#include "updater_windows_test.moc"
