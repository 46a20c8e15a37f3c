#include "startup/backup_recovery.h"

#include "core/fixed_point.h"
#include "core/storage_error.h"
#include "formats/archive/archive.h"
#include "platform/machine_paths.h"
#include "platform/safe_file.h"
#include "startup/program_state.h"
#include "startup/startup_steps.h"
#include "storage/server/server_connection.h"
#include "storage/server/server_rows.h"
#include "storage/settings.h"
#include "storage/tables.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QRegularExpression>

namespace {

const QString kDataBackupName = QStringLiteral("DataBAK");
const QString kOldBackupName = QStringLiteral("DataBAK.vechi");
const QString kNewBackupName = QStringLiteral("DataBAK.nou");
const QString kJournalName = QStringLiteral("Restaurare.jnl");
const QString kRestoreRunningText =
    QStringLiteral("O restaurare a datelor este in curs.\nIncercati din nou dupa ce se incheie.");

bool exists(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

// Every regular file of the folder, empty ones included: what a data directory holds.
QStringList allFilesOf(const QString &folder)
{
    QStringList paths;
    const QFileInfoList entries =
        QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks);
    for (const QFileInfo &entry : entries)
        paths.append(entry.absoluteFilePath());
    return paths;
}

bool removeFiles(const QStringList &files)
{
    bool removed = true;
    for (const QString &file : files)
        removed = QFile::remove(file) && removed;
    return removed;
}

QString copyFileInto(const QString &file, const QString &folder)
{
    // A file of the same name in another case is the one replaced (the Windows way).
    const QString target = ResolveNoCase(folder, QFileInfo(file).fileName());
    QFile::remove(target);
    QFile source(file);
    if (!source.copy(target))
        return QStringLiteral("Nu pot copia fisierul %1: %2")
            .arg(QDir::toNativeSeparators(file), source.errorString());
    // A copy that is read-only (as its source may be) is made writable: the tables of a copy
    // are changed before archiving, and restored data are worked on.
    QFile::setPermissions(target,
                          QFile::permissions(target) | QFile::ReadOwner | QFile::WriteOwner);
    return {};
}

} // namespace

QString CopyFilesInto(const QStringList &files, const QString &folder)
{
    for (const QString &file : files) {
        if (QString error = copyFileInto(file, folder); !error.isEmpty())
            return error;
    }
    return {};
}

namespace {

// --- the journal of a restore's replace ------------------------------------------------------

// What the marker file records: the folders at play and how far the replace went. Before
// "fill" the data directory holds the previous data (or, when it was renamed, DataBAK does and
// the data directory is missing); from "fill" on, DataBAK holds the previous data whole and
// the data directory is being filled.
struct Journal
{
    QString path; // the marker file itself
    QString data;
    QString backup;    // DataBAK
    QString oldBackup; // the DataBAK an earlier restore left, set aside until the end
    QString newBackup; // where the previous data are copied when they cannot be renamed
    bool hadBackup = false;
    bool fill = false;
    bool moved = false; // the data directory was renamed to DataBAK (not copied)

    static Journal forPlaces(const QString &programDir, const QString &dataDir)
    {
        Journal journal;
        journal.path = ResolveNoCase(programDir, kJournalName);
        journal.data = dataDir;
        journal.backup = ResolveNoCase(programDir, kDataBackupName);
        journal.oldBackup = ResolveNoCase(programDir, kOldBackupName);
        journal.newBackup = ResolveNoCase(programDir, kNewBackupName);
        return journal;
    }

    QString write() const
    {
        const QJsonObject object{
            {QStringLiteral("data"), data},
            {QStringLiteral("backup"), backup},
            {QStringLiteral("oldBackup"), oldBackup},
            {QStringLiteral("newBackup"), newBackup},
            {QStringLiteral("hadBackup"), hadBackup},
            {QStringLiteral("phase"), fill ? QStringLiteral("fill") : QStringLiteral("backup")},
            {QStringLiteral("moved"), moved}};
        return SafeFile::writeWhole(path, QJsonDocument(object).toJson(),
                                    QStringLiteral("Nu pot scrie fisierul %1: %2"),
                                    QStringLiteral("Nu pot scrie jurnalul restaurarii."));
    }

    // False when the marker cannot be read as one of ours.
    bool read(const QString &markerPath)
    {
        QFile file(markerPath);
        if (!file.open(QIODevice::ReadOnly))
            return false;
        const QJsonObject object = QJsonDocument::fromJson(file.readAll()).object();
        path = markerPath;
        data = object.value(QStringLiteral("data")).toString();
        backup = object.value(QStringLiteral("backup")).toString();
        oldBackup = object.value(QStringLiteral("oldBackup")).toString();
        newBackup = object.value(QStringLiteral("newBackup")).toString();
        hadBackup = object.value(QStringLiteral("hadBackup")).toBool();
        const QString phase = object.value(QStringLiteral("phase")).toString();
        fill = phase == QStringLiteral("fill");
        moved = object.value(QStringLiteral("moved")).toBool();
        return !data.isEmpty() && !backup.isEmpty() && !oldBackup.isEmpty() &&
               !newBackup.isEmpty() && (fill || phase == QStringLiteral("backup"));
    }
};

// True when every file of folder `a` is in folder `b` with the same bytes: deleting `a` then
// loses nothing that `b` does not hold.
bool heldIn(const QString &a, const QString &b)
{
    for (const QString &path : allFilesOf(a)) {
        QFile mine(path);
        QFile theirs(QDir(b).filePath(QFileInfo(path).fileName()));
        if (!theirs.exists() || mine.size() != theirs.size() || !mine.open(QIODevice::ReadOnly) ||
            !theirs.open(QIODevice::ReadOnly))
            return false;
        while (!mine.atEnd()) {
            constexpr qint64 kChunk = 1 << 20;
            if (mine.read(kChunk) != theirs.read(kChunk))
                return false;
        }
    }
    return true;
}

// Puts the data the program is to work on back into the data directory after a replace that
// did not end, and the earlier DataBAK back in its place. Which folder holds those data is
// decided by what the folders hold, the journal's phase only breaking a tie: a folder a hand or
// a crash left empty or half filled never wins over a whole council. A folder is deleted only
// when it holds no council, when all its files are in the folder kept, or when it is the
// archive's data half copied while the previous data are whole in DataBAK: the only whole copy
// of a council is never deleted. The journal is removed last, so a run stopped here is taken
// up again by the next start.
QString putBack(const Journal &j, bool *keptArchiveData = nullptr)
{
    // Before the earlier DataBAK was set aside nothing had moved.
    const bool earlierAside = !j.hadBackup || exists(j.oldBackup);
    const bool dataWhole = HoldsCouncil(j.data);
    const bool backupWhole = earlierAside && HoldsCouncil(j.backup);
    QString keep = j.data;
    if (earlierAside) {
        if (j.fill)
            // DataBAK holds the previous data; the data directory, part of the archive's.
            keep = (backupWhole || !dataWhole) ? j.backup : j.data;
        else
            // The previous data are where they were, or in DataBAK once moved or copied there.
            keep = (dataWhole || (!backupWhole && exists(j.data))) ? j.data : j.backup;
    }
    const bool keepWhole = keep == j.data ? dataWhole : backupWhole;
    if (keptArchiveData)
        *keptArchiveData = j.fill && keep == j.data;

    const auto mayGo = [&](const QString &folder) {
        return folder != keep && (!HoldsCouncil(folder) || (keepWhole && heldIn(folder, keep)) ||
                                  (j.fill && folder == j.data && keep == j.backup && keepWhole));
    };
    const auto refused = [](const QString &folder) {
        return QStringLiteral("%1 cuprinde alte date decat cele puse la loc si nu a fost sters.")
            .arg(QDir::toNativeSeparators(folder));
    };
    const auto remove = [&](const QString &folder) -> QString {
        if (!exists(folder))
            return {};
        if (!mayGo(folder))
            return refused(folder);
        if (!DelDir(folder))
            return QStringLiteral("Nu pot sterge %1.").arg(QDir::toNativeSeparators(folder));
        return {};
    };

    if (keep == j.backup) {
        if (!exists(j.backup))
            return QStringLiteral("Datele anterioare nu se gasesc in %1.")
                .arg(QDir::toNativeSeparators(j.backup));
        if (exists(j.data)) {
            if (!mayGo(j.data))
                return refused(j.data);
            DelDir(j.data);
        }
        // The data directory may stay when it cannot be removed (a shared folder) or lie on
        // another drive: the data are then copied into it, and DataBAK goes once they are all
        // there.
        if (exists(j.data) || !QDir().rename(j.backup, j.data)) {
            if (!QDir().mkpath(j.data) || !removeFiles(allFilesOf(j.data)))
                return QStringLiteral("Nu pot sterge datele din %1.")
                    .arg(QDir::toNativeSeparators(j.data));
            if (QString error = CopyFilesInto(allFilesOf(j.backup), j.data); !error.isEmpty())
                return error;
            if (!heldIn(j.backup, j.data))
                return QStringLiteral("Datele din %1 nu au putut fi copiate intregi in %2.")
                    .arg(QDir::toNativeSeparators(j.backup), QDir::toNativeSeparators(j.data));
            if (!DelDir(j.backup))
                return QStringLiteral("Nu pot sterge %1.").arg(QDir::toNativeSeparators(j.backup));
        }
    } else if (earlierAside) {
        // A DataBAK this replace made: a copy of the data directory, whole or in part.
        if (QString error = remove(j.backup); !error.isEmpty())
            return error;
    }
    if (QString error = remove(j.newBackup); !error.isEmpty())
        return error;
    if (j.hadBackup && exists(j.oldBackup)) {
        if (QString error = remove(j.backup); !error.isEmpty())
            return error;
        if (!QDir().rename(j.oldBackup, j.backup))
            return QStringLiteral("Nu pot muta %1 in %2.")
                .arg(QDir::toNativeSeparators(j.oldBackup), QDir::toNativeSeparators(j.backup));
    }
    if (!QFile::remove(j.path))
        return QStringLiteral("Nu pot sterge fisierul %1.").arg(QDir::toNativeSeparators(j.path));
    return {};
}

// A folder set aside by a restore, deleted when what it holds is no council or `other` holds
// one.
bool removeSetAside(const QString &folder, const QString &other)
{
    if (!exists(folder))
        return true;
    if (HoldsCouncil(folder) && !HoldsCouncil(other))
        return false;
    return DelDir(folder);
}

void reach(const RestoreStepFn &step, const char *name)
{
    if (step)
        step(name);
}

const QStringList kCounterKeys = {QStringLiteral("IDCON"),  QStringLiteral("IDRATA"),
                                  QStringLiteral("IDCHIT"), QStringLiteral("IDP"),
                                  QStringLiteral("IDINF"),  QStringLiteral("IDLOG")};

// The largest value of every counter's id column of `Row`'s table, merged into `highest`. A
// server answers with its maximum; a folder's table is read through. A table that is missing
// or cannot be read is left to the operations that will report it.
template <class Row> void highestIdsOf(const DataSource &dataDir, QMap<QString, qint64> &highest)
{
    QList<std::pair<QString, qint64 Row::*>> ids;
    for (const ColumnBinding<Row> &binding : Row::definition().columns) {
        const auto *member = std::get_if<qint64 Row::*>(&binding.member);
        const QString name = QString::fromLatin1(binding.column.name);
        if (member && kCounterKeys.contains(name))
            ids.append({name, *member});
    }
    QMap<QString, qint64> found;
    try {
        const Table<Row> table(dataDir);
        if (ids.isEmpty() || !table.exists())
            return;
        if (table.isOnServer()) {
            QByteArrayList maxima;
            for (const auto &id : std::as_const(ids))
                maxima.append("coalesce(max(" + id.first.toLower().toLatin1() + "), 0)");
            const ServerResult result =
                ServerConnection::forSource(dataDir.connectionText())
                    .exec("SELECT " + maxima.join(", ") + " FROM " + ServerRows<Row>::name());
            for (int i = 0; i < ids.size(); ++i)
                found[ids[i].first] = server_sql::integerOf(result.value(0, i));
        } else {
            table.forEach([&](const Row &row) {
                for (const auto &[key, member] : ids)
                    found[key] = std::max(found.value(key), row.*member);
            });
        }
    } catch (const StorageError &) {
        return;
    }
    for (auto it = found.cbegin(); it != found.cend(); ++it)
        highest[it.key()] = std::max(highest.value(it.key()), it.value());
}

} // namespace

// --- temporary working folders ------------------------------------------------------------------

bool TempFolderLock::claim(const QString &folder)
{
    release();
    const QFileInfo info(folder);
    const QString lockPath =
        ResolveNoCase(info.absolutePath(), info.fileName() + QStringLiteral(".lck"));
    if (!m_file.open(lockPath, QIODevice::ReadWrite, LockKind::Exclusive, false, true))
        return false;
    m_folder = folder;
    m_lockPath = lockPath;
    return true;
}

void TempFolderLock::release()
{
    if (m_folder.isEmpty())
        return;
    // Removed while still locked, so that nobody locks the old file in between; where an open
    // file cannot be removed, it goes once closed unless someone has opened it meanwhile.
    const bool removed = QFile::remove(m_lockPath);
    m_file.close();
    if (!removed)
        QFile::remove(m_lockPath);
    m_folder.clear();
    m_lockPath.clear();
}

QString ClaimTempFolder(const Places &places, const QString &prefix, int first, int last,
                        TempFolderLock &lock)
{
    const QString temp = places.ensureTempFolder();
    for (int n = first; n <= last; ++n) {
        const QString candidate = ResolveNoCase(temp, prefix + QString::number(n));
        if (!lock.claim(candidate))
            continue;
        if ((!exists(candidate) || DelDir(candidate)) && !exists(candidate) &&
            QDir().mkpath(candidate))
            return candidate;
        lock.release();
    }
    return {};
}

QStringList RemoveTempLeftovers(const Places &places)
{
    QStringList removed;
    const QString temp = places.tempFolder();
    if (!QFileInfo(temp).isDir())
        return removed;
    static const QRegularExpression ours(QStringLiteral("^(GMT|DIR)[0-9]+(\\.lck)?$"),
                                         QRegularExpression::CaseInsensitiveOption);
    const QFileInfoList entries = QDir(temp).entryInfoList(
        QDir::Dirs | QDir::Files | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    for (const QFileInfo &entry : entries) {
        if (!ours.match(entry.fileName()).hasMatch())
            continue;
        const bool lockFile =
            entry.fileName().endsWith(QStringLiteral(".lck"), Qt::CaseInsensitive);
        if (!lockFile && !entry.isDir())
            continue;
        const QString folder =
            lockFile ? entry.absoluteFilePath().chopped(4) : entry.absoluteFilePath();
        TempFolderLock lock;
        if (!lock.claim(folder))
            continue; // in use by a copy that runs
        if (entry.isDir() && DelDir(folder))
            removed.append(folder);
        lock.release(); // a lock file left without its folder goes too
    }
    return removed;
}

// --- the restore's replace ----------------------------------------------------------------------

namespace {

QString unfinishedText(const QString &journal)
{
    return QStringLiteral("O restaurare anterioara nu s-a incheiat (%1).")
        .arg(QDir::toNativeSeparators(journal));
}

} // namespace

QString RestoreCannotBegin(const Places &places)
{
    const QString journal = ResolveNoCase(places.programDir, kJournalName);
    TempFolderLock running;
    if (!running.claim(journal))
        return kRestoreRunningText;
    return exists(journal) ? unfinishedText(journal) : QString();
}

QString ReplaceDataDirectory(const Places &places, const QStringList &files,
                             const RestoreStepFn &step)
{
    // Only a data folder is replaced this way; a server's data are replaced by ReplaceData.
    Journal j = Journal::forPlaces(places.programDir, places.dataDir.folderPath());
    // Held until the end, so that no start in another process takes this replace for one that
    // was killed and undoes it under our feet.
    TempFolderLock running;
    if (!running.claim(j.path))
        return kRestoreRunningText;
    // A replace that was never undone: the data directory may be incomplete, and the only
    // whole copy of the previous data may be in DataBAK.
    if (exists(j.path))
        return unfinishedText(j.path);
    if (!removeSetAside(j.oldBackup, j.data))
        return QStringLiteral("Nu pot sterge %1.").arg(QDir::toNativeSeparators(j.oldBackup));
    j.hadBackup = exists(j.backup);
    if (QString error = j.write(); !error.isEmpty())
        return error;
    reach(step, "journal");

    const QString error = [&]() -> QString {
        if (j.hadBackup && !QDir().rename(j.backup, j.oldBackup))
            return QStringLiteral("Nu pot muta %1.").arg(QDir::toNativeSeparators(j.backup));
        reach(step, "backup-aside");
        j.moved = QDir().rename(j.data, j.backup);
        if (!j.moved) {
            // The data directory cannot be moved (another drive, a network folder, a file in
            // use): DataBAK gets a copy of it, made aside and renamed when whole.
            if (exists(j.newBackup) && !DelDir(j.newBackup))
                return QStringLiteral("Nu pot sterge %1.")
                    .arg(QDir::toNativeSeparators(j.newBackup));
            if (!QDir().mkpath(j.newBackup))
                return QStringLiteral("Nu pot crea %1.").arg(QDir::toNativeSeparators(j.newBackup));
            if (QString why = CopyFilesInto(allFilesOf(j.data), j.newBackup); !why.isEmpty())
                return why;
            reach(step, "backup-copied");
            if (!QDir().rename(j.newBackup, j.backup))
                return QStringLiteral("Nu pot muta %1.").arg(QDir::toNativeSeparators(j.newBackup));
        }
        reach(step, "data-moved");
        j.fill = true;
        if (QString why = j.write(); !why.isEmpty())
            return why;
        if (j.moved ? !QDir().mkpath(j.data) : !removeFiles(allFilesOf(j.data)))
            return QStringLiteral("Nu pot pregati %1.").arg(QDir::toNativeSeparators(j.data));
        reach(step, "fill-begun");
        for (const QString &file : files) {
            if (QString why = copyFileInto(file, j.data); !why.isEmpty())
                return why;
            reach(step, "fill-half");
        }
        reach(step, "filled");
        if (!QFile::remove(j.path))
            return QStringLiteral("Nu pot sterge fisierul %1.")
                .arg(QDir::toNativeSeparators(j.path));
        return {};
    }();
    if (!error.isEmpty()) {
        if (const QString undo = putBack(j); !undo.isEmpty())
            return error + QLatin1Char('\n') + undo +
                   QStringLiteral("\nDatele anterioare sunt in %1.")
                       .arg(QDir::toNativeSeparators(j.backup));
        return error;
    }
    reach(step, "committed");
    removeSetAside(j.oldBackup, j.data);
    return {};
}

RestoreRecovery RecoverInterruptedRestore(const QString &programDir)
{
    RestoreRecovery recovery;
    const QString marker = ResolveNoCase(programDir, kJournalName);
    const bool traces = exists(marker) ||
                        exists(ResolveNoCase(programDir, kJournalName + QStringLiteral(".lck"))) ||
                        exists(ResolveNoCase(programDir, kOldBackupName)) ||
                        exists(ResolveNoCase(programDir, kNewBackupName));
    // Without a trace of a restore nothing is locked: the program directory may be read-only.
    if (!traces)
        return recovery;
    TempFolderLock running;
    if (!running.claim(marker)) {
        recovery.outcome = RestoreRecovery::InProgress;
        recovery.text = kRestoreRunningText;
        return recovery;
    }
    if (!exists(marker)) {
        // A restore that completed and was stopped while deleting what it set aside: DataBAK
        // holds the data it replaced.
        const QString backup = ResolveNoCase(programDir, kDataBackupName);
        for (const QString &name : {kOldBackupName, kNewBackupName})
            removeSetAside(ResolveNoCase(programDir, name), backup);
        return recovery;
    }
    Journal j;
    QString error;
    bool keptArchiveData = false;
    if (!j.read(marker))
        error =
            QStringLiteral("Fisierul %1 nu poate fi citit.").arg(QDir::toNativeSeparators(marker));
    else
        error = putBack(j, &keptArchiveData);
    if (error.isEmpty()) {
        recovery.outcome = RestoreRecovery::Undone;
        recovery.text =
            keptArchiveData
                ? QStringLiteral("Restaurarea datelor dintr-o salvare a fost intrerupta.\n"
                                 "Datele anterioare nu erau complete; au ramas datele aduse din "
                                 "salvare.\nPuteti relua restaurarea.")
                : QStringLiteral("Restaurarea datelor dintr-o salvare a fost intrerupta.\n"
                                 "Datele anterioare au fost puse la loc.\n"
                                 "Puteti relua restaurarea.");
        return recovery;
    }
    recovery.outcome = RestoreRecovery::Failed;
    recovery.text =
        QStringLiteral("Restaurarea datelor dintr-o salvare a fost intrerupta, iar "
                       "datele anterioare nu au putut fi puse la loc:\n%1\n"
                       "Datele anterioare sunt in %2.")
            .arg(error, QDir::toNativeSeparators(j.backup.isEmpty()
                                                     ? ResolveNoCase(programDir, kDataBackupName)
                                                     : j.backup));
    return recovery;
}

QStringList RaiseCountersToIdsInUse(const DataSource &dataDir)
{
    QMap<QString, qint64> highest;
    highestIdsOf<LogEntry>(dataDir, highest);
    highestIdsOf<Contract>(dataDir, highest);
    highestIdsOf<Installment>(dataDir, highest);
    highestIdsOf<PaymentLine>(dataDir, highest);
    highestIdsOf<PenaltyRate>(dataDir, highest);
    highestIdsOf<InflationRate>(dataDir, highest);
    highestIdsOf<RateSnapshot>(dataDir, highest);
    QStringList raised;
    const DataSettings settings(dataDir);
    for (auto it = highest.cbegin(); it != highest.cend(); ++it) {
        const qint64 next =
            FixedPoint4::parse(settings.PeekCounter(it.key())).value_or(FixedPoint4()).wholePart();
        if (next > it.value())
            continue;
        // One counter step past the highest id: whatever another workstation draws meanwhile
        // only moves it further.
        settings.NextIds(it.key(), it.value() + 1 - next);
        raised.append(it.key());
    }
    return raised;
}
