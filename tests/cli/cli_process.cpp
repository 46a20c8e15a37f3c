/*
 * Starts the tarvelo-cli binary at TARVELO_CLI_PATH with TARVELO_MACHINE_HOME set to a folder the
 * test chooses, and collects its exit code and UTF-8 output in a CliRun. RunCli waits for the run
 * itself, while StartCli leaves the waiting and reading to the caller.
 */
#include "cli_process.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

QStringList CliRun::errorLines() const
{
    // Lines are split on '\n' alone; on Windows this works because RunCli has already turned
    // "\r\n" into "\n".
    return err.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

void StartCli(QProcess &process, const QStringList &arguments, const QString &machineHome)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The machine directory is <TARVELO_MACHINE_HOME>/Tarvelo.
    environment.insert(QStringLiteral("TARVELO_MACHINE_HOME"), machineHome);
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(TARVELO_CLI_PATH), arguments);
}

CliRun RunCli(const QStringList &arguments, const QString &machineHome, int timeoutMs)
{
    QProcess process;
    StartCli(process, arguments, machineHome);
    CliRun run;
    run.finished = process.waitForFinished(timeoutMs);
    // A run past the timeout is killed and then waited for, so its partial output can still be
    // read below, and finished stays false for the test to check.
    if (!run.finished) {
        process.kill();
        process.waitForFinished();
    }
    // A killed or crashed process has no normal exit, so its exitCode is reported as -1 rather
    // than a number that means nothing.
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
#ifdef Q_OS_WIN
    // The console streams are text: Windows ends their lines with "\r\n".
    run.out.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    run.err.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
#endif
    return run;
}

QString CliMachineHome(const QTemporaryDir &testDir)
{
    return testDir.filePath(QStringLiteral("cli-machine"));
}

CliRun RunCli(const QStringList &arguments, const QTemporaryDir &testDir)
{
    return RunCli(arguments, CliMachineHome(testDir));
}
