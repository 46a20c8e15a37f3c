#pragma once

#include "admin/administration.h"

#include <QDialog>
#include <functional>

class Feedback;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QToolButton;
class RatePanel;
class TAddInfl;
class TAddPenal;
struct ProgramState;

// The administration window "Administrare program": the two rate panels, the council's
// locality and what its receipts print of it, the administrator password, the network database (a
// folder or a database server), the automatic-backup folder and the report templates. Created once
// at start; its fields keep what was last typed.
class TForm4 : public QDialog
{
    Q_OBJECT
public:
    TForm4(ProgramState &state, Feedback &feedback, QWidget *parent = nullptr);

    // Fills the fields from the settings, once at start-up. StorageError reaches the caller.
    void LoadAdministration();
    // Empties the password fields, reads both rate lists afresh and shows the window modally.
    void ShowAdministration();
    // Before the contract register: asks for the council's name when it is missing.
    void checkCouncilName();

    // What other windows read from this one: the council and county as shown here.
    QString councilName() const;
    QString countyName() const;
    int countyPosition() const;

    // The desktop services the window uses; tests put doubles in their place.
    // A folder chooser opens at `startFolder`, the folder now set (empty when none is).
    using FolderChooser = std::function<QString(const QString &title, const QString &startFolder)>;
    void setFolderChooser(FolderChooser chooser) { m_chooseFolder = std::move(chooser); }
    // A chooser that does not look at where it starts.
    void setFolderChooser(std::function<QString(const QString &title)> chooser);
    void setDocumentOpener(std::function<void(const QString &path)> opener)
    {
        m_openDocument = std::move(opener);
    }
    void setBeep(std::function<void()> beep) { m_beep = std::move(beep); }

    // Buttons and commands, for the program and for tests.
    void Memoreaza();
    void ChangeServer();
    void RemoveServer();
    void UseDatabaseServerClicked();
    void LocalWorkClicked();
    void CopyDataClicked();
    void ChangeBackupFolder();
    void RemoveBackupFolder();
    void EditTemplate(ReportTemplate which);
    void RestoreInitialTemplate(ReportTemplate which);
    void ChangePasswordClicked();

    RatePanel *penaltyPanel() const { return m_penaltyPanel; }
    RatePanel *inflationPanel() const { return m_inflationPanel; }
    TAddPenal *penaltyDialog() const { return m_penaltyDialog; }
    TAddInfl *inflationDialog() const { return m_inflationDialog; }
    QComboBox *localityTypeField() const { return m_localityType; }
    QLineEdit *councilField() const { return m_council; }
    QComboBox *countyField() const { return m_county; }
    QLineEdit *fiscalCodeField() const { return m_fiscalCode; }
    QLineEdit *councilAddressField() const { return m_councilAddress; }
    QLineEdit *receiptSeriesField() const { return m_receiptSeries; }
    QLineEdit *newPasswordField() const { return m_newPassword; }
    QLineEdit *againField() const { return m_again; }
    QPushButton *changePasswordButton() const { return m_changePassword; }
    QLabel *serverLabel() const { return m_server; }
    QLabel *backupLabel() const { return m_backup; }
    QToolButton *changeServerButton() const { return m_changeServer; }
    QToolButton *removeServerButton() const { return m_removeServer; }
    QToolButton *changeBackupButton() const { return m_changeBackup; }
    QToolButton *removeBackupButton() const { return m_removeBackup; }
    QLineEdit *databaseServerField() const { return m_databaseServer; }
    QPushButton *useDatabaseServerButton() const { return m_useDatabaseServer; }
    QPushButton *localWorkButton() const { return m_localWork; }
    QPushButton *copyDataButton() const { return m_copyData; }
    QPushButton *templateButton() const { return m_templates; }
    QMenu *templateMenu() const { return m_templateMenu; }
    QPushButton *saveButton() const { return m_save; }
    QPushButton *cancelButton() const { return m_cancel; }

Q_SIGNALS:
    // The network folder or database server changed: the window has closed and the program
    // must end, so that the next start works on the new place.
    void programEndRequested();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *buildLocalityPanel();
    QWidget *buildPasswordPanel();
    QWidget *buildFoldersPanel();
    QWidget *buildDatabaseServerPanel();
    // Runs a command that may meet a settings error, which is shown in an error box.
    bool guarded(const std::function<void()> &command);
    void endProgram();

    ProgramState &m_state;
    Feedback &m_feedback;
    FolderChooser m_chooseFolder;
    std::function<void(const QString &)> m_openDocument;
    std::function<void()> m_beep;

    TAddPenal *m_penaltyDialog = nullptr;
    TAddInfl *m_inflationDialog = nullptr;
    RatePanel *m_penaltyPanel = nullptr;
    RatePanel *m_inflationPanel = nullptr;
    QComboBox *m_localityType = nullptr;
    QLineEdit *m_council = nullptr;
    QComboBox *m_county = nullptr;
    QLineEdit *m_fiscalCode = nullptr;
    QLineEdit *m_councilAddress = nullptr;
    QLineEdit *m_receiptSeries = nullptr;
    QLineEdit *m_newPassword = nullptr;
    QLineEdit *m_again = nullptr;
    QPushButton *m_changePassword = nullptr;
    QLabel *m_server = nullptr;
    QLabel *m_backup = nullptr;
    QToolButton *m_changeServer = nullptr;
    QToolButton *m_removeServer = nullptr;
    QToolButton *m_changeBackup = nullptr;
    QToolButton *m_removeBackup = nullptr;
    QLineEdit *m_databaseServer = nullptr;
    QPushButton *m_useDatabaseServer = nullptr;
    QPushButton *m_localWork = nullptr;
    QPushButton *m_copyData = nullptr;
    QPushButton *m_templates = nullptr;
    QMenu *m_templateMenu = nullptr;
    QPushButton *m_save = nullptr;
    QPushButton *m_cancel = nullptr;
};
