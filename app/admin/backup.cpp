#include "admin/backup.h"

#include "admin/backup_recovery.h"
#include "admin/data_copy.h"
#include "core/feedback.h"
#include "platform/machine_paths.h"
#include "storage/data_source.h"
#include "storage/dbf_table.h"
#include "storage/program_state.h"
#include "storage/settings.h"
#include "storage/startup_steps.h"
#include "storage/storage_error.h"
#include "storage/storage_transaction.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <filesystem>
#include <system_error>

namespace {

const QString kBackupFolderKey = QStringLiteral("CALESALVARI");

QString shown(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

// The progress bar follows the member being worked on, out of N. The archive reports between
// blocks of data, and the position is set at each report even when the member is the same:
// the progress window repaints there, so a large table does not freeze it.
ArchiveProgressFn followProgress(Feedback &feedback, const ArchiveProgressFn &also = {})
{
    return [&feedback, also](const ArchiveProgress &progress) {
        if (feedback.progressMaximum() != progress.memberCount)
            feedback.setProgressMaximum(progress.memberCount);
        feedback.setProgressPosition(progress.member);
        if (also)
            also(progress);
    };
}

// A folder's path as the system knows it, for comparing places written differently.
QString comparablePath(const QString &path)
{
    const QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();
    QString result = canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical;
    while (result.size() > 1 &&
           (result.endsWith(QLatin1Char('/')) || result.endsWith(QLatin1Char('\\'))))
        result.chop(1);
    return result;
}

bool samePlace(const QString &a, const QString &b)
{
    return !a.isEmpty() && !b.isEmpty() &&
           comparablePath(a).compare(comparablePath(b), Qt::CaseInsensitive) == 0;
}

// A file of a new name can be made in the folder and removed again.
bool folderTakesNewFiles(const QString &folder)
{
    for (int n = 0; n < 100; ++n) {
        const QString probe = QDir(folder).filePath(QStringLiteral("~tvl%1.tmp").arg(n));
        if (QFileInfo::exists(probe))
            continue;
        QFile file(probe);
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            return false;
        file.close();
        return file.remove();
    }
    return false;
}

// Only a DIR<n> of the temporary folder is ever removed as an archive work directory, so a
// slip in the places can never take the installed program's directory with it.
bool isArchiveWorkFolder(const Places &places, const QString &folder)
{
    const QFileInfo info(folder);
    return info.fileName().startsWith(QStringLiteral("DIR"), Qt::CaseInsensitive) &&
           samePlace(info.absolutePath(), places.tempFolder());
}

// The files that go with the data but are no part of the tables and settings: the templates
// a council edited. On a server they live in Places::dataFilesDir(), which may also hold a
// local database of its own; its tables and settings file never travel with the server's data.
QStringList filesBesideData(const QString &folder)
{
    const QStringList dataFiles = DatabaseFiles();
    QStringList files;
    for (const QString &file : IncarcaFisiere(folder)) {
        const QFileInfo info(file);
        const QString suffix = info.suffix().toLower();
        if (!dataFiles.contains(info.fileName(), Qt::CaseInsensitive) &&
            suffix != QStringLiteral("dbf") && suffix != QStringLiteral("mdx"))
            files.append(file);
    }
    return files;
}

// Copies `files` into `folder`, replacing files of those names; false when one fails.
bool copyFilesInto(const QStringList &files, const QString &folder)
{
    for (const QString &file : files) {
        const QString target = ResolveNoCase(folder, QFileInfo(file).fileName());
        if (QFileInfo::exists(target) && !QFile::remove(target))
            return false;
        if (!QFile::copy(file, target))
            return false;
    }
    return true;
}

// The data of a server written as a data folder into a fresh temporary folder, with the files
// that go with them, so that an archive of it restores anywhere. Empty with `error` set when
// it could not be made.
QString exportServerToTemp(const Places &places, Feedback &feedback, TempFolderLock &lock,
                           QString *error)
{
    const QString folder = ClaimTempFolder(places, QStringLiteral("GMT"), 0, 99, lock);
    if (folder.isEmpty()) {
        *error = kCopyFailedText;
        return {};
    }
    *error = CopyData(places.dataDir, folder, feedback);
    if (error->isEmpty() && !copyFilesInto(filesBesideData(places.dataFilesDir()), folder))
        *error = kCopyFailedText;
    if (error->isEmpty())
        return folder;
    DelDir(folder);
    lock.release();
    return {};
}

// Why a table of the council in `folder` cannot be the table it claims to be: a header that
// does not read, or more records announced than the file holds. Empty when all read.
QString damagedTableProblem(const QString &folder)
{
    for (const QString &name : DatabaseFiles()) {
        if (!name.endsWith(QStringLiteral(".dbf"), Qt::CaseInsensitive))
            continue;
        const QString path = ResolveNoCase(folder, name);
        QFile file(path);
        if (!file.exists())
            continue;
        QString why;
        if (!file.open(QIODevice::ReadOnly)) {
            why = file.errorString();
        } else {
            QByteArray bytes = file.read(32);
            if (const qint64 length = DbfHeader::announcedHeaderLength(bytes);
                length > bytes.size())
                bytes += file.read(length - bytes.size());
            static_cast<void>(DbfHeader::parse(bytes, file.size(), &why));
        }
        if (!why.isEmpty())
            return QStringLiteral("Tabela %1 este deteriorata: %2.")
                .arg(QFileInfo(path).fileName(), why);
    }
    return {};
}

// Reads the archive just written back into a folder of its own and holds it against the
// files it was made of: every member inflates with its check value, the names and sizes are
// the files', and every table's header reads with as many records as its size holds. The
// archive is named to the user as `target`, the place it is meant for.
QString checkWrittenArchive(const Places &places, const QString &archivePath, const QString &target,
                            const QStringList &files, Feedback &feedback)
{
    const QString failed =
        QStringLiteral("Salvarea %1 nu se citeste inapoi: %2").arg(shown(target));
    TempFolderLock lock;
    const QString folder = ClaimTempFolder(places, QStringLiteral("GMT"), 0, 99, lock);
    if (folder.isEmpty())
        return kCopyFailedText;
    QString why = DecompressFiles(archivePath, folder, followProgress(feedback));
    if (why.isEmpty()) {
        const QStringList read = IncarcaFisiere(folder);
        if (read.size() != files.size())
            why = QStringLiteral("are %1 fisiere in loc de %2").arg(read.size()).arg(files.size());
        for (qsizetype i = 0; why.isEmpty() && i < files.size(); ++i) {
            const QFileInfo original(files[i]);
            const QFileInfo member(read[i]);
            if (original.fileName() != member.fileName() || original.size() != member.size())
                why = QStringLiteral("%1 nu este cel salvat").arg(original.fileName());
        }
    }
    if (why.isEmpty())
        why = damagedTableProblem(folder);
    DelDir(folder);
    return why.isEmpty() ? QString() : failed.arg(why);
}

// Puts the checked archive in the target's place in one rename, replacing an older one.
QString replaceWith(const QString &written, const QString &target)
{
    std::error_code error;
    std::filesystem::rename(std::filesystem::path(written.toStdU16String()),
                            std::filesystem::path(target.toStdU16String()), error);
    if (!error)
        return {};
    return QStringLiteral("Nu pot pune salvarea in locul %1: %2")
        .arg(shown(target), QString::fromLocal8Bit(error.message()));
}

} // namespace

QString CopyDataToTemp(const Places &places, const QString &dataDir, TempFolderLock &lock,
                       QString *error)
{
    QString why;
    const QString folder = ClaimTempFolder(places, QStringLiteral("GMT"), 0, 99, lock);
    if (!folder.isEmpty()) {
        try {
            // The tables and TVLO.set are held under shared locks while they are copied, so a
            // contract is copied with its schedule and a payment with its lines, or without.
            ConsistentRead reading(dataDir);
            const QStringList files = IncarcaFisiere(dataDir);
            if (files.isEmpty())
                why = kCopyFailedText;
            for (const QString &file : files) {
                const QString target = QDir(folder).filePath(QFileInfo(file).fileName());
                QFile source(file);
                if (!source.copy(target)) {
                    why = QStringLiteral("Nu pot copia %1: %2")
                              .arg(shown(file), source.errorString());
                    break;
                }
                // The tables of the copy are detached before archiving, whatever their
                // source's mode.
                QFile::setPermissions(target, QFile::permissions(target) | QFile::ReadOwner |
                                                  QFile::WriteOwner);
            }
        } catch (const StorageError &failure) {
            why = failure.message();
        }
    } else {
        why = kCopyFailedText;
    }
    if (why.isEmpty())
        return folder;
    if (!folder.isEmpty()) {
        DelDir(folder);
        lock.release();
    }
    if (error)
        *error = why;
    return {};
}

QString WriteDataArchive(const Places &places, const QString &archivePath, Feedback &feedback,
                         const ArchiveOptions &options)
{
    QString copy;
    TempFolderLock lock;
    QString error;
    {
        ProgressScope progress(feedback, QStringLiteral("Pregatesc datele..."));
        if (IsServerSource(places.dataDir))
            copy = exportServerToTemp(places, feedback, lock, &error);
        else
            copy = CopyDataToTemp(places, places.dataDir, lock, &error);
    }
    if (copy.isEmpty())
        return error.isEmpty() ? kCopyFailedText : error;
    // Damaged tables make no backup: a nightly run that kept them would rotate the last good
    // archives away.
    if (const QString damaged = damagedTableProblem(copy); !damaged.isEmpty()) {
        DelDir(copy);
        return damaged + QStringLiteral(" Salvarea nu a fost facuta.");
    }

    for (const QString &file : IncarcaFisiere(copy)) {
        if (file.endsWith(QStringLiteral(".dbf"), Qt::CaseInsensitive))
            DetachIndex(file);
    }

    const QStringList files = IncarcaFisiere(copy);
    // Written and checked under a name of its own, so that an older archive at the target
    // gives way only to one that reads back whole.
    const QString written = archivePath + QStringLiteral(".~tmp");
    QFile::remove(written);
    {
        ProgressScope progress(feedback, QStringLiteral("Salvez datele..."));
        ArchiveOptions archiveOptions = options;
        archiveOptions.progress = followProgress(feedback, options.progress);
        error = CompressFiles(written, files, archiveOptions);
    }
    if (error.isEmpty()) {
        ProgressScope progress(feedback, QStringLiteral("Verific salvarea..."));
        error = checkWrittenArchive(places, written, archivePath, files, feedback);
    }
    DelDir(copy);
    if (error.isEmpty())
        error = replaceWith(written, archivePath);
    if (!error.isEmpty())
        QFile::remove(written);
    return error;
}

bool SaveToArchive(const Places &places, const QString &archivePath, Feedback &feedback,
                   const ArchiveOptions &options)
{
    const QString error = WriteDataArchive(places, archivePath, feedback, options);
    if (error.isEmpty())
        return true;
    feedback.mesaj(QStringLiteral("Salvare"), error, Feedback::Ok, MessageKind::Error);
    return false;
}

QString OpenArchive(const QString &archivePath, const QString &folder, Feedback &feedback)
{
    ProgressScope progress(feedback, QStringLiteral("Deschid baza de date..."));
    return DecompressFiles(archivePath, folder, followProgress(feedback));
}

QString ArchiveWorkFolder(const Places &places, TempFolderLock &lock)
{
    return ClaimTempFolder(places, QStringLiteral("DIR"), 1, 99, lock);
}

bool OpenArchiveWork(ProgramState &state, Feedback &feedback, TempFolderLock &lock)
{
    Places places = state.places;
    const QString workDir = ArchiveWorkFolder(places, lock);
    if (workDir.isEmpty())
        return false;
    places.programDir = workDir;
    places.dataDir = places.localDataDir();
    places.nonNetworkDataDir = places.dataDir;
    // An archive that cannot be read whole must not leave the program working on an empty
    // data directory that a save at exit would then write over the archive.
    if (!QDir().mkpath(places.dataDir) ||
        !OpenArchive(places.openedArchive, places.dataDir, feedback).isEmpty()) {
        DelDir(workDir);
        lock.release();
        return false;
    }
    QDir::setCurrent(workDir);
    state.places = places;
    return true;
}

bool EndArchiveWork(const Places &places)
{
    if (!places.isArchiveWork() || !isArchiveWorkFolder(places, places.programDir))
        return false;
    // The work directory is the current one; a folder in use cannot be removed everywhere.
    QDir::setCurrent(places.ensureTempFolder());
    return DelDir(places.programDir);
}

QString AutomaticBackupName(const QString &folder, const QDate &date)
{
    const QString stem = date.toString(QStringLiteral("ddMMyyyy")) + QLatin1Char('_');
    for (qint64 n = 0;; ++n) {
        const QString name = stem + QString::number(n) + QStringLiteral(".TVL");
        if (!QFileInfo::exists(ResolveNoCase(folder, name)))
            return QDir(folder).filePath(name);
    }
}

bool CanWriteTarget(const QString &target)
{
    const QFileInfo info(target);
    if (info.isDir() || !info.absoluteDir().exists())
        return false;
    if (!info.exists()) {
        QFile file(target);
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            return false;
        file.close();
        return file.remove();
    }
    // An existing archive is replaced by a new file renamed over it: it must be writable,
    // and its folder must take the new file.
    QFile file(target);
    if (!file.open(QIODevice::ReadWrite | QIODevice::ExistingOnly))
        return false;
    file.close();
    return folderTakesNewFiles(info.absolutePath());
}

bool CanReplaceFile(const QString &path)
{
    const QFileInfo info(path);
    return info.isFile() && info.isWritable() && folderTakesNewFiles(info.absolutePath());
}

QString AutomaticBackupFolder(const Places &places)
{
    const QString folder =
        MachineSettings(places.machineDir).ReadMachineSetting(kBackupFolderKey).trimmed();
    return folder == QStringLiteral("-") ? QString() : folder;
}

ExitSave AskClosingQuestions(const ProgramState &state, Feedback &feedback,
                             const QString &automaticBackupFolder)
{
    if (!state.administratorMode)
        return ExitSave::Nothing;
    const Feedback::Buttons yesNo = Feedback::Yes | Feedback::No;
    if (state.places.isArchiveWork() &&
        feedback.mesaj(QStringLiteral("Salvare modificari"),
                       QStringLiteral("Doriti sa salvati modificarile ?"), yesNo,
                       MessageKind::Confirmation) == Answer::Yes)
        return ExitSave::SaveBack;
    if (!state.places.isNetworkWork() && !automaticBackupFolder.isEmpty() &&
        feedback.mesaj(QStringLiteral("Salvare Automata"),
                       QStringLiteral("Doriti sa facem o copie la datele de azi?"), yesNo,
                       MessageKind::Confirmation) == Answer::Yes)
        return ExitSave::AutomaticBackup;
    return ExitSave::Nothing;
}

bool SaveAtExit(const ProgramState &state, Feedback &feedback, ExitSave choice,
                const QString &automaticBackupFolder, const ArchiveOptions &options)
{
    const Places &places = state.places;
    QString target;
    switch (choice) {
    case ExitSave::Nothing:
        return false;
    case ExitSave::SaveBack:
        if (!places.isArchiveWork())
            return false;
        target = places.openedArchive;
        break;
    case ExitSave::AutomaticBackup:
        if (automaticBackupFolder.isEmpty())
            return false;
        QDir().mkpath(automaticBackupFolder);
        target = AutomaticBackupName(automaticBackupFolder, state.clock().today());
        break;
    }
    if (!CanWriteTarget(target)) {
        feedback.mesaj(QStringLiteral("Salvare"),
                       QStringLiteral("Nu pot scrie in %1!").arg(shown(target)), Feedback::Ok,
                       MessageKind::Error);
        return false;
    }
    if (!SaveToArchive(places, target, feedback, options))
        return false;
    if (choice == ExitSave::SaveBack)
        EndArchiveWork(places);
    return true;
}

QString ManualSaveProblem(const Places &places, const QString &archivePath)
{
    const QString folder = QFileInfo(archivePath).absolutePath();
    if (samePlace(folder, places.dataDir) || samePlace(folder, places.nonNetworkDataDir))
        return QStringLiteral("Nu puteti salva aici!");
    return {};
}

QString WithArchiveExtension(const QString &path)
{
    if (path.isEmpty() || !QFileInfo(path).suffix().isEmpty())
        return path;
    return path + QStringLiteral(".tvl");
}

bool ConfirmRestore(Feedback &feedback)
{
    return feedback.mesaj(
               QStringLiteral("Incarcare date"),
               QStringLiteral("Prin preluarea datelor dintr-o salvare anterioara,\n"
                              "se sterg datele curente si sunt inlocuite cu cele din salvare!\n"
                              "Continuam operatiunea?"),
               Feedback::Yes | Feedback::No | Feedback::DefaultNo,
               MessageKind::Warning) == Answer::Yes;
}

RestoreResult RestoreFromArchive(const Places &places, const QString &archivePath,
                                 Feedback &feedback, QString *error, const RestoreStepFn &step)
{
    TempFolderLock lock;
    const QString folder = ClaimTempFolder(places, QStringLiteral("GMT"), 0, 99, lock);
    if (folder.isEmpty())
        return RestoreResult::NoTempFolder;
    QString why;
    {
        ProgressScope progress(feedback, QStringLiteral("Desfac baza de date..."));
        why = DecompressFiles(archivePath, folder, followProgress(feedback));
    }
    QStringList files;
    if (why.isEmpty()) {
        files = IncarcaFisiere(folder);
        if (files.isEmpty())
            why = QStringLiteral("Arhiva nu contine niciun fisier.");
    }
    if (why.isEmpty()) {
        if (step)
            step("extracted");
        if (IsServerSource(places.dataDir)) {
            // One transaction on the server: the data are the archive's or stay as they were.
            why = ReplaceData(folder, places.dataDir, feedback);
            if (why.isEmpty() && !copyFilesInto(filesBesideData(folder), places.dataFilesDir()))
                why = QStringLiteral("Datele au fost restaurate, dar sabloanele nu au putut fi "
                                     "copiate in %1.")
                          .arg(shown(places.dataFilesDir()));
        } else {
            why = ReplaceDataDirectory(places, files, step);
        }
    }
    DelDir(folder);
    if (error)
        *error = why;
    return why.isEmpty() ? RestoreResult::Restored : RestoreResult::Failed;
}
