// The table layer on a large council (20,000 contracts, 500,000 Rate rows, 300,000 Chitante
// rows), and SQLite doing the same grouped sum over the same rows in the same run.
//
// storage_bench [--data=<dataDir>] [Google Benchmark options]
// The data directory is also taken from TARVELO_BENCH_DATA; by default it is large-council
// beside the program. It is generated when it holds no Rate rows. Appends and updates work
// on a copy, so the generated tables stay as they were. See README.md.

#include "council_generator.h"

#include "core/storage_error.h"
#include "storage/settings.h"
#include "storage/tables.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <vector>

namespace {

using Remainders = std::vector<std::pair<qint64, Amount>>; // (IDCON, remainder) by IDCON

DataSource g_dataDir;

// Set by main once the council is there.
const DataSource &dataDir()
{
    return g_dataDir;
}

// A copy of the tables for the benchmarks that write, removed at exit.
const QString &workDir()
{
    static QTemporaryDir dir;
    static const bool ready = [] {
        CopyTables(dataDir().folderPath(), dir.path());
        return true;
    }();
    Q_UNUSED(ready);
    static const QString path = dir.path();
    return path;
}

Remainders sortedRemainders(const QHash<qint64, Amount> &perContract)
{
    Remainders result(perContract.keyValueBegin(), perContract.keyValueEnd());
    std::sort(result.begin(), result.end());
    return result;
}

qint64 middleContractId()
{
    static const qint64 id = [] {
        const qint64 rows = Table<Installment>(dataDir()).count();
        qint64 seen = 0, found = 0;
        Table<Installment>(dataDir()).forEach([&](const Installment &row) {
            if (seen++ == rows / 2)
                found = row.IDCON;
        });
        return found;
    }();
    return id;
}

// --- the table layer ---

void Rate_LoadAll(benchmark::State &state)
{
    const Table<Installment> rate(dataDir());
    qsizetype rows = 0;
    for (auto _ : state) {
        const QList<Installment> all = rate.select();
        rows = all.size();
        benchmark::DoNotOptimize(all.constData());
    }
    state.counters["rows"] = double(rows);
    state.SetItemsProcessed(state.iterations() * rows);
}

// The remainder per contract as a report would compute it: every row loaded, then summed.
void Rate_LoadAllThenRemainder(benchmark::State &state)
{
    const Table<Installment> rate(dataDir());
    Remainders result;
    for (auto _ : state) {
        const QList<Installment> all = rate.select();
        QHash<qint64, Amount> perContract;
        for (const Installment &row : all)
            perContract[row.IDCON] += row.RATACALC - row.ACHITAT;
        result = sortedRemainders(perContract);
        benchmark::DoNotOptimize(result.data());
    }
    state.counters["groups"] = double(result.size());
}

// The same sum over the rows as they stream by, without keeping them.
void Rate_RemainderStreamed(benchmark::State &state)
{
    const Table<Installment> rate(dataDir());
    Remainders result;
    for (auto _ : state) {
        QHash<qint64, Amount> perContract;
        rate.forEach(
            [&](const Installment &row) { perContract[row.IDCON] += row.RATACALC - row.ACHITAT; });
        result = sortedRemainders(perContract);
        benchmark::DoNotOptimize(result.data());
    }
    state.counters["groups"] = double(result.size());
}

void Rate_RowsOfOneContract(benchmark::State &state)
{
    const Table<Installment> rate(dataDir());
    const qint64 id = middleContractId();
    qsizetype rows = 0;
    for (auto _ : state) {
        const QList<Installment> schedule = rate.select(
            [id](const Installment &row) { return row.IDCON == id; },
            [](const Installment &a, const Installment &b) { return a.NRRATA < b.NRRATA; });
        rows = schedule.size();
        benchmark::DoNotOptimize(schedule.constData());
    }
    state.counters["rows"] = double(rows);
}

void Chitante_LoadAll(benchmark::State &state)
{
    const Table<PaymentLine> lines(dataDir());
    qsizetype rows = 0;
    for (auto _ : state) {
        const QList<PaymentLine> all = lines.select();
        rows = all.size();
        benchmark::DoNotOptimize(all.constData());
    }
    state.counters["rows"] = double(rows);
    state.SetItemsProcessed(state.iterations() * rows);
}

void Rate_AppendOne(benchmark::State &state)
{
    const Table<Installment> rate(DataSource::folder(workDir()));
    Installment row;
    row.IDCON = middleContractId();
    row.IDRATA = 900000000;
    row.NRRATA = 26;
    row.DATARATA = DayNumber::fromDate(QDate(2026, 3, 1));
    row.DATAPEN = row.ULTIMA = row.DATARATA.plusDays(30);
    row.RATAINI = row.RATACALC = Amount(1234);
    for (auto _ : state) {
        ++row.IDRATA;
        rate.insert(row);
    }
}

void Rate_UpdateOneInPlace(benchmark::State &state)
{
    const Table<Installment> rate(DataSource::folder(workDir()));
    qint64 target = 0;
    rate.forEach([&](const Installment &row) {
        if (row.IDCON == middleContractId() && row.NRRATA == 13)
            target = row.IDRATA;
    });
    qint64 changed = 0;
    for (auto _ : state) {
        changed = rate.update([target](const Installment &row) { return row.IDRATA == target; },
                              [](Installment &row) { row.ACHITAT += Amount(1); });
    }
    state.counters["changed"] = double(changed);
}

// Every append of the program draws its identifier first.
void Counter_NextId(benchmark::State &state)
{
    const DataSettings settings(DataSource::folder(workDir()));
    for (auto _ : state)
        benchmark::DoNotOptimize(settings.NextId(QStringLiteral("IDRATA")));
}

// --- SQLite on the same rows ---

struct SqliteCloser
{
    void operator()(sqlite3 *db) const { sqlite3_close(db); }
};
using SqliteDb = std::unique_ptr<sqlite3, SqliteCloser>;

void exec(sqlite3 *db, const char *sql)
{
    char *message = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &message) != SQLITE_OK) {
        const QString text = QString::fromUtf8(message);
        sqlite3_free(message);
        throw StorageError(QStringLiteral("SQLite: ") + text);
    }
}

// An in-memory database with the Rate rows as read by the table layer, with the column
// types of Rate; no index, as the dBase file has none either.
SqliteDb loadIntoSqlite()
{
    sqlite3 *raw = nullptr;
    if (sqlite3_open(":memory:", &raw) != SQLITE_OK)
        throw StorageError(QStringLiteral("SQLite: cannot open a memory database"));
    SqliteDb db(raw);
    exec(db.get(), "CREATE TABLE Rate (IDCON INTEGER, IDRATA INTEGER, NRRATA INTEGER, "
                   "DATARATA INTEGER, DATAPEN INTEGER, ULTIMA INTEGER, RATAINI INTEGER, "
                   "RATACALC INTEGER, ACHITAT INTEGER, PENALREST INTEGER)");
    exec(db.get(), "BEGIN");
    sqlite3_stmt *insert = nullptr;
    sqlite3_prepare_v2(db.get(), "INSERT INTO Rate VALUES (?,?,?,?,?,?,?,?,?,?)", -1, &insert,
                       nullptr);
    Table<Installment>(dataDir()).forEach([&](const Installment &row) {
        const qint64 values[] = {
            row.IDCON,           row.IDRATA,           row.NRRATA,          row.DATARATA.value(),
            row.DATAPEN.value(), row.ULTIMA.value(),   row.RATAINI.value(), row.RATACALC.value(),
            row.ACHITAT.value(), row.PENALREST.value()};
        for (int i = 0; i < 10; ++i)
            sqlite3_bind_int64(insert, i + 1, values[i]);
        if (sqlite3_step(insert) != SQLITE_DONE)
            throw StorageError(QStringLiteral("SQLite: ") +
                               QString::fromUtf8(sqlite3_errmsg(db.get())));
        sqlite3_reset(insert);
    });
    sqlite3_finalize(insert);
    exec(db.get(), "COMMIT");
    return db;
}

double g_sqliteLoadMs = 0;

sqlite3 *sharedSqlite()
{
    static const SqliteDb db = [] {
        QElapsedTimer timer;
        timer.start();
        SqliteDb loaded = loadIntoSqlite();
        g_sqliteLoadMs = double(timer.nsecsElapsed()) / 1e6;
        return loaded;
    }();
    return db.get();
}

Remainders sqliteRemainders(sqlite3 *db)
{
    Remainders result;
    sqlite3_stmt *query = nullptr;
    sqlite3_prepare_v2(
        db, "SELECT IDCON, SUM(RATACALC - ACHITAT) FROM Rate GROUP BY IDCON ORDER BY IDCON", -1,
        &query, nullptr);
    while (sqlite3_step(query) == SQLITE_ROW)
        result.emplace_back(sqlite3_column_int64(query, 0), Amount(sqlite3_column_int64(query, 1)));
    sqlite3_finalize(query);
    return result;
}

// Both engines must give the same answer, or the comparison means nothing.
void checkSameRemainders()
{
    QHash<qint64, Amount> perContract;
    Table<Installment>(dataDir()).forEach(
        [&](const Installment &row) { perContract[row.IDCON] += row.RATACALC - row.ACHITAT; });
    if (sortedRemainders(perContract) != sqliteRemainders(sharedSqlite()))
        throw StorageError(QStringLiteral("The table layer and SQLite give different remainders."));
}

void SQLite_Remainder(benchmark::State &state)
{
    sqlite3 *db = sharedSqlite();
    static const bool checked = [] {
        checkSameRemainders();
        return true;
    }();
    Q_UNUSED(checked);
    Remainders result;
    for (auto _ : state) {
        result = sqliteRemainders(db);
        benchmark::DoNotOptimize(result.data());
    }
    state.counters["groups"] = double(result.size());
    state.counters["load_ms"] = g_sqliteLoadMs;
}

// Loading the rows into SQLite, reported apart from the query it makes possible.
void SQLite_Load(benchmark::State &state)
{
    for (auto _ : state) {
        SqliteDb db = loadIntoSqlite();
        benchmark::DoNotOptimize(db.get());
    }
}

// Prints the medians side by side at the end: our grouped sums against SQLite's query, both
// from this run, in wall-clock and in CPU time (the CPU time is steadier on a busy machine).
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    explicit RatioReporter(OutputOptions options) : ConsoleReporter(options) {}

    // With --benchmark_report_aggregates_only only the aggregates come here, so the median
    // of the repetitions is taken as reported, and otherwise worked out from the runs.
    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &run : runs) {
            if (run.error_occurred)
                continue;
            const double scale = benchmark::GetTimeUnitMultiplier(run.time_unit);
            const Times times{run.GetAdjustedRealTime() / scale, run.GetAdjustedCPUTime() / scale};
            const std::string &name = run.run_name.function_name;
            if (run.run_type == Run::RT_Iteration)
                m_runs[name].push_back(times);
            else if (run.aggregate_name == "median")
                m_medians[name] = times;
        }
        ConsoleReporter::ReportRuns(runs);
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        std::ostream &out = GetOutputStream();
        const Times sqlite = median("SQLite_Remainder");
        char line[256];
        for (const char *ours : {"Rate_LoadAllThenRemainder", "Rate_RemainderStreamed"}) {
            const Times time = median(ours);
            if (time.wall <= 0 || sqlite.wall <= 0)
                continue;
            std::snprintf(line, sizeof line,
                          "%-26s / SQLite_Remainder: wall %6.1f / %6.1f ms = %.2f, "
                          "CPU %6.1f / %6.1f ms = %.2f\n",
                          ours, time.wall * 1e3, sqlite.wall * 1e3, time.wall / sqlite.wall,
                          time.cpu * 1e3, sqlite.cpu * 1e3, time.cpu / sqlite.cpu);
            out << line;
        }
        if (g_sqliteLoadMs > 0) {
            std::snprintf(line, sizeof line,
                          "SQLite load of the Rate rows for that query: %.1f ms\n", g_sqliteLoadMs);
            out << line;
        }
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        std::snprintf(line, sizeof line, "peak RSS of this process: %.1f MB\n",
                      double(usage.ru_maxrss) / 1024.0);
        out << line << std::flush;
    }

private:
    struct Times
    {
        double wall = 0; // seconds
        double cpu = 0;
    };

    Times median(const std::string &name) const // zero when it did not run
    {
        const auto reported = m_medians.find(name);
        if (reported != m_medians.end())
            return reported->second;
        const auto found = m_runs.find(name);
        if (found == m_runs.end() || found->second.empty())
            return {};
        std::vector<double> wall, cpu;
        for (const Times &times : found->second) {
            wall.push_back(times.wall);
            cpu.push_back(times.cpu);
        }
        return {middle(wall), middle(cpu)};
    }

    static double middle(std::vector<double> values)
    {
        std::sort(values.begin(), values.end());
        const std::size_t n = values.size();
        return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
    }

    std::map<std::string, std::vector<Times>> m_runs;
    std::map<std::string, Times> m_medians;
};

} // namespace

BENCHMARK(Rate_LoadAll)->Unit(benchmark::kMillisecond);
BENCHMARK(Rate_LoadAllThenRemainder)->Unit(benchmark::kMillisecond);
BENCHMARK(Rate_RemainderStreamed)->Unit(benchmark::kMillisecond);
BENCHMARK(SQLite_Remainder)->Unit(benchmark::kMillisecond);
BENCHMARK(SQLite_Load)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(Rate_RowsOfOneContract)->Unit(benchmark::kMillisecond);
BENCHMARK(Chitante_LoadAll)->Unit(benchmark::kMillisecond);
BENCHMARK(Rate_AppendOne)->Unit(benchmark::kMicrosecond);
BENCHMARK(Rate_UpdateOneInPlace)->Unit(benchmark::kMillisecond);
BENCHMARK(Counter_NextId)->Unit(benchmark::kMicrosecond);

int main(int argc, char **argv)
{
    // A trial of a start-up setting the program could take on glibc: large blocks come from
    // the heap and stay there when freed, so a second load of a table reuses pages that are
    // already mapped instead of faulting in new ones (see README.md).
    if (qEnvironmentVariableIntValue("TARVELO_BENCH_KEEP_HEAP") == 1) {
        mallopt(M_MMAP_THRESHOLD, 256 << 20);
        mallopt(M_TRIM_THRESHOLD, 512 << 20);
    }
    QCoreApplication app(argc, argv);
    std::vector<char *> rest(argv, argv + argc);
    g_dataDir = DataSource::folder(BenchDataDir(rest));
    int restCount = int(rest.size());
    benchmark::Initialize(&restCount, rest.data());
    if (benchmark::ReportUnrecognizedArguments(restCount, rest.data()))
        return 2;
    try {
        EnsureLargeCouncil(g_dataDir);
        std::printf("data: %s\n", qPrintable(QDir(g_dataDir.folderPath()).absolutePath()));
        RatioReporter reporter(isatty(fileno(stdout)) ? benchmark::ConsoleReporter::OO_Defaults
                                                      : benchmark::ConsoleReporter::OO_Tabular);
        benchmark::RunSpecifiedBenchmarks(&reporter);
    } catch (const StorageError &error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    benchmark::Shutdown();
    return 0;
}
