#pragma once

#include <QDialog>

class Feedback;
class QPushButton;
struct ProgramState;

// Where the backup window asks for a file; the program uses the system's dialogs and tests
// script the chosen path. A dialog opens in `folder` (empty: where the system puts it). An
// empty path means the dialog was cancelled.
class BackupFileDialogs
{
public:
    virtual ~BackupFileDialogs() = default;
    virtual QString saveFileName(QWidget *parent, const QString &title, const QString &folder,
                                 const QString &filter) = 0;
    virtual QString openFileName(QWidget *parent, const QString &title, const QString &folder,
                                 const QString &filter) = 0;
};

class SystemFileDialogs final : public BackupFileDialogs
{
public:
    QString saveFileName(QWidget *parent, const QString &title, const QString &folder,
                         const QString &filter) override;
    QString openFileName(QWidget *parent, const QString &title, const QString &folder,
                         const QString &filter) override;
};

// The backup window "Copie - inlocuieste baza de date": a manual save of the data into an
// archive and a restore from one. Created once at start and reused.
class TForm21 : public QDialog
{
    Q_OBJECT

public:
    static constexpr int ClientWidth = 330;
    static constexpr int ClientHeight = 130;

    TForm21(ProgramState &state, Feedback &feedback, BackupFileDialogs &dialogs,
            QWidget *parent = nullptr);

    void setFileDialogs(BackupFileDialogs &dialogs) { m_dialogs = &dialogs; }

    // Shows the window modally; true when a restore replaced the data (the program must end).
    [[nodiscard]] bool run();
    bool restored() const { return m_restored; }
    // Where the file dialogs open: the folder of the last archive saved here, else
    // the automatic backups' folder, else the first default backups folder that exists;
    // empty when there is none of these.
    QString archiveFolder() const;

    // "Salveaza o copie a datelor".
    void SaveDate();
    // "Incarca o salvare anterioara"; refused in archive work.
    void LoadDate();

    QPushButton *saveButton() const { return m_save; }
    QPushButton *loadButton() const { return m_load; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void finish();

    ProgramState &m_state;
    Feedback &m_feedback;
    BackupFileDialogs *m_dialogs;
    QPushButton *m_save = nullptr;
    QPushButton *m_load = nullptr;
    bool m_restored = false;
    QString m_lastArchiveFolder;
};
