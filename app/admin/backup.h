#pragma once

#include "admin/archive.h"
#include "admin/backup_recovery.h"

#include <QDate>
#include <QString>

class Feedback;
struct Places;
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

// The question every restore asks first, since the current data are replaced; it opens on
// "&Nu" and only an explicit "Da" lets the restore go on.
[[nodiscard]] bool ConfirmRestore(Feedback &feedback);

// The restore: unpacks and checks the whole archive in a temporary folder under the progress
// text "Desfac baza de date..." before anything else; only then is the data directory moved
// to "<program dir>/DataBAK" and the archive's files put in its place (ReplaceDataDirectory,
// journaled). On a database server the tables and settings are replaced in one transaction
// (ReplaceData) and the archive's templates copied into Places::dataFilesDir(); there is no
// DataBAK. Any failure leaves the data as they were. Shows no box. `step` is told
// "extracted" and then the steps of the replace.
enum class RestoreResult { Restored, NoTempFolder, Failed };
[[nodiscard]] RestoreResult RestoreFromArchive(const Places &places, const QString &archivePath,
                                               Feedback &feedback, QString *error = nullptr,
                                               const RestoreStepFn &step = {});
