/*
 * A dialog that copies all the data between the data source in use and another folder or server
 * that the user types or browses to. Two radio buttons set the direction; CopiazaBtnClick turns
 * the typed text into a DataSource and calls CopyData one way or the other. CopyData itself
 * refuses a target that already holds data, so the dialog checks only that a source was typed and,
 * when bringing data in, asks first. ShowDataCopyDialog makes the dialog on the stack for one
 * modal run.
 */
#include "admin/data_copy_window.h"

#include "admin/data_copy.h"
#include "common/feedback.h"
#include "shell/window_fit.h"
#include "startup/program_state.h"
#include "storage/data_source.h"

#include <QDir>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// Both the window title and the title of every message box this dialog shows.
const QString kHeading = QStringLiteral("Copiere date");

} // namespace

TCopiereDate::TCopiereDate(QWidget *parent, const ProgramState &state, Feedback &feedback)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint),
      m_state(state), m_feedback(feedback)
{
    setObjectName(QStringLiteral("CopiereDate"));
    setWindowTitle(kHeading);

    auto *current = new QLabel(
        QStringLiteral("Datele curente: %1").arg(ShownDataSource(state.places.dataDir)), this);
    current->setWordWrap(true);

    m_copyOut = new QRadioButton(QStringLiteral("Copiaza datele curente in alt director sau pe "
                                                "un server"),
                                 this);
    m_copyIn = new QRadioButton(QStringLiteral("Aduce datele din alt director sau de pe un server "
                                               "(numai daca datele curente sunt goale)"),
                                this);
    // Copying out is preselected, since it leaves the data in use untouched.
    m_copyOut->setChecked(true);

    m_other = new QLineEdit(this);
    m_other->setObjectName(QStringLiteral("AltaSursa"));
    m_other->setMinimumWidth(420);
    m_other->setPlaceholderText(
        QStringLiteral("director, sau postgresql://utilizator@server/baza"));
    m_choose = new QPushButton(QStringLiteral("&Alege directorul..."), this);
    // Not auto-default, so Enter in the path field presses the default Copiaza button rather than
    // opening the folder chooser.
    m_choose->setAutoDefault(false);
    auto *otherRow = new QHBoxLayout;
    otherRow->addWidget(m_other, 1);
    otherRow->addWidget(m_choose);
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Director sau server:"), otherRow);

    auto *note = new QLabel(QStringLiteral("Destinatia trebuie sa fie goala: un director fara "
                                           "tabele sau o baza de date noua. Parola serverului se "
                                           "pastreaza in fisierul .pgpass, nu aici."),
                            this);
    note->setWordWrap(true);

    m_copy = new QPushButton(QStringLiteral("&Copiaza"), this);
    m_copy->setDefault(true);
    auto *cancel = new QPushButton(QStringLiteral("&Renunt"), this);
    cancel->setAutoDefault(false);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_copy);
    buttons->addWidget(cancel);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(current);
    layout->addWidget(m_copyOut);
    layout->addWidget(m_copyIn);
    layout->addLayout(form);
    layout->addWidget(note);
    layout->addLayout(buttons);

    connect(m_choose, &QPushButton::clicked, this, &TCopiereDate::AlegeBtnClick);
    connect(m_copy, &QPushButton::clicked, this, &TCopiereDate::CopiazaBtnClick);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    KeepOnScreen(this);
}

void TCopiereDate::AlegeBtnClick()
{
    // The chooser starts in the typed folder only when the text is not a server address; for a
    // server text it opens where the system chooses.
    const QString folder = QFileDialog::getExistingDirectory(
        this, QStringLiteral("Alegeti directorul"),
        IsServerSource(m_other->text()) ? QString() : m_other->text());
    if (!folder.isEmpty())
        m_other->setText(QDir::toNativeSeparators(folder));
}

void TCopiereDate::CopiazaBtnClick()
{
    const QString other = m_other->text().trimmed();
    if (other.isEmpty()) {
        m_feedback.showProblem(m_other, QStringLiteral("Scrieti un director sau un server!"));
        return;
    }
    // A server text is used as typed; a folder text is converted from native separators, so
    // "C:\date" becomes "C:/date" before CopyData normalizes it.
    const DataSource chosen = IsServerSource(other)
                                  ? DataSource::server(other)
                                  : DataSource::folder(QDir::fromNativeSeparators(other));
    const DataSource &inUse = m_state.places.dataDir;
    QString error;
    // Copying out reads the data in use and writes the chosen target, which CopyData refuses
    // unless it is empty.
    if (m_copyOut->isChecked()) {
        error = CopyData(inUse, chosen, m_feedback);
    } else {
        // The data brought in become those every workstation works on.
        if (m_feedback.mesaj(kHeading,
                             QStringLiteral("Datele din %1 vor deveni datele curente (%2).\n"
                                            "Continuam operatiunea?")
                                 .arg(ShownDataSource(chosen), ShownDataSource(inUse)),
                             Feedback::Yes | Feedback::No | Feedback::DefaultNo,
                             MessageKind::Warning) != Answer::Yes)
            return;
        // Copying in writes into the data in use, so CopyData succeeds only when they hold no data
        // yet.
        error = CopyData(chosen, inUse, m_feedback);
    }
    // On an error the dialog stays open with its entries, so the user can correct the path and try
    // again.
    if (!error.isEmpty()) {
        m_feedback.mesaj(kHeading, error, Feedback::Ok, MessageKind::Error);
        return;
    }
    // The message names the target of the copy: the chosen source when copying out, the data in
    // use when copying in.
    m_feedback.mesaj(kHeading,
                     QStringLiteral("Datele au fost copiate in %1.")
                         .arg(ShownDataSource(m_copyOut->isChecked() ? chosen : inUse)),
                     Feedback::Ok, MessageKind::Information);
    accept();
}

void ShowDataCopyDialog(QWidget *parent, const ProgramState &state, Feedback &feedback)
{
    // The dialog lives only for this call; its exec result is not used, because CopiazaBtnClick
    // reports every outcome itself.
    TCopiereDate dialog(parent, state, feedback);
    dialog.exec();
}
