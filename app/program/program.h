#pragma once

#include "admin/administration_module.h"
#include "admin/backup_module.h"
#include "admin/password_prompt.h"
#include "contracts/contracts_module.h"
#include "payments/payments_module.h"
#include "program/main_window.h"
#include "program/startup_window.h"
#include "reports/reports_module.h"
#include "shell/history_window.h"
#include "shell/message_box.h"
#include "shell/progress_window.h"
#include "shell/widget_feedback.h"
#include "startup/program_state.h"
#include "suggestions/suggestions_module.h"

#include <QObject>
#include <functional>
#include <memory>

class Program;

// Where the program finds its directories: this machine's own at a real start, temporary
// folders in tests.
struct ProgramPlaces
{
    QString programDirectory;
    QString machineDirectory;
    QString dataHome; // where the archive file type is registered

    static ProgramPlaces ofThisMachine();
};

// What the program reaches outside itself, and what a test puts in place of a module's part.
// An empty outside hook is skipped; an empty replacement leaves the program's own module at work.
struct ProgramHooks
{
    // Hands over to a downloaded new version; true when this copy must end at once.
    std::function<bool(const ProgramState &)> startNewVersion;
    std::function<void(const ProgramState &)> startUpdater;

    // Replacements: the main window's commands and the backup chosen at exit.
    std::function<MainWindowCommands(Program &)> commands;
    std::function<void(Program &)> saveAtExit;
};

// The running program: its state, its devices, its windows and its modules, created once at
// start and freed once at its end, and the start-up steps that take it from the start-up
// window to the main window.
class Program : public QObject
{
    Q_OBJECT

public:
    Program(QStringList arguments, const Clock &clock,
            ProgramPlaces places = ProgramPlaces::ofThisMachine(), ProgramHooks hooks = {});
    ~Program() override;
    Program(const Program &) = delete;
    Program &operator=(const Program &) = delete;

    // Shows the start-up window and arms the one-shot start-up timer. The application's
    // event loop then runs the steps and the main window; it quits when they are done.
    void start();

    ProgramState &state() { return m_state; }
    const ProgramPlaces &places() const { return m_places; }
    Feedback &feedback() { return *m_feedback; }
    TForm1 &startupWindow() { return *m_startup; }
    TForm3 &mainWindow() { return *m_main; }
    TErori &messageBox() { return *m_messageBox; }
    TContor &progressWindow() { return *m_progress; }
    TForm5 &passwordPrompt() { return *m_passwordPrompt; }
    TLogView &historyWindow() { return *m_history; }

    AdministrationModule &administrationModule() { return m_administration; }
    BackupModule &backupModule() { return m_backups; }
    ReportsModule &reportsModule() { return m_reports; }
    PaymentsModule &paymentsModule() { return m_payments; }
    ContractsModule &contractsModule() { return m_contracts; }
    SuggestionsModule &suggestionsModule() { return m_suggestions; }

    // "Administrare": the password check, or the administration window once passed.
    void administration();
    // "Istoricul modificarii datelor".
    void showHistory();
    // The network folder was switched: the program ends now, with no closing question, no
    // backup and no window opened on the data it leaves.
    void endAtOnce();

Q_SIGNALS:
    void finished(int exitCode);

private:
    void runStartupSteps();
    void runMainWindow();
    void fail(const QString &text);
    void offerLocalWork();
    MainWindowCommands moduleCommands();

    QStringList m_arguments;
    ProgramPlaces m_places;
    ProgramHooks m_hooks;
    ProgramState m_state;
    // The windows and devices are freed in the reverse of this order, each exactly once.
    std::unique_ptr<TForm1> m_startup;
    std::unique_ptr<TForm3> m_main;
    std::unique_ptr<TForm5> m_passwordPrompt;
    std::unique_ptr<TContor> m_progress;
    std::unique_ptr<TErori> m_messageBox;
    std::unique_ptr<TLogView> m_history;
    std::unique_ptr<WidgetFeedback> m_feedback;
    // The modules hold references to the state and the feedback: declared after them, they
    // are made after them and go before them.
    AdministrationModule m_administration;
    BackupModule m_backups;
    ReportsModule m_reports;
    PaymentsModule m_payments;
    ContractsModule m_contracts;
    SuggestionsModule m_suggestions;
    bool m_mainWindowRunning = false;
};
