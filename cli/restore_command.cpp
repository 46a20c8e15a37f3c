#include "admin/backup.h"
#include "cli_failure.h"
#include "cli_options.h"
#include "data_folder.h"
#include "storage/data_source.h"
#include "terminal_feedback.h"

#include <QDir>
#include <QFileInfo>

// The backup window's "Incarca o salvare anterioara" without the window: the archive is
// unpacked and checked whole before anything is touched, the data directory becomes DataBAK
// beside it, and a failure puts everything back. The window's question is answered by --yes.

namespace {

const QString kYesOption = QStringLiteral("yes");

} // namespace

int RunRestore(const QStringList &arguments)
{
    CliOptions options(QStringLiteral("restore --data DIR FISIER.tvl --yes"),
                       QStringLiteral("Inlocuieste datele cu cele dintr-o salvare anterioara; "
                                      "datele curente raman in DataBAK."));
    options.addDataFolderOptions();
    options.addPositional(QStringLiteral("FISIER.tvl"), QStringLiteral("salvarea de incarcat"));
    options.addOption(kYesOption, QString(),
                      QStringLiteral("confirma inlocuirea datelor curente (obligatoriu)"));
    if (!options.parse(arguments))
        return int(ExitCode::Done);
    const QString folder = options.required(kDataOption);
    const QString archive =
        QDir::cleanPath(QFileInfo(options.positional().first()).absoluteFilePath());

    TerminalFeedback feedback(options.isSet(kYesOption));
    if (!ConfirmRestore(feedback))
        throw UsageError(QStringLiteral("Restaurarea sterge datele curente si le inlocuieste cu "
                                        "cele din salvare: adaugati --yes pentru a continua."));
    if (!QFileInfo(archive).isFile())
        throw WorkFailed(
            QStringLiteral("Salvarea %1 nu exista !").arg(QDir::toNativeSeparators(archive)));

    const SystemClock clock;
    DataFolder data(folder, clock, feedback, options.waitSeconds());
    QString error;
    switch (RestoreFromArchive(data.places(), archive, feedback, &error)) {
    case RestoreResult::NoTempFolder:
        throw WorkFailed(QStringLiteral("Nu pot scrie pe harddisk!"));
    case RestoreResult::Failed:
        throw WorkFailed(kRestoreFailedText + QLatin1Char(' ') + error);
    case RestoreResult::Restored:
        break;
    }
    // A server keeps no copy of the data replaced: a backup taken before is the way back.
    const QString kept = IsServerSource(data.places().dataDir)
                             ? QString()
                             : QStringLiteral("\nDatele anterioare sunt in %1.")
                                   .arg(QDir::toNativeSeparators(data.places().programDir +
                                                                 QStringLiteral("/DataBAK")));
    feedback.mesaj(QStringLiteral("Informatie"),
                   QStringLiteral("Restaurare incheiata cu succes !%1\nPorniti din nou programul "
                                  "pe statiile deschise !")
                       .arg(kept),
                   Feedback::Ok, MessageKind::Information);
    return int(ExitCode::Done);
}
