#include "admin/backup_module.h"

#include "storage/program_state.h"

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
    m_exitChoice = AskClosingQuestions(m_state, m_feedback, AutomaticBackupFolder(m_state.places));
    return m_exitChoice != ExitSave::Nothing;
}

void BackupModule::saveAtExit()
{
    const ExitSave choice = m_exitChoice;
    m_exitChoice = ExitSave::Nothing;
    SaveAtExit(m_state, m_feedback, choice, AutomaticBackupFolder(m_state.places));
}

bool BackupModule::showBackupWindow()
{
    return m_window->run();
}
