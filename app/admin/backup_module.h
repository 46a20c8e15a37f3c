#pragma once

#include "admin/backup.h"
#include "admin/backup_window.h"

#include <QPointer>

#include <memory>

class QWidget;

// Backups as the rest of the program sees them: the archive opened at start-up, the backup
// window, and the questions and backup when the main window closes.
class BackupModule
{
public:
    BackupModule(ProgramState &state, Feedback &feedback, QWidget *parent = nullptr);
    ~BackupModule();
    BackupModule(const BackupModule &) = delete;
    BackupModule &operator=(const BackupModule &) = delete;

    // Start-up in archive work (ProgramHooks::openArchive).
    bool openArchive(ProgramState &state, Feedback &feedback);
    // The closing questions (MainWindowCommands::closingQuestions); true when a backup was chosen.
    bool closingQuestions();
    // The backup the closing questions chose (ProgramHooks::saveAtExit), after the closing log
    // entry.
    void saveAtExit();
    // "Salvare / Incarcare baza de date" (MainWindowCommands::backupWindow); true when a restore
    // replaced the data.
    bool showBackupWindow();

    TForm21 &window() { return *m_window; }
    ExitSave exitChoice() const { return m_exitChoice; }

private:
    ProgramState &m_state;
    Feedback &m_feedback;
    SystemFileDialogs m_dialogs;
    QPointer<TForm21> m_window;
    ExitSave m_exitChoice = ExitSave::Nothing;
    QString m_exitFolder; // the automatic-backup folder when the closing questions were asked
};
