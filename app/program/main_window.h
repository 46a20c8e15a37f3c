#pragma once

#include <QDialog>
#include <functional>
#include <memory>

class HelpWindow;
class QLabel;
class QMenu;
class QStatusBar;
class QToolButton;

// The main window's caption: the product and its version.
QString MainWindowCaption();

// What the main window's buttons and menus start. Each is set by the part of the program
// that owns the window it opens; an entry left empty stays disabled.
struct MainWindowCommands
{
    std::function<void()> checkLocality;    // "Contracte / Incasari", before the list opens
    std::function<void()> openContractList; // "Contracte / Incasari"
    std::function<void()> paymentsRegister; // "Borderou incasari"
    std::function<void()> debtsList;        // "Lista Datorii"
    std::function<void()> ageingReport;     // "Datorii pe vechime"
    std::function<void()> paymentNotices;   // "Instiintari de plata"
    std::function<void()> debtCharts;       // "Grafice datorii"
    std::function<bool()> backupWindow;     // true when a restore replaced the data
    std::function<void()> sendSuggestion;   // "Condica de sugestii"
    std::function<void()> showHistory;      // "Istoricul modificarii datelor"
    std::function<void()> importContracts;  // "Import contracte"
    std::function<void()> administration;   // "Administrare": the password check or the window
    // The closing questions (asked only while the working commands are shown); true when the
    // user chose to save a backup at exit.
    std::function<bool()> closingQuestions;
};

// The command bar across the top of the screen (TForm3). Until administrator mode only
// "Administrare" and "Iesire" are shown.
class TForm3 : public QDialog
{
    Q_OBJECT

public:
    static constexpr int ClientHeight = 94;
    static constexpr int ButtonWidth = 80;
    static constexpr int ButtonHeight = 76;

    explicit TForm3(QWidget *parent = nullptr);
    ~TForm3() override;

    void setCommands(MainWindowCommands commands);
    void setWorkingModeText(const QString &text);
    // The status bar's message line (where a report was saved, say), kept until the next one.
    void showStatus(const QString &text);
    QString statusText() const;
    // The program directory, from which the closing step removes the help documents.
    void setProgramDirectory(const QString &dir) { m_programDir = dir; }

    // Shows the working commands and gives "Administrare" its administrator-mode picture.
    void ShowMainCommands();
    bool mainCommandsShown() const;

    // Shows the window across the screen until it closes; true when the closing questions
    // chose a backup at exit.
    [[nodiscard]] bool runModal();

    // Closes the window without the closing questions, so the program ends with no backup,
    // and stops a command under way from opening its window afterwards (the network folder
    // was switched: the data in use are no longer the ones the next start works on).
    void endAtOnce();
    bool endingAtOnce() const { return m_endingAtOnce; }

    QToolButton *button(const QString &caption) const;
    QMenu *reportsMenu() const { return m_reportsMenu; }
    QMenu *utilitiesMenu() const { return m_utilitiesMenu; }
    QStatusBar *statusBar() const { return m_statusBar; }

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void reject() override;

private:
    // `mnemonic` is the caption's letter that Alt takes to the button.
    QToolButton *addButton(const QString &caption, QChar mnemonic, const QString &hint,
                           const QIcon &icon);
    void dropMenu(QToolButton *button, QMenu *menu);
    void openBackupWindow();
    void removeHelpDocuments() const;
    void showGuide();

    MainWindowCommands m_commands;
    QToolButton *m_contracts = nullptr;
    QToolButton *m_reports = nullptr;
    QToolButton *m_utilities = nullptr;
    QToolButton *m_administration = nullptr;
    QToolButton *m_exit = nullptr;
    QMenu *m_reportsMenu = nullptr;
    QMenu *m_utilitiesMenu = nullptr;
    QAction *m_registerAction = nullptr;
    QAction *m_debtsAction = nullptr;
    QAction *m_ageingAction = nullptr;
    QAction *m_noticesAction = nullptr;
    QAction *m_chartsAction = nullptr;
    QAction *m_backupAction = nullptr;
    QAction *m_suggestionAction = nullptr;
    QAction *m_historyAction = nullptr;
    QAction *m_importAction = nullptr;
    QAction *m_guideAction = nullptr;
    std::unique_ptr<HelpWindow> m_guide; // made on first use
    QStatusBar *m_statusBar = nullptr;
    QLabel *m_modeLabel = nullptr;
    QLabel *m_statusLine = nullptr;
    QString m_programDir;
    bool m_closing = false;
    bool m_saveAtExit = false;
    bool m_endingAtOnce = false;
};
