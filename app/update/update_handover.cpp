#include "update/update_handover.h"

#include "platform/machine_paths.h"
#include "startup/program_state.h"
#include "storage/settings.h"
#include "storage/version.h"
#include "update/installer_file.h"
#include "update/installer_signature.h"
#include "update/update_settings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <optional>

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

constexpr QFileDevice::Permissions kPrivate =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
// Private copies are numbered; a few are plenty, since each start removes the old ones.
constexpr int kPrivateCopies = 20;

// A downloaded installer, by either accepted name: first where the updater saves it,
// then in the program directory, where earlier updaters saved it.
QStringList installerCandidates(const HandOver &handOver)
{
    QStringList candidates;
    for (const QString &dir : {handOver.downloadDir, handOver.programDir}) {
        if (dir.isEmpty())
            continue;
        for (const QString &name : kInstallerNames) {
            const QString path = ResolveNoCase(dir, name);
            if (QFileInfo(path).isFile() && !candidates.contains(path))
                candidates.append(path);
        }
    }
    return candidates;
}

// The whole file, or nullopt when it cannot be read or is too large to be an installer.
std::optional<QByteArray> readInstaller(QFile &file)
{
    if (file.size() > kMaxInstallerBytes)
        return std::nullopt;
    QByteArray bytes = file.readAll();
    if (bytes.size() != file.size())
        return std::nullopt;
    return bytes;
}

QString privateCopyName(int n)
{
#ifdef Q_OS_WIN
    return QStringLiteral("UpTarveloRun%1.exe").arg(n);
#else
    return QStringLiteral("UpTarveloRun%1").arg(n);
#endif
}

// A file created here and now, by no one else, readable and writable by its owner only.
// Empty when no name is free.
QString writePrivateCopy(const QString &dir, const QByteArray &bytes)
{
    if (dir.isEmpty() || !QDir().mkpath(dir))
        return {};
    for (int n = 0; n < kPrivateCopies; ++n) {
        const QString path = dir + QLatin1Char('/') + privateCopyName(n);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            continue;
        file.setPermissions(kPrivate);
        const bool written = file.write(bytes) == bytes.size() && file.flush();
        file.close();
        if (written)
            return path;
        QFile::remove(path);
        return {};
    }
    return {};
}

// The copy as it lies on disk now, the bytes that will run: signed by the maker, with a
// version newer than this program's.
bool copyPasses(const QString &copy, const HandOver &handOver)
{
    QFile file(copy);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const InstallerCheck check = VerifyInstaller(file, handOver.publicKey);
    return check.passed() && check.version > handOver.runningVersion;
}

void removeLeftoverCopies(const QString &downloadDir)
{
    if (downloadDir.isEmpty())
        return;
    // A copy that was started has done its work by the next start; one still running on
    // Windows cannot be removed and stays for a later start.
    for (int n = 0; n < kPrivateCopies; ++n) {
        const QString path = ResolveNoCase(downloadDir, privateCopyName(n));
        if (QFileInfo::exists(path))
            QFile::remove(path);
    }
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

bool StartNewVersionWith(const HandOver &handOver, const ProgramStarter &start)
{
    removeLeftoverCopies(handOver.downloadDir);
    bool started = false;
    for (const QString &path : installerCandidates(handOver)) {
        std::optional<QByteArray> bytes;
        {
            QFile file(path);
            if (!file.open(QIODevice::ReadWrite))
                continue; // in use: an installer at work already, or one not ours to touch
            bytes = readInstaller(file);
        }
        // Whatever follows, the downloaded file has served: it is checked and run only
        // through the private copy, and a bad one must not be tried at every start.
        QFile::remove(path);
        if (started || !bytes)
            continue;
        const QString copy = writePrivateCopy(handOver.downloadDir, *bytes);
        if (copy.isEmpty())
            continue;
        if (!copyPasses(copy, handOver) ||
            !start(copy, {handOver.programFile}, handOver.programDir)) {
            QFile::remove(copy);
            continue;
        }
        started = true;
    }
    return started;
}

bool StartNewVersion(const ProgramState &state)
{
    return StartNewVersionWith({state.places.tempFolder(), state.places.programDir,
                                QCoreApplication::applicationFilePath(),
                                MakerPublicKey(state.places), kProgramVersion.units()},
                               StartDetached);
}

QStringList UpdaterParameters(const QString &localDataDir)
{
    const DataSettings settings(DataSource::folder(localDataDir));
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
    // An updater that cannot be written or started only means no update this time.
    static_cast<void>(StartUpdaterWith(state.places.programDir, kUpdaterResource,
                                       UpdaterParameters(state.places.localDataDir()),
                                       StartDetached));
}
