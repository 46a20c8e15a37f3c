#pragma once

#include "startup/program_state.h"
#include "storage/data_source.h"
#include "storage/missing_tables.h"

#include <QStringList>

// What the start-up steps report while they run: the status line and the progress bar of
// the start-up window. Each call is also the moment to let the window repaint.
class StartupObserver
{
public:
    virtual ~StartupObserver() = default;
    virtual void status(const QString &text) { Q_UNUSED(text); }
    virtual void progressMaximum(int maximum) { Q_UNUSED(maximum); }
    virtual void progress(int value) { Q_UNUSED(value); }
    // The data steps changed the inflation history: every contract must be indexed again.
    // The steps themselves cannot index (that is the rates logic, above this layer).
    virtual void inflationChanged() {}
};

// Places of a local start: the program's directory and its Data folder, the machine
// directory, the user identity. Creates the data directory and records the program's place
// and version (GMT.dII: CALE and VER; the local TVLO.set: VER in section "56").
ProgramState PrepareProgramState(const QString &programDir, const QString &machineDir,
                                 const Clock &clock, const QString &userIdentity);

// The network check. With SERVERDB set, the database server it names is checked (CheckServer:
// an empty schema gets the program's tables) and, accepted, becomes the data source; SERVER is
// not looked at then. Otherwise, with SERVER set and a whole database there
// (HoldsWholeDatabase), the data directory becomes SERVER; nothing is written into it. A server
// or folder that cannot be used gives the error text to show (heading kServerErrorHeading),
// with the server's own reason, and work stays local.
[[nodiscard]] QString DecideNetworkWork(Places &places);
// The machine setting naming the database server: a libpq connection text, never a password.
inline const QString kDatabaseServerSetting = QStringLiteral("SERVERDB");
inline const QString kServerErrorHeading = QStringLiteral("Conectare server");

// What a start works on: the seven tables and the data settings file (the id counters). A
// folder lacking any of them is no database: a start there would fail on the first table it
// misses, and one without its settings file would hand out ids already in use.
QStringList DatabaseFiles();
bool HoldsWholeDatabase(const QString &folder);

// The templates that live beside the tables and travel with them in a backup.
QStringList DataTemplateFiles();

// Why the start of a dBase table file cannot be read as a table: `head` holds the file's first
// bytes (at least 65536 of them, or the whole file when shorter) and `size` its whole size.
// With `exactSize` the file must end right after the records its header counts (an end-of-file
// mark allowed): how the program leaves a table, and so how a backup holds it. Empty when it
// reads.
QString TableHeadProblem(const QByteArray &head, qint64 size, bool exactSize);
inline constexpr qsizetype kTableHeadBytes = 65536;

// A line of a settings file that reads: a section, a key=value pair, a comment or blank.
bool SettingsLineReads(const QString &line);
// Why `bytes` cannot be the data settings file: a line that is neither a section, a
// key=value pair, a comment nor blank. Empty when every line reads.
QString SettingsTextProblem(const QByteArray &bytes);

// How strictly a folder is looked at as a council's data.
enum class CouncilCheck {
    // A folder in use: the core tables Contract, Rate and Chitante, with headers that read;
    // records a killed write left past the header's count are tolerated, and a missing
    // settings file too (the start raises its counters from the ids in use).
    InUse,
    // A folder unpacked from a backup: besides the core tables, the data settings file must be
    // there and read, and every table present must be exactly as long as its header says.
    // Other tables may be missing: an older release did not have them.
    Archived,
};
// Why `folder` does not hold a council's data, in words to follow "nu contine datele
// programului: "; empty when it does. File names are matched without regard to case.
QString CouncilProblem(const QString &folder, CouncilCheck check);
bool HoldsCouncil(const QString &folder);

// A start on the server can still fail after the check (a damaged table, a lost connection),
// and then "Administrare" is out of reach: the failure offers the way back to local work.
inline const QString kLocalWorkQuestion =
    QStringLiteral("Nu pot lucra pe baza de date din retea!\nDoriti sa reveniti la lucrul local?\n"
                   "(se sterge calea serverului; apoi porniti programul din nou)");
// "&Da" to that question: SERVER and SERVERDB are emptied, so the next start works locally.
void ReturnToLocalWork(const QString &machineDir);

// The data steps of a local or archive start, in order: CreateMissingTables, TrimLog,
// DeployFiles, MigrateTables, the weekly pack. A pack that fails (a table in use) does not
// stop the start; its message is returned so that it can be shown. A refresh of the rate
// histories is written to the change log and, when Inflatie changed, told to the observer.
QStringList PrepareLocalData(const ProgramState &state, StartupObserver &observer);

// What the migration did to one rate history.
enum class RateHistoryRefresh {
    Untouched,
    Replaced,  // it held shipped rows only: made again as a new data directory gets it
    Completed, // it held rows a user entered or changed: the missing shipped rows were added
};

struct MigrationResult
{
    RateHistoryRefresh inflation = RateHistoryRefresh::Untouched;
    int inflationRowsAdded = 0; // with Completed
    RateHistoryRefresh penalties = RateHistoryRefresh::Untouched;
    int penaltyRowsAdded = 0;

    bool inflationChanged() const { return inflation != RateHistoryRefresh::Untouched; }
    // The change-log text of the refresh; empty when no history was touched.
    QString logText() const;
};

// Brings tables of older releases up to date: Contract gets its StopPen column, and an Inflatie
// shorter than the shipped history (as older releases shipped it) has its rate histories
// refreshed. A history holding shipped rows only is made again with the shipped rows; one
// holding rows a user entered or changed keeps every row and gets the shipped rows whose date
// it lacks.
[[nodiscard]] MigrationResult MigrateTables(const DataSource &dataDir);
void DeployFiles(const Places &places);
// The data directory's part of DeployFiles: the templates, without the program's icon, for
// work on a data directory that has no program beside it.
void DeployTemplates(const QString &folder);
// Packs the core tables once a week (weeks change on Saturday at midnight).
QStringList WeeklyPack(const DataSource &dataDir, const Clock &clock, StartupObserver &observer);
qint64 WeekNumber(const QDateTime &now);

// The status bar text of the working mode.
QString WorkingModeText(const Places &places);
