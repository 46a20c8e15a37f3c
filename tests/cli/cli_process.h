#pragma once

#include <QString>
#include <QStringList>

class QProcess;
class QTemporaryDir;

// One run of the real tarvelo-cli, as a timer or a clerk's shell would start it.
struct CliRun
{
    int exitCode = -1;
    QString out;
    QString err;
    bool finished = false;

    // stderr's lines, without the empty ones.
    QStringList errorLines() const;
};

// Runs tarvelo-cli with `arguments`; its machine directory (the temporary folder it shares with
// the windows) is made under `machineHome`, never the user's own.
CliRun RunCli(const QStringList &arguments, const QString &machineHome, int timeoutMs = 120000);

// The machine directory of the runs a test makes in its folder `testDir`, beside its data.
QString CliMachineHome(const QTemporaryDir &testDir);

// RunCli with its machine directory in the test's folder.
CliRun RunCli(const QStringList &arguments, const QTemporaryDir &testDir);

// Starts tarvelo-cli with `arguments` in `process` and returns at once, for work that must run
// beside another; the machine directory as RunCli makes it.
void StartCli(QProcess &process, const QStringList &arguments, const QString &machineHome);
