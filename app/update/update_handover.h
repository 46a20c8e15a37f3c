#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>

struct ProgramState;

// Starts a program detached from this one: program, arguments, working directory. True
// when it started.
using ProgramStarter = std::function<bool(const QString &, const QStringList &, const QString &)>;
[[nodiscard]] bool StartDetached(const QString &program, const QStringList &arguments,
                                 const QString &workingDir);

// The file name of the updater in the program directory.
QString UpdaterFileName(); // Pirelo.exe on Windows, Pirelo elsewhere
inline const QString kUpdaterResource = QStringLiteral(":/update/Pirelo");

// Where a downloaded installer is looked for and what it must prove.
struct HandOver
{
    QString downloadDir;       // the temporary folder, where the updater saves the installer
    QString programDir;        // the installer's working directory; earlier updaters saved there
    QString programFile;       // Tarvelo's own program file, the installer's one argument
    QByteArray publicKey;      // the maker's key
    qint64 runningVersion = 0; // ten-thousandths; only a newer signed version is started
};

// A downloaded installer (UpTarvelo or UpTarvelo.exe, in the download or the program
// directory) that is not in use is removed whatever its fate. Its bytes are copied to a
// fresh private file, and that copy is checked (the maker's signature, a signed version
// newer than the running one) and started: what runs is exactly what was checked. True when
// an installer started, and the program must end before it touches any table; otherwise
// start-up goes on.
[[nodiscard]] bool StartNewVersion(const ProgramState &state);
[[nodiscard]] bool StartNewVersionWith(const HandOver &handOver, const ProgramStarter &start);

// Writes the updater from the program's resources beside the program and starts it with
// its four parameters, unless an updater is still running there.
void StartUpdater(const ProgramState &state);
// The same with the updater's bytes read from `updaterSource`; true when it was started.
[[nodiscard]] bool StartUpdaterWith(const QString &programDir, const QString &updaterSource,
                                    const QStringList &parameters, const ProgramStarter &start);

// Product, version, JUDET and COMUNA (or "nespecificata") from the settings of the local
// data directory. Like a command line, an empty value is not passed at all.
QStringList UpdaterParameters(const QString &localDataDir);
