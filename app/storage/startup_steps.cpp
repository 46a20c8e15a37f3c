/*
 * Runs the start-up steps on the data directory and builds the texts shown about the working mode.
 * PrepareProgramState fills the places and records the program's path and version, and
 * DecideNetworkWork can point dataDir at the server folder. PrepareLocalData runs the data steps
 * in a fixed order: tables are created before MigrateTables opens the contracts table, and the
 * weekly pack comes last. Errors that make a step impossible are thrown as StorageError, while a
 * failed pack is collected and returned.
 */
#include "storage/startup_steps.h"

#include "platform/machine_paths.h"
#include "storage/change_log.h"
#include "storage/default_rates.h"
#include "storage/settings.h"
#include "storage/storage_error.h"
#include "storage/tables.h"
#include "storage/version.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

namespace {

constexpr int kPackProgressMaximum = 24;

template <class Row>
bool createIfMissing(const QString &dataDir)
{
    const Table<Row> table(dataDir);
    if (table.exists())
        return false;
    table.create();
    return true;
}

// Files the program carries and writes where they are missing: the archive icon beside the
// program and the templates in the data directory. A template missing from this build is
// simply not written.
struct DeployedFile
{
    const char *resource;
    bool intoProgramDir;
};

// Only ico1.ico goes beside the program; the others go into the data directory.
constexpr DeployedFile kDeployedFiles[] = {
    {"ico1.ico", true},        {"ModelChitanta.rtf", false}, {"Incas.xls", false},
    {"Datorii.xls", false},    {"FisaCalcul.xls", false},
};

void writeResource(const QString &resource, const QString &target)
{
    QFile source(resource);
    if (!source.open(QIODevice::ReadOnly))
        return;
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write leaves no partial file behind.
    QSaveFile out(target);
    const QByteArray bytes = source.readAll();
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit())
        throw StorageError(QStringLiteral("Nu pot scrie fisierul %1: %2").arg(target, out.errorString()));
}

} // namespace

// Resources of a static library are registered by hand; this must stand outside a namespace.
static void initDeployResources()
{
    Q_INIT_RESOURCE(resources);
}

QString VersionFormatted()
{
    const qint64 units = kProgramVersion.units();
    // The fractional units are padded to four digits: kScale plus 5 units reads "1.0005", not
    // "1.5".
    return QStringLiteral("%1.%2").arg(units / FixedPoint4::kScale).arg(units % FixedPoint4::kScale, 4, 10, QLatin1Char('0'));
}

ProgramState PrepareProgramState(const QString &programDir, const QString &machineDir,
                                 const Clock &clock, const QString &userIdentity)
{
    ProgramState state;
    state.userIdentity = userIdentity;
    state.clock = &clock;
    state.places.machineDir = machineDir;
    state.places.programDir = programDir;
    state.places.dataDir = state.places.localDataDir();
    // nonNetworkDataDir keeps the local folder even after DecideNetworkWork replaces dataDir with
    // the server's.
    state.places.nonNetworkDataDir = state.places.dataDir;

    QDir().mkpath(machineDir);
    // Only the data directory's creation is checked, because without it no table can be made.
    if (!QDir().mkpath(state.places.dataDir))
        throw StorageError(QStringLiteral("Nu pot crea directorul de date %1.").arg(state.places.dataDir));
    const MachineSettings machine(machineDir);
    machine.WriteMachineSetting(QStringLiteral("CALE"), QDir::toNativeSeparators(programDir));
    machine.WriteMachineSetting(QStringLiteral("VER"), VersionText());
    DataSettings(state.places.dataDir).WriteDataNumber(kProductSection, QStringLiteral("VER"), kProgramVersion);
    return state;
}

QString DecideNetworkWork(Places &places)
{
    const QString server =
        QDir::fromNativeSeparators(MachineSettings(places.machineDir).ReadMachineSetting(QStringLiteral("SERVER")));
    if (server.isEmpty())
        return {};
    // Every core table must be a file on SERVER; the first one missing returns the message and
    // leaves places untouched, so work stays local.
    for (const QString &name : kCoreTableFiles) {
        if (!QFileInfo(ResolveNoCase(server, name)).isFile()) {
            return QStringLiteral("Baza de date ") + QDir::toNativeSeparators(server) +
                   QStringLiteral("\nNU este accesibila sau este incompleta!\n"
                                  "Verificati conexiunea si baza si reporniti programul!");
        }
    }
    places.dataDir = server;
    return {};
}

void CreateMissingTables(const QString &dataDir)
{
    createIfMissing<LogEntry>(dataDir);
    createIfMissing<Contract>(dataDir);
    createIfMissing<Installment>(dataDir);
    createIfMissing<PaymentLine>(dataDir);
    // The rate tables are seeded only when just created, so an existing history keeps its rows.
    if (createIfMissing<PenaltyRate>(dataDir))
        InsertDefaultPenaltyRates(dataDir);
    if (createIfMissing<InflationRate>(dataDir))
        InsertDefaultInflationRates(dataDir);
    createIfMissing<RateSnapshot>(dataDir);
}

void MigrateTables(const QString &dataDir)
{
    const Table<Contract> contracts(dataDir);
    // Read before the rate tables may be rebuilt. It needs the contracts table to exist, which
    // CreateMissingTables ensures earlier in PrepareLocalData.
    const bool hasStopColumn = DbfTable(contracts.path()).header().fieldIndex("STOPPEN") >= 0;

    const Table<InflationRate> inflation(dataDir);
    if (inflation.exists() && inflation.count() < kDefaultInflationRows) {
        // An old or trimmed history: both histories go back to the shipped rows.
        const Table<PenaltyRate> penalties(dataDir);
        // Both files are deleted so that the CreateMissingTables call below recreates and reseeds
        // both; a failed delete stops here before anything is recreated.
        if (!QFile::remove(inflation.path()) ||
            (penalties.exists() && !QFile::remove(penalties.path())))
            throw StorageError(QStringLiteral("Nu pot reface tabelele de penalitati si inflatie din %1.").arg(dataDir));
        CreateMissingTables(dataDir);
    }

    if (!hasStopColumn) {
        // Every existing contract record gets kNoStopDate in the new column.
        DbfTable(contracts.path()).addColumn(DbfColumn::decimal("STOPPEN", 6, 0), [](const DbfField &field, char *record) {
            DbfValue::writeInteger(record, field, kNoStopDate.value());
        });
    }
}

void DeployFiles(const Places &places)
{
    initDeployResources();
    for (const DeployedFile &file : kDeployedFiles) {
        const QString name = QString::fromLatin1(file.resource);
        const QString dir = file.intoProgramDir ? places.programDir : places.dataDir;
        const QString target = ResolveNoCase(dir, name);
        // An existing file is never overwritten, so a template edited in place survives.
        if (!QFileInfo::exists(target))
            writeResource(QStringLiteral(":/deploy/") + name, target);
    }
}

qint64 WeekNumber(const QDateTime &now)
{
    // Day 0 (30.12.1899) was a Saturday, so whole weeks since then change on Saturdays.
    const qint64 day = DayNumber::fromDate(now.date()).value();
    // Floor division: days 0 to 6 give week 0, day 7 gives week 1, and days -7 to -1 give week -1
    // rather than 0.
    return day >= 0 ? day / 7 : (day - 6) / 7;
}

QStringList WeeklyPack(const QString &dataDir, const Clock &clock, StartupObserver &observer)
{
    observer.progressMaximum(kPackProgressMaximum);
    const DataSettings settings(dataDir);
    const qint64 week = WeekNumber(clock.now());
    // LASTPACK is written before packing, so a pack that fails is not retried until the next week.
    const bool due = settings.ReadDataNumber(kConstSection, QStringLiteral("LASTPACK")).wholePart() != week;
    if (due)
        settings.WriteDataNumber(kConstSection, QStringLiteral("LASTPACK"), FixedPoint4::fromWhole(week));
    QStringList problems;
    int step = 0;
    for (const QString &name : kCoreTableFiles) {
        if (due) {
            try {
                DbfTable(ResolveNoCase(dataDir, name)).pack();
            } catch (const StorageError &error) {
                problems.append(error.message());
            }
        }
        // Progress advances for each table even when no pack is due, so the bar moves the same way
        // either way.
        observer.progress(++step);
    }
    return problems;
}

QStringList PrepareLocalData(const ProgramState &state, StartupObserver &observer)
{
    const QString &dataDir = state.places.dataDir;
    observer.status(QStringLiteral("Verific baza de date ..."));
    observer.progress(0);
    CreateMissingTables(dataDir);
    TrimLog(dataDir);
    DeployFiles(state.places);
    MigrateTables(dataDir);
    return WeeklyPack(dataDir, *state.clock, observer);
}

QString WorkingModeText(const Places &places)
{
    if (places.isNetworkWork())
        return QStringLiteral("Lucru in retea: ") + QDir::toNativeSeparators(places.dataDir);
    if (places.isArchiveWork())
        return QStringLiteral("Lucru in salvarea: ") + QFileInfo(places.openedArchive).fileName().toUpper() + QLatin1Char('.');
    return QStringLiteral("Lucru local.");
}

QString MainWindowCaption()
{
    return kProductTitle + QStringLiteral("  ver.") + VersionFormatted();
}
