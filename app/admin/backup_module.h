#pragma once

#include "admin/backup.h"
#include "admin/backup_window.h"

#include <memory>

// Backups as the rest of the program sees them: the archive opened at start-up, the backup
// window (owned here, with no Qt parent), and the questions and backup when the main window
// closes.
class BackupModule
{
public:
    BackupModule(ProgramState &state, Feedback &feedback);
    ~BackupModule();
    BackupModule(const BackupModule &) = delete;
    BackupModule &operator=(const BackupModule &) = delete;

    // Start-up in archive work (ProgramHooks::openArchive). The work directory is held for
    // the whole run.
    [[nodiscard]] bool openArchive(ProgramState &state, Feedback &feedback);
    // The end of archive work: the work directory goes unless a save-back into the archive
    // was chosen and failed (it then holds the only copy of the changes). Also run when the
    // module goes at the end of the program.
    void endArchiveWork();
    // The closing questions (MainWindowCommands::closingQuestions); true when a backup was chosen.
    [[nodiscard]] bool closingQuestions();
    // The backup the closing questions chose (ProgramHooks::saveAtExit), after the closing log
    // entry.
    void saveAtExit();
    // "Salvare / Incarcare baza de date" (MainWindowCommands::backupWindow); true when a restore
    // replaced the data.
    [[nodiscard]] bool showBackupWindow();

    TForm21 &window() { return *m_window; }
    ExitSave exitChoice() const { return m_exitChoice; }

private:
    ProgramState &m_state;
    Feedback &m_feedback;
    SystemFileDialogs m_dialogs;
    std::unique_ptr<TForm21> m_window;
    ExitSave m_exitChoice = ExitSave::Nothing;
    TempFolderLock m_workLock;     // the archive work directory, while it is worked on
    bool m_keepWorkFolder = false; // a save-back failed
    QString m_exitFolder; // the automatic-backup folder when the closing questions were asked
};
