#include "admin/backup_module.h"

#include "common/feedback.h"
#include "common/report_errors.h"
#include "startup/program_state.h"

namespace {

// The automatic-backup folder; a settings file that cannot be read switches the backup off
// for this close rather than stopping the program on its way out.
QString automaticFolder(const Places &places, Feedback &feedback)
{
    QString folder;
    RunReportingErrors(feedback, QStringLiteral("Eroare"),
                       [&] { folder = AutomaticBackupFolder(places); });
    return folder;
}

} // namespace

BackupModule::BackupModule(ProgramState &state, Feedback &feedback)
    : m_state(state), m_feedback(feedback),
      m_window(std::make_unique<TForm21>(state, feedback, m_dialogs))
{
}

BackupModule::~BackupModule()
{
    endArchiveWork();
}

bool BackupModule::openArchive(ProgramState &state, Feedback &feedback)
{
    return OpenArchiveWork(state, feedback, m_workLock);
}

void BackupModule::endArchiveWork()
{
    if (!m_workLock.holds())
        return;
    // Nothing of the work directory is wanted once the archive was saved back, or the user
    // chose not to: the next opened archive would only replace it.
    if (!m_keepWorkFolder)
        EndArchiveWork(m_state.places);
    m_workLock.release();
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
    const bool saved = SaveAtExit(m_state, m_feedback, choice, m_exitFolder);
    if (choice == ExitSave::SaveBack && !saved)
        m_keepWorkFolder = true;
    endArchiveWork();
}

bool BackupModule::showBackupWindow()
{
    return m_window->run();
}
