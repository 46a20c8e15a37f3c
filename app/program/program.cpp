#include "program/program.h"

#include "admin/password.h"
#include "common/report_errors.h"
#include "contracts/contract_operations.h"
#include "core/storage_error.h"
#include "platform/file_association.h"
#include "platform/machine_paths.h"
#include "platform/user_identity.h"
#include "rates/indexation.h"
#include "shell/hint_pause.h"
#include "startup/backup_recovery.h"
#include "startup/program_state.h"
#include "startup/startup_steps.h"
#include "storage/change_log.h"
#include "storage/data_source.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTimer>

namespace {
constexpr int kStartupDelayMs = 1000;
} // namespace

ProgramPlaces ProgramPlaces::ofThisMachine()
{
    return {ProgramDirectory(), MachineDirectory(),
            QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)};
}

// Every window once, in the order the program has always made them; windows made before the
// start-up steps already read "today" from the state's clock.
Program::Program(QStringList arguments, const Clock &clock, ProgramPlaces places,
                 ProgramHooks hooks)
    : m_arguments(std::move(arguments)), m_places(std::move(places)), m_hooks(std::move(hooks)),
      m_state(clock), m_startup(std::make_unique<TForm1>()), m_main(std::make_unique<TForm3>()),
      m_passwordPrompt(std::make_unique<TForm5>()), m_progress(std::make_unique<TContor>()),
      m_messageBox(std::make_unique<TErori>()), m_history(std::make_unique<TLogView>()),
      m_feedback(std::make_unique<WidgetFeedback>(*m_messageBox, *m_progress, m_startup.get())),
      m_administration(m_state, *m_feedback), m_backups(m_state, *m_feedback),
      m_reports(m_state, *m_feedback), m_payments(m_state, *m_feedback),
      m_contracts(m_state, *m_feedback), m_suggestions(m_state, *m_feedback)
{
    SetHintHidePause(this);
    m_feedback->setStatusSink([this](const QString &text) { m_main->showStatus(text); });

    m_contracts.SetDetailsCommand(
        [this](const Contract &contract) { m_payments.ShowDetails(contract); });
    m_contracts.SetCalculationSheetCommand(
        [this](const Contract &contract) { m_reports.CalculationSheet(contract); });
    m_contracts.listWindow().setExportCommand([this](const QAbstractItemModel &grid) {
        m_reports.ExportModel(grid, {{},
                                     QStringLiteral("Lista Contractelor"),
                                     QStringLiteral("Contracte afisate: %1").arg(grid.rowCount())});
    });
    connect(&m_administration, &AdministrationModule::programEndRequested, this,
            &Program::endAtOnce);
}

Program::~Program() = default;

MainWindowCommands Program::moduleCommands()
{
    MainWindowCommands commands;
    commands.checkLocality = [this] { m_administration.CheckLocality(); };
    commands.openContractList = [this] { m_contracts.OpenContractList(); };
    commands.importContracts = [this] { m_contracts.OpenContractImport(); };
    commands.paymentsRegister = [this] { m_reports.PaymentsRegister(); };
    commands.debtsList = [this] { m_reports.DebtsList(); };
    commands.ageingReport = [this] { m_reports.AgeingReport(); };
    commands.paymentNotices = [this] { m_reports.PaymentNotices(); };
    commands.debtCharts = [this] { m_reports.DebtCharts(); };
    commands.backupWindow = [this] { return m_backups.showBackupWindow(); };
    commands.sendSuggestion = [this] { m_suggestions.SendSuggestion(); };
    commands.closingQuestions = [this] { return m_backups.closingQuestions(); };
    return commands;
}

void Program::start()
{
    m_startup->show();
    QCoreApplication::processEvents();
    QTimer::singleShot(kStartupDelayMs, this, &Program::runStartupSteps);
}

void Program::fail(const QString &text)
{
    // Never leave the start-up window on screen behind an error.
    m_startup->hide();
    m_feedback->hideProgress();
    m_messageBox->Mesaj(QStringLiteral("Eroare"), text, Feedback::Ok, MessageKind::Error);
    if (!m_mainWindowRunning && m_state.places.isNetworkWork())
        offerLocalWork();
    Q_EMIT finished(1);
}

void Program::offerLocalWork()
{
    // A start that fails on the server would fail the same way next time, and "Administrare",
    // where the server is removed, is only reached once a start succeeds.
    if (m_messageBox->Mesaj(kServerErrorHeading, kLocalWorkQuestion, Feedback::Yes | Feedback::No,
                            MessageKind::Confirmation) != Answer::Yes)
        return;
    try {
        ReturnToLocalWork(m_state.places.machineDir);
    } catch (const StorageError &error) {
        m_messageBox->Mesaj(QStringLiteral("Eroare"), error.message(), Feedback::Ok,
                            MessageKind::Error);
    }
}

void Program::endAtOnce()
{
    m_main->endAtOnce();
}

void Program::runStartupSteps()
{
    try {
        // Steps 1 to 5: who works, where, and the program's place and version recorded.
        // A restore killed while it replaced the data is undone before anything opens them.
        const RestoreRecovery recovery = RecoverInterruptedRestore(m_places.programDirectory);
        if (recovery.stopsTheStart()) {
            fail(recovery.text);
            return;
        }
        if (recovery.outcome == RestoreRecovery::Undone)
            m_feedback->mesaj(kRestoreRecoveryHeading, recovery.text, Feedback::Ok,
                              MessageKind::Warning);

        m_state = PrepareProgramState(m_places.programDirectory, m_places.machineDirectory,
                                      m_state.clock(), UserIdentity());
        // Copies of the data that a killed save, restore or archive work left in the temporary
        // folder.
        RemoveTempLeftovers(m_state.places);
        m_startup->setProgressMaximum(100);
        QCoreApplication::processEvents();

        if (m_hooks.startNewVersion && m_hooks.startNewVersion(m_state)) {
            Q_EMIT finished(0);
            return;
        }
        if (m_hooks.startUpdater)
            m_hooks.startUpdater(m_state);

        // A first parameter naming an existing file is an archive to work on.
        const QString parameter = m_arguments.value(1);
        if (!parameter.isEmpty() && QFileInfo(parameter).isFile()) {
            m_state.places.openedArchive = QFileInfo(parameter).absoluteFilePath();
        } else {
            RegisterArchiveType(QCoreApplication::applicationFilePath(),
                                m_places.programDirectory + QStringLiteral("/ico1.ico"),
                                m_places.dataHome);
        }

        if (m_state.places.openedArchive.endsWith(QStringLiteral(".tvl"), Qt::CaseInsensitive)) {
            if (!m_backups.openArchive(m_state, *m_feedback)) {
                fail(QStringLiteral("Salvarea %1 nu a putut fi deschisa.")
                         .arg(m_state.places.openedArchive));
                return;
            }
        } else {
            m_state.places.openedArchive.clear();
            const QString problem = DecideNetworkWork(m_state.places);
            if (!problem.isEmpty())
                m_feedback->mesaj(kServerErrorHeading, problem, Feedback::Ok, MessageKind::Error);
            // On a database server the templates stay in this program's own Data folder, which
            // no local start prepares while the data are on the server.
            if (m_state.places.dataDir.isServer())
                DeployTemplates(m_state.places.dataFilesDir());
        }

        m_administration.LoadAdministration();

        if (!m_state.places.isNetworkWork()) {
            struct Observer final : StartupObserver
            {
                TForm1 &window;
                bool indexAgain = false;
                explicit Observer(TForm1 &w) : window(w) {}
                void status(const QString &text) override { window.setStatus(text); }
                void progressMaximum(int maximum) override { window.setProgressMaximum(maximum); }
                void progress(int value) override { window.setProgress(value); }
                void inflationChanged() override { indexAgain = true; }
            } observer(*m_startup);
            // Before any id is drawn: counters that a lost or older settings file put below the ids
            // in use.
            RaiseCountersToIdsInUse(m_state.places.dataDir);
            const QStringList problems = PrepareLocalData(m_state, observer);
            // The installments follow the refreshed inflation history before anyone works on them.
            if (observer.indexAgain)
                IndexAllAtStartup(m_state, observer, *m_feedback);
            if (!problems.isEmpty())
                m_feedback->mesaj(QStringLiteral("Verificare baza de date"),
                                  problems.join(QLatin1Char('\n')), Feedback::Ok,
                                  MessageKind::Warning);
        }
        // A contract that a killed run (here or on another workstation) left without its
        // schedule is finished before anyone works on it.
        for (const QString &line : CompleteInterruptedContractWork(m_state, *m_feedback))
            m_feedback->mesaj(kInterruptedWorkHeading, line, Feedback::Ok, MessageKind::Warning);
        m_main->setWorkingModeText(WorkingModeText(m_state.places));
        m_main->setWindowTitle(MainWindowCaption());
        m_main->setProgramDirectory(m_state.places.programDir);
    } catch (const StorageError &error) {
        fail(error.message());
        return;
    } catch (const std::exception &error) {
        fail(QString::fromLocal8Bit(error.what()));
        return;
    }
    runMainWindow();
}

void Program::administration()
{
    RunReportingErrors(*m_feedback, QStringLiteral("Eroare"), [this] {
        const AdminEntry entry =
            EnterAdministratorMode(m_state, *m_passwordPrompt, *m_feedback,
                                   [this] { m_administration.ShowAdministration(); });
        if (AdministratorModeBegan(entry))
            m_main->ShowMainCommands();
    });
}

void Program::showHistory()
{
    RunReportingErrors(*m_feedback, QStringLiteral("Eroare"), [this] {
        m_history->ShowHistory(m_state.places.dataDir, m_state.places.machineDir);
    });
}

void Program::runMainWindow()
{
    m_startup->unsetCursor();
    m_startup->hide();
    MainWindowCommands commands = m_hooks.commands ? m_hooks.commands(*this) : moduleCommands();
    commands.administration = [this] { administration(); };
    commands.showHistory = [this] { showHistory(); };
    m_main->setCommands(commands);
    try {
        WriteLogEntry(m_state, kLogStartText);
        m_mainWindowRunning = true;
        const bool save = m_main->runModal();
        WriteLogEntry(m_state, kLogEndText);
        if (save) {
            if (m_hooks.saveAtExit)
                m_hooks.saveAtExit(*this);
            else
                m_backups.saveAtExit();
        }
    } catch (const StorageError &error) {
        fail(error.message());
        return;
    }
    Q_EMIT finished(0);
}
