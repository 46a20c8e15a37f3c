/*
 * Implements TForm4, the modal administration dialog: rate panels on top, with locality, password,
 * folder and database server panels below. LoadAdministration fills the fields once at start-up,
 * and ShowAdministration runs the dialog each time it is opened. Every button runs the matching
 * free function of administration.cpp or the password code inside guarded, which reports thrown
 * errors in a box. When a command returns true because the program must restart, endProgram closes
 * the dialog and emits programEndRequested. The folder chooser, document opener and beep are held
 * as functions, so setFolderChooser can replace the chooser.
 */
#include "admin/administration_window.h"

#include "admin/data_copy_window.h"
#include "admin/password.h"
#include "common/feedback.h"
#include "common/report_errors.h"
#include "rates/rate_dialogs.h"
#include "rates/rate_panel.h"
#include "shell/column_widths.h"
#include "shell/document_opener.h"
#include "shell/window_fit.h"
#include "startup/program_state.h"
#include "storage/data_source.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScopeGuard>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Caps for the text fields; a longer value simply cannot be typed.
constexpr int kPasswordLength = 32;
// "RO" and ten digits with a few blanks; a series is a few letters; an address one line.
constexpr int kFiscalCodeLength = 16;
constexpr int kReceiptSeriesLength = 10;
constexpr int kCouncilAddressLength = 120;

// Builds the small icon buttons beside the folder labels. The hint is also the accessible name,
// since the button has no text.
QToolButton *smallButton(QWidget *parent, const QString &hint, QStyle::StandardPixmap icon,
                         const QString &name)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(name);
    button->setIcon(parent->style()->standardIcon(icon));
    button->setToolTip(hint);
    button->setAccessibleName(hint);
    button->setFixedSize(24, 22);
    return button;
}

// The folder a folder label shows, where its chooser opens; empty for "-" or a folder that
// is gone (the chooser then opens where the system puts it).
QString shownFolder(const QLabel *label)
{
    const QString folder = QDir::fromNativeSeparators(label->text().trimmed());
    // A relative path or a folder that no longer exists gives an empty start folder.
    return QDir::isAbsolutePath(folder) && QFileInfo(folder).isDir() ? folder : QString();
}

// A field whose text shows in capitals as it is typed, as it will be stored.
QLineEdit *capitalsField(QWidget *parent, const QString &name)
{
    auto *field = new QLineEdit(parent);
    field->setObjectName(name);
    // textEdited fires only on typing, not on setText, so the setText below does not call this
    // again. The cursor is put back because setText moves it to the end.
    QObject::connect(field, &QLineEdit::textEdited, field, [field](const QString &text) {
        const int cursor = field->cursorPosition();
        field->setText(text.toUpper());
        field->setCursorPosition(cursor);
    });
    return field;
}

QLabel *folderLabel(QWidget *parent, const QString &name)
{
    // Starts showing "-" until LoadAdministration puts in the stored value.
    auto *label = new QLabel(kNoFolderText, parent);
    label->setObjectName(name);
    label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    label->setMinimumWidth(220);
    return label;
}

} // namespace

TForm4::TForm4(ProgramState &state, Feedback &feedback, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint),
      m_state(state), m_feedback(feedback)
{
    setObjectName(QStringLiteral("Form4"));
    setWindowTitle(QStringLiteral("Administrare program"));

    // The default chooser; the start folder comes from the label beside the button.
    m_chooseFolder = [this](const QString &title, const QString &startFolder) {
        return QFileDialog::getExistingDirectory(this, title, startFolder);
    };
    m_openDocument = DocumentOpener();
    m_beep = [] { QApplication::beep(); };

    // Each rate panel gets only its own dialog; the other dialog slot is nullptr.
    m_penaltyDialog = new TAddPenal(feedback, this);
    m_inflationDialog = new TAddInfl(feedback, this);
    m_penaltyPanel =
        new RatePanel(RatePanel::Kind::Penalties, state, feedback, m_penaltyDialog, nullptr, this);
    m_inflationPanel = new RatePanel(RatePanel::Kind::Inflation, state, feedback, nullptr,
                                     m_inflationDialog, this);

    auto *rates = new QHBoxLayout;
    rates->addWidget(m_penaltyPanel, 1);
    rates->addWidget(m_inflationPanel, 1);

    auto *settings = new QHBoxLayout;
    auto *left = new QVBoxLayout;
    left->addWidget(buildLocalityPanel());
    left->addWidget(buildPasswordPanel());
    settings->addLayout(left);
    auto *right = new QVBoxLayout;
    right->addWidget(buildFoldersPanel(), 1);
    right->addWidget(buildDatabaseServerPanel());
    settings->addLayout(right, 1);

    m_save = new QPushButton(QStringLiteral("&Memoreaza"), this);
    m_save->setObjectName(QStringLiteral("SaveButton"));
    m_cancel = new QPushButton(QStringLiteral("&Renunt"), this);
    m_cancel->setObjectName(QStringLiteral("CancelButton"));
    for (QPushButton *button : {m_save, m_cancel}) {
        button->setFixedSize(88, 27);
        button->setAutoDefault(false);
    }
    connect(m_save, &QPushButton::clicked, this, &TForm4::Memoreaza);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto *bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(m_save);
    bottom->addWidget(m_cancel);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(rates, 1);
    layout->addLayout(settings);
    layout->addLayout(bottom);
    resize(760, 600);
    // 600 pixels and a taskbar are more than a 768-line screen leaves at 125 %: the rate lists
    // give up the rest.
    KeepOnScreen(this);
    // The lambda reads machineDir at the time the widths are saved or restored, not while the
    // window is being built.
    RememberColumnWidths(this, {m_penaltyPanel->grid(), m_inflationPanel->grid()},
                         [this] { return m_state.places.machineDir; });
}

QWidget *TForm4::buildLocalityPanel()
{
    auto *panel = new QGroupBox(QStringLiteral("Localitate"), this);
    panel->setObjectName(QStringLiteral("LocalityPanel"));
    m_localityType = new QComboBox(panel);
    m_localityType->setObjectName(QStringLiteral("LocalityType"));
    m_localityType->addItems(LocalityTypes());
    m_council = capitalsField(panel, QStringLiteral("Council"));
    m_county = new QComboBox(panel);
    m_county->setObjectName(QStringLiteral("County"));
    m_county->addItems(AdministrationCounties());
    m_county->setMaxVisibleItems(20);
    // What the receipts and notices print of the council; left empty, they print dots.
    m_fiscalCode = capitalsField(panel, QStringLiteral("FiscalCode"));
    m_fiscalCode->setMaxLength(kFiscalCodeLength);
    m_councilAddress = new QLineEdit(panel);
    m_councilAddress->setObjectName(QStringLiteral("CouncilAddress"));
    m_councilAddress->setMaxLength(kCouncilAddressLength);
    m_receiptSeries = capitalsField(panel, QStringLiteral("ReceiptSeries"));
    m_receiptSeries->setMaxLength(kReceiptSeriesLength);

    auto *form = new QFormLayout(panel);
    const QList<QPair<QString, QWidget *>> fields = {
        {QStringLiteral("Tip localitate"), m_localityType},
        {QStringLiteral("Denumire UAT"), m_council},
        {QStringLiteral("Judetul"), m_county},
        {QStringLiteral("Cod fiscal"), m_fiscalCode},
        {QStringLiteral("Adresa primariei"), m_councilAddress},
        {QStringLiteral("Seria chitantelor"), m_receiptSeries}};
    // Every field gets this window as its event filter, so Enter moves to the next field instead
    // of pressing a button.
    for (const auto &[caption, field] : fields) {
        auto *label = new QLabel(caption, panel);
        label->setBuddy(field);
        field->setAccessibleName(caption);
        field->installEventFilter(this);
        form->addRow(label, field);
    }
    return panel;
}

QWidget *TForm4::buildPasswordPanel()
{
    auto *panel = new QGroupBox(QStringLiteral(" Schimbare parola  "), this);
    panel->setObjectName(QStringLiteral("PasswordPanel"));
    m_newPassword = new QLineEdit(panel);
    m_newPassword->setObjectName(QStringLiteral("NewPassword"));
    m_again = new QLineEdit(panel);
    m_again->setObjectName(QStringLiteral("Again"));
    auto *form = new QFormLayout(panel);
    const QList<QPair<QString, QLineEdit *>> fields = {
        {QStringLiteral("Parola noua"), m_newPassword}, {QStringLiteral("Inca odata"), m_again}};
    for (const auto &[caption, field] : fields) {
        // Both fields are masked and capped the same way; they are compared only by
        // ChangePassword.
        field->setEchoMode(QLineEdit::Password);
        // Typed characters show as "*", not the style's own dot.
        field->setStyleSheet(QStringLiteral("lineedit-password-character: 42;"));
        field->setMaxLength(kPasswordLength);
        field->setAccessibleName(caption);
        field->installEventFilter(this);
        auto *label = new QLabel(caption, panel);
        label->setBuddy(field);
        form->addRow(label, field);
    }
    m_changePassword = new QPushButton(QStringLiteral("&Schimba parola"), panel);
    m_changePassword->setObjectName(QStringLiteral("ChangePasswordButton"));
    m_changePassword->setAutoDefault(false);
    connect(m_changePassword, &QPushButton::clicked, this, &TForm4::ChangePasswordClicked);
    form->addRow(QString(), m_changePassword);
    return panel;
}

QWidget *TForm4::buildFoldersPanel()
{
    auto *panel =
        new QGroupBox(QStringLiteral("Copie de siguranta automata / Lucru in retea"), this);
    panel->setObjectName(QStringLiteral("FoldersPanel"));

    m_server = folderLabel(panel, QStringLiteral("ServerPath"));
    m_changeServer = smallButton(panel, QStringLiteral("Modificare cale server."),
                                 QStyle::SP_DirOpenIcon, QStringLiteral("ChangeServer"));
    m_removeServer = smallButton(panel, QStringLiteral("Stergere cale server. Lucru local."),
                                 QStyle::SP_DialogDiscardButton, QStringLiteral("RemoveServer"));
    m_backup = folderLabel(panel, QStringLiteral("BackupPath"));
    m_changeBackup = smallButton(panel, QStringLiteral("Modificare cale salvari automate."),
                                 QStyle::SP_DirOpenIcon, QStringLiteral("ChangeBackup"));
    m_removeBackup = smallButton(panel, QStringLiteral("Stergere cale salvari automate."),
                                 QStyle::SP_DialogDiscardButton, QStringLiteral("RemoveBackup"));
    connect(m_changeServer, &QToolButton::clicked, this, &TForm4::ChangeServer);
    connect(m_removeServer, &QToolButton::clicked, this, &TForm4::RemoveServer);
    connect(m_changeBackup, &QToolButton::clicked, this, &TForm4::ChangeBackupFolder);
    connect(m_removeBackup, &QToolButton::clicked, this, &TForm4::RemoveBackupFolder);

    m_templates = new QPushButton(QStringLiteral("Model Chitanta"), panel);
    m_templates->setObjectName(QStringLiteral("TemplateButton"));
    m_templates->setAutoDefault(false);
    m_templateMenu = new QMenu(m_templates);
    const QList<QPair<QString, ReportTemplate>> templates = {
        {QStringLiteral("Model Chitanta"), ReportTemplate::Receipt},
        {QStringLiteral("Model Fisa de calcul"), ReportTemplate::CalculationSheet},
        {QStringLiteral("Model Datorii pe vechime"), ReportTemplate::Ageing},
        {QStringLiteral("Model Instiintare de plata"), ReportTemplate::PaymentNotice}};
    for (const auto &[caption, which] : templates) {
        QMenu *sub = m_templateMenu->addMenu(caption);
        // which is captured by value, so each submenu keeps its own template after the loop ends.
        sub->addAction(QStringLiteral("Editare Model"), this,
                       [this, which] { EditTemplate(which); });
        sub->addAction(QStringLiteral("Refa Modelul initial"), this,
                       [this, which] { RestoreInitialTemplate(which); });
    }
    // The menu drops under the button, as a plain button's menu does.
    m_templates->setMenu(m_templateMenu);

    auto *grid = new QGridLayout(panel);
    auto *serverCaption = new QLabel(QStringLiteral("Cale Server :"), panel);
    serverCaption->setBuddy(m_changeServer);
    m_server->setAccessibleName(serverCaption->text());
    auto *backupCaption = new QLabel(QStringLiteral("Cale Salvari :"), panel);
    backupCaption->setBuddy(m_changeBackup);
    m_backup->setAccessibleName(backupCaption->text());
    grid->addWidget(serverCaption, 0, 0);
    grid->addWidget(m_server, 0, 1);
    grid->addWidget(m_changeServer, 0, 2);
    grid->addWidget(m_removeServer, 0, 3);
    grid->addWidget(backupCaption, 1, 0);
    grid->addWidget(m_backup, 1, 1);
    grid->addWidget(m_changeBackup, 1, 2);
    grid->addWidget(m_removeBackup, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("Modele formulare pentru listare"), panel), 2, 0, 1,
                    2);
    grid->addWidget(m_templates, 3, 0, 1, 2, Qt::AlignLeft);
    grid->setColumnStretch(1, 1);
    grid->setRowStretch(4, 1);
    return panel;
}

QWidget *TForm4::buildDatabaseServerPanel()
{
    auto *panel = new QGroupBox(QStringLiteral("Server de baze de date"), this);
    panel->setObjectName(QStringLiteral("DatabaseServerPanel"));
    m_databaseServer = new QLineEdit(panel);
    m_databaseServer->setObjectName(QStringLiteral("DatabaseServer"));
    m_databaseServer->setPlaceholderText(
        QStringLiteral("service=tarvelo  sau  postgresql://utilizator@server/baza"));
    m_databaseServer->setToolTip(
        QStringLiteral("Conectarea la serverul PostgreSQL: un serviciu din pg_service.conf, "
                       "cuvinte cheie (host=... dbname=... user=...) sau o adresa "
                       "postgresql://. Parola nu se scrie aici, ci in fisierul .pgpass."));
    m_databaseServer->setAccessibleName(panel->title());
    m_databaseServer->setClearButtonEnabled(true);
    m_databaseServer->installEventFilter(this);

    m_useDatabaseServer = new QPushButton(QStringLiteral("&Verifica si foloseste"), panel);
    m_useDatabaseServer->setObjectName(QStringLiteral("UseDatabaseServer"));
    m_localWork = new QPushButton(QStringLiteral("&Lucru local"), panel);
    m_localWork->setObjectName(QStringLiteral("LocalWork"));
    m_copyData = new QPushButton(QStringLiteral("&Copiere date..."), panel);
    m_copyData->setObjectName(QStringLiteral("CopyData"));
    m_copyData->setToolTip(QStringLiteral(
        "Datele folosite copiate intr-un director sau pe un server, sau aduse de acolo."));
    for (QPushButton *button : {m_useDatabaseServer, m_localWork, m_copyData})
        button->setAutoDefault(false);
    connect(m_useDatabaseServer, &QPushButton::clicked, this, &TForm4::UseDatabaseServerClicked);
    connect(m_localWork, &QPushButton::clicked, this, &TForm4::LocalWorkClicked);
    connect(m_copyData, &QPushButton::clicked, this, &TForm4::CopyDataClicked);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_useDatabaseServer);
    buttons->addWidget(m_localWork);
    buttons->addStretch();
    buttons->addWidget(m_copyData);
    auto *layout = new QVBoxLayout(panel);
    layout->addWidget(m_databaseServer);
    layout->addLayout(buttons);
    return panel;
}

void TForm4::LoadAdministration()
{
    const AdministrationFields fields =
        LoadAdministrationFields(m_state.places, DefaultBackupCandidates());
    m_backup->setText(fields.backupText);
    m_server->setText(fields.serverText);
    m_databaseServer->setText(fields.databaseServerText);
    // The positions were already bounded by ReadLocality, so these indexes exist in the combo
    // boxes.
    m_localityType->setCurrentIndex(fields.locality.type);
    m_county->setCurrentIndex(fields.locality.county);
    m_council->setText(fields.locality.name);
    m_fiscalCode->setText(fields.locality.fiscalCode);
    m_councilAddress->setText(fields.locality.address);
    m_receiptSeries->setText(fields.locality.receiptSeries);
}

void TForm4::ShowAdministration()
{
    // The password fields are cleared on every opening, so nothing typed earlier is shown again.
    m_newPassword->clear();
    m_again->clear();
    m_penaltyPanel->reload();
    m_inflationPanel->reload();
    m_localityType->setFocus();
    // exec blocks until the dialog closes; the panels are released only after that.
    exec();
    m_penaltyPanel->release();
    m_inflationPanel->release();
}

void TForm4::checkCouncilName()
{
    // If the user agrees, the dialog opens right away through ShowAdministration.
    CheckLocality(m_council->text(), m_feedback, [this] { ShowAdministration(); });
}

QString TForm4::councilName() const
{
    return m_council->text();
}

QString TForm4::countyName() const
{
    return m_county->currentText();
}

int TForm4::countyPosition() const
{
    return m_county->currentIndex();
}

bool TForm4::guarded(const std::function<void()> &command)
{
    // Its result tells whether the command finished without an error; callers use it as success.
    return RunReportingErrors(m_feedback, QStringLiteral("Eroare"), command);
}

void TForm4::Memoreaza()
{
    // The fiscal code is checked before anything is written, so a wrong code stores none of the
    // fields.
    if (!CouncilFiscalCodeAccepted(m_fiscalCode->text())) {
        m_feedback.showProblem(m_fiscalCode, kCouncilFiscalCodeProblem);
        return;
    }
    // Members are given in the struct's order: type, county, name, fiscal code, address, series.
    const Locality locality{
        m_localityType->currentIndex(), m_county->currentIndex(), m_council->text(),
        m_fiscalCode->text(),           m_councilAddress->text(), m_receiptSeries->text()};
    // The dialog closes only when the locality was stored; after an error box it stays open with
    // the user's input.
    if (guarded([&] { StoreLocality(m_state.places.dataDir, locality); }))
        accept();
}

void TForm4::endProgram()
{
    // The dialog is closed first, so exec in ShowAdministration has returned by the time the end
    // is handled.
    done(QDialog::Accepted);
    Q_EMIT programEndRequested();
}

void TForm4::setFolderChooser(std::function<QString(const QString &title)> chooser)
{
    // A chooser given here ignores the start folder the window passes.
    m_chooseFolder = [chooser = std::move(chooser)](const QString &title, const QString &) {
        return chooser(title);
    };
}

void TForm4::ChangeServer()
{
    // A cancelled chooser returns empty, and nothing else happens.
    const QString chosen = ChosenFolder(m_chooseFolder(kServerChooserTitle, shownFolder(m_server)));
    if (chosen.isEmpty())
        return;
    // end stays false when guarded caught an error, so the program ends only on an explicit true.
    bool end = false;
    guarded([&] { end = ConnectServer(m_state.places, chosen, m_feedback); });
    if (!end)
        return;
    m_server->setText(QDir::toNativeSeparators(chosen));
    m_databaseServer->clear(); // the folder takes the database server's place
    endProgram();
}

void TForm4::RemoveServer()
{
    bool end = false;
    guarded(
        [&] { end = DisconnectServer(m_state.places, m_server->text(), m_feedback, m_server); });
    if (!end)
        return;
    // The padded "-" is trimmed by the check, so a second click reports that there is nothing to
    // remove.
    m_server->setText(QStringLiteral("  -"));
    endProgram();
}

void TForm4::UseDatabaseServerClicked()
{
    bool end = false;
    {
        // The check waits for the server, up to its connection timeout.
        QApplication::setOverrideCursor(Qt::WaitCursor);
        // The guard restores the cursor on leaving the block, whether or not the command
        // succeeded, and before endProgram runs.
        const auto restoreCursor = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
        guarded(
            [&] { end = UseDatabaseServer(m_state.places, m_databaseServer->text(), m_feedback); });
    }
    if (!end)
        return;
    // The field now shows the trimmed text that UseDatabaseServer stored.
    m_databaseServer->setText(m_databaseServer->text().trimmed());
    // This matches UseDatabaseServer having emptied SERVER.
    m_server->setText(kNoFolderText);
    endProgram();
}

void TForm4::LocalWorkClicked()
{
    // The field is cleared only when the setting was emptied; a refusal leaves the typed text in
    // place.
    bool cleared = false;
    guarded(
        [&] { cleared = StopUsingDatabaseServer(m_state.places, m_feedback, m_databaseServer); });
    if (!cleared)
        return;
    m_databaseServer->clear();
    // Work on the server goes on until the program starts again.
    if (m_state.places.dataDir.isServer())
        endProgram();
}

void TForm4::CopyDataClicked()
{
    guarded([this] { ShowDataCopyDialog(this, m_state, m_feedback); });
}

void TForm4::ChangeBackupFolder()
{
    // The refusal comes before the chooser, so a network workstation never sees the chooser open.
    if (!BackupFolderMayChange(m_state.places, m_feedback))
        return;
    const QString chosen = ChosenFolder(m_chooseFolder(kBackupChooserTitle, shownFolder(m_backup)));
    if (chosen.isEmpty())
        return;
    bool stored = false;
    guarded([&] { stored = SetBackupFolder(m_state.places, chosen, m_feedback); });
    // The label changes only after the write test passed and the folder was stored.
    if (stored)
        m_backup->setText(QDir::toNativeSeparators(chosen));
}

void TForm4::RemoveBackupFolder()
{
    bool stored = false;
    // The shown label text decides whether there is anything to disable.
    guarded([&] {
        stored = DisableBackupFolder(m_state.places, m_backup->text(), m_feedback, m_backup);
    });
    if (stored)
        m_backup->setText(kNoFolderText);
}

void TForm4::EditTemplate(ReportTemplate which)
{
    QString path;
    // Nothing is opened after an error or when PrepareTemplateEditing found no file.
    if (guarded([&] { path = PrepareTemplateEditing(m_state.places.dataFilesDir(), which); }) &&
        !path.isEmpty())
        m_openDocument(path);
}

void TForm4::RestoreInitialTemplate(ReportTemplate which)
{
    // A template that cannot be written back is told to the user by RestoreTemplate itself.
    guarded([&] {
        // The result is discarded on purpose: RestoreTemplate has already shown its own box, and
        // the window has no state to change.
        static_cast<void>(RestoreTemplate(m_state.places.dataFilesDir(), which, m_feedback));
    });
}

void TForm4::ChangePasswordClicked()
{
    PasswordChange outcome = PasswordChange::Failed;
    // outcome stays Failed when an error was thrown, so the fields are kept.
    if (!guarded([&] {
            outcome = ChangePassword(m_state.places.dataDir, m_newPassword->text(), m_again->text(),
                                     m_feedback, m_beep);
        }))
        return;
    // On other outcomes the typed text stays, so the user can correct it.
    if (outcome == PasswordChange::Changed || outcome == PasswordChange::Removed) {
        m_newPassword->clear();
        m_again->clear();
    }
}

bool TForm4::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        // Enter in the second password field runs the password change; in the other watched fields
        // it only moves focus. Both keys are consumed, so no other button is pressed by them.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (watched == m_again)
                ChangePasswordClicked();
            else
                focusNextChild();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
