#pragma once

#include "startup/program_state.h"
#include "storage/data_source.h"

#include <memory>

class Feedback;

// A data folder opened for one command, prepared as the program's start prepares its data:
// a restore that was cut short is undone (before anything looks at the folder, which such a
// restore may have left missing), the copies a killed run left in the temporary folder are
// removed, the folder is checked to hold a council (HoldsCouncil: a folder that does not is
// refused before anything is written into it), the tables and templates missing are written,
// and the id counters are raised above the ids in use. A folder opened to be replaced by a
// restore is neither checked nor prepared. The folder is the data directory; the folder that holds
// it takes the place of the program's directory (DataBAK and the restore's journal go there, as
// beside a program's own Data). The machine directory is this user's, shared with the windows of
// the program on this computer, whose temporary folders are held by the same locks.
//
// A database server (data_source.h) is opened instead when the source names one: its tables
// are made in an empty schema and a foreign one is refused (EnsureServerSchema), the counters
// are raised, and the templates go to the machine directory's Data folder
// (Places::dataFilesDir()), which also takes the program directory's place.
class DataFolder
{
public:
    // `waitSeconds`: how long a table that another program holds may keep the opening of a
    // folder waiting before it gives up. Throws CliFailure when the data cannot be worked on.
    // ToBegin: as ToWork, but a folder holding nothing at all becomes a new council (the
    // import of a council moving in from an older register).
    enum Opening { ToWork, ToBegin, ToReplace };
    DataFolder(const QString &source, const Clock &clock, Feedback &feedback, int waitSeconds,
               Opening opening = ToWork);

    ProgramState &state() { return m_state; }
    const Places &places() const { return m_state.places; }

private:
    void openFolder(const QString &folder, Feedback &feedback, int waitSeconds, Opening opening);
    void openServer(const DataSource &source);

    ProgramState m_state;
};

// Undoes a restore of `folder` that was cut short (its journal lies in the folder that holds
// it), telling `feedback` what was put back. Throws a CliFailure when it could not be undone
// or another program is restoring it now. Runs whether or not the folder exists.
void RecoverRestoreOf(const QString &folder, Feedback &feedback);

// Waits, up to `waitSeconds`, until no other program holds a table or the settings file of
// `folder` for writing. Throws a CliFailure naming the file still held at the end.
void WaitForFreeTables(const QString &folder, int waitSeconds);

// The clock of a command: the system's, or the day given by --date at the system's time of
// day, so that a report "as of" a day reads exactly as the windows make it on that day.
std::unique_ptr<Clock> CommandClock(const QDate &day);
