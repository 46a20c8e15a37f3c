#pragma once

#include <QString>
#include <QStringList>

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
