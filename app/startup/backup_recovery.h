#pragma once

#include "platform/file_lock.h"
#include "storage/data_source.h"

#include <QString>
#include <QStringList>

#include <functional>

struct Places;

// A working folder of the temporary folder (GMT<n>, DIR<n>) held by this process. A lock on
// the file <name>.lck beside the folder says that the folder is in use, so another running
// copy of the program (another user of the same machine directory) neither takes it nor
// cleans it away; a folder whose lock nobody holds was left by a run that did not end well.
class TempFolderLock
{
public:
    TempFolderLock() = default;
    ~TempFolderLock() { release(); }
    TempFolderLock(const TempFolderLock &) = delete;
    TempFolderLock &operator=(const TempFolderLock &) = delete;

    // Takes the lock of `folder` (the folder itself is not touched); false when another
    // process, or another lock of this one, holds it.
    [[nodiscard]] bool claim(const QString &folder);
    // Lets the folder go; the folder stays as it is, its lock file goes.
    void release();
    bool holds() const { return !m_folder.isEmpty(); }
    const QString &folder() const { return m_folder; }

private:
    LockedFile m_file;
    QString m_folder;
    QString m_lockPath;
};

// A fresh empty folder <temp>/<prefix><n> for n from `first` to `last`, held by `lock`: the
// first one nobody holds, a leftover of that name deleted first. Empty when none can be had.
QString ClaimTempFolder(const Places &places, const QString &prefix, int first, int last,
                        TempFolderLock &lock);

// Deletes the GMT<n> and DIR<n> folders of the temporary folder that no running copy holds:
// whole copies of the data left by a save, a restore or an archive work that was killed.
// Returns the folders removed.
QStringList RemoveTempLeftovers(const Places &places);

// Copies `files` into `folder`, each replacing a file of its name (in any case) there, and makes
// the copies writable. The reason of the first copy that failed, empty when all were made.
QString CopyFilesInto(const QStringList &files, const QString &folder);

// Called with the name of each step of a restore as it is reached ("extracted", "kept" once
// the current data are kept as an archive, then the replace's "journal", "backup-aside",
// "backup-copied", "data-moved", "fill-begun", "fill-half", "filled", "committed"); tests
// stop a process there.
using RestoreStepFn = std::function<void(const char *step)>;

// Why a restore over the data directory cannot begin now: another one is running (it holds
// the journal's lock) or one was cut short and not yet undone (its journal is there). Empty
// when it can; ReplaceDataDirectory checks again under the lock.
[[nodiscard]] QString RestoreCannotBegin(const Places &places);

// Puts `files` (a checked, extracted archive) in the place of the data directory; the data
// directory becomes <program directory>/DataBAK. Every step is journaled in a marker file of
// the program directory, written before the first change and removed once the new data are
// complete, so that a run killed half way is undone at the next start. An older DataBAK is
// set aside and deleted only after that. A failure undoes what was done; returns the error.
[[nodiscard]] QString ReplaceDataDirectory(const Places &places, const QStringList &files,
                                           const RestoreStepFn &step = {});

// What the start found of a restore that did not end.
struct RestoreRecovery
{
    enum Outcome { Nothing, Undone, Failed, InProgress };
    Outcome outcome = Nothing;
    QString text; // the message to show when something was found

    // The data directory may be incomplete: nothing may open it.
    bool stopsTheStart() const { return outcome == Failed || outcome == InProgress; }
};
inline const QString kRestoreRecoveryHeading = QStringLiteral("Restaurare date");

// Run at start before anything opens or even looks for the data: a restore's journal left in
// the program directory means the replace was interrupted; the data and DataBAK are put back.
// Which folder holds the data to work on is decided by what the folders hold (HoldsCouncil),
// the journal's phase only breaking a tie: the previous data when they are whole, else
// whichever is whole. A folder is deleted only when it holds no council or nothing that the
// folder kept lacks, so the only whole copy of a council is never deleted. A failure keeps
// the journal (the next start tries again) and must stop the program, since the data
// directory may be incomplete. Also deletes the set-aside folders of a restore that completed
// but was stopped before removing them, unless one of them holds the only whole council. A restore
// still running in another process (the command-line program beside the windows) holds the
// journal's lock: it is left alone and the start stops (InProgress).
RestoreRecovery RecoverInterruptedRestore(const QString &programDir);

// Raises every id counter of the data settings file that is not above the highest id its
// tables use (IDCON, IDRATA, IDCHIT, IDP, IDINF, IDLOG, over every table holding that column),
// so that no id in use is ever drawn again after the settings file was lost or replaced. A
// table that cannot be read is left to the operations that will report it. Returns the
// counters raised.
QStringList RaiseCountersToIdsInUse(const DataSource &dataDir);
