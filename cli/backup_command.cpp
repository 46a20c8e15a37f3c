#include "admin/backup.h"
#include "archive_rotation.h"
#include "cli_failure.h"
#include "cli_options.h"
#include "data_folder.h"
#include "formats/dbf/dbf_header.h"
#include "terminal_feedback.h"

#include <QDir>
#include <QFileInfo>

// The backup window's "Salveaza o copie a datelor" without the window: the same checks of the
// target, the same archive written aside and renamed into place, and, for a nightly run, the
// automatic backup's names in a folder and the older archives removed once the new one is whole.

namespace {

const QString kKeepOption = QStringLiteral("keep");

// The archive to write: a folder gets the automatic backup's next free name of `today`.
QString archivePath(const QString &out, const QDate &today)
{
    const QFileInfo target(out);
    if (target.isDir())
        return AutomaticBackupName(QDir::cleanPath(target.absoluteFilePath()), today);
    return WithArchiveExtension(QDir::cleanPath(target.absoluteFilePath()));
}

} // namespace

int RunBackup(const QStringList &arguments)
{
    CliOptions options(
        QStringLiteral("backup --data DIR --out FISIER.tvl|DIR [--keep N] [--yes]"),
        QStringLiteral("Salveaza o copie a datelor intr-o arhiva .tvl, ca fereastra de salvare."));
    options.addDataFolderOptions();
    options.addOption(kOutOption, QStringLiteral("FISIER.tvl|DIR"),
                      QStringLiteral("arhiva de scris; intr-un director, numele salvarii automate "
                                     "(zzllaaaa_n.TVL)"));
    options.addOption(kKeepOption, QStringLiteral("N"),
                      QStringLiteral("pastreaza cele mai noi N arhive .tvl din director, "
                                     "cea noua inclusiv"));
    options.addOption(kYesOption, QString(), QStringLiteral("inlocuieste o arhiva existenta"));
    if (!options.parse(arguments))
        return int(ExitCode::Done);
    const QString folder = options.required(kDataOption);
    const QString out = options.required(kOutOption);
    const int keep =
        options.isSet(kKeepOption) ? int(qMin<qint64>(options.number(kKeepOption, 1), 1 << 20)) : 0;

    const SystemClock clock;
    const DbfStampClock stampClock(clock);
    TerminalFeedback feedback(options.isSet(kYesOption));
    const QString path = archivePath(out, clock.today());
    const QString native = QDir::toNativeSeparators(path);
    // Asked before the data folder is opened: a refusal touches nothing.
    const bool replacing = QFileInfo::exists(path);
    if (replacing && feedback.mesaj(QStringLiteral("Atentionare"),
                                    QStringLiteral("Vreti sa inlocuiti salvarea %1?").arg(native),
                                    Feedback::Yes | Feedback::No | Feedback::DefaultNo,
                                    MessageKind::Warning) != Answer::Yes)
        throw UsageError(
            QStringLiteral("Salvarea %1 exista; adaugati --yes pentru a o inlocui.").arg(native));

    DataFolder data(folder, clock, feedback, options.waitSeconds());
    if (const QString problem = ManualSaveProblem(data.places(), path); !problem.isEmpty())
        throw WorkFailed(problem);
    // The old archive is replaced only once the new one is complete; it must merely be
    // replaceable.
    if (replacing && !CanReplaceFile(path))
        throw WorkFailed(QStringLiteral("Fisierul %1 nu poate fi sters?").arg(native));
    if (const QString error = WriteDataArchive(data.places(), path, feedback); !error.isEmpty())
        throw WorkFailed(error);

    if (keep > 0) {
        QString error;
        RemoveOlderArchives(path, keep, &error);
        if (!error.isEmpty())
            throw WorkFailed(error);
    }
    return int(ExitCode::Done);
}
