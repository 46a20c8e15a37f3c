#include "admin/backup.h"
#include "cli_failure.h"
#include "cli_options.h"
#include "data_folder.h"
#include "formats/dbf/dbf_header.h"
#include "storage/data_source.h"
#include "terminal_feedback.h"

#include <QDir>
#include <QFileInfo>

// The backup window's "Incarca o salvare anterioara" without the window: the archive is
// unpacked and checked whole before anything is touched, what it holds and what the current
// data lose is printed, the current data are kept as an archive in the backups folder and
// become DataBAK beside the data folder, and a failure puts everything back. The window's
// question is answered by --yes.

namespace {

} // namespace

int RunRestore(const QStringList &arguments)
{
    CliOptions options(QStringLiteral("restore --data DIR FISIER.tvl --yes"),
                       QStringLiteral("Inlocuieste datele cu cele dintr-o salvare anterioara; "
                                      "datele curente se pastreaza intr-o arhiva in directorul "
                                      "salvarilor si in DataBAK."));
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
    if (!options.isSet(kYesOption))
        throw UsageError(QStringLiteral("Restaurarea sterge datele curente si le inlocuieste cu "
                                        "cele din salvare: adaugati --yes pentru a continua."));
    if (!QFileInfo(archive).isFile())
        throw WorkFailed(
            QStringLiteral("Salvarea %1 nu exista !").arg(QDir::toNativeSeparators(archive)));

    const SystemClock clock;
    const DbfStampClock stampClock(clock);
    // The folder is replaced whatever it holds: it need not be a council yet.
    DataFolder data(folder, clock, feedback, options.waitSeconds(), DataFolder::ToReplace);
    RestoreJob job(data.places(), archive);
    RestoreResult result = job.unpack(feedback);
    if (result == RestoreResult::Restored) {
        const RestorePreview preview = job.preview();
        PrintLine(OneLine(RestorePreviewText(archive, preview)));
        if (!ConfirmRestore(feedback, archive, preview))
            throw UsageError(feedback.refusedQuestion());
        result = job.replace(clock.now(), feedback);
    }
    switch (result) {
    case RestoreResult::NoTempFolder:
        throw WorkFailed(QStringLiteral("Nu pot scrie pe harddisk!"));
    case RestoreResult::Failed:
        throw WorkFailed(kRestoreFailedText + QLatin1Char(' ') + OneLine(job.error()));
    case RestoreResult::Restored:
        break;
    }
    const QString kept = RestoreKeptText(data.places(), job.keptArchive());
    feedback.mesaj(QStringLiteral("Informatie"),
                   QStringLiteral("Restaurare incheiata cu succes !%1\nPorniti din nou programul "
                                  "pe statiile deschise !")
                       .arg(kept.isEmpty() ? QString() : QLatin1Char('\n') + kept),
                   Feedback::Ok, MessageKind::Information);
    return int(ExitCode::Done);
}
