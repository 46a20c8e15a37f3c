#pragma once

#include "core/clock.h"
#include "startup/program_state.h"

#include <QDir>
#include <QString>

// The clock of a test that does not care which day it is: a fixed day, never the system's.
inline const Clock &AnyDayClock()
{
    static const FixedClock clock(QDateTime(QDate(2024, 3, 15), QTime(9, 0)));
    return clock;
}

// A program that works locally under `root`: the program in root/program with its Data
// folder, the machine settings in root/machine; both folders made.
inline ProgramState LocalStateIn(const QString &root, const Clock &clock = AnyDayClock())
{
    ProgramState state(clock);
    state.places.programDir = root + QStringLiteral("/program");
    state.places.machineDir = root + QStringLiteral("/machine");
    state.places.nonNetworkDataDir = state.places.localDataDir();
    state.places.dataDir = DataSource::folder(state.places.nonNetworkDataDir);
    QDir().mkpath(state.places.nonNetworkDataDir);
    QDir().mkpath(state.places.machineDir);
    return state;
}
