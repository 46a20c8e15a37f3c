#pragma once

#include <QString>
#include <QStringList>

#include <functional>

struct ProgramState;

// Starts a program detached from this one: program, arguments, working directory. True
// when it started.
using ProgramStarter = std::function<bool(const QString &, const QStringList &, const QString &)>;
bool StartDetached(const QString &program, const QStringList &arguments, const QString &workingDir);

// The file names of the updater and of a downloaded installer in the program directory.
QString UpdaterFileName();   // Pirelo.exe on Windows, Pirelo elsewhere
QString InstallerFileName(); // UpTarvelo.exe on Windows, UpTarvelo elsewhere
inline const QString kUpdaterResource = QStringLiteral(":/update/Pirelo");

// A downloaded installer that is not in use and carries the maker's signature is started
// with Tarvelo's own program file; true then, and the program must end before it touches
// any table. An installer that fails the check is deleted; false, and start-up goes on.
bool StartNewVersion(const ProgramState &state);
bool StartNewVersionWith(const QString &programDir, const QString &programFile,
                         const QByteArray &publicKey, const ProgramStarter &start);

// Writes the updater from the program's resources beside the program and starts it with
// its four parameters, unless an updater is still running there.
void StartUpdater(const ProgramState &state);
// The same with the updater's bytes read from `updaterSource`; true when it was started.
bool StartUpdaterWith(const QString &programDir, const QString &updaterSource,
                      const QStringList &parameters, const ProgramStarter &start);

// Product, version, JUDET and COMUNA (or "nespecificata") from the settings of the local
// data directory. Like a command line, an empty value is not passed at all.
QStringList UpdaterParameters(const QString &localDataDir);
