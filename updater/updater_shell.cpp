/*
 * Drives the updater's run. start() shows the icon and arms the single-shot start timer, whose
 * handler reads the parameters, builds the UpdateExchange wired to the tray tip and the status
 * window's bar, and arms the check timer. Only a Newer check leads to the offer dialog and the
 * installer download; other endings start the status window's closer or request quit. The closer
 * writes and starts the self-removal script before quitting, while "Inchide." quits without it.
 * m_closing is shared: once set, handlers coming back from calls that turn the event loop return
 * without touching windows.
 */
#include "updater_shell.h"

#include "common/feedback.h"
#include "offer_dialog.h"
#include "shell/message_box.h"
#include "status_window.h"

#include <QApplication>
#include <QFileInfo>
#include <QIcon>
#include <QMenu>
#include <QProcess>
#include <QProgressBar>
#include <QSystemTrayIcon>
#include <QTimer>

namespace {
const QString kBoxHeading = QStringLiteral("Actualizare program");
}

UpdaterShell::UpdaterShell(QStringList parameters, QString programFile, QString machineDir,
                           QObject *parent)
    : QObject(parent), m_parameters(std::move(parameters)), m_programFile(std::move(programFile)),
      m_machineDir(std::move(machineDir)), m_scriptStarter([](const ScriptCommand &command) {
          // Detached, so the script keeps running after the updater has ended; setScriptStarter
          // replaces this default.
          return QProcess::startDetached(command.program, command.arguments);
      })
{
    m_startTimer = new QTimer(this);
    m_startTimer->setObjectName(QStringLiteral("StartTimer"));
    m_startTimer->setSingleShot(true);
    m_startTimer->setInterval(StartIntervalMs);
    connect(m_startTimer, &QTimer::timeout, this, &UpdaterShell::StartTimer);

    m_checkTimer = new QTimer(this);
    m_checkTimer->setObjectName(QStringLiteral("CheckUp"));
    m_checkTimer->setSingleShot(true);
    m_checkTimer->setInterval(CheckIntervalMs);
    connect(m_checkTimer, &QTimer::timeout, this, &UpdaterShell::CheckUpTimer);

    m_status = std::make_unique<TViewUp>();
    // Every path that starts the closer ends in CloserTimer, the only place the self-removal
    // script is written.
    connect(m_status->closer(), &QTimer::timeout, this, &UpdaterShell::CloserTimer);
    m_offer = std::make_unique<TDownload>();
    m_box = std::make_unique<TErori>();

    m_menu = std::make_unique<QMenu>();
    QAction *close = m_menu->addAction(QStringLiteral("Inchide."));
    close->setObjectName(QStringLiteral("Opreste1"));
    connect(close, &QAction::triggered, this, &UpdaterShell::Opreste1Click);

    m_tray = new QSystemTrayIcon(QIcon(QStringLiteral(":/updater/ico1.ico")), this);
    // Asked once here; setTrayAvailable may override it, and a failed download consults it to
    // decide whether the updater must end by itself.
    m_trayAvailable = QSystemTrayIcon::isSystemTrayAvailable();
    m_tray->setContextMenu(m_menu.get());
    setTip(Title);
}

UpdaterShell::~UpdaterShell() = default;

void UpdaterShell::setScriptStarter(std::function<bool(const ScriptCommand &)> starter)
{
    m_scriptStarter = std::move(starter);
}

void UpdaterShell::setTrayAvailable(bool available)
{
    m_trayAvailable = available;
}

void UpdaterShell::setTip(const QString &tip)
{
    m_tip = tip;
    m_tray->setToolTip(tip);
}

void UpdaterShell::start()
{
    // Without a notification area the updater still checks and shows its status window.
    if (m_trayAvailable)
        m_tray->show();
    m_startTimer->start();
}

void UpdaterShell::raise()
{
    if (!m_status->isVisible())
        return;
    if (m_status->isMinimized())
        m_status->showNormal();
    m_status->raise();
    m_status->activateWindow();
}

void UpdaterShell::StartTimer()
{
    m_directory = QFileInfo(m_programFile).absolutePath();
    const std::optional<LaunchParameters> parameters = ReadParameters(m_parameters);
    if (!parameters) {
        m_closing = true;
        Q_EMIT quitRequested(0);
        return;
    }
    // Parented to the shell, so it is deleted with it; m_exchange stays null when the parameters
    // were too few.
    m_exchange =
        new UpdateExchange(ReadServerAddress(m_machineDir), m_directory, *parameters, this);
    connect(m_exchange, &UpdateExchange::tipChanged, this, &UpdaterShell::setTip);
    connect(m_exchange, &UpdateExchange::progressMaximumChanged, m_status->bar(),
            &QProgressBar::setMaximum);
    connect(m_exchange, &UpdateExchange::progressChanged, m_status->bar(),
            [bar = m_status->bar()](int value) { bar->setValue(qMin(value, bar->maximum())); });
    m_checkTimer->start();
}

void UpdaterShell::CheckUpTimer()
{
    // The check timer may fire before StartTimer built the exchange or after closing began.
    if (!m_exchange || m_closing)
        return;
    m_exchange->clearStop();
    m_status->bar()->setValue(0);
    // Three steps for the check itself; the download later sets its own maximum through
    // progressMaximumChanged.
    m_status->bar()->setMaximum(3);
    m_status->setStatusText(QStringLiteral("Actualizare program..."));

    const UpdateOutcome outcome = m_exchange->CheckForUpdate();
    // CheckForUpdate turns the event loop, so Opreste1Click may have run meanwhile and the program
    // is already ending.
    if (m_closing)
        return;
    m_status->bar()->setValue(qMin(3, m_status->bar()->maximum()));
    m_status->setStatusText(StatusText(outcome));
    m_status->slideIn();

    if (outcome == UpdateOutcome::Newer)
        offerAndDownload();
    else
        m_status->closer()->start();
}

void UpdaterShell::offerAndDownload()
{
    // A declined offer ends like a check with nothing new: through the closer, unless closing
    // already began.
    if (!m_offer->offerUpdate(m_exchange->offer()) || m_closing) {
        if (!m_closing)
            m_status->closer()->start();
        return;
    }
    const UpdateOutcome downloaded =
        m_exchange->DownloadInstaller(InstallerDownloadFolder(m_machineDir));
    // The download also turns the event loop, so "Inchide." may have been chosen during it.
    if (m_closing)
        return;
    if (downloaded != UpdateOutcome::Success) {
        m_box->Mesaj(kBoxHeading, QStringLiteral("Eroare la actualizare!"), Feedback::Ok,
                     MessageKind::Error);
        m_status->hide();
        // The updater stays in the notification area until "Inchide." is chosen. Where
        // there is none, nothing could ever close it, and a running updater keeps the main
        // program from writing and starting a fresh one: it ends after its message.
        if (!m_trayAvailable && !m_closing) {
            m_closing = true;
            Q_EMIT quitRequested(0);
        }
        return;
    }
    waitForMessageBoxes();
    m_box->Mesaj(kBoxHeading, QStringLiteral("Redeschideti programul pentru a fi actualizat!"),
                 Feedback::Ok, MessageKind::Warning);
    if (!m_closing)
        m_status->closer()->start();
}

void UpdaterShell::waitForMessageBoxes()
{
    // WaitForMoreEvents sleeps until an event arrives rather than spinning while the box is shown.
    while (m_box->isVisible() && !m_closing)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

void UpdaterShell::CloserTimer()
{
    m_status->hide();
    const QString script = SelfRemovalScriptPath(m_directory);
    // When the script cannot be written the program still ends, leaving its file in place.
    if (WriteSelfRemovalScript(script, m_programFile))
        m_scriptStarter(
            SelfRemovalCommand(script, m_programFile, QCoreApplication::applicationPid()));
    // Set before the signal so any handler still inside a nested event loop returns early.
    m_closing = true;
    Q_EMIT quitRequested(0);
}

void UpdaterShell::Opreste1Click()
{
    // Before the check its timers are cancelled; during a transfer the stop is asked for.
    m_startTimer->stop();
    m_checkTimer->stop();
    m_status->closer()->stop();
    // Null when the start timer never got as far as building the exchange.
    if (m_exchange)
        m_exchange->StopDownload();
    setTip(QStringLiteral("Inchidere Actualizare."));
    m_closing = true;
    Q_EMIT quitRequested(0);
}
