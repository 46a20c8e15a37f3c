#pragma once

#include "formats/archive/archive.h"
#include "startup/backup_recovery.h"
#include "startup/program_state.h"
#include "storage/data_source.h"

#include <QDate>
#include <QDateTime>
#include <QString>

class Feedback;
struct ProgramState;

// Saving the data directory into a .tvl archive, restoring it, working on an opened archive
// and the backup made when the program closes. Functions that can fail return an empty text
// on success and the error text otherwise, unless they say they show their own message box.

inline const QString kCopyFailedText = QStringLiteral("Nu pot scrie pe harddisk!!");
inline const QString kRestoreFailedText = QStringLiteral("Restaurare esuata!");

// A fresh temporary folder (GMT<n>, held by `lock` while it is used) holding a copy of every
// non-empty file of `dataDir`, taken while the tables and TVLO.set are held under shared locks
// (ConsistentRead), so that the copy is one moment of the data. Empty, with `error` saying
// why, when there is no fresh folder, nothing to copy, or a file could not be locked or
// copied (a copy missing a table must never become a backup).
[[nodiscard]] QString CopyDataToTemp(const Places &places, const QString &dataDir,
                                     TempFolderLock &lock, QString *error = nullptr);

// Copies the data directory aside (CopyDataToTemp), refuses a copy whose tables are damaged,
// detaches every table from its index and writes the archive beside `archivePath`; the
// archive is then read back and checked against the copy (members inflate, names and sizes
// agree, the tables' headers and record counts read), and only then renamed into place, so
// an older archive of that name survives any failure. Data on a database server are copied out
// as a data folder (CopyData) with the templates of Places::dataFilesDir(), so the archive
// restores into a folder or a server alike. Shows the progress window; no box.
[[nodiscard]] QString WriteDataArchive(const Places &places, const QString &archivePath,
                                       Feedback &feedback, const ArchiveOptions &options = {});

// WriteDataArchive for the automatic backup and the save-back of an opened archive; a
// failure is shown in an error box headed "Salvare". True when the archive was written.
[[nodiscard]] bool SaveToArchive(const Places &places, const QString &archivePath,
                                 Feedback &feedback, const ArchiveOptions &options = {});

// Unpacks the archive into `folder` under the progress text "Deschid baza de date...".
[[nodiscard]] QString OpenArchive(const QString &archivePath, const QString &folder,
                                  Feedback &feedback);

// The archive work directory <temp>/DIR<n>, n from 1 to 99: the first that no running copy
// holds and that does not exist or can be deleted with its content (it is). Held by `lock`
// for as long as the work lasts. Empty when none can be had.
QString ArchiveWorkFolder(const Places &places, TempFolderLock &lock);

// Start-up in archive work: takes an archive work directory, moves the program and data
// directories there, unpacks the opened archive into the data directory and makes the work
// directory the current one. False, with the places unchanged, when no work directory can be
// had or the archive cannot be unpacked: the program must not go on with other data as if
// they were the archive's.
[[nodiscard]] bool OpenArchiveWork(ProgramState &state, Feedback &feedback, TempFolderLock &lock);

// The end of archive work: deletes the archive work directory (only a DIR<n> of the
// temporary folder), leaving the current directory. True when it was deleted; a directory
// left behind is removed at the next start, so callers need not act on it.
bool EndArchiveWork(const Places &places);

// <folder>/<DDMMYYYY>_<n>.TVL with the smallest n from 0 for which no file of that name
// exists (in any letter case).
QString AutomaticBackupName(const QString &folder, const QDate &date);

// True when `target` can be written: a new file can be made in its folder and removed, and
// an existing target can be replaced. An existing archive is never truncated by the test.
[[nodiscard]] bool CanWriteTarget(const QString &target);

// The automatic-backup folder of the machine settings (CALESALVARI); empty when none is set
// ("-" switches the automatic backup off).
QString AutomaticBackupFolder(const Places &places);

// What the closing questions chose.
enum class ExitSave { Nothing, SaveBack, AutomaticBackup };

// The closing questions, only in administrator mode: "Salvare modificari" in archive work,
// then, unless that saved, "Salvare Automata" when the data directory is the non-network one
// and an automatic-backup folder is set.
ExitSave AskClosingQuestions(const ProgramState &state, Feedback &feedback,
                             const QString &automaticBackupFolder);

// The backup at exit as chosen: a save-back writes the opened archive and then removes the
// archive work directory (only after the archive was written); an automatic backup goes to
// the next free name of the folder, which is created when missing. A target that cannot be
// written gets "Nu pot scrie in <target>!" and nothing is saved. Shows its own boxes; true
// when an archive was written.
[[nodiscard]] bool SaveAtExit(const ProgramState &state, Feedback &feedback, ExitSave choice,
                              const QString &automaticBackupFolder,
                              const ArchiveOptions &options = {});

// Why a manual save may not go to `archivePath` ("Nu puteti salva aici!" when its folder is
// the data directory in use or the non-network one), or empty.
[[nodiscard]] QString ManualSaveProblem(const Places &places, const QString &archivePath);

// `path` with ".tvl" appended when the name has no extension.
QString WithArchiveExtension(const QString &path);

// True when the existing file at `path` can be replaced by a new archive.
[[nodiscard]] bool CanReplaceFile(const QString &path);

// What a restore found before it replaces anything, for its question.
struct RestorePreview
{
    // The newest day of the archive's payments, contracts and change-log entries; invalid when
    // it holds none, and then the archive file's time of change stands for its date.
    QDate newestDay;
    QDateTime archiveTime;
    // What the current data hold that the archive does not, and so is lost: contracts by
    // IDCON, payments by their receipt id (IDCHIT). -1 when the current data cannot be read.
    qint64 contractsLost = -1;
    qint64 paymentsLost = -1;
    // Members of the archive that are no data of the program: read and checked, never put in
    // place.
    QStringList leftOut;
    // Where the current data are kept as an archive before they are replaced.
    QString keepFolder;
};

// The question every restore asks before it replaces the data: the three lines of the box
// "Incarcare date", what the archive holds and what is lost; it opens on "&Nu" and only an
// explicit "Da" lets the restore go on.
[[nodiscard]] bool ConfirmRestore(Feedback &feedback, const QString &archivePath,
                                  const RestorePreview &preview);
// The question's lines about the archive, also printed by the command line.
QString RestorePreviewText(const QString &archivePath, const RestorePreview &preview);

// The folder where a restore keeps the data it replaces: the automatic backups' folder, or the
// default backups folder when none is set (made when missing). Empty when none can be had.
QString RestoreKeepFolder(const Places &places);

enum class RestoreResult { Restored, NoTempFolder, Failed };

// A restore in its two halves, so that the question can be asked between them. unpack() takes
// the archive apart in a temporary folder under the progress text "Desfac baza de date..."
// and checks that it holds a council (CouncilProblem, Archived): the core tables with headers
// that read and sizes that agree with them, a data settings file that reads; the other known
// tables and the templates are taken too, and any other member is left out, never written.
// Nothing of the data is touched by it. replace() first writes the current data, as they are,
// into the archive <keep folder>/Inainte_de_restaurare_<DDMMYYYY>_<HHMMSS>.TVL (no data, no
// archive), then puts the archive's files in place of the data directory, which becomes
// "<program dir>/DataBAK" (ReplaceDataDirectory, journaled); on a database server the tables
// and settings are replaced in one transaction (ReplaceData) and the templates copied into
// Places::dataFilesDir(). When the current data cannot be kept, nothing is replaced. Any
// failure leaves the data as they were. Shows no box. `step` is told "extracted" and then the
// steps of the replace.
class RestoreJob
{
public:
    RestoreJob(const Places &places, QString archivePath);
    ~RestoreJob();
    RestoreJob(const RestoreJob &) = delete;
    RestoreJob &operator=(const RestoreJob &) = delete;

    [[nodiscard]] RestoreResult unpack(Feedback &feedback);
    // After a successful unpack(); reads the current data.
    RestorePreview preview() const;
    [[nodiscard]] RestoreResult replace(const QDateTime &now, Feedback &feedback,
                                        const RestoreStepFn &step = {});

    const QString &error() const { return m_error; }
    // The archive that holds the data replaced; empty when there were none to keep.
    const QString &keptArchive() const { return m_kept; }

private:
    QString keepCurrentData(const QDateTime &now, Feedback &feedback);

    Places m_places;
    QString m_archive;
    TempFolderLock m_lock;
    QString m_folder;
    QStringList m_files;
    QStringList m_leftOut;
    QString m_error;
    QString m_kept;
};

// Where the data a restore replaced are kept, as its success message says it: the archive
// written before the replace and, in a folder, DataBAK. Empty when nothing was kept.
QString RestoreKeptText(const Places &places, const QString &keptArchive);

// unpack() and replace() without a question, for work that asked it before.
[[nodiscard]] RestoreResult RestoreFromArchive(const Places &places, const QString &archivePath,
                                               const QDateTime &now, Feedback &feedback,
                                               QString *error = nullptr,
                                               const RestoreStepFn &step = {});
