/*
 * Runs a two-step contract import around ImportContracts. A check (a dry run) lists the refused
 * rows and a summary, and the report is kept in m_checked if it has no error. "Importa" runs again
 * for real with the current fields. Editing the path or the mapping drops the kept report, and
 * updateImportButton enables "Importa" from it.
 */
#include "contracts/import_window.h"

#include "common/feedback.h"
#include "common/report_errors.h"
#include "startup/program_state.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const QString kChooseFileFirstText = QStringLiteral("Alegeti mai intai fisierul cu contracte!");

QPushButton *commandButton(const QString &caption, const char *name, QWidget *parent)
{
    auto *button = new QPushButton(caption, parent);
    button->setObjectName(QString::fromLatin1(name));
    // Enter in the file field checks the file; no button takes it as the dialog's default.
    button->setAutoDefault(false);
    button->setDefault(false);
    button->setMinimumSize(100, 27);
    return button;
}

} // namespace

ImportWindow::ImportWindow(const ProgramState &state, Feedback &feedback, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint),
      m_state(state), m_feedback(feedback)
{
    setObjectName(QStringLiteral("ImportContracte"));
    setWindowTitle(kHeading);

    m_path = new QLineEdit(this);
    m_path->setObjectName(QStringLiteral("Fisier"));
    m_path->setAccessibleName(QStringLiteral("Fisier"));
    m_choose = commandButton(QStringLiteral("&Alege..."), "AlegeButton", this);
    m_mapping = new QLineEdit(this);
    m_mapping->setObjectName(QStringLiteral("Corespondenta"));
    m_mapping->setAccessibleName(QStringLiteral("Coloane cu alt nume"));
    m_mapping->setPlaceholderText(QStringLiteral("Nume titular=NUME, Cod=CNP"));
    m_mapping->setToolTip(QStringLiteral("Capul de tabel foloseste numele coloanelor (%1). Alte "
                                         "nume se dau aici: Nume din fisier=COLOANA, separate prin "
                                         "virgula.")
                              .arg(ImportColumns().join(QStringLiteral(", "))));
    m_check = commandButton(QStringLiteral("&Verifica"), "VerificaButton", this);
    m_refused = new QListWidget(this);
    m_refused->setObjectName(QStringLiteral("RanduriRefuzate"));
    m_refused->setAccessibleName(QStringLiteral("Randuri refuzate"));
    m_summary = new QLabel(this);
    m_summary->setObjectName(QStringLiteral("Rezumat"));
    m_summary->setWordWrap(true);
    // Hidden until a check refuses some rows; ticking it is what lets those rows be left out.
    m_skipInvalid = new QCheckBox(QStringLiteral("&Sari peste randurile refuzate"), this);
    m_skipInvalid->setObjectName(QStringLiteral("SariRefuzate"));
    m_import = commandButton(QStringLiteral("&Importa"), "ImportaButton", this);
    m_close = commandButton(QStringLiteral("I&nchide"), "InchideButton", this);

    auto *grid = new QGridLayout;
    const auto caption = [this](const QString &text, QWidget *buddy) {
        auto *label = new QLabel(text, this);
        label->setBuddy(buddy);
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        return label;
    };
    grid->addWidget(caption(QStringLiteral("&Fisier"), m_path), 0, 0);
    grid->addWidget(m_path, 0, 1);
    grid->addWidget(m_choose, 0, 2);
    grid->addWidget(caption(QStringLiteral("&Coloane cu alt nume"), m_mapping), 1, 0);
    grid->addWidget(m_mapping, 1, 1);
    grid->addWidget(m_check, 1, 2);
    grid->setColumnStretch(1, 1);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_skipInvalid);
    buttons->addStretch();
    buttons->addWidget(m_import);
    buttons->addWidget(m_close);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(new QLabel(QStringLiteral("Randuri refuzate:"), this));
    layout->addWidget(m_refused, 1);
    layout->addWidget(m_summary);
    layout->addLayout(buttons);
    resize(640, 420);

    connect(m_choose, &QPushButton::clicked, this, &ImportWindow::AlegeClick);
    connect(m_check, &QPushButton::clicked, this, &ImportWindow::VerificaClick);
    connect(m_import, &QPushButton::clicked, this, &ImportWindow::ImportaClick);
    connect(m_close, &QPushButton::clicked, this, &QDialog::reject);
    // Enter in either field runs the check.
    connect(m_path, &QLineEdit::returnPressed, this, &ImportWindow::VerificaClick);
    connect(m_mapping, &QLineEdit::returnPressed, this, &ImportWindow::VerificaClick);
    // textEdited fires only on the user's typing. setText and clear do not emit it, which is why
    // OpenImport calls forgetCheck itself and AlegeClick re-checks.
    connect(m_path, &QLineEdit::textEdited, this, &ImportWindow::forgetCheck);
    connect(m_mapping, &QLineEdit::textEdited, this, &ImportWindow::forgetCheck);
    // Toggling keeps the checked report and only re-decides the button.
    connect(m_skipInvalid, &QCheckBox::toggled, this, &ImportWindow::updateImportButton);

    // Starts with "Importa" disabled and the skip box hidden.
    forgetCheck();
}

void ImportWindow::OpenImport()
{
    m_path->clear();
    m_refused->clear();
    m_summary->clear();
    m_skipInvalid->setChecked(false);
    forgetCheck();
    m_path->setFocus();
    exec();
}

void ImportWindow::AlegeClick()
{
    // The test chooser, when set, replaces the dialog; the dialog opens at the current path.
    const QString path =
        m_chooseFile ? m_chooseFile()
                     : QFileDialog::getOpenFileName(
                           this, QStringLiteral("Alegeti fisierul cu contracte"), m_path->text(),
                           QStringLiteral("Foi de calcul (*.csv *.xls);;Toate fisierele (*)"));
    // Cancelling leaves the path and any earlier check as they were.
    if (path.isEmpty())
        return;
    m_path->setText(path);
    VerificaClick();
}

void ImportWindow::VerificaClick()
{
    if (m_path->text().trimmed().isEmpty()) {
        m_feedback.showProblem(m_path, kChooseFileFirstText);
        return;
    }
    // A dry run writes nothing; a report with an error is shown but not kept, so "Importa" stays
    // disabled.
    const ImportReport report = run(true);
    showReport(report);
    if (report.error.isEmpty())
        m_checked = report;
    else
        m_checked.reset();
    updateImportButton();
}

void ImportWindow::ImportaClick()
{
    // Also guards direct calls, such as from tests, when the button is disabled.
    if (!m_checked || !m_import->isEnabled())
        return;
    // Runs again rather than reusing m_checked, so the rows go in as the file and options read
    // now.
    const ImportReport report = run(false);
    showReport(report);
    // The file is in: a second run would only find every row a duplicate.
    m_checked.reset();
    updateImportButton();
    if (!report.error.isEmpty())
        ShowError(m_feedback, kHeading, report.error);
    // Also runs when an error came after some rows went in.
    if (report.imported > 0 && m_imported)
        m_imported();
}

ImportReport ImportWindow::run(bool dryRun)
{
    ImportOptions options;
    options.dryRun = dryRun;
    // Read at each run, so the real import follows the box as it stands when "Importa" is clicked.
    options.skipInvalid = m_skipInvalid->isChecked();
    options.mapping = m_mapping->text();
    return ImportContracts(m_state, m_path->text().trimmed(), options, m_feedback);
}

void ImportWindow::showReport(const ImportReport &report)
{
    m_refused->clear();
    for (const RefusedRow &row : report.refused)
        m_refused->addItem(row.line());
    const bool failed = !report.error.isEmpty();
    // An error with nothing imported shows only the error; otherwise the summary comes first, with
    // the error on a new line.
    m_summary->setText(failed && report.imported == 0
                           ? report.error
                           : report.summary() +
                                 (failed ? QLatin1Char('\n') + report.error : QString()));
    // Red whenever something went wrong or any row was refused.
    m_summary->setStyleSheet(failed || !report.refused.isEmpty()
                                 ? QStringLiteral("QLabel { color: #b00000; }")
                                 : QString());
}

void ImportWindow::forgetCheck()
{
    m_checked.reset();
    updateImportButton();
}

void ImportWindow::updateImportButton()
{
    // Import needs a clean check with at least one accepted row; refused rows further require the
    // skip box ticked.
    const bool someRefused = m_checked && !m_checked->refused.isEmpty();
    m_skipInvalid->setVisible(someRefused);
    m_import->setEnabled(m_checked && m_checked->accepted > 0 &&
                         (!someRefused || m_skipInvalid->isChecked()));
}
