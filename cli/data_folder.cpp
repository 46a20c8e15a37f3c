#include "data_folder.h"

#include "cli_failure.h"
#include "common/feedback.h"
#include "contracts/contract_operations.h"
#include "core/storage_error.h"
#include "platform/file_lock.h"
#include "platform/machine_paths.h"
#include "platform/user_identity.h"
#include "startup/backup_recovery.h"
#include "startup/startup_steps.h"
#include "storage/data_source.h"
#include "storage/server/server_schema.h"
#include "terminal_feedback.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QThread>

namespace {

constexpr int kLockRetryMs = 200;

// The next file of `files` that another program holds for writing; empty when none is.
QString heldFile(const QStringList &files, QString *why)
{
    for (const QString &file : files) {
        LockedFile probe;
        // Shared, without waiting: a reader of another workstation does not stop us, a writer
        // or a pack does.
        if (!probe.open(file, QIODevice::ReadOnly, LockKind::Shared, false) &&
            probe.lockRefused()) {
            *why = probe.errorString();
            return file;
        }
    }
    return {};
}

} // namespace

void WaitForFreeTables(const QString &folder, int waitSeconds)
{
    QStringList files;
    for (const QString &name : DatabaseFiles()) {
        const QString path = ResolveNoCase(folder, name);
        if (QFileInfo(path).isFile())
            files.append(path);
    }
    const QDeadlineTimer deadline(qint64(waitSeconds) * 1000);
    QString why;
    while (!heldFile(files, &why).isEmpty()) {
        if (deadline.hasExpired())
            throw WorkFailed(why);
        QThread::msleep(kLockRetryMs);
    }
}

void RecoverRestoreOf(const QString &folder, Feedback &feedback)
{
    const QString programDir =
        QFileInfo(QDir::cleanPath(QFileInfo(folder).absoluteFilePath())).absolutePath();
    try {
        const RestoreRecovery recovery = RecoverInterruptedRestore(programDir);
        if (recovery.stopsTheStart())
            throw WorkFailed(OneLine(recovery.text));
        if (recovery.outcome == RestoreRecovery::Undone)
            feedback.mesaj(kRestoreRecoveryHeading, recovery.text, Feedback::Ok,
                           MessageKind::Warning);
    } catch (const StorageError &error) {
        throw WorkFailed(error.message());
    }
}

DataFolder::DataFolder(const QString &source, const Clock &clock, Feedback &feedback,
                       int waitSeconds, Opening opening)
    : m_state(clock)
{
    Places &places = m_state.places;
    places.machineDir = MachineDirectory();
    m_state.userIdentity = UserIdentity();
    if (!QDir().mkpath(places.machineDir))
        throw WorkFailed(QStringLiteral("Nu pot crea directorul %1.")
                             .arg(QDir::toNativeSeparators(places.machineDir)));
    const DataSource data = DataSource::fromText(source);
    if (data.isServer())
        openServer(data);
    else
        openFolder(data.folderPath(), feedback, waitSeconds, opening);
}

void DataFolder::openFolder(const QString &folder, Feedback &feedback, int waitSeconds,
                            Opening opening)
{
    // A restore killed half way may have left the folder missing or half filled: it is put
    // right before the folder is looked at.
    RecoverRestoreOf(folder, feedback);
    const QFileInfo info(folder);
    if (!info.isDir())
        throw WorkFailed(QStringLiteral("Directorul de date %1 nu exista!")
                             .arg(QDir::toNativeSeparators(folder)));
    const QString dataDir = QDir::cleanPath(info.absoluteFilePath());
    Places &places = m_state.places;
    places.dataDir = DataSource::folder(dataDir);
    places.nonNetworkDataDir = dataDir;
    places.programDir = QFileInfo(dataDir).absolutePath();

    try {
        RemoveTempLeftovers(places);
        // A folder named by mistake must not be filled with tables and templates.
        const bool beginsCouncil =
            opening == ToBegin && QDir(dataDir).isEmpty(QDir::AllEntries | QDir::Hidden |
                                                        QDir::System | QDir::NoDotAndDotDot);
        if (opening != ToReplace && !beginsCouncil) {
            if (const QString why = CouncilProblem(dataDir, CouncilCheck::InUse); !why.isEmpty())
                throw WorkFailed(QStringLiteral("Directorul %1 nu contine datele programului: %2.")
                                     .arg(QDir::toNativeSeparators(dataDir), why));
        }
        WaitForFreeTables(dataDir, waitSeconds);
        if (opening == ToReplace)
            return;
        CreateMissingTables(places.dataDir);
        DeployTemplates(dataDir);
        // Before anything draws an id: counters that a lost settings file put below the ids
        // in use, as at the program's start.
        RaiseCountersToIdsInUse(places.dataDir);
        // A contract that a killed run left without its schedule is finished before any
        // command reads it.
        for (const QString &line : CompleteInterruptedContractWork(m_state, feedback))
            feedback.mesaj(kInterruptedWorkHeading, line, Feedback::Ok, MessageKind::Warning);
    } catch (const StorageError &error) {
        throw WorkFailed(error.message());
    }
}

void DataFolder::openServer(const DataSource &source)
{
    Places &places = m_state.places;
    places.dataDir = source;
    // The templates and the other files that go with the data stay on this computer, in the
    // machine directory's Data folder; a server restore needs no journal or DataBAK beside it.
    places.programDir = places.machineDir;
    places.nonNetworkDataDir = places.localDataDir();
    try {
        // Refused logins, an unreachable server and a database of someone else end here, with
        // the server's reason.
        EnsureServerSchema(source.connectionText());
        RemoveTempLeftovers(places);
        if (!QDir().mkpath(places.dataFilesDir()))
            throw WorkFailed(QStringLiteral("Nu pot crea directorul %1.")
                                 .arg(QDir::toNativeSeparators(places.dataFilesDir())));
        DeployTemplates(places.dataFilesDir());
        RaiseCountersToIdsInUse(source);
    } catch (const StorageError &error) {
        throw WorkFailed(error.message());
    }
}

std::unique_ptr<Clock> CommandClock(const QDate &day)
{
    if (!day.isValid())
        return std::make_unique<SystemClock>();
    return std::make_unique<FixedClock>(QDateTime(day, QTime::currentTime()));
}
