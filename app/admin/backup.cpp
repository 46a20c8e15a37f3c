#include "admin/backup.h"

#include "admin/administration.h"
#include "admin/data_copy.h"
#include "common/feedback.h"
#include "contracts/contract_operations.h"
#include "core/storage_error.h"
#include "formats/dbf/dbf_table.h"
#include "platform/machine_paths.h"
#include "startup/backup_recovery.h"
#include "startup/program_state.h"
#include "startup/startup_steps.h"
#include "storage/data_source.h"
#include "storage/settings.h"
#include "storage/storage_transaction.h"
#include "storage/tables.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <algorithm>
#include <filesystem>
#include <system_error>

namespace {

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
    *error = CopyData(places.dataDir, DataSource::folder(folder), feedback);
    if (error->isEmpty() &&
        !CopyFilesInto(filesBesideData(places.dataFilesDir()), folder).isEmpty())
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
            ConsistentRead reading(DataSource::folder(dataDir));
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
        if (places.dataDir.isServer())
            copy = exportServerToTemp(places, feedback, lock, &error);
        else
            copy = CopyDataToTemp(places, places.dataDir.folderPath(), lock, &error);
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
    places.nonNetworkDataDir = places.localDataDir();
    places.dataDir = DataSource::folder(places.nonNetworkDataDir);
    // An archive that cannot be read whole must not leave the program working on an empty
    // data directory that a save at exit would then write over the archive.
    if (!QDir().mkpath(places.nonNetworkDataDir) ||
        !OpenArchive(places.openedArchive, places.nonNetworkDataDir, feedback).isEmpty()) {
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
    if ((places.dataDir.isFolder() && samePlace(folder, places.dataDir.folderPath())) ||
        samePlace(folder, places.nonNetworkDataDir))
        return QStringLiteral("Nu puteti salva aici!");
    return {};
}

QString WithArchiveExtension(const QString &path)
{
    if (path.isEmpty() || !QFileInfo(path).suffix().isEmpty())
        return path;
    return path + QStringLiteral(".tvl");
}

namespace {

// Larger than any template the program ships or a council edits.
constexpr qint64 kMaxTemplateBytes = 64 * 1024 * 1024;
constexpr qint64 kMaxSettingsBytes = 1024 * 1024;
constexpr qint64 kMaxJournalBytes = 1024 * 1024;

QString countText(qint64 count, const char *one, const char *many)
{
    return count == 1 ? QStringLiteral("1 %1").arg(QLatin1String(one))
                      : QStringLiteral("%1 %2").arg(count).arg(QLatin1String(many));
}

// What a restore does with each member of the archive, as it streams: the tables and the
// settings file of a council and its templates are written, a table whose header does not
// read or whose size disagrees with it refuses the archive before it is written, and anything
// else is left out. Names are matched without regard to case; a name twice is refused.
class MemberSorter
{
public:
    MemberDecision operator()(const QString &name, qint64 size, const QByteArray &head)
    {
        const QString folded = name.toLower();
        if (m_seen.contains(folded))
            return refuse(QStringLiteral("Salvarea cuprinde de doua ori fisierul %1.").arg(name));
        m_seen.insert(folded);
        const auto known = [&name](const QStringList &names) {
            return names.contains(name, Qt::CaseInsensitive);
        };
        if (name.compare(QStringLiteral("TVLO.set"), Qt::CaseInsensitive) == 0) {
            if (size > kMaxSettingsBytes)
                return refuse(QStringLiteral("Fisierul %1 din salvare are %2 octeti, prea multi "
                                             "pentru un fisier de setari.")
                                  .arg(name)
                                  .arg(size));
            return {};
        }
        if (known(DatabaseFiles())) {
            if (const QString why = TableHeadProblem(head, size, true); !why.isEmpty())
                return refuse(
                    QStringLiteral("Tabela %1 din salvare este deteriorata (%2).").arg(name, why));
            return {};
        }
        if (known(DataTemplateFiles())) {
            if (size > kMaxTemplateBytes)
                return refuse(QStringLiteral("Sablonul %1 din salvare are %2 octeti, prea multi "
                                             "pentru un sablon.")
                                  .arg(name)
                                  .arg(size));
            return {};
        }
        // A backup taken after a run was killed half way through a contract holds its journal:
        // the restored data need it to finish that contract at their next start.
        if (ContractWorkJournalId(name) > 0 && size <= kMaxJournalBytes)
            return {};
        m_leftOut.append(name);
        return {MemberDecision::Skip, {}};
    }
    const QStringList &leftOut() const { return m_leftOut; }

private:
    static MemberDecision refuse(const QString &why) { return {MemberDecision::Refuse, why}; }

    QSet<QString> m_seen;
    QStringList m_leftOut;
};

template <class Row, class Visit> void readRows(const DataSource &source, Visit &&visit)
{
    const Table<Row> table(source);
    if (table.exists())
        table.forEach(visit);
}

// The contract and payment ids of a data source.
struct DataIds
{
    QSet<qint64> contracts;
    QSet<qint64> payments;
};

DataIds idsOf(const DataSource &source)
{
    DataIds ids;
    readRows<Contract>(source, [&ids](const Contract &row) { ids.contracts.insert(row.IDCON); });
    readRows<PaymentLine>(source,
                          [&ids](const PaymentLine &row) { ids.payments.insert(row.IDCHIT); });
    return ids;
}

qint64 missingFrom(const QSet<qint64> &ids, const QSet<qint64> &kept)
{
    qint64 missing = 0;
    for (const qint64 id : ids)
        missing += kept.contains(id) ? 0 : 1;
    return missing;
}

} // namespace

QString RestorePreviewText(const QString &archivePath, const RestorePreview &preview)
{
    QStringList lines;
    if (preview.newestDay.isValid())
        lines.append(
            QStringLiteral("Salvarea %1 are date pana la %2 (ultima incasare, "
                           "ultimul contract sau ultima intrare in istoric).")
                .arg(shown(archivePath), preview.newestDay.toString(QStringLiteral("dd.MM.yyyy"))));
    else
        lines.append(QStringLiteral("Salvarea %1 nu are incasari, contracte sau istoric datat; "
                                    "fisierul ei este din %2.")
                         .arg(shown(archivePath),
                              preview.archiveTime.toString(QStringLiteral("dd.MM.yyyy HH:mm"))));
    if (preview.contractsLost < 0 || preview.paymentsLost < 0)
        lines.append(QStringLiteral("Datele curente nu pot fi citite: nu stiu ce se pierde."));
    else if (preview.contractsLost == 0 && preview.paymentsLost == 0)
        lines.append(QStringLiteral("Datele curente nu au contracte sau incasari care lipsesc "
                                    "din salvare."));
    else
        lines.append(QStringLiteral("Se pierd %1 si %2 din datele curente, care lipsesc din "
                                    "salvare.")
                         .arg(countText(preview.contractsLost, "contract", "contracte"),
                              countText(preview.paymentsLost, "incasare", "incasari")));
    if (!preview.keepFolder.isEmpty())
        lines.append(QStringLiteral("Datele curente se pastreaza intr-o arhiva in %1.")
                         .arg(shown(preview.keepFolder)));
    if (!preview.leftOut.isEmpty())
        lines.append(QStringLiteral("Nu se incarca din salvare, nefiind date ale programului: %1.")
                         .arg(preview.leftOut.join(QStringLiteral(", "))));
    return lines.join(QLatin1Char('\n'));
}

bool ConfirmRestore(Feedback &feedback, const QString &archivePath, const RestorePreview &preview)
{
    return feedback.mesaj(
               QStringLiteral("Incarcare date"),
               QStringLiteral("Prin preluarea datelor dintr-o salvare anterioara,\n"
                              "se sterg datele curente si sunt inlocuite cu cele din salvare!\n") +
                   RestorePreviewText(archivePath, preview) +
                   QStringLiteral("\nContinuam operatiunea?"),
               Feedback::Yes | Feedback::No | Feedback::DefaultNo,
               MessageKind::Warning) == Answer::Yes;
}

QString RestoreKeepFolder(const Places &places)
{
    // A folder inside the data would go to DataBAK with them, and from there at a later restore.
    const auto insideData = [&places](const QString &folder) {
        const QString path = comparablePath(folder) + QLatin1Char('/');
        return places.dataDir.isFolder() &&
               path.startsWith(comparablePath(places.dataDir.folderPath()) + QLatin1Char('/'),
                               Qt::CaseInsensitive);
    };
    QString folder;
    try {
        folder = QDir::fromNativeSeparators(AutomaticBackupFolder(places));
    } catch (const StorageError &) {
    }
    if (!folder.isEmpty() && !insideData(folder) &&
        (QFileInfo(folder).isDir() || QDir().mkpath(folder)))
        return folder;
    QStringList candidates = DefaultBackupCandidates();
    candidates.removeIf(insideData);
    return ChooseDefaultBackupFolder(candidates);
}

RestoreJob::RestoreJob(const Places &places, QString archivePath)
    : m_places(places), m_archive(std::move(archivePath))
{
}

RestoreJob::~RestoreJob()
{
    if (!m_folder.isEmpty())
        DelDir(m_folder);
}

RestoreResult RestoreJob::unpack(Feedback &feedback)
{
    m_folder = ClaimTempFolder(m_places, QStringLiteral("GMT"), 0, 99, m_lock);
    if (m_folder.isEmpty())
        return RestoreResult::NoTempFolder;
    MemberSorter sorter;
    {
        ProgressScope progress(feedback, QStringLiteral("Desfac baza de date..."));
        m_error =
            DecompressFiles(m_archive, m_folder, followProgress(feedback),
                            [&sorter](const QString &name, qint64 size, const QByteArray &head) {
                                return sorter(name, size, head);
                            });
    }
    m_leftOut = sorter.leftOut();
    if (m_error.isEmpty()) {
        if (const QString why = CouncilProblem(m_folder, CouncilCheck::Archived); !why.isEmpty())
            m_error = QStringLiteral("Salvarea nu contine datele programului: %1.").arg(why);
    }
    if (!m_error.isEmpty()) {
        // Nothing of a refused archive stays on disk.
        DelDir(m_folder);
        m_folder.clear();
        m_lock.release();
        return RestoreResult::Failed;
    }
    m_files = IncarcaFisiere(m_folder);
    return RestoreResult::Restored;
}

RestorePreview RestoreJob::preview() const
{
    RestorePreview preview;
    preview.leftOut = m_leftOut;
    preview.keepFolder = RestoreKeepFolder(m_places);
    preview.archiveTime = QFileInfo(m_archive).lastModified();
    DataIds saved;
    try {
        const DataSource archived = DataSource::folder(m_folder);
        saved = idsOf(archived);
        const auto later = [&preview](const QDate &day) {
            if (day.isValid() && (!preview.newestDay.isValid() || day > preview.newestDay))
                preview.newestDay = day;
        };
        readRows<LogEntry>(archived, [&](const LogEntry &row) { later(row.DATAL); });
        readRows<PaymentLine>(archived,
                              [&](const PaymentLine &row) { later(row.DATACHIT.toDate()); });
        readRows<Contract>(archived, [&](const Contract &row) { later(row.DATACON.toDate()); });
    } catch (const StorageError &) {
        // Checked whole by unpack(); a table that still fails to read dates nothing.
    }
    try {
        const DataIds current = idsOf(m_places.dataDir);
        preview.contractsLost = missingFrom(current.contracts, saved.contracts);
        preview.paymentsLost = missingFrom(current.payments, saved.payments);
    } catch (const StorageError &) {
    }
    return preview;
}

QString RestoreJob::keepCurrentData(const QDateTime &now, Feedback &feedback)
{
    const bool server = m_places.dataDir.isServer();
    const QStringList files =
        server ? QStringList() : IncarcaFisiere(m_places.dataDir.folderPath());
    if (!server && files.isEmpty())
        return {}; // nothing to lose
    const QString folder = RestoreKeepFolder(m_places);
    if (folder.isEmpty())
        return QStringLiteral("Nu am unde pastra datele curente: directorul salvarilor automate "
                              "nu poate fi creat.");
    const QString stem =
        QStringLiteral("Inainte_de_restaurare_") + now.toString(QStringLiteral("ddMMyyyy_HHmmss"));
    QString target = QDir(folder).filePath(stem + QStringLiteral(".TVL"));
    for (int n = 1; QFileInfo::exists(target); ++n)
        target = QDir(folder).filePath(QStringLiteral("%1_%2.TVL").arg(stem).arg(n));
    QString why;
    if (server) {
        why = WriteDataArchive(m_places, target, feedback);
    } else {
        // The files as they are, damaged or not: what is replaced must be there to go back to.
        ProgressScope progress(feedback, QStringLiteral("Pastrez datele curente..."));
        ArchiveOptions options;
        options.progress = followProgress(feedback);
        why = CompressFiles(target, files, options);
    }
    if (!why.isEmpty())
        return QStringLiteral("Datele curente nu au putut fi pastrate in %1: %2\nRestaurarea nu "
                              "s-a facut; datele au ramas neschimbate.")
            .arg(shown(target), why);
    m_kept = target;
    return {};
}

RestoreResult RestoreJob::replace(const QDateTime &now, Feedback &feedback,
                                  const RestoreStepFn &step)
{
    if (m_folder.isEmpty() || !m_error.isEmpty())
        return RestoreResult::Failed;
    if (step)
        step("extracted");
    // Data that a restore cut short may have left half made are not worth an archive: the
    // start puts them right first.
    if (m_places.dataDir.isFolder())
        m_error = RestoreCannotBegin(m_places);
    if (m_error.isEmpty())
        m_error = keepCurrentData(now, feedback);
    if (m_error.isEmpty()) {
        if (step)
            step("kept");
        if (m_places.dataDir.isServer()) {
            // One transaction on the server: the data are the archive's or stay as they were.
            m_error = ReplaceData(DataSource::folder(m_folder), m_places.dataDir, feedback);
            if (m_error.isEmpty() &&
                !CopyFilesInto(filesBesideData(m_folder), m_places.dataFilesDir()).isEmpty())
                m_error = QStringLiteral("Datele au fost restaurate, dar sabloanele nu au putut fi "
                                         "copiate in %1.")
                              .arg(shown(m_places.dataFilesDir()));
        } else {
            m_error = ReplaceDataDirectory(m_places, m_files, step);
        }
    }
    DelDir(m_folder);
    m_folder.clear();
    m_lock.release();
    return m_error.isEmpty() ? RestoreResult::Restored : RestoreResult::Failed;
}

QString RestoreKeptText(const Places &places, const QString &keptArchive)
{
    if (keptArchive.isEmpty())
        return {};
    if (places.dataDir.isServer())
        return QStringLiteral("Datele inlocuite sunt pastrate in arhiva %1.")
            .arg(shown(keptArchive));
    return QStringLiteral("Datele inlocuite sunt pastrate in arhiva %1 si in directorul %2.")
        .arg(shown(keptArchive),
             shown(ResolveNoCase(places.programDir, QStringLiteral("DataBAK"))));
}

RestoreResult RestoreFromArchive(const Places &places, const QString &archivePath,
                                 const QDateTime &now, Feedback &feedback, QString *error,
                                 const RestoreStepFn &step)
{
    RestoreJob job(places, archivePath);
    RestoreResult result = job.unpack(feedback);
    if (result == RestoreResult::Restored)
        result = job.replace(now, feedback, step);
    if (error)
        *error = job.error();
    return result;
}
