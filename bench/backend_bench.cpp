// The same operations on the large council kept in a folder of dBase tables and on a PostgreSQL
// server holding a copy of it, in one run, named so that each pair reads side by side
// (Backend_ContractListOpen/dbase and Backend_ContractListOpen/server): the contract list's
// model loaded as the window loads it, one contract's details as the details window reads
// them, a payment recorded, a payment undone, and the debts list's rows.
//
// backend_bench [--data=<dataDir>] [--server=<data source>] [--show-sql]
//               [Google Benchmark options]
// The folder is found as for domain_bench; the server is also taken from TARVELO_BENCH_SERVER.
// Without a server only the dBase half runs. The council is copied into the server once: the
// database must be empty, or hold the same council from an earlier run (then nothing is
// copied); a database holding other rows is refused. See README.md.

#include "council_generator.h"
#include "quiet_feedback.h"

#include "admin/data_copy.h"
#include "contracts/contract_list_model.h"
#include "contracts/contract_search.h"
#include "core/clock.h"
#include "core/storage_error.h"
#include "payments/payments.h"
#include "payments/penalty.h"
#include "reports/debts_list.h"
#include "startup/program_state.h"
#include "storage/data_source.h"
#include "storage/server/server_connection.h"
#include "storage/server/server_rows.h"
#include "storage/server/server_schema.h"
#include "storage/tables.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QMap>
#include <QSet>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <memory>

namespace {

// --- The two sources ---

// One place the data live in, with the program state that works on it. The clock is fixed at
// 15.01.2026 10:00 for both, so both work out the same figures.
struct Backend
{
    explicit Backend(const DataSource &dataSource, const QString &machineDir)
    {
        state.places.dataDir = dataSource;
        state.places.machineDir = machineDir;
        state.places.programDir = machineDir;
        state.places.nonNetworkDataDir = machineDir; // templates would be looked for here
        state.userIdentity = QStringLiteral("bench");
        QDir().mkpath(machineDir + QStringLiteral("/Temp"));
    }
    const DataSource &source() const { return state.places.dataDir; }
    bool onServer() const { return source().isServer(); }

    FixedClock clock{QDateTime(QDate(2026, 1, 15), QTime(10, 0))};
    ProgramState state{clock};
};

QTemporaryDir &workDir()
{
    static QTemporaryDir dir;
    return dir;
}

std::unique_ptr<Backend> g_folder;
std::unique_ptr<Backend> g_server;
bool g_showSql = false;
std::string g_running; // the name of the benchmark running, for --show-sql

// Statements sent to the server while counting is on, for the "statements" counter; with
// --show-sql the texts of one iteration are printed, each with how often it was sent.
struct StatementLog
{
    bool counting = false;
    qint64 count = 0;
    bool keepTexts = false;
    QMap<QByteArray, int> texts;
} g_statements;

void installStatementCounter()
{
    ServerConnection::setStatementHook([](const QByteArray &sql) {
        if (!g_statements.counting)
            return;
        ++g_statements.count;
        if (g_statements.keepTexts)
            ++g_statements.texts[sql.simplified().left(220)];
    });
}

// Counts the statements of the timed part of a benchmark: call around it.
class StatementCount
{
public:
    StatementCount() = default;
    void start() { g_statements.counting = true; }
    void stop() { g_statements.counting = false; }
    // Keeps the texts of the statements of the next start()..stop() when --show-sql is given.
    void keepTextsOfNext() { g_statements.keepTexts = g_showSql && m_runs == 0; }
    void endRun()
    {
        stop();
        if (g_statements.keepTexts)
            m_texts = g_statements.texts;
        g_statements.keepTexts = false;
        g_statements.texts.clear();
        ++m_runs;
    }
    void report(benchmark::State &state, const Backend &backend) const
    {
        if (!backend.onServer())
            return;
        state.counters["statements"] = benchmark::Counter(double(g_statements.count - m_first),
                                                          benchmark::Counter::kAvgIterations);
        // Google Benchmark calls a benchmark more than once to settle its iterations.
        static QSet<std::string> shown;
        if (!m_texts.isEmpty() && !shown.contains(g_running)) {
            shown.insert(g_running);
            std::printf("-- statements of one run of %s:\n", g_running.c_str());
            for (auto it = m_texts.cbegin(); it != m_texts.cend(); ++it)
                std::printf("  %4d x %s\n", it.value(), it.key().constData());
        }
    }

private:
    qint64 m_first = g_statements.count;
    int m_runs = 0;
    QMap<QByteArray, int> m_texts;
};

// What the operations compare to tell one council from another: the rows of the three large
// tables and what the installments hold paid. A payment recorded and undone leaves them as
// they were.
struct Fingerprint
{
    qint64 contracts = 0;
    qint64 installments = 0;
    qint64 paymentLines = 0;
    qint64 paid = 0;
    qint64 lastPaymentId = 0;

    bool operator==(const Fingerprint &) const = default;
    bool empty() const { return contracts == 0 && installments == 0 && paymentLines == 0; }
    QString text() const
    {
        return QStringLiteral("%1 contracts, %2 installments (paid %3 lei), %4 payment lines "
                              "(last IDCHIT %5)")
            .arg(contracts)
            .arg(installments)
            .arg(paid)
            .arg(paymentLines)
            .arg(lastPaymentId);
    }
};

Fingerprint folderFingerprint(const DataSource &dataDir)
{
    Fingerprint print;
    print.contracts = Table<Contract>(dataDir).count();
    Table<Installment>(dataDir).forEach([&print](const Installment &row) {
        ++print.installments;
        print.paid += row.ACHITAT.value();
    });
    Table<PaymentLine>(dataDir).forEach([&print](const PaymentLine &row) {
        ++print.paymentLines;
        print.lastPaymentId = std::max(print.lastPaymentId, row.IDCHIT);
    });
    return print;
}

Fingerprint serverFingerprint(const QString &source)
{
    const ServerResult result = ServerConnection::forSource(source).exec(
        "SELECT (SELECT count(*) FROM contract), (SELECT count(*) FROM rate), "
        "(SELECT coalesce(sum(achitat), 0)::bigint FROM rate), (SELECT count(*) FROM chitante), "
        "(SELECT coalesce(max(idchit), 0)::bigint FROM chitante)");
    Fingerprint print;
    print.contracts = result.text(0, 0).toLongLong();
    print.installments = result.text(0, 1).toLongLong();
    print.paid = result.text(0, 2).toLongLong();
    print.paymentLines = result.text(0, 3).toLongLong();
    print.lastPaymentId = result.text(0, 4).toLongLong();
    return print;
}

// Brings the council of `dataDir` onto the server, unless the server already holds it.
void prepareServer(const DataSource &dataDir, const DataSource &server)
{
    const ServerCheckResult check = CheckServer(server.connectionText());
    if (!check.accepted)
        throw StorageError(check.message);
    const Fingerprint wanted = folderFingerprint(dataDir);
    const Fingerprint held = serverFingerprint(server.connectionText());
    const QString shown = server.displayName();
    if (held == wanted) {
        std::printf("server: %s already holds the council (%s), not copied\n", qPrintable(shown),
                    qPrintable(held.text()));
        return;
    }
    if (!held.empty())
        throw StorageError(QStringLiteral("%1 holds other data (%2) than %3 (%4); give an empty "
                                          "database or the one an earlier run filled.")
                               .arg(shown, held.text(), dataDir.displayName(), wanted.text()));
    QuietFeedback feedback;
    QElapsedTimer timer;
    timer.start();
    const QString failure = CopyData(dataDir, server, feedback);
    if (!failure.isEmpty())
        throw StorageError(failure);
    // Fresh statistics for the planner, as autovacuum would gather them a little later.
    ServerConnection::forSource(server.connectionText()).exec("ANALYZE");
    std::printf("server: %s filled from %s in %.1f s (%s)\n", qPrintable(shown),
                qPrintable(dataDir.text()), double(timer.elapsed()) / 1000.0,
                qPrintable(wanted.text()));
}

// The contract in the middle of Contract (file order, which the copy keeps).
const Contract &middleContract()
{
    static const Contract contract = [] {
        const QList<Contract> all = Table<Contract>(g_folder->source()).select();
        if (all.isEmpty())
            throw StorageError(QStringLiteral("The council has no contracts."));
        return all[all.size() / 2];
    }();
    return contract;
}

// The payment dialog answering at once with a payment small enough that repeated runs never
// pay the contract off (a payment must exceed 1 leu).
const PaymentDialog kSmallPayment = [](DayNumber, Amount, qint64 proposed) {
    return std::optional<PaymentInput>(PaymentInput{kDocumentTypes.first(), proposed, Amount(2)});
};

// --- The operations ---

// The contract list's model filled as TEvidente::Open fills it: the installments' remainders
// by contract, the contracts, their names and tax roll numbers, ordered and filtered.
void ContractListOpen(benchmark::State &state, Backend *backend)
{
    ContractListModel model;
    StatementCount statements;
    for (auto _ : state) {
        statements.keepTextsOfNext();
        statements.start();
        model.reload(backend->source());
        statements.endRun();
        benchmark::DoNotOptimize(model.rowCount());
    }
    state.counters["rows"] = double(model.rowCount());
    statements.report(state, *backend);
}

// LoadContractList alone, without the model's ordering and filtering.
void LoadContractListOnly(benchmark::State &state, Backend *backend)
{
    StatementCount statements;
    qsizetype rows = 0;
    for (auto _ : state) {
        statements.start();
        rows = LoadContractList(backend->source()).rows.size();
        statements.endRun();
    }
    state.counters["rows"] = double(rows);
    statements.report(state, *backend);
}

// What the details window reads for one contract: the penalty rates, the installments as of
// today with their figures and totals, and the payments.
void DetailsOpen(benchmark::State &state, Backend *backend)
{
    const Contract &contract = middleContract();
    const DayNumber today = backend->clock.todayNumber();
    StatementCount statements;
    qsizetype installments = 0, payments = 0;
    for (auto _ : state) {
        statements.keepTextsOfNext();
        statements.start();
        const PenaltyRateTable rates = LoadPenaltyRates(backend->source());
        const QList<InstallmentLine> lines = LoadInstallmentLines(
            backend->source(), contract.IDCON, rates, today, contract.StopPen, today);
        const InstallmentTotals totals = TotalsOf(lines);
        const QList<PaymentSummary> paid = LoadPayments(backend->source(), contract.IDCON);
        statements.endRun();
        benchmark::DoNotOptimize(totals);
        installments = lines.size();
        payments = paid.size();
    }
    state.counters["installments"] = double(installments);
    state.counters["payments"] = double(payments);
    statements.report(state, *backend);
}

bool recordSmallPayment(benchmark::State &state, Backend &backend, const PenaltyRateTable &rates,
                        qint64 &paymentId)
{
    QuietFeedback feedback;
    paymentId = RecordPayment(backend.state, middleContract(), rates, backend.clock.todayNumber(),
                              kSmallPayment, feedback);
    if (paymentId != 0 && feedback.boxes() == 0)
        return true;
    state.SkipWithError(qPrintable(QStringLiteral("payment not recorded: ") + feedback.lastBox()));
    return false;
}

// The confirmation is answered Yes; it is the one box an undo shows.
bool undoPayment(benchmark::State &state, Backend &backend, qint64 paymentId)
{
    QuietFeedback feedback;
    if (DeleteLastPayment(backend.state, middleContract(), paymentId, nullptr, feedback) &&
        feedback.boxes() == 1)
        return true;
    state.SkipWithError(qPrintable(QStringLiteral("payment not undone: ") + feedback.lastBox()));
    return false;
}

// RecordPayment of 2 lei on the middle contract, the dialog answering at once; the payment is
// undone after each run (not timed), so every run pays on the same schedule.
void RecordPaymentOnce(benchmark::State &state, Backend *backend)
{
    const PenaltyRateTable rates = LoadPenaltyRates(backend->source());
    StatementCount statements;
    for (auto _ : state) {
        qint64 paymentId = 0;
        statements.keepTextsOfNext();
        statements.start();
        const bool recorded = recordSmallPayment(state, *backend, rates, paymentId);
        statements.endRun();
        if (!recorded)
            return;
        state.PauseTiming();
        const bool undone = undoPayment(state, *backend, paymentId);
        state.ResumeTiming();
        if (!undone)
            return;
    }
    statements.report(state, *backend);
}

// DeleteLastPayment of a payment recorded just before (not timed): its lines and the contract's
// rows removed, the rows put back from UndoRate, the contract indexed again.
void UndoPaymentOnce(benchmark::State &state, Backend *backend)
{
    const PenaltyRateTable rates = LoadPenaltyRates(backend->source());
    StatementCount statements;
    for (auto _ : state) {
        state.PauseTiming();
        qint64 paymentId = 0;
        const bool recorded = recordSmallPayment(state, *backend, rates, paymentId);
        state.ResumeTiming();
        if (!recorded)
            return;
        statements.keepTextsOfNext();
        statements.start();
        const bool undone = undoPayment(state, *backend, paymentId);
        statements.endRun();
        if (!undone)
            return;
    }
    statements.report(state, *backend);
}

// The debts list's rows as the report gathers them (DebtRows as of today), without the XLS.
void DebtsList(benchmark::State &state, Backend *backend)
{
    StatementCount statements;
    qsizetype lines = 0;
    for (auto _ : state) {
        QuietFeedback feedback;
        statements.keepTextsOfNext();
        statements.start();
        const std::shared_ptr<const ReportRows> rows =
            DebtRows(backend->state.places, backend->clock.todayNumber(), feedback);
        statements.endRun();
        lines = rows->size();
        benchmark::DoNotOptimize(rows.get());
    }
    state.counters["lines"] = double(lines);
    statements.report(state, *backend);
}

// --- Where a whole-table reading spends its time (server only) ---

// The statement the debts list sends for the installments, answered whole and not decoded:
// the server's work and the transfer of every row, without making Installment rows of them.
void Server_RateRowsReceived(benchmark::State &state)
{
    ServerConnection &server = ServerConnection::forSource(g_server->source().text());
    const QByteArray sql =
        "SELECT " + ServerRows<Installment>::columns() + " FROM rate ORDER BY rec";
    int rows = 0;
    for (auto _ : state) {
        const ServerResult result = server.exec(sql);
        rows = result.rows();
    }
    state.counters["rows"] = double(rows);
}

using Operation = void (*)(benchmark::State &, Backend *);

void registerPair(const char *name, Operation operation, int iterations = 0)
{
    for (auto [suffix, backend] :
         {std::pair{"dbase", g_folder.get()}, std::pair{"server", g_server.get()}}) {
        if (!backend)
            continue;
        const std::string full = std::string(name) + '/' + suffix;
        benchmark::internal::Benchmark *bench = benchmark::RegisterBenchmark(
            full.c_str(), [full, operation, backend](benchmark::State &state) {
                g_running = full;
                operation(state, backend);
            });
        bench->Unit(benchmark::kMillisecond);
        if (iterations > 0)
            bench->Iterations(iterations);
    }
}

// "--name=value" taken out of `args`; empty when absent.
QString takeOption(std::vector<char *> &args, const char *name)
{
    const std::string prefix = std::string("--") + name + '=';
    for (auto it = args.begin() + 1; it != args.end(); ++it) {
        if (std::strncmp(*it, prefix.c_str(), prefix.size()) == 0) {
            const QString value = QString::fromLocal8Bit(*it + prefix.size());
            args.erase(it);
            return value;
        }
    }
    return {};
}

bool takeFlag(std::vector<char *> &args, const char *name)
{
    const std::string flag = std::string("--") + name;
    for (auto it = args.begin() + 1; it != args.end(); ++it) {
        if (flag == *it) {
            args.erase(it);
            return true;
        }
    }
    return false;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    std::vector<char *> rest(argv, argv + argc);
    const DataSource dataDir = DataSource::folder(BenchDataDir(rest));
    QString serverText = takeOption(rest, "server");
    if (serverText.isEmpty())
        serverText = qEnvironmentVariable("TARVELO_BENCH_SERVER");
    g_showSql = takeFlag(rest, "show-sql");
    int restCount = int(rest.size());
    benchmark::Initialize(&restCount, rest.data());
    if (benchmark::ReportUnrecognizedArguments(restCount, rest.data()))
        return 2;
    try {
        if (!serverText.isEmpty() && !IsServerSource(serverText))
            throw StorageError(
                QStringLiteral("--server=%1 is not a database server.").arg(serverText));
        const DataSource server = DataSource::server(serverText);
        EnsureLargeCouncil(dataDir);
        // The dBase half works on a copy, as the server half does: the payments and the change
        // log written leave the generated tables as they were.
        const QString copy = workDir().filePath(QStringLiteral("Data"));
        QDir().mkpath(copy);
        CopyTables(dataDir.folderPath(), copy);
        g_folder = std::make_unique<Backend>(DataSource::folder(copy),
                                             workDir().filePath(QStringLiteral("dbase")));
        std::printf("dbase: %s (working on a copy)\n",
                    qPrintable(QDir(dataDir.folderPath()).absolutePath()));
        if (!serverText.isEmpty()) {
            installStatementCounter();
            prepareServer(dataDir, server);
            g_server =
                std::make_unique<Backend>(server, workDir().filePath(QStringLiteral("server")));
        } else {
            std::printf("server: none (--server=URI or TARVELO_BENCH_SERVER), dBase only\n");
        }
        middleContract();
        registerPair("Backend_ContractListOpen", ContractListOpen);
        registerPair("Backend_LoadContractList", LoadContractListOnly);
        registerPair("Backend_DetailsOpen", DetailsOpen);
        registerPair("Backend_RecordPayment", RecordPaymentOnce, 20);
        registerPair("Backend_UndoPayment", UndoPaymentOnce, 20);
        registerPair("Backend_DebtsList", DebtsList);
        if (g_server) {
            benchmark::RegisterBenchmark("Server_RateRowsReceived", Server_RateRowsReceived)
                ->Unit(benchmark::kMillisecond);
        }
        benchmark::RunSpecifiedBenchmarks();
    } catch (const StorageError &error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    benchmark::Shutdown();
    return 0;
}
