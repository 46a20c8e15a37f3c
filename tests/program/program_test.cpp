#include "admin/administration_module.h"
#include "admin/administration_window.h"
#include "contracts/contract_dialog.h"
#include "file_helpers.h"
#include "payments/details_window.h"
#include "payments/payment_dialog.h"
#include "program/main_window.h"
#include "program/program.h"
#include "program/startup_window.h"
#include "reports/period_dialog.h"
#include "shell/message_box.h"
#include "startup/startup_steps.h"
#include "storage/settings.h"
#include "storage/tables.h"
#include "suggestions/suggestion_window.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>

namespace {

void touch(const QString &path)
{
    writeFile(path, "x");
}

// Answers the next message box that appears with Escape, and remembers its text.
void dismissNextMessageBox(QString *text)
{
    QTimer::singleShot(50, [text] {
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            if (auto *box = qobject_cast<TErori *>(widget); box && box->isVisible()) {
                *text = box->text()->text();
                box->reject();
                return;
            }
        }
        dismissNextMessageBox(text); // not up yet
    });
}

// Answers every message box of the program as it comes up: "&Da" when the box offers it
// and `yes` says so, otherwise "&OK" or "&Nu". Remembers each box's heading and text.
class BoxAnswerer : public QObject
{
public:
    struct Box
    {
        QString heading;
        QString text;
    };

    explicit BoxAnswerer(std::function<bool(const Box &)> yes = {}) : m_yes(std::move(yes))
    {
        m_timer.setInterval(20);
        connect(&m_timer, &QTimer::timeout, this, &BoxAnswerer::answer);
        m_timer.start();
    }

    // True while a box is on screen; the clerk then waits for it to be answered.
    static TErori *shownBox()
    {
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            if (auto *box = qobject_cast<TErori *>(widget); box && box->isVisible())
                return box;
        }
        return nullptr;
    }

    QList<Box> boxes;

private:
    void answer()
    {
        TErori *box = shownBox();
        if (!box)
            return;
        const Box shown{box->heading()->text(), box->text()->text()};
        boxes.append(shown);
        const bool yes = m_yes && m_yes(shown);
        for (const QString &caption : {yes ? QStringLiteral("&Da") : QStringLiteral("&OK"),
                                       QStringLiteral("&Nu"), QStringLiteral("&OK")}) {
            for (QPushButton *button : box->findChildren<QPushButton *>()) {
                if (button->isVisibleTo(box) && button->text() == caption) {
                    button->click();
                    return;
                }
            }
        }
        box->reject();
    }

    std::function<bool(const Box &)> m_yes;
    QTimer m_timer;
};

// A complete database in `folder`, as a local start leaves it.
void makeDatabase(const QString &folder)
{
    QVERIFY(QDir().mkpath(folder));
    CreateMissingTables(DataSource::folder(folder));
    DataSettings(DataSource::folder(folder))
        .WriteDataNumber(kProductSection, QStringLiteral("VER"), FixedPoint4::fromWhole(1));
}

// Closes the program's main window once it is up and no message box is on screen, after
// `atMainWindow` has looked at it, and keeps the mode the status bar showed. The main window
// runs modally inside the start-up timer, so it is watched from a timer of its own.
class MainWindowCloser
{
public:
    explicit MainWindowCloser(Program &program, std::function<void()> atMainWindow = {})
    {
        m_watcher.setInterval(50);
        QObject::connect(&m_watcher, &QTimer::timeout, &program,
                         [this, &program, atMainWindow = std::move(atMainWindow)] {
                             TForm3 &main = program.mainWindow();
                             if (!main.isVisible() || BoxAnswerer::shownBox())
                                 return;
                             m_watcher.stop();
                             m_mode =
                                 main.statusBar()->findChildren<QLabel *>().constLast()->text();
                             if (atMainWindow)
                                 atMainWindow();
                             main.close();
                         });
        m_watcher.start();
    }

    // The status bar's mode text ("Lucru local.", ...), empty while the window never came up.
    const QString &mode() const { return m_mode; }

private:
    QTimer m_watcher;
    QString m_mode;
};

} // namespace

class ProgramTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
    }

    void mainWindowCaption()
    {
        QCOMPARE(MainWindowCaption(), QStringLiteral("Tarvelo  ver.1.0006"));
    }

    void commandBarBeforeAndAfterAdministratorMode()
    {
        TForm3 window;
        int contractLists = 0;
        MainWindowCommands commands;
        commands.openContractList = [&] { ++contractLists; };
        commands.paymentsRegister = [] {};
        window.setCommands(commands);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        QCOMPARE(window.button(QStringLiteral("Contracte / Incasari"))->isVisible(), false);
        QCOMPARE(window.button(QStringLiteral("Rapoarte"))->isVisible(), false);
        QCOMPARE(window.button(QStringLiteral("Utilitare"))->isVisible(), false);
        QVERIFY(window.button(QStringLiteral("Administrare"))->isVisible());
        QVERIFY(window.button(QStringLiteral("Iesire"))->isVisible());
        QTest::keyClick(&window, Qt::Key_F1);
        QTest::keyClick(&window, Qt::Key_F2);
        QCOMPARE(contractLists, 0);
        QVERIFY(!window.reportsMenu()->isVisible());

        const QImage lockedPicture =
            window.button(QStringLiteral("Administrare"))->icon().pixmap(40).toImage();
        window.ShowMainCommands();
        QVERIFY(window.button(QStringLiteral("Contracte / Incasari"))->isVisible());
        QVERIFY(window.button(QStringLiteral("Rapoarte"))->isVisible());
        QVERIFY(window.button(QStringLiteral("Utilitare"))->isVisible());
        QVERIFY(window.button(QStringLiteral("Contracte / Incasari"))->x() <
                window.button(QStringLiteral("Administrare"))->x());
        QVERIFY(window.button(QStringLiteral("Administrare"))->icon().pixmap(40).toImage() !=
                lockedPicture);
        QCOMPARE(window.button(QStringLiteral("Rapoarte"))->toolTip(),
                 QStringLiteral("Rapoarte diverse."));

        QTest::keyClick(&window, Qt::Key_F1);
        QCOMPARE(contractLists, 1);
        QTest::keyClick(&window, Qt::Key_F2);
        QTRY_VERIFY(window.reportsMenu()->isVisible());
        const QPoint dropped = window.reportsMenu()->geometry().topLeft();
        const QToolButton *reports = window.button(QStringLiteral("Rapoarte"));
        QCOMPARE(dropped, reports->mapToGlobal(QPoint(0, reports->height())));
        window.reportsMenu()->hide();

        const QList<QAction *> entries = window.reportsMenu()->actions();
        QCOMPARE(entries[0]->text(), QStringLiteral("Borderou incasari"));
        QVERIFY(entries[0]->isEnabled());
        QVERIFY(!entries[1]->isEnabled()); // no debts list plugged in
    }

    void closingAsksOnlyInAdministratorMode_data()
    {
        QTest::addColumn<bool>("administrator");
        QTest::addColumn<int>("key");
        QTest::newRow("Escape, outside") << false << int(Qt::Key_Escape);
        QTest::newRow("F12, outside") << false << int(Qt::Key_F12);
        QTest::newRow("Escape, administrator") << true << int(Qt::Key_Escape);
        QTest::newRow("F12, administrator") << true << int(Qt::Key_F12);
    }
    void closingAsksOnlyInAdministratorMode()
    {
        QFETCH(bool, administrator);
        QFETCH(int, key);
        for (const char *name : {"Manual.pdf", "Pop1.pdf", "Pop7.pdf", "Pop8.pdf", "Alt.pdf"})
            touch(m_dir->filePath(QString::fromLatin1(name)));
        TForm3 window;
        window.setProgramDirectory(m_dir->path());
        int questions = 0;
        MainWindowCommands commands;
        commands.closingQuestions = [&] {
            ++questions;
            return true;
        };
        window.setCommands(commands);
        if (administrator)
            window.ShowMainCommands();
        QTimer::singleShot(0, &window, [&window, key] { QTest::keyClick(&window, Qt::Key(key)); });
        const bool save = window.runModal();
        QCOMPARE(questions, administrator ? 1 : 0);
        QCOMPARE(save, administrator);
        QCOMPARE(window.geometry().height(), TForm3::ClientHeight);
        QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files), (QStringList{"Alt.pdf", "Pop8.pdf"}));
    }

    void restoreEndsWithoutQuestions()
    {
        TForm3 window;
        int questions = 0;
        MainWindowCommands commands;
        commands.backupWindow = [] { return true; };
        commands.closingQuestions = [&] { return ++questions > 0; };
        window.setCommands(commands);
        window.ShowMainCommands();
        QTimer::singleShot(
            0, &window, [&window] { window.utilitiesMenu()->actions().constFirst()->trigger(); });
        QCOMPARE(window.runModal(), false);
        QCOMPARE(questions, 0);
    }

    void startupWindowLooks()
    {
        TForm1 window;
        QCOMPARE(window.size(), QSize(394, 175));
        QCOMPARE(window.windowTitle(), QStringLiteral("Tarvelo"));
        QCOMPARE(window.statusLabel()->text(), QStringLiteral("Incarcare date"));
        QCOMPARE(window.versionLabel()->text(), QStringLiteral("ver. 1.0006"));
        QCOMPARE(TForm1::versionLabelText(QStringLiteral("1.5")), QStringLiteral("ver. 1.5000"));
        QCOMPARE(window.progressBar()->maximum(), 100);
        QVERIFY(window.windowFlags() & Qt::WindowStaysOnTopHint);
        window.show();
        window.close(); // closing by hand is refused while the steps run
        QVERIFY(window.isVisible());
    }

    void aRunThatOnlyOpensAndClosesLogsTwoEntries()
    {
        const FixedClock clock(QDateTime(QDate(2026, 12, 16), QTime(9, 30)));
        ProgramHooks hooks;
        Program program({QStringLiteral("Tarvelo")}, clock, places(), std::move(hooks));
        QSignalSpy finished(&program, &Program::finished);
        QString caption;
        bool startupHidden = false;
        const MainWindowCloser closer(program, [&] {
            caption = program.mainWindow().windowTitle();
            startupHidden = !program.startupWindow().isVisible();
        });
        program.start();
        QVERIFY(program.startupWindow().isVisible());
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 20000);
        QCOMPARE(finished.constFirst().constFirst().toInt(), 0);
        QVERIFY(startupHidden);
        QCOMPARE(caption, QStringLiteral("Tarvelo  ver.1.0006"));
        QCOMPARE(closer.mode(), QStringLiteral("Lucru local."));

        const QList<LogEntry> log =
            Table<LogEntry>(DataSource::folder(m_dir->filePath(QStringLiteral("prog/Data"))))
                .select();
        QCOMPARE(log.size(), 2);
        QCOMPARE(log[0].ACTIUNE, QStringLiteral("Pornire Contracte Pellaro"));
        QCOMPARE(log[1].ACTIUNE, QStringLiteral("Inchidere Contracte Pellaro"));
        // The archive type is registered for this user.
#ifdef Q_OS_WIN
        const QSettings classes(QStringLiteral("HKEY_CURRENT_USER\\Software\\Classes"),
                                QSettings::NativeFormat);
        QCOMPARE(classes.value(QStringLiteral(".TVL/.")).toString(), QStringLiteral("TVLfile"));
#else
        QVERIFY(
            QFile::exists(m_dir->filePath(QStringLiteral("share/applications/tarvelo.desktop"))));
#endif
    }

    void aStartupErrorIsShownAndNeverLeavesTheWindowUp()
    {
        const FixedClock clock(QDateTime(QDate(2026, 12, 16), QTime(9, 30)));
        Program program({QStringLiteral("Tarvelo")}, clock, places());
        touch(m_dir->filePath(QStringLiteral("prog"))); // a file where the program folder should be
        QSignalSpy finished(&program, &Program::finished);
        QString shown;
        dismissNextMessageBox(&shown);
        program.start();
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 10000);
        QCOMPARE(finished.constFirst().constFirst().toInt(), 1);
        QVERIFY(shown.contains(QStringLiteral("Nu pot crea directorul de date")));
        QVERIFY(!program.startupWindow().isVisible());
        QVERIFY(!program.mainWindow().isVisible());
    }

    // A database of an older release, its inflation history a year short: the start brings
    // the history up to date, logs it and indexes every contract before the main window opens.
    void aStartWithAnOlderInflationHistoryIndexesEveryContract()
    {
        const QString data = m_dir->filePath(QStringLiteral("prog/Data"));
        QVERIFY(QDir().mkpath(data));
        CreateMissingTables(DataSource::fromText(data));
        Table<InflationRate>(DataSource::fromText(data)).remove([](const InflationRate &r) {
            return r.DATASTAB.toDate().year() == 2021;
        });
        QList<Installment> schedule;
        for (const int year : {2020, 2021}) {
            Installment row;
            row.IDCON = 1;
            row.IDRATA = row.NRRATA = year - 2019;
            row.DATARATA = row.DATAPEN = row.ULTIMA = DayNumber::fromDate(QDate(year, 12, 15));
            row.RATAINI = row.RATACALC = Amount(1000);
            schedule.append(row);
        }
        Table<Installment>(DataSource::fromText(data)).insert(schedule);

        const FixedClock clock(QDateTime(QDate(2026, 12, 16), QTime(9, 30)));
        Program program({QStringLiteral("Tarvelo")}, clock, places());
        QSignalSpy finished(&program, &Program::finished);
        QList<qint64> indexedWhenOpen;
        const MainWindowCloser closer(program, [&] {
            for (const Installment &row : Table<Installment>(DataSource::fromText(data)).select())
                indexedWhenOpen.append(row.RATACALC.value());
        });
        program.start();
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 20000);
        QCOMPARE(finished.constFirst().constFirst().toInt(), 0);

        // The 2021 rate (2.6 %) lies between the two due dates.
        QCOMPARE(indexedWhenOpen, (QList<qint64>{1000, 1026}));
        QCOMPARE(Table<InflationRate>(DataSource::fromText(data)).count(), 33);
        const QList<LogEntry> log = Table<LogEntry>(DataSource::fromText(data)).select();
        QCOMPARE(log.size(), 3);
        QCOMPARE(
            log[0].ACTIUNE,
            QStringLiteral("Actualizare rate la pornire: Inflatie refacuta, PenalIst refacuta; "
                           "reindexare contracte."));
        QCOMPARE(log[1].ACTIUNE, QStringLiteral("Pornire Contracte Pellaro"));
    }

    void aSecondCopyEndsWithoutAWindow()
    {
#ifdef Q_OS_WIN
        // A copied program needs its DLLs beside it, and a Windows program's machine folder
        // cannot be moved for a test; platform_single_instance runs the same hand-shake there.
        QSKIP("a copy of the program cannot run apart from its DLLs on Windows");
#endif
        // Two real copies of the program, each with its own copy of the executable.
        const QString program = m_dir->filePath(QStringLiteral("Tarvelo"));
        QVERIFY(QFile::copy(QStringLiteral(TARVELO_PROGRAM), program));
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("HOME"), m_dir->filePath(QStringLiteral("home")));
        environment.insert(QStringLiteral("XDG_DATA_HOME"),
                           m_dir->filePath(QStringLiteral("home/share")));
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        // The program starts its updater; it must ask nothing of a real server from a test, so
        // the maker's address points at a closed port of this machine.
        const QString machineDir = m_dir->filePath(QStringLiteral("home/share/Tarvelo"));
        QVERIFY(QDir().mkpath(machineDir));
        writeFile(machineDir + QStringLiteral("/GMT.dII"),
                  "[56]\r\nADRESAWEB=http://127.0.0.1:9\r\n");
        QProcess first;
        first.setProcessEnvironment(environment);
        first.start(program);
        QVERIFY(first.waitForStarted());
        // The first copy is up once its data directory exists.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(m_dir->filePath(QStringLiteral("Data/LOG.DBF"))),
                                 20000);
        QProcess second;
        second.setProcessEnvironment(environment);
        second.start(program);
        QVERIFY(second.waitForFinished(20000));
        QCOMPARE(second.exitCode(), 0);
        QVERIFY(first.state() == QProcess::Running);
        first.kill();
        first.waitForFinished();
        // The updater it started ends on its own once its check fails; do not leave it running.
        QProcess::execute(QStringLiteral("pkill"),
                          {QStringLiteral("-f"), m_dir->filePath(QStringLiteral("Pirelo"))});
    }

    // A folder that once passed as the server but lacks tables no longer locks the program
    // out: the start says so, works locally and writes nothing into that folder.
    void aServerWithoutEveryTableIsRefusedAtStart()
    {
        const QString server = m_dir->filePath(QStringLiteral("server"));
        for (const char *name : {"Contract.DBF", "Rate.DBF", "Chitante.DBF", "UndoRate.DBF"})
            touch(server + QLatin1Char('/') + QLatin1String(name));
        useServer(server);
        const QStringList serverFiles = QDir(server).entryList(QDir::Files);

        const FixedClock clock(QDateTime(QDate(2026, 12, 16), QTime(9, 30)));
        Program program({QStringLiteral("Tarvelo")}, clock, places());
        QSignalSpy finished(&program, &Program::finished);
        BoxAnswerer answerer;
        const MainWindowCloser closer(program);
        program.start();
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 20000);
        QCOMPARE(finished.constFirst().constFirst().toInt(), 0);
        QCOMPARE(answerer.boxes.size(), 1);
        QCOMPARE(answerer.boxes[0].heading, QStringLiteral("Conectare server"));
        QVERIFY(answerer.boxes[0].text.contains(
            QStringLiteral("NU este accesibila sau este incompleta!")));
        QCOMPARE(closer.mode(), QStringLiteral("Lucru local."));
        QCOMPARE(QDir(server).entryList(QDir::Files), serverFiles);
        QCOMPARE(Table<LogEntry>(DataSource::folder(m_dir->filePath(QStringLiteral("prog/Data"))))
                     .count(),
                 2);
    }

    // A server that passes the check but fails the start (here a damaged change log) offers
    // the way back to local work, which the next start then takes.
    void aFailedStartOnTheServerOffersLocalWork_data()
    {
        QTest::addColumn<bool>("accept");
        QTest::newRow("back to local work") << true;
        QTest::newRow("stays on the server") << false;
    }
    void aFailedStartOnTheServerOffersLocalWork()
    {
        QFETCH(bool, accept);
        const QString server = m_dir->filePath(QStringLiteral("server"));
        makeDatabase(server);
        writeFile(server + QStringLiteral("/LOG.DBF"), "damaged");
        useServer(server);

        const FixedClock clock(QDateTime(QDate(2026, 12, 16), QTime(9, 30)));
        {
            Program program({QStringLiteral("Tarvelo")}, clock, places());
            QSignalSpy finished(&program, &Program::finished);
            BoxAnswerer answerer([accept](const BoxAnswerer::Box &box) {
                return accept &&
                       box.text.contains(QStringLiteral("Doriti sa reveniti la lucrul local?"));
            });
            program.start();
            QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 20000);
            QCOMPARE(finished.constFirst().constFirst().toInt(), 1);
            QVERIFY(!program.mainWindow().isVisible());
            QCOMPARE(answerer.boxes.size(), 2);
            QCOMPARE(answerer.boxes[1].heading, QStringLiteral("Conectare server"));
            QVERIFY2(answerer.boxes[1].text.contains(QStringLiteral("porniti programul din nou")),
                     qPrintable(answerer.boxes[1].text));
        }
        const QString stored = machine().ReadMachineSetting(QStringLiteral("SERVER"));
        QCOMPARE(stored, accept ? QString() : QDir::toNativeSeparators(server));
        if (!accept)
            return;

        // The next start works locally, Administrare within reach.
        Program again({QStringLiteral("Tarvelo")}, clock, places());
        QSignalSpy finished(&again, &Program::finished);
        BoxAnswerer answerer;
        const MainWindowCloser closer(again);
        again.start();
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 20000);
        QCOMPARE(finished.constFirst().constFirst().toInt(), 0);
        QCOMPARE(closer.mode(), QStringLiteral("Lucru local."));
        QVERIFY(answerer.boxes.isEmpty());
    }

    // "Conectat la server" and "Deconectat de la server" end the program there and then:
    // no closing question, no backup at exit, no contract list on the data just left.
    void switchingTheServerEndsTheProgramAtOnce_data()
    {
        QTest::addColumn<bool>("connect");
        QTest::newRow("connect, from Administrare") << true;
        QTest::newRow("disconnect, from the locality question of Contracte / Incasari") << false;
    }
    void switchingTheServerEndsTheProgramAtOnce()
    {
        QFETCH(bool, connect);
        const QString server = m_dir->filePath(QStringLiteral("server"));
        makeDatabase(server);
        if (!connect)
            useServer(server); // working on the server, with no council name stored there
        machine().WriteMachineSetting(QStringLiteral("CALESALVARI"),
                                      m_dir->filePath(QStringLiteral("salvari")));

        int contractLists = 0;
        int closingQuestions = 0;
        int backups = 0;
        ProgramHooks hooks;
        hooks.commands = [&](Program &program) {
            MainWindowCommands commands;
            commands.checkLocality = [&program] { program.administrationModule().CheckLocality(); };
            commands.openContractList = [&] { ++contractLists; };
            commands.closingQuestions = [&] {
                ++closingQuestions;
                return true;
            };
            return commands;
        };
        hooks.saveAtExit = [&](Program &) { ++backups; };
        const FixedClock clock(QDateTime(QDate(2026, 12, 16), QTime(9, 30)));
        Program program({QStringLiteral("Tarvelo")}, clock, places(), std::move(hooks));
        AdministrationModule &module = program.administrationModule();
        module.window().setFolderChooser([&server](const QString &) { return server; });

        // The clerk: into administrator mode (no password is set), then to the server buttons.
        BoxAnswerer answerer([](const BoxAnswerer::Box &box) {
            return box.text.contains(QStringLiteral("Doriti"));
        });
        bool administrationSeen = false;
        // A click runs from an event of its own: a timer is not run again while its slot
        // waits in a window's modal loop.
        const auto click = [](QAbstractButton *button) {
            QTimer::singleShot(0, button, [button] { button->click(); });
        };
        QTimer clerk;
        clerk.setInterval(50);
        QObject::connect(&clerk, &QTimer::timeout, &program, [&] {
            TForm3 &main = program.mainWindow();
            if (BoxAnswerer::shownBox() || !main.isVisible())
                return;
            if (module.window().isVisible()) {
                if (!administrationSeen) {
                    administrationSeen = true;
                    click(connect ? module.window().changeServerButton()
                                  : module.window().removeServerButton());
                }
                return;
            }
            if (administrationSeen)
                return;
            if (!main.mainCommandsShown() || connect)
                click(main.button(QStringLiteral("Administrare")));
            else
                click(main.button(QStringLiteral("Contracte / Incasari")));
        });
        clerk.start();
        QSignalSpy finished(&program, &Program::finished);
        program.start();
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 20000);
        clerk.stop();

        QVERIFY(administrationSeen);
        QCOMPARE(finished.constFirst().constFirst().toInt(), 0);
        QCOMPARE(answerer.boxes.constLast().heading,
                 connect ? QStringLiteral("Conectat la server")
                         : QStringLiteral("Deconectat de la server"));
        QCOMPARE(closingQuestions, 0);
        QCOMPARE(backups, 0);
        QCOMPARE(contractLists, 0);
        QCOMPARE(machine().ReadMachineSetting(QStringLiteral("SERVER")),
                 connect ? QDir::toNativeSeparators(server) : QString());
    }

    // Hints stay up for five seconds wherever a widget sets no time of its own.
    void hintsStayFiveSeconds()
    {
        const FixedClock clock(QDateTime(QDate(2026, 12, 16), QTime(9, 30)));
        Program program({QStringLiteral("Tarvelo")}, clock, places());
        TForm3 &main = program.mainWindow();
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        QToolButton *exit = main.button(QStringLiteral("Iesire"));
        QToolButton *administrationButton = main.button(QStringLiteral("Administrare"));
        administrationButton->setToolTipDuration(1500);
        for (QToolButton *button : {exit, administrationButton}) {
            QHelpEvent hover(QEvent::ToolTip, QPoint(5, 5), button->mapToGlobal(QPoint(5, 5)));
            QApplication::sendEvent(button, &hover);
        }
        QCOMPARE(exit->toolTipDuration(), 5000);
        QCOMPARE(administrationButton->toolTipDuration(), 1500); // its own time is kept
        QVERIFY(QToolTip::isVisible());
        QCOMPARE(QToolTip::text(), QStringLiteral("Administrare program."));
        QToolTip::hideText();
        main.hide();
    }

    // The command bar by keyboard: Tab goes along the buttons left to right, Enter and Space
    // run the focused one, Alt and the underlined letter run a command from anywhere.
    void commandBarByKeyboard()
    {
        TForm3 bar;
        int lists = 0;
        int administrations = 0;
        int closings = 0;
        MainWindowCommands commands;
        commands.openContractList = [&lists] { ++lists; };
        commands.administration = [&administrations] { ++administrations; };
        commands.closingQuestions = [&closings] {
            ++closings;
            return false;
        };
        bar.setCommands(commands);
        bar.ShowMainCommands();
        bar.show();
        bar.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&bar));

        const QStringList captions = {QStringLiteral("Contracte / Incasari"),
                                      QStringLiteral("Rapoarte"), QStringLiteral("Utilitare"),
                                      QStringLiteral("Administrare"), QStringLiteral("Iesire")};
        bar.button(captions.first())->setFocus();
        QStringList reached{captions.first()};
        for (int i = 1; i < captions.size(); ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            auto *focused = qobject_cast<QToolButton *>(QApplication::focusWidget());
            QVERIFY(focused);
            reached.append(focused->accessibleName());
        }
        QCOMPARE(reached, captions);
        if (qEnvironmentVariableIsSet("TARVELO_SCREENSHOTS")) {
            // "Rapoarte" hovered while "Iesire" has the focus: both captions must stay readable.
            QToolButton *hovered = bar.button(QStringLiteral("Rapoarte"));
            QTest::mouseMove(hovered);
            hovered->setAttribute(Qt::WA_UnderMouse, true);
            hovered->update();
            bar.grab().save(qEnvironmentVariable("TARVELO_SCREENSHOTS") +
                            QStringLiteral("/command_bar_keyboard.png"));
            hovered->setAttribute(Qt::WA_UnderMouse, false);
        }

        bar.button(QStringLiteral("Contracte / Incasari"))->setFocus();
        QTest::keyClick(bar.button(QStringLiteral("Contracte / Incasari")), Qt::Key_Return);
        QCOMPARE(lists, 1);
        bar.button(QStringLiteral("Administrare"))->setFocus();
        QTest::keyClick(bar.button(QStringLiteral("Administrare")), Qt::Key_Space);
        QCOMPARE(administrations, 1);
        QTest::keyClick(bar.button(QStringLiteral("Administrare")), Qt::Key_Enter);
        QCOMPARE(administrations, 2);
        // A mnemonic presses its button as a click seen on the screen, a moment later.
        QTest::keyClick(&bar, Qt::Key_C, Qt::AltModifier);
        QTRY_COMPARE(lists, 2);
        QTest::keyClick(&bar, Qt::Key_A, Qt::AltModifier);
        QTRY_COMPARE(administrations, 3);
        QCOMPARE(closings, 0);

        bar.button(QStringLiteral("Iesire"))->setFocus();
        QTest::keyClick(bar.button(QStringLiteral("Iesire")), Qt::Key_Return);
        QCOMPARE(closings, 1);
        QVERIFY(!bar.isVisible());
    }

    // The program owns every window of its own and of its modules, each exactly once: a
    // window left behind stays among the top-level widgets, one freed twice ends the process.
    // Twice in one process, as a program made again after an end must find nothing of the
    // first.
    void everyWindowGoesWithTheProgramOnce()
    {
        const FixedClock clock(QDateTime(QDate(2026, 12, 16), QTime(9, 30)));
        const qsizetype before = QApplication::topLevelWidgets().size();
        for (int round = 0; round < 2; ++round) {
            QList<QPointer<QWidget>> windows;
            {
                Program program({QStringLiteral("Tarvelo")}, clock, places());
                windows = {&program.startupWindow(),
                           &program.mainWindow(),
                           &program.passwordPrompt(),
                           &program.progressWindow(),
                           &program.messageBox(),
                           &program.historyWindow(),
                           &program.administrationModule().window(),
                           &program.backupModule().window(),
                           program.reportsModule().periodDialog(),
                           &program.paymentsModule().detailsWindow(),
                           &program.paymentsModule().paymentDialog(),
                           &program.contractsModule().listWindow(),
                           &program.contractsModule().contractDialog(),
                           program.suggestionsModule().window()};
                for (const QPointer<QWidget> &window : windows) {
                    QVERIFY(window);
                    QVERIFY2(window->isWindow(), qPrintable(window->objectName()));
                }
                QVERIFY(QApplication::topLevelWidgets().size() >= before + windows.size());
            }
            for (const QPointer<QWidget> &window : windows)
                QVERIFY(window.isNull());
            QCOMPARE(QApplication::topLevelWidgets().size(), before);
        }
    }

private:
    ProgramPlaces places() const
    {
        return {m_dir->filePath(QStringLiteral("prog")), m_dir->filePath(QStringLiteral("machine")),
                m_dir->filePath(QStringLiteral("share"))};
    }

    MachineSettings machine() const
    {
        QDir().mkpath(m_dir->filePath(QStringLiteral("machine")));
        return MachineSettings(m_dir->filePath(QStringLiteral("machine")));
    }

    void useServer(const QString &server) const
    {
        machine().WriteMachineSetting(QStringLiteral("SERVER"), QDir::toNativeSeparators(server));
    }

    std::unique_ptr<QTemporaryDir> m_dir;
};

QTEST_MAIN(ProgramTest)
#include "program_test.moc"
