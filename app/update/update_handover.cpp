#include "update/update_handover.h"

#include "platform/machine_paths.h"
#include "storage/program_state.h"
#include "storage/settings.h"
#include "storage/version.h"
#include "update/installer_signature.h"
#include "update/update_settings.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

namespace {

constexpr QFileDevice::Permissions kExecutable =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
    QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::ExeOther;

// A program file that is running cannot be opened for writing (Windows locks it, Linux
// refuses a running executable), and one in use cannot be replaced either.
bool isFree(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadWrite);
}

} // namespace

bool StartDetached(const QString &program, const QStringList &arguments, const QString &workingDir)
{
    return QProcess::startDetached(program, arguments, workingDir);
}

QString UpdaterFileName()
{
#ifdef Q_OS_WIN
    return QStringLiteral("Pirelo.exe");
#else
    return QStringLiteral("Pirelo");
#endif
}

QString InstallerFileName()
{
#ifdef Q_OS_WIN
    return QStringLiteral("UpTarvelo.exe");
#else
    return QStringLiteral("UpTarvelo");
#endif
}

bool StartNewVersionWith(const QString &programDir, const QString &programFile,
                         const QByteArray &publicKey, const ProgramStarter &start)
{
    const QString path = ResolveNoCase(programDir, InstallerFileName());
    if (!QFileInfo(path).isFile())
        return false;
    QString problem;
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadWrite))
            return false; // running: the installer is at work already
        problem = VerifyInstaller(file, publicKey);
    }
    if (!problem.isEmpty()) {
        QFile::remove(path);
        return false;
    }
    // Downloaded files come without the right to run.
    QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::ExeOwner);
    // The installer gets Tarvelo's program file as one argument (quoted on Windows by the
    // process start), so that it can replace it.
    return start(path, {programFile}, programDir);
}

bool StartNewVersion(const ProgramState &state)
{
    return StartNewVersionWith(state.places.programDir, QCoreApplication::applicationFilePath(),
                               MakerPublicKey(state.places), StartDetached);
}

QStringList UpdaterParameters(const QString &localDataDir)
{
    const DataSettings settings(localDataDir);
    QString locality = settings.ReadDataSetting(kConstSection, QStringLiteral("COMUNA"));
    if (locality.isEmpty())
        locality = QStringLiteral("nespecificata");
    const QStringList all{QString::number(kProductNumber), VersionText(),
                          settings.ReadDataSetting(kConstSection, QStringLiteral("JUDET")),
                          locality};
    QStringList passed;
    for (const QString &parameter : all) {
        if (!parameter.isEmpty())
            passed.append(parameter);
    }
    return passed;
}

bool StartUpdaterWith(const QString &programDir, const QString &updaterSource,
                      const QStringList &parameters, const ProgramStarter &start)
{
    const QString path = ResolveNoCase(programDir, UpdaterFileName());
    if (QFileInfo::exists(path) && (!isFree(path) || !QFile::remove(path)))
        return false; // an updater is still running from there
    QFile source(updaterSource);
    if (!source.open(QIODevice::ReadOnly))
        return false;
    {
        QFile target(path);
        if (!target.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return false;
        const QByteArray bytes = source.readAll();
        if (target.write(bytes) != bytes.size()) {
            target.close();
            QFile::remove(path);
            return false;
        }
    }
    QFile::setPermissions(path, kExecutable);
    return start(path, parameters, programDir);
}

void StartUpdater(const ProgramState &state)
{
    // Read before the working mode is decided: always the settings beside the program.
    StartUpdaterWith(state.places.programDir, kUpdaterResource,
                     UpdaterParameters(state.places.localDataDir()), StartDetached);
}
