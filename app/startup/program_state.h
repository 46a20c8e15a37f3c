#pragma once

#include "core/clock.h"
#include "storage/data_source.h"

#include <QString>

// The places the program works in, decided once at start-up and held for the whole run.
struct Places
{
    QString programDir; // the program file's directory (the archive work directory in archive work)
    QString machineDir; // where GMT.dII and the temporary folder live (MachineDirectory())
    DataSource dataDir; // the data folder or server in use
    QString nonNetworkDataDir; // <program directory>/Data, or the archive's data directory
    QString openedArchive;     // the archive given at launch; empty unless in archive work

    // Where the templates and other files that go with the data live: the data folder, or the
    // program's own Data folder when the data are on a database server.
    QString dataFilesDir() const;

    // Network work is recognised by the data directory differing from the non-network one.
    bool isNetworkWork() const
    {
        return dataDir.isServer() || dataDir.folderPath() != nonNetworkDataDir;
    }
    bool isArchiveWork() const { return !openedArchive.isEmpty(); }
    QString localDataDir() const { return programDir + QStringLiteral("/Data"); }

    // <machine directory>/TEMP, found whatever the case of its name; created as "Temp".
    QString tempFolder() const;
    QString ensureTempFolder() const;
};

// Everything program-wide that the logic needs: places, who works, and the clock. Every
// "today" and "now" of the program is read from this clock; a state cannot be made without
// one, so no caller needs a fallback to the system's date.
struct ProgramState
{
    explicit ProgramState(const Clock &clock) : m_clock(&clock) {}

    const Clock &clock() const { return *m_clock; }

    Places places;
    QString userIdentity;
    bool administratorMode = false;

private:
    const Clock *m_clock; // never null; a pointer so that a state can be assigned whole
};

// Appends an entry to the change log of the run's data directory, dated by the run's clock and
// signed by its user (see the storage form in storage/change_log.h).
void WriteLogEntry(const ProgramState &state, const QString &action);

// A free path <temp>/<base><n><ext> for n from 0 to 999: a name not taken, or taken by a
// file that can be deleted (it is). Empty when all thousand names are in use.
QString UniqueTempFile(const Places &places, const QString &base, const QString &extension);

// A fresh empty folder <temp>/GMT<n> for n from 0 to 99 (a leftover one is emptied and
// reused); empty when none can be had.
QString UniqueTempFolder(const Places &places);
