#pragma once

#include "storage/program_state.h"

#include <QDir>
#include <QString>

// A program that works locally under `root`: the program in root/program with its Data
// folder, the machine settings in root/machine; both folders made.
inline ProgramState LocalStateIn(const QString &root)
{
    ProgramState state;
    state.places.programDir = root + QStringLiteral("/program");
    state.places.machineDir = root + QStringLiteral("/machine");
    state.places.dataDir = state.places.localDataDir();
    state.places.nonNetworkDataDir = state.places.dataDir;
    QDir().mkpath(state.places.dataDir);
    QDir().mkpath(state.places.machineDir);
    return state;
}
