/*
 * Runs the backup window's two actions, saving the data into an archive file and restoring the
 * data from one, and supplies the system file dialogs it asks through. The constructor builds two
 * buttons wired to SaveDate and LoadDate. run shows the window modally and returns m_restored,
 * which only a confirmed, successful restore sets. Both actions choose a start folder with
 * archiveFolder, hide the window before the long work, close it with finish and then report
 * through Feedback. A successful save records its folder, so later file dialogs in this run open
 * there first.
 */
#include "admin/backup_window.h"

#include "admin/administration.h"
#include "admin/backup.h"
#include "common/feedback.h"
#include "core/storage_error.h"
#include "startup/program_state.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QPushButton>
#include <QVBoxLayout>

QString SystemFileDialogs::saveFileName(QWidget *parent, const QString &title,
                                        const QString &folder, const QString &filter)
{
    // The window asks its own replace question.
    return QFileDialog::getSaveFileName(parent, title, folder, filter, nullptr,
                                        QFileDialog::DontConfirmOverwrite);
}

QString SystemFileDialogs::openFileName(QWidget *parent, const QString &title,
                                        const QString &folder, const QString &filter)
{
    return QFileDialog::getOpenFileName(parent, title, folder, filter);
}

TForm21::TForm21(ProgramState &state, Feedback &feedback, BackupFileDialogs &dialogs,
                 QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint),
      m_state(state), m_feedback(feedback), m_dialogs(&dialogs)
{
    setObjectName(QStringLiteral("Form21"));
    setWindowTitle(QStringLiteral("Copie - inlocuieste baza de date"));
    setFixedSize(ClientWidth, ClientHeight);

    m_save = new QPushButton(QStringLiteral("Salveaza o copie a datelor"), this);
    m_save->setObjectName(QStringLiteral("SaveBut"));
    m_load = new QPushButton(QStringLiteral("Incarca o salvare anterioara"), this);
    m_load->setObjectName(QStringLiteral("LoadBut"));
    for (QPushButton *button : {m_save, m_load}) {
        button->setMinimumHeight(44);
        button->setAutoDefault(false);
        button->setAccessibleName(button->text());
    }

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 14, 16, 14);
    layout->setSpacing(12);
    layout->addWidget(m_save);
    layout->addWidget(m_load);

    connect(m_save, &QPushButton::clicked, this, &TForm21::SaveDate);
    connect(m_load, &QPushButton::clicked, this, &TForm21::LoadDate);
}

bool TForm21::run()
{
    // Reset on each showing so that a restore reported by an earlier run is not reported again;
    // exec blocks until finish or the close button ends the window.
    m_restored = false;
    exec();
    return m_restored;
}

void TForm21::showEvent(QShowEvent *event)
{
    // Restoring over the work copy of an opened archive would lose what the archive holds.
    m_load->setEnabled(!m_state.places.isArchiveWork());
    QDialog::showEvent(event);
}

QString TForm21::archiveFolder() const
{
    // Candidates are tried in order and the first non-empty one that is an existing directory
    // wins. m_lastArchiveFolder stays empty until a save succeeds, and the loop skips it then. For
    // example, before any save, with settings that throw StorageError, only the default candidates
    // are tried.
    QStringList candidates{m_lastArchiveFolder};
    // Reading the settings must not keep the dialog from opening.
    try {
        candidates.append(AutomaticBackupFolder(m_state.places));
    } catch (const StorageError &) {
    }
    candidates.append(DefaultBackupCandidates());
    for (const QString &folder : candidates)
        if (!folder.isEmpty() && QFileInfo(folder).isDir())
            return folder;
    return {};
}

void TForm21::finish()
{
    // The dialog's result code is not read by run; whether data were replaced is carried by
    // m_restored alone.
    done(QDialog::Accepted);
}

void TForm21::SaveDate()
{
    // The system save dialog is told not to confirm an overwrite, so the replace question below is
    // the only one the user sees.
    const QString chosen =
        m_dialogs->saveFileName(this, QStringLiteral("Unde salvam datele ?"), archiveFolder(),
                                QStringLiteral("Arhiva Tarvelo (*.tvl)"));
    if (chosen.isEmpty())
        return;
    // The existence check, the replace question and the write all use this adjusted path, so they
    // all see the same file.
    const QString path = WithArchiveExtension(chosen);
    const QString native = QDir::toNativeSeparators(path);

    // A non-empty text is a reason to refuse this path; the window stays open, so the user can
    // pick another file.
    if (const QString problem = ManualSaveProblem(m_state.places, path); !problem.isEmpty()) {
        m_feedback.mesaj(QStringLiteral("Salvare date"), problem, Feedback::Ok, MessageKind::Error);
        return;
    }
    if (QFileInfo::exists(path)) {
        if (m_feedback.mesaj(QStringLiteral("Atentionare"),
                             QStringLiteral("Vreti sa inlocuiti salvarea %1?").arg(native),
                             Feedback::Yes | Feedback::No | Feedback::DefaultNo,
                             MessageKind::Warning) != Answer::Yes)
            return;
        // The old archive is replaced only once the new one is complete, so it is not
        // deleted here; it must merely be replaceable.
        if (!CanReplaceFile(path)) {
            m_feedback.mesaj(QStringLiteral("Salvare"),
                             QStringLiteral("Fisierul %1 nu poate fi sters?").arg(native),
                             Feedback::Ok, MessageKind::Error);
            return;
        }
    }

    // Hidden before the write, which reports its own progress and problems through m_feedback.
    hide();
    const QString error = WriteDataArchive(m_state.places, path, m_feedback);
    // Only a successful save moves the start folder of later file dialogs.
    if (error.isEmpty())
        m_lastArchiveFolder = QFileInfo(path).absolutePath();
    // The window closes however the write ended, and the result box comes after it.
    finish();
    if (error.isEmpty())
        m_feedback.mesaj(QStringLiteral("Informatie"),
                         QStringLiteral("Salvare incheiata cu succes !"), Feedback::Ok,
                         MessageKind::Information);
    else
        m_feedback.mesaj(QStringLiteral("Salvare"), error, Feedback::Ok, MessageKind::Error);
}

void TForm21::LoadDate()
{
    // The button is already disabled in archive work by showEvent, but LoadDate is public and can
    // be called without the button.
    if (m_state.places.isArchiveWork())
        return;
    const QString path =
        m_dialogs->openFileName(this, QStringLiteral("Indicati salvarea precedenta Tarvelo"),
                                archiveFolder(), QStringLiteral("Salvare Tarvelo (*.tvl)"));
    if (path.isEmpty())
        return;
    // A dialog can return a typed name, so the path is checked to be an existing file before any
    // work starts.
    if (!QFileInfo(path).isFile()) {
        m_feedback.mesaj(
            QStringLiteral("Eroare"),
            QStringLiteral("Salvarea %1 nu exista !").arg(QDir::toNativeSeparators(path)),
            Feedback::Ok, MessageKind::Error);
        return;
    }

    hide();
    // The archive is taken apart and checked before the question, which says what it holds
    // and what the current data would lose.
    RestoreJob job(m_state.places, path);
    RestoreResult result = job.unpack(m_feedback);
    if (result == RestoreResult::Restored) {
        // Declining here closes the window with no message, and m_restored stays false, so the
        // current data are kept.
        if (!ConfirmRestore(m_feedback, path, job.preview())) {
            finish();
            return;
        }
        // replace is reached only after unpack returned Restored and the user confirmed; its own
        // result then picks the message below.
        result = job.replace(m_state.clock().now(), m_feedback);
    }
    // NoTempFolder and Failed can come either from unpack or from replace; job.error() holds the
    // detail shown for a failure.
    switch (result) {
    case RestoreResult::NoTempFolder:
        m_feedback.mesaj(QStringLiteral("Incarcare date"),
                         QStringLiteral("Nu pot scrie pe harddisk!"), Feedback::Ok,
                         MessageKind::Error);
        break;
    case RestoreResult::Failed:
        m_feedback.mesaj(QStringLiteral("Restaurare date"),
                         kRestoreFailedText + QLatin1Char('\n') + job.error(), Feedback::Ok,
                         MessageKind::Error);
        break;
    case RestoreResult::Restored: {
        const QString kept = RestoreKeptText(m_state.places, job.keptArchive());
        m_feedback.mesaj(QStringLiteral("Informatie"),
                         QStringLiteral("Restaurare incheiata cu succes !\n") +
                             (kept.isEmpty() ? QString() : kept + QLatin1Char('\n')) +
                             QStringLiteral("Va rog sa porniti programul din nou !"),
                         Feedback::Ok, MessageKind::Information);
        // Tells the caller of run that the data were replaced; the message already asks the user
        // to start the program again.
        m_restored = true;
        break;
    }
    }
    // Reached after every outcome, so each path that gets past the file checks closes the window.
    finish();
}
