#include "admin/backup_module.h"

#include "shell/feedback.h"
#include "storage/program_state.h"
#include "storage/storage_error.h"

namespace {

// The automatic-backup folder; a settings file that cannot be read switches the backup off
// for this close rather than stopping the program on its way out.
QString automaticFolder(const Places &places, Feedback &feedback)
{
    try {
        return AutomaticBackupFolder(places);
    } catch (const StorageError &error) {
        feedback.mesaj(QStringLiteral("Eroare"), error.message(), Feedback::OkButton,
                       Feedback::Error);
        return {};
    }
}

} // namespace

BackupModule::BackupModule(ProgramState &state, Feedback &feedback, QWidget *parent)
    : m_state(state), m_feedback(feedback),
      m_window(new TForm21(state, feedback, m_dialogs, parent))
{
}

BackupModule::~BackupModule()
{
    // A parent may already have deleted the window; the pointer then reads null.
    delete m_window.data();
}

bool BackupModule::openArchive(ProgramState &state, Feedback &feedback)
{
    return OpenArchiveWork(state, feedback);
}

bool BackupModule::closingQuestions()
{
    m_exitFolder = automaticFolder(m_state.places, m_feedback);
    m_exitChoice = AskClosingQuestions(m_state, m_feedback, m_exitFolder);
    return m_exitChoice != ExitSave::Nothing;
}

void BackupModule::saveAtExit()
{
    const ExitSave choice = m_exitChoice;
    m_exitChoice = ExitSave::Nothing;
    SaveAtExit(m_state, m_feedback, choice, m_exitFolder);
}

bool BackupModule::showBackupWindow()
{
    return m_window->run();
}
