#pragma once

#include "storage/program_state.h"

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
};

// Places of a local start: the program's directory and its Data folder, the machine
// directory, the user identity. Creates the data directory and records the program's place
// and version (GMT.dII: CALE and VER; the local TVLO.set: VER in section "56").
ProgramState PrepareProgramState(const QString &programDir, const QString &machineDir,
                                 const Clock &clock, const QString &userIdentity);

// The network check: with SERVER set and the four core tables present there, the data
// directory becomes SERVER. When SERVER is set but incomplete, returns the error text to
// show (heading kServerErrorHeading) and work stays local.
QString DecideNetworkWork(Places &places);
inline const QString kServerErrorHeading = QStringLiteral("Conectare server");

// The data steps of a local or archive start, in order: CreateMissingTables, TrimLog,
// DeployFiles, MigrateTables, the weekly pack. A pack that fails (a table in use) does not
// stop the start; its message is returned so that it can be shown.
QStringList PrepareLocalData(const ProgramState &state, StartupObserver &observer);

void CreateMissingTables(const QString &dataDir);
void MigrateTables(const QString &dataDir);
void DeployFiles(const Places &places);
// Packs the core tables once a week (weeks change on Saturday at midnight).
QStringList WeeklyPack(const QString &dataDir, const Clock &clock, StartupObserver &observer);
qint64 WeekNumber(const QDateTime &now);

// The status bar text of the working mode and the main window's caption.
QString WorkingModeText(const Places &places);
QString MainWindowCaption();
