#pragma once

#include "admin/password_prompt.h"
#include "program/main_window.h"
#include "program/startup_window.h"
#include "shell/history_window.h"
#include "shell/message_box.h"
#include "shell/progress_window.h"
#include "shell/widget_feedback.h"
#include "storage/program_state.h"

#include <QObject>
#include <functional>

// What later parts of the program plug into the start-up steps and the main window. Each
// hook left empty is simply skipped.
struct ProgramHooks
{
    // Hands over to a downloaded new version; true when this copy must end at once.
    std::function<bool(const ProgramState &)> startNewVersion;
    std::function<void(const ProgramState &)> startUpdater;
    // Unpacks the opened archive and moves the places into its work directory; false when
    // it could not be opened (the program then ends without touching the local data).
    std::function<bool(ProgramState &, Feedback &)> openArchive;
    std::function<void(const ProgramState &)> loadAdministration;
    // The administration window, opened by "Administrare" once in administrator mode.
    std::function<void()> showAdministration;
    // The main window's commands, given the program so that they can reach its state.
    std::function<MainWindowCommands(class Program &)> commands;
    // The backup chosen at exit, after the closing log entry.
    std::function<void(Program &)> saveAtExit;
};

// The running program: its state, its devices and its windows, created once at start, and
// the start-up steps that take it from the start-up window to the main window.
class Program : public QObject
{
    Q_OBJECT

public:
    Program(QStringList arguments, const Clock &clock, ProgramHooks hooks = {});
    ~Program() override;

    // Shows the start-up window and arms the one-shot start-up timer. The application's
    // event loop then runs the steps and the main window; it quits when they are done.
    void start();

    ProgramState &state() { return m_state; }
    Feedback &feedback() { return *m_feedback; }
    TForm1 &startupWindow() { return *m_startup; }
    TForm3 &mainWindow() { return *m_main; }
    TErori &messageBox() { return *m_messageBox; }

    // "Administrare": the password check, or the administration window once passed.
    void administration();
    // "Istoricul modificarii datelor".
    void showHistory();
    // The network folder was switched: the program ends now, with no closing question, no
    // backup and no window opened on the data it leaves.
    void endAtOnce();

    // Where the program's directories are; tests point them into temporary folders.
    QString programDirectory;
    QString machineDirectory;
    QString dataHome; // where the archive file type is registered

Q_SIGNALS:
    void finished(int exitCode);

private:
    void runStartupSteps();
    void runMainWindow();
    void fail(const QString &text);
    void offerLocalWork();

    QStringList m_arguments;
    const Clock &m_clock;
    ProgramHooks m_hooks;
    ProgramState m_state;
    TForm1 *m_startup = nullptr;
    TForm3 *m_main = nullptr;
    TErori *m_messageBox = nullptr;
    TContor *m_progress = nullptr;
    TForm5 *m_passwordPrompt = nullptr;
    TLogView *m_history = nullptr;
    std::unique_ptr<WidgetFeedback> m_feedback;
    bool m_mainWindowRunning = false;
};
