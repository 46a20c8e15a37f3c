#pragma once

#include "contracts/contract_import.h"

#include <QDialog>

#include <functional>

class Feedback;
class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
struct ProgramState;

// "Import contracte": a spreadsheet of contracts moved into the data folder. Choosing a file
// checks it at once without writing; the refused rows are listed, and only then does "Importa"
// add the rows that passed (all rows must pass unless the refused ones are to be skipped).
class ImportWindow : public QDialog
{
    Q_OBJECT
public:
    static inline const QString kHeading = QStringLiteral("Import contracte");

    ImportWindow(const ProgramState &state, Feedback &feedback, QWidget *parent = nullptr);

    // Shows the window modally, emptied of the last import.
    void OpenImport();

    // What runs once contracts were added (the contract list reads itself again).
    void setImportedCommand(std::function<void()> command) { m_imported = std::move(command); }
    // Asks for the file to import; the file dialog unless a test gives another.
    void setFileChooser(std::function<QString()> chooser) { m_chooseFile = std::move(chooser); }

    // The buttons' commands.
    void AlegeClick();
    void VerificaClick();
    void ImportaClick();

    QLineEdit *pathEdit() const { return m_path; }
    QLineEdit *mappingEdit() const { return m_mapping; }
    QListWidget *refusedList() const { return m_refused; }
    QLabel *summaryLabel() const { return m_summary; }
    QCheckBox *skipInvalidBox() const { return m_skipInvalid; }
    QPushButton *chooseButton() const { return m_choose; }
    QPushButton *checkButton() const { return m_check; }
    QPushButton *importButton() const { return m_import; }
    QPushButton *closeButton() const { return m_close; }

private:
    ImportReport run(bool dryRun);
    void showReport(const ImportReport &report);
    // The file or the mapping changed: what was checked no longer holds.
    void forgetCheck();
    void updateImportButton();

    const ProgramState &m_state;
    Feedback &m_feedback;
    std::function<void()> m_imported;
    std::function<QString()> m_chooseFile;
    std::optional<ImportReport> m_checked;

    QLineEdit *m_path = nullptr;
    QLineEdit *m_mapping = nullptr;
    QListWidget *m_refused = nullptr;
    QLabel *m_summary = nullptr;
    QCheckBox *m_skipInvalid = nullptr;
    QPushButton *m_choose = nullptr;
    QPushButton *m_check = nullptr;
    QPushButton *m_import = nullptr;
    QPushButton *m_close = nullptr;
};
