/*
 * Carries out the start-up steps: building the program state, choosing network or server work,
 * checking whether a folder holds whole or readable data, migrating older tables, writing the
 * carried files and packing tables once a week. PrepareProgramState always begins in local work;
 * DecideNetworkWork may then point the data source elsewhere, and PrepareLocalData runs the data
 * steps on whatever source results. The folder checks are layered: CouncilProblem uses
 * tableFileProblem, which uses TableHeadProblem, while the settings file is checked line by line
 * through SettingsTextProblem and SettingsLineReads. Failures come back either as text to show or
 * as a thrown StorageError.
 */
#include "startup/startup_steps.h"

#include "core/storage_error.h"
#include "formats/codepage/cp1250.h"
#include "formats/dbf/dbf_header.h"
#include "platform/machine_paths.h"
#include "platform/safe_file.h"
#include "storage/change_log.h"
#include "storage/data_source.h"
#include "storage/default_rates.h"
#include "storage/server/server_schema.h"
#include "storage/settings.h"
#include "storage/tables.h"
#include "storage/version.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace {

// The maximum that WeeklyPack sets on the progress bar; the bar then moves one step per core table
// file.
constexpr int kPackProgressMaximum = 24;

// Files the program carries and writes where they are missing: the archive icon beside the
// program and the templates in the data directory. A template missing from this build is
// simply not written.
struct DeployedFile
{
    // Both the name under ":/deploy/" in the resources and the file name written at the target.
    const char *resource;
    // Selects the destination: only the icon goes beside the program; every other entry is a
    // template, which DataTemplateFiles lists and DeployTemplates writes.
    bool intoProgramDir;
};

constexpr DeployedFile kDeployedFiles[] = {
    {"ico1.ico", true},
    {"ModelChitanta.rtf", false},
    {"Incas.xls", false},
    {"Datorii.xls", false},
    {"FisaCalcul.xls", false},
    {"Vechime.xls", false},
    {"ModelInstiintare.rtf", false},
};

// A resource missing from this build cannot be opened and is passed over silently; a write that
// fails throws StorageError with SafeFile's reason.
void writeResource(const QString &resource, const QString &target)
{
    QFile source(resource);
    if (!source.open(QIODevice::ReadOnly))
        return;
    const QString problem = SafeFile::writeWhole(target, source.readAll(),
                                                 QStringLiteral("Nu pot scrie fisierul %1: %2"),
                                                 QStringLiteral("Nu pot scrie fisierul."));
    if (!problem.isEmpty())
        throw StorageError(problem);
}

} // namespace

// Resources of a static library are registered by hand; this must stand outside a namespace.
static void initDeployResources()
{
    Q_INIT_RESOURCE(resources);
}

// The state always starts out in local work: the data source is the program's own Data folder, and
// DecideNetworkWork may change it afterwards. The place and version settings are written again on
// every start.
ProgramState PrepareProgramState(const QString &programDir, const QString &machineDir,
                                 const Clock &clock, const QString &userIdentity)
{
    ProgramState state(clock);
    state.userIdentity = userIdentity;
    state.places.machineDir = machineDir;
    state.places.programDir = programDir;
    state.places.nonNetworkDataDir = state.places.localDataDir();
    state.places.dataDir = DataSource::folder(state.places.nonNetworkDataDir);

    QDir().mkpath(machineDir);
    // Only the data directory is required here; PrepareProgramState throws when that directory
    // cannot be made, since nothing later could work without it.
    if (!QDir().mkpath(state.places.nonNetworkDataDir))
        throw StorageError(QStringLiteral("Nu pot crea directorul de date %1.")
                               .arg(state.places.nonNetworkDataDir));
    const MachineSettings machine(machineDir);
    machine.WriteMachineSetting(QStringLiteral("CALE"), QDir::toNativeSeparators(programDir));
    machine.WriteMachineSetting(QStringLiteral("VER"), VersionText());
    DataSettings(state.places.dataDir)
        .WriteDataNumber(kProductSection, QStringLiteral("VER"), kProgramVersion);
    return state;
}

// Returns empty both on success and when no server is configured; places.dataDir changes only when
// the server or folder is accepted, so on any error text the run stays on its local data.
QString DecideNetworkWork(Places &places)
{
    const MachineSettings machine(places.machineDir);
    const QString databaseText = machine.ReadMachineSetting(kDatabaseServerSetting).trimmed();
    if (!databaseText.isEmpty()) {
        const DataSource database = DataSource::server(databaseText);
        const ServerCheckResult check = CheckServer(database.connectionText());
        if (!check.accepted)
            return QStringLiteral("Serverul de baze de date %1\nNU poate fi folosit:\n%2\n"
                                  "Programul lucreaza local. Verificati conexiunea si "
                                  "reporniti programul!")
                .arg(database.displayName(), check.message);
        places.dataDir = database;
        return {};
    }
    // Read only when SERVERDB is empty, so a database server always takes precedence over a
    // network folder.
    const QString server =
        QDir::fromNativeSeparators(machine.ReadMachineSetting(QStringLiteral("SERVER")));
    if (server.isEmpty())
        return {};
    // Acceptance needs only every file of DatabaseFiles to exist; their contents are not read
    // here.
    if (!HoldsWholeDatabase(server)) {
        return QStringLiteral("Baza de date ") + QDir::toNativeSeparators(server) +
               QStringLiteral("\nNU este accesibila sau este incompleta!\n"
                              "Verificati conexiunea si baza si reporniti programul!");
    }
    places.dataDir = DataSource::folder(server);
    return {};
}

QStringList DatabaseFiles()
{
    return {LogEntry::definition().fileName,     Contract::definition().fileName,
            Installment::definition().fileName,  PaymentLine::definition().fileName,
            PenaltyRate::definition().fileName,  InflationRate::definition().fileName,
            RateSnapshot::definition().fileName, QStringLiteral("TVLO.set")};
}

bool HoldsWholeDatabase(const QString &folder)
{
    const QStringList files = DatabaseFiles();
    return std::all_of(files.begin(), files.end(), [&folder](const QString &name) {
        // Each name is matched without regard to case, and a directory of that name does not count
        // as present.
        return QFileInfo(ResolveNoCase(folder, name)).isFile();
    });
}

QStringList DataTemplateFiles()
{
    QStringList names;
    for (const DeployedFile &file : kDeployedFiles) {
        if (!file.intoProgramDir)
            names.append(QString::fromLatin1(file.resource));
    }
    return names;
}

// Only the parsed header is checked unless exactSize is set. For example, a header of 97 bytes,
// records of 50 bytes and 10 records give an expected 597 bytes: sizes 597 and 598 pass, while 596
// or 600 report the mismatch.
QString TableHeadProblem(const QByteArray &head, qint64 size, bool exactSize)
{
    QString why;
    const std::optional<DbfHeader> header = DbfHeader::parse(head, size, &why);
    if (!header)
        return why;
    const qint64 expected =
        header->headerLength() + qint64(header->recordLength()) * header->recordCount();
    // An end-of-file mark may follow the records, or not: both are whole tables.
    if (exactSize && size != expected && size != expected + 1)
        return QStringLiteral("are %1 octeti, dar antetul anunta %2 inregistrari de %3 octeti")
            .arg(size)
            .arg(header->recordCount())
            .arg(header->recordLength());
    return {};
}

// Blank lines and comments pass before anything else is looked at. A line containing a NUL fails.
// A section needs its closing bracket. Any other line needs an '=' that is not its very first
// character, so "=x" fails.
bool SettingsLineReads(const QString &line)
{
    const QString trimmed = line.trimmed();
    if (trimmed.isEmpty() || trimmed.startsWith(QLatin1Char(';')))
        return true;
    if (trimmed.contains(QChar(0)))
        return false;
    if (trimmed.startsWith(QLatin1Char('[')))
        return trimmed.endsWith(QLatin1Char(']'));
    return line.indexOf(QLatin1Char('=')) > 0;
}

QString SettingsTextProblem(const QByteArray &bytes)
{
    // The bytes are decoded as code page 1250 and line ends normalised, so a file with Windows
    // line ends splits into the same lines as one without.
    QString text = Cp1250::decode(bytes);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (!SettingsLineReads(lines[i]))
            return QStringLiteral("linia %1 nu se poate citi ca setare").arg(i + 1);
    }
    return {};
}

namespace {

const QString kDataSettingsFile = QStringLiteral("TVLO.set");
// Far more than any data settings file holds; a larger one is no settings file.
constexpr qint64 kMaxSettingsBytes = 1024 * 1024;

// Why the table file at `path` does not read; empty when it does.
QString tableFileProblem(const QString &path, bool exactSize)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("tabela %1 nu poate fi citita (%2)")
            .arg(QFileInfo(path).fileName(), file.errorString());
    const QByteArray head = file.read(kTableHeadBytes);
    if (const QString why = TableHeadProblem(head, file.size(), exactSize); !why.isEmpty())
        return QStringLiteral("tabela %1 este deteriorata (%2)")
            .arg(QFileInfo(path).fileName(), why);
    return {};
}

} // namespace

// The settings file is skipped in the table loop and checked after it, and only under Archived. A
// missing core table always fails, while a missing other table is tolerated. InUse checks the
// headers of the core tables only, without an exact length; Archived checks every table present
// with its exact length.
QString CouncilProblem(const QString &folder, CouncilCheck check)
{
    if (!QFileInfo(folder).isDir())
        return QStringLiteral("directorul nu exista");
    const bool archived = check == CouncilCheck::Archived;
    const QStringList core = {Contract::definition().fileName, Installment::definition().fileName,
                              PaymentLine::definition().fileName};
    for (const QString &name : DatabaseFiles()) {
        if (name == kDataSettingsFile)
            continue;
        const QString path = ResolveNoCase(folder, name);
        if (!QFileInfo(path).isFile()) {
            if (core.contains(name))
                return QStringLiteral("lipseste tabela %1").arg(name);
            continue;
        }
        // A table of a folder in use that the core does not need is left to the start, which
        // reports it where it is used.
        if (!archived && !core.contains(name))
            continue;
        if (const QString why = tableFileProblem(path, archived); !why.isEmpty())
            return why;
    }
    if (!archived)
        return {};
    const QString settings = ResolveNoCase(folder, kDataSettingsFile);
    QFile file(settings);
    if (!QFileInfo(settings).isFile())
        return QStringLiteral("lipseste fisierul de setari %1").arg(kDataSettingsFile);
    // Checked before the file is opened, so an oversized file is never read.
    if (file.size() > kMaxSettingsBytes)
        return QStringLiteral("fisierul %1 are %2 octeti, prea multi pentru un fisier de setari")
            .arg(QFileInfo(settings).fileName())
            .arg(file.size());
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("fisierul %1 nu poate fi citit (%2)")
            .arg(QFileInfo(settings).fileName(), file.errorString());
    if (const QString why = SettingsTextProblem(file.readAll()); !why.isEmpty())
        return QStringLiteral("fisierul %1: %2").arg(QFileInfo(settings).fileName(), why);
    return {};
}

// Uses the lenient InUse check, so a folder with extra records past a header's count, or with no
// settings file, still counts as holding a council.
bool HoldsCouncil(const QString &folder)
{
    return CouncilProblem(folder, CouncilCheck::InUse).isEmpty();
}

void ReturnToLocalWork(const QString &machineDir)
{
    const MachineSettings machine(machineDir);
    // Both settings are emptied, so the next start finds neither and stays on the local Data
    // folder.
    machine.WriteMachineSetting(QStringLiteral("SERVER"), QString());
    machine.WriteMachineSetting(kDatabaseServerSetting, QString());
}

QString MigrationResult::logText() const
{
    if (inflation == RateHistoryRefresh::Untouched && penalties == RateHistoryRefresh::Untouched)
        return {};
    // For example, inflation Completed with 3 rows added and penalties Replaced give "Actualizare
    // rate la pornire: Inflatie completata cu 3 randuri, PenalIst refacuta; reindexare contracte."
    const auto describe = [](RateHistoryRefresh refresh, int added) {
        switch (refresh) {
        case RateHistoryRefresh::Untouched:
            return QStringLiteral("neschimbata");
        case RateHistoryRefresh::Replaced:
            return QStringLiteral("refacuta");
        case RateHistoryRefresh::Completed:
            // Completed is the only case that leaves the switch; it falls to the text that carries
            // the count of rows added.
            break;
        }
        return QStringLiteral("completata cu %1 %2")
            .arg(added)
            .arg(added == 1 ? QStringLiteral("rand") : QStringLiteral("randuri"));
    };
    QString text = QStringLiteral("Actualizare rate la pornire: Inflatie ") +
                   describe(inflation, inflationRowsAdded) + QStringLiteral(", PenalIst ") +
                   describe(penalties, penaltyRowsAdded);
    text += inflationChanged() ? QStringLiteral("; reindexare contracte.") : QStringLiteral(".");
    return text;
}

namespace {

// Makes a rate history again as a new data directory gets it, when it holds shipped rows only
// (or is missing); otherwise adds the shipped rows whose date it lacks, deleting nothing.
template <class Row>
RateHistoryRefresh refreshRateHistory(const DataSource &dataDir, int &rowsAdded,
                                      void (*insertShipped)(const DataSource &),
                                      int (*addMissing)(const DataSource &))
{
    const Table<Row> table(dataDir);
    if (table.exists() && !HoldsOnlyShippedRates(table.select())) {
        rowsAdded = addMissing(dataDir);
        return rowsAdded > 0 ? RateHistoryRefresh::Completed : RateHistoryRefresh::Untouched;
    }
    if (table.exists() && !QFile::remove(table.path()))
        throw StorageError(QStringLiteral("Nu pot reface tabela %1.").arg(table.path()));
    table.create();
    insertShipped(dataDir);
    return RateHistoryRefresh::Replaced;
}

} // namespace

MigrationResult MigrateTables(const DataSource &dataDir)
{
    MigrationResult result;
    const Table<Contract> contracts(dataDir);
    // Read before any change is made, so the column is added only to a Contract table that lacked
    // it.
    const bool hasStopColumn = DbfTable(contracts.path()).header().fieldIndex("STOPPEN") >= 0;

    // Older releases shipped a shorter inflation history; such a database is brought up to the
    // shipped rows of this one. What a user entered or changed is never deleted.
    const Table<InflationRate> inflation(dataDir);
    // A missing Inflatie table skips both refreshes. The penalty history is refreshed before the
    // inflation history, and only under this same condition.
    if (inflation.exists() && inflation.count() < kDefaultInflationRows) {
        result.penalties = refreshRateHistory<PenaltyRate>(dataDir, result.penaltyRowsAdded,
                                                           InsertDefaultPenaltyRates,
                                                           AddMissingShippedPenaltyRates);
        result.inflation = refreshRateHistory<InflationRate>(dataDir, result.inflationRowsAdded,
                                                             InsertDefaultInflationRates,
                                                             AddMissingShippedInflationRates);
    }

    if (!hasStopColumn) {
        const QString path = contracts.path();
        // The callback fills the new column of a record with kNoStopDate; a value that does not
        // fit the column throws, naming the table and the value.
        DbfTable(path).addColumn(DbfColumn::decimal("STOPPEN", 6, 0), [&path](const DbfField &field,
                                                                              char *record) {
            if (!DbfValue::writeInteger(record, field, kNoStopDate.value()))
                throw StorageError(QStringLiteral("Coloana STOPPEN a tabelei %1 nu poate primi %2.")
                                       .arg(path)
                                       .arg(kNoStopDate.value()));
        });
    }
    return result;
}

namespace {

void deployInto(const QString &dir, bool programFiles)
{
    initDeployResources();
    for (const DeployedFile &file : kDeployedFiles) {
        // programFiles picks the entries whose intoProgramDir matches, so each call writes only
        // the program-directory part or only the templates.
        if (file.intoProgramDir != programFiles)
            continue;
        const QString name = QString::fromLatin1(file.resource);
        const QString target = ResolveNoCase(dir, name);
        // A file already there, under any case of its name, is never overwritten.
        if (!QFileInfo::exists(target))
            writeResource(QStringLiteral(":/deploy/") + name, target);
    }
}

} // namespace

void DeployFiles(const Places &places)
{
    deployInto(places.programDir, true);
    // Templates go to dataFilesDir, which on a database server is the program's local Data folder.
    DeployTemplates(places.dataFilesDir());
}

void DeployTemplates(const QString &folder)
{
    deployInto(folder, false);
}

qint64 WeekNumber(const QDateTime &now)
{
    // Day 0 (30.12.1899) was a Saturday, so whole weeks since then change on Saturdays.
    const qint64 day = DayNumber::fromDate(now.date()).value();
    // Dividing a negative count toward zero would merge the week before day 0 into week 0, so
    // negative days are shifted first. Days 0 to 6 give week 0 and day 7 gives week 1, while days
    // -1 to -7 give week -1 and day -8 gives week -2.
    return day >= 0 ? day / 7 : (day - 6) / 7;
}

QStringList WeeklyPack(const DataSource &dataDir, const Clock &clock, StartupObserver &observer)
{
    observer.progressMaximum(kPackProgressMaximum);
    const DataSettings settings(dataDir);
    const qint64 week = WeekNumber(clock.now());
    // Only the whole part of the stored LASTPACK is compared with the current week.
    const bool due =
        settings.ReadDataNumber(kConstSection, QStringLiteral("LASTPACK")).wholePart() != week;
    // LASTPACK is written before any table is packed, so a pack that fails is not tried again at a
    // later start in the same week.
    if (due)
        settings.WriteDataNumber(kConstSection, QStringLiteral("LASTPACK"),
                                 FixedPoint4::fromWhole(week));
    QStringList problems;
    int step = 0;
    for (const QString &name : kCoreTableFiles) {
        // Packing needs table files, so on a database server nothing is packed, but the progress
        // bar still advances over every table.
        if (due && dataDir.isFolder()) {
            try {
                DbfTable(ResolveNoCase(dataDir.folderPath(), name)).pack();
            } catch (const StorageError &error) {
                // A failing table does not stop the loop; the remaining tables are still packed,
                // and every message is returned to the caller.
                problems.append(error.message());
            }
        }
        observer.progress(++step);
    }
    return problems;
}

QStringList PrepareLocalData(const ProgramState &state, StartupObserver &observer)
{
    const DataSource &dataDir = state.places.dataDir;
    observer.status(QStringLiteral("Verific baza de date ..."));
    observer.progress(0);
    // Missing tables are created before MigrateTables runs, so the migration finds a Contract
    // table to read its header from.
    CreateMissingTables(dataDir);
    TrimLog(dataDir);
    DeployFiles(state.places);
    const MigrationResult migration = MigrateTables(dataDir);
    if (const QString text = migration.logText(); !text.isEmpty())
        WriteLogEntry(state, text);
    if (migration.inflationChanged())
        observer.inflationChanged();
    // The pack comes last, and its messages are the only problems returned; each earlier step
    // reports its failure by throwing.
    return WeeklyPack(dataDir, state.clock(), observer);
}

QString WorkingModeText(const Places &places)
{
    // The mode is chosen in this order: server, then network folder, then archive, then local. An
    // archive's file name is shown in upper case with a final period.
    if (places.dataDir.isServer())
        return QStringLiteral("Lucru pe serverul de baze de date: ") + places.dataDir.displayName();
    if (places.isNetworkWork())
        return QStringLiteral("Lucru in retea: ") +
               QDir::toNativeSeparators(places.dataDir.folderPath());
    if (places.isArchiveWork())
        return QStringLiteral("Lucru in salvarea: ") +
               QFileInfo(places.openedArchive).fileName().toUpper() + QLatin1Char('.');
    return QStringLiteral("Lucru local.");
}
