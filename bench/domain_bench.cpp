// The domain operations on a large council (20,000 contracts, 500,000 Rate rows, 300,000
// Chitante rows): indexing every installment, opening the contract list, opening and paying on
// one contract, the debts list and a fill of the payments register template with as many rows
// as an XLS sheet takes.
//
// domain_bench [--data=<dataDir>] [Google Benchmark options]
// The data directory is also taken from TARVELO_BENCH_DATA; by default it is large-council
// beside the program. It is generated when it holds no Rate rows. Every operation works on a
// copy of it, so the generated tables stay as they were. See README.md.

#include "council_generator.h"
#include "quiet_feedback.h"

#include "common/feedback.h"
#include "contracts/contract_list_model.h"
#include "contracts/contract_list_window.h"
#include "contracts/contracts_module.h"
#include "core/clock.h"
#include "core/day_number.h"
#include "core/storage_error.h"
#include "formats/xls/template_filler.h"
#include "payments/details_window.h"
#include "payments/payments.h"
#include "payments/payments_module.h"
#include "payments/penalty.h"
#include "rates/indexation.h"
#include "reports/charts_window.h"
#include "reports/debts_list.h"
#include "reports/grid_export.h"
#include "reports/payments_register.h"
#include "scripted_feedback.h"
#include "startup/program_state.h"
#include "startup/startup_steps.h"
#include "storage/tables.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QTableView>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>

namespace {

DataSource g_dataDir;

// Set by main once the council is there.
const DataSource &dataDir()
{
    return g_dataDir;
}

// The generated council has no inflation history, so indexing would change nothing. The copy
// gets one rate a year, so that most installments take a new RATACALC and are written.
void addInflationHistory(const QString &dir)
{
    QList<InflationRate> rows;
    for (int year = 1997; year <= 2025; ++year) {
        InflationRate row;
        row.IDINF = year;
        row.DATASTAB = DayNumber::fromDate(QDate(year, 1, 1));
        row.VALOARE = 1.5 + (year % 7) * 0.75;
        rows.append(row);
    }
    Table<InflationRate>(DataSource::folder(dir)).insert(rows);
}

// A copy of the tables with the shipped report templates beside them and a machine folder for
// the reports, removed at exit. Rate.DBF of the copy is also kept aside untouched, to put it
// back before each indexing.
struct WorkCopy
{
    QTemporaryDir dir;
    QString data;
    QString pristineRate;
    FixedClock clock{QDateTime(QDate(2026, 1, 15), QTime(10, 0))};
    ProgramState state{clock};
};

WorkCopy &work()
{
    static WorkCopy copy;
    static const bool ready = [] {
        copy.data = copy.dir.filePath(QStringLiteral("Data"));
        QDir().mkpath(copy.data);
        CopyTables(dataDir().text(), copy.data);
        for (const char *name : {"Datorii.xls", "Incas.xls"})
            CopyWritable(QStringLiteral(":/deploy/") + QLatin1String(name),
                         copy.data + QLatin1Char('/') + QLatin1String(name));
        addInflationHistory(copy.data);
        copy.pristineRate = copy.dir.filePath(QStringLiteral("Rate.DBF"));
        CopyWritable(copy.data + QStringLiteral("/Rate.DBF"), copy.pristineRate);

        const QString machine = copy.dir.filePath(QStringLiteral("Machine"));
        QDir().mkpath(machine + QStringLiteral("/Temp"));
        copy.state.places.programDir = copy.dir.path();
        copy.state.places.machineDir = machine;
        copy.state.places.dataDir = DataSource::fromText(copy.data);
        copy.state.places.nonNetworkDataDir = copy.data;
        copy.state.userIdentity = QStringLiteral("bench");
        return true;
    }();
    Q_UNUSED(ready);
    return copy;
}

// The contract in the middle of Contract.
const Contract &middleContract()
{
    static const Contract contract = [] {
        const QList<Contract> all = Table<Contract>(DataSource::fromText(work().data)).select();
        if (all.isEmpty())
            throw StorageError(QStringLiteral("The council has no contracts."));
        return all[all.size() / 2];
    }();
    return contract;
}

bool failedOn(benchmark::State &state, const QuietFeedback &feedback)
{
    if (feedback.boxes() == 0)
        return false;
    state.SkipWithError(qPrintable(QStringLiteral("message box: ") + feedback.lastBox()));
    return true;
}

// --- 1. Indexing every installment ---

// Rate is put back as generated before each run (not timed), so every run writes the same rows.
void Index_AllInstallments(benchmark::State &state)
{
    WorkCopy &copy = work();
    const QString rate = copy.data + QStringLiteral("/Rate.DBF");
    qint64 steps = 0;
    for (auto _ : state) {
        state.PauseTiming();
        CopyWritable(copy.pristineRate, rate);
        QuietFeedback feedback;
        state.ResumeTiming();
        IndexInstallments(copy.state, -1, feedback);
        if (failedOn(state, feedback))
            return;
        steps = feedback.steps();
    }
    // Proof that the run did write: the installments whose RATACALC now differs from RATAINI.
    qint64 indexed = 0;
    Table<Installment>(DataSource::fromText(copy.data)).forEach([&indexed](const Installment &row) {
        indexed += row.RATACALC != row.RATAINI;
    });
    state.counters["steps"] = double(steps);
    state.counters["indexed"] = double(indexed);
}

// --- 2. Opening the contract list ---

void ContractList_Load(benchmark::State &state)
{
    const QString &data = work().data;
    qsizetype rows = 0;
    for (auto _ : state) {
        const ContractListData list = LoadContractList(DataSource::fromText(data));
        rows = list.rows.size();
        benchmark::DoNotOptimize(list.rows.constData());
    }
    state.counters["rows"] = double(rows);
}

// --- 3. One contract: the details window, one payment ---

// The payment dialog answering at once with a payment small enough that repeated runs never
// pay the contract off (a payment must exceed 1 leu).
const PaymentDialog kSmallPayment = [](DayNumber, Amount, qint64 proposed) {
    return std::optional<PaymentInput>(PaymentInput{kDocumentTypes.first(), proposed, Amount(2)});
};

// What the details window reads when it opens: the penalty rates, the installments as of today
// with their figures and totals, and the payments.
void Details_Open(benchmark::State &state)
{
    const WorkCopy &copy = work();
    const Contract &contract = middleContract();
    const DayNumber today = copy.clock.todayNumber();
    qsizetype installments = 0, payments = 0;
    for (auto _ : state) {
        const PenaltyRateTable rates = LoadPenaltyRates(DataSource::fromText(copy.data));
        const QList<InstallmentLine> lines = LoadInstallmentLines(
            DataSource::fromText(copy.data), contract.IDCON, rates, today, contract.StopPen, today);
        const InstallmentTotals totals = TotalsOf(lines);
        const QList<PaymentSummary> paid =
            LoadPayments(DataSource::fromText(copy.data), contract.IDCON);
        benchmark::DoNotOptimize(totals);
        installments = lines.size();
        payments = paid.size();
    }
    state.counters["installments"] = double(installments);
    state.counters["payments"] = double(payments);
}

void Details_RecordPayment(benchmark::State &state)
{
    const WorkCopy &copy = work();
    const Contract &contract = middleContract();
    const PenaltyRateTable rates = LoadPenaltyRates(DataSource::fromText(copy.data));
    const DayNumber today = copy.clock.todayNumber();
    QString failure;
    ScriptedFeedback feedback;
    feedback.setFailureHandler([&failure](const QString &message) { failure = message; });
    for (auto _ : state) {
        const qint64 id =
            RecordPayment(copy.state, contract, rates, today, kSmallPayment, feedback);
        if (id == 0 || !failure.isEmpty()) {
            state.SkipWithError(
                qPrintable(QStringLiteral("payment not recorded: ") + failure +
                           (feedback.log().isEmpty() ? QString() : feedback.log().last())));
            return;
        }
    }
    state.counters["questions"] = double(feedback.questions().size());
}

// Undoing the last payment: its lines and the contract's rows go, the rows as they were before
// it come back from UndoRate, and the contract is indexed again. The payment undone is recorded
// before each run (not timed), and one payment is recorded and undone before the first run, so
// the record maps of the tables it reads are built (their first building is
// Details_OpenFirstTime's subject).
void Details_UndoPayment(benchmark::State &state)
{
    const WorkCopy &copy = work();
    const Contract &contract = middleContract();
    const PenaltyRateTable rates = LoadPenaltyRates(DataSource::fromText(copy.data));
    const DayNumber today = copy.clock.todayNumber();
    {
        QuietFeedback feedback;
        const qint64 id =
            RecordPayment(copy.state, contract, rates, today, kSmallPayment, feedback);
        if (id == 0 || !DeleteLastPayment(copy.state, contract, id, nullptr, feedback)) {
            state.SkipWithError("payment not undone");
            return;
        }
    }
    for (auto _ : state) {
        state.PauseTiming();
        QuietFeedback feedback;
        const qint64 id =
            RecordPayment(copy.state, contract, rates, today, kSmallPayment, feedback);
        state.ResumeTiming();
        if (id == 0 || !DeleteLastPayment(copy.state, contract, id, nullptr, feedback) ||
            feedback.boxes() != 1) {
            state.SkipWithError("payment not undone");
            return;
        }
    }
}

// The first opening of one contract in a process: the record maps of Rate and Chitante are
// built then (a fresh copy of the tables before each run, not timed, so each run builds them).
void Details_OpenFirstTime(benchmark::State &state)
{
    const WorkCopy &copy = work();
    const Contract &contract = middleContract();
    const DayNumber today = copy.clock.todayNumber();
    int run = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const QString fresh = copy.dir.filePath(QStringLiteral("first%1").arg(run++));
        QDir().mkpath(fresh);
        CopyTables(copy.data, fresh);
        state.ResumeTiming();
        const PenaltyRateTable rates = LoadPenaltyRates(DataSource::fromText(fresh));
        const QList<InstallmentLine> lines = LoadInstallmentLines(
            DataSource::fromText(fresh), contract.IDCON, rates, today, contract.StopPen, today);
        const QList<PaymentSummary> paid =
            LoadPayments(DataSource::fromText(fresh), contract.IDCON);
        benchmark::DoNotOptimize(lines.size() + paid.size());
        state.PauseTiming();
        QDir(fresh).removeRecursively();
        state.ResumeTiming();
    }
}

// --- 3a. What a start does before the command bar ---

// The data steps of a local start (tables checked and created, the change log trimmed, files
// deployed, migrations, the weekly pack when due). A first call, not timed, does what only a
// first start does: the weekly pack of the copy and the refresh of its rate histories.
void Startup_PrepareLocalData(benchmark::State &state)
{
    WorkCopy &copy = work();
    StartupObserver observer;
    PrepareLocalData(copy.state, observer);
    for (auto _ : state) {
        const QStringList problems = PrepareLocalData(copy.state, observer);
        if (!problems.isEmpty()) {
            state.SkipWithError(qPrintable(problems.join(QLatin1Char(' '))));
            return;
        }
    }
}

// --- 3b. The windows themselves, offscreen: filled, laid out and painted once ---

void Window_ContractList_Open(benchmark::State &state)
{
    WorkCopy &copy = work();
    QuietFeedback feedback;
    ContractsModule module(copy.state, feedback);
    TEvidente &window = module.listWindow();
    for (auto _ : state) {
        if (!window.Open()) {
            state.SkipWithError("contract list not read");
            return;
        }
        benchmark::DoNotOptimize(window.grab());
    }
}

void Window_Details_Open(benchmark::State &state)
{
    WorkCopy &copy = work();
    const Contract &contract = middleContract();
    QuietFeedback feedback;
    PaymentsModule module(copy.state, feedback);
    TDetaliiF &window = module.detailsWindow();
    for (auto _ : state) {
        window.loadContract(contract);
        benchmark::DoNotOptimize(window.grab());
    }
}

// The debt charts window as the menu opens it: the debts of today and the receipts of 24
// months read, the four charts drawn, laid out and each painted once offscreen.
void Window_Charts_Open(benchmark::State &state)
{
    WorkCopy &copy = work();
    QuietFeedback feedback;
    ChartsWindow window(copy.state, feedback);
    for (auto _ : state) {
        if (!window.Open()) {
            state.SkipWithError("charts not read");
            return;
        }
        for (int chart = 0; chart < ChartsWindow::kChartCount; ++chart)
            benchmark::DoNotOptimize(window.chartView(ChartsWindow::Chart(chart))->grab());
    }
    state.counters["places"] = double(window.debtData().localities.size());
    state.counters["debtors"] = double(window.debtData().largestDebtors.size());
}

// The contract list window of the work copy, read as an opening reads it.
struct OpenedContractList
{
    QuietFeedback feedback;
    ContractsModule module{work().state, feedback};
    bool opened = module.listWindow().Open();
};

// --- 3c. Typing in the contract list's search field ---

// The list is read once. Each run types a name a letter at a time into "Cauta" and then empties
// the field, as a clerk does: every change filters the rows read, selects a contract again, sets
// the count and repaints the grid. `per_keystroke` is the time of one such change; `shown` the
// rows left by the whole name.
void ContractList_SearchKeystroke(benchmark::State &state)
{
    OpenedContractList list;
    if (!list.opened) {
        state.SkipWithError("contract list not read");
        return;
    }
    TEvidente &window = list.module.listWindow();
    QLineEdit *search = window.searchField();
    QWidget *rows = window.grid()->viewport();
    benchmark::DoNotOptimize(window.grab()); // laid out once, as the shown window is
    const QString query = QStringLiteral("șerb");
    int shown = 0;
    for (auto _ : state) {
        for (qsizetype length = 1; length <= query.size(); ++length) {
            search->setText(query.left(length));
            benchmark::DoNotOptimize(rows->grab());
        }
        shown = window.model()->rowCount();
        search->clear();
        benchmark::DoNotOptimize(rows->grab());
    }
    state.counters["rows"] = double(window.model()->rowCount());
    state.counters["shown"] = double(shown);
    state.counters["per_keystroke"] =
        benchmark::Counter(double(query.size() + 1), benchmark::Counter::kIsIterationInvariantRate |
                                                         benchmark::Counter::kInvert);
}

// --- 4. The debts list, and a large fill of the payments register template ---

void Debts_LinesOnly(benchmark::State &state)
{
    const WorkCopy &copy = work();
    qsizetype lines = 0;
    for (auto _ : state) {
        QuietFeedback feedback;
        const QList<DebtLine> debts =
            DebtLines(copy.state.places, copy.clock.todayNumber(), feedback);
        lines = debts.size();
        benchmark::DoNotOptimize(debts.constData());
    }
    state.counters["lines"] = double(lines);
}

// The whole report as the menu makes it: every line worked out, the template filled (the
// lines that do not fit on one sheet go on copies of it) and the file saved. "boxes" counts
// messages shown; 0 when the report was made.
void Debts_MakeList(benchmark::State &state)
{
    const WorkCopy &copy = work();
    int boxes = 0;
    qint64 bytes = 0;
    for (auto _ : state) {
        QuietFeedback feedback;
        TExportXLSModel filler(QString(), [](const QString &) {});
        MakeDebtsList(copy.state, filler, feedback);
        boxes = feedback.boxes();
        bytes = boxes ? 0 : QFileInfo(filler.lastReport()).size();
    }
    // The report is not read back here: a workbook held whole would be the process's peak.
    state.counters["boxes"] = boxes;
    state.counters["file_bytes"] = double(bytes);
}

// A fill larger than one sheet holds.
constexpr int kFillRows = 100000;

// Real payment rows of the council, as the register lists them.
const ReportTable &registerRows()
{
    static const ReportTable table = [] {
        QList<RegisterLine> lines =
            RegisterLines(DataSource::fromText(work().data), DayNumber::fromDate(QDate(1990, 1, 1)),
                          DayNumber::fromDate(QDate(2030, 1, 1)), kAnyDocumentType);
        if (lines.size() < kFillRows)
            throw StorageError(QStringLiteral("The council has too few payment rows."));
        lines.resize(kFillRows);
        return RegisterTable(lines);
    }();
    return table;
}

QString incasTemplate()
{
    return work().data + QStringLiteral("/Incas.xls");
}

// FillRows alone; opening the template is not timed.
void Incas_Fill100k(benchmark::State &state)
{
    const ReportTable &rows = registerRows();
    TExportXLSModel filler(work().state.places.tempFolder(), [](const QString &) {});
    for (auto _ : state) {
        state.PauseTiming();
        if (!filler.OpenTemplate(incasTemplate())) {
            state.SkipWithError(qPrintable(filler.lastError()));
            return;
        }
        state.ResumeTiming();
        if (!filler.FillRows(rows)) {
            state.SkipWithError(qPrintable(filler.lastError()));
            return;
        }
        state.PauseTiming();
        filler.close();
        state.ResumeTiming();
    }
    state.counters["rows"] = double(rows.rows.size());
}

// Opening the template, the fill and the saved file.
void Incas_Fill100kAndSave(benchmark::State &state)
{
    const ReportTable &rows = registerRows();
    TExportXLSModel filler(work().state.places.tempFolder(), [](const QString &) {});
    qint64 bytes = 0;
    for (auto _ : state) {
        if (!filler.OpenTemplate(incasTemplate()) || !filler.FillRows(rows) ||
            filler.SaveAndOpen().isEmpty()) {
            state.SkipWithError(qPrintable(filler.lastError()));
            return;
        }
        bytes = QFileInfo(filler.lastReport()).size();
    }
    state.counters["file_bytes"] = double(bytes);
}

// --- 5. "Export in Excel" of the contract list ---

// The contract list's grid, filled as the window fills it, exported through the function the
// window's command calls, with the heading and line the program gives it. "failed" is 1 when
// the export gave an error instead of a file.
void Grid_Export(benchmark::State &state)
{
    WorkCopy &copy = work();
    OpenedContractList list;
    if (!list.opened) {
        state.SkipWithError("contract list not read");
        return;
    }
    TEvidente &window = list.module.listWindow();
    const QAbstractItemModel &grid = *window.model();
    const GridExportOptions options{{},
                                    QStringLiteral("Lista Contractelor"),
                                    QStringLiteral("Contracte afisate: %1").arg(grid.rowCount())};
    qint64 bytes = 0;
    bool failed = false;
    for (auto _ : state) {
        QString error;
        const QString file =
            ExportGrid(copy.state.places, grid, options, copy.clock.now(), {}, &error);
        failed = file.isEmpty();
        if (failed) {
            state.SkipWithError(qPrintable(error));
            return;
        }
        bytes = QFileInfo(file).size();
        QFile::remove(file);
    }
    state.counters["rows"] = double(grid.rowCount());
    state.counters["file_bytes"] = double(bytes);
}

} // namespace

BENCHMARK(Index_AllInstallments)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(ContractList_Load)->Unit(benchmark::kMillisecond);
BENCHMARK(Details_Open)->Unit(benchmark::kMillisecond);
BENCHMARK(Details_RecordPayment)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(Details_UndoPayment)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(Details_OpenFirstTime)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(Startup_PrepareLocalData)->Unit(benchmark::kMillisecond);
BENCHMARK(Window_ContractList_Open)->Unit(benchmark::kMillisecond);
BENCHMARK(Window_Details_Open)->Unit(benchmark::kMillisecond);
BENCHMARK(Window_Charts_Open)->Unit(benchmark::kMillisecond);
BENCHMARK(ContractList_SearchKeystroke)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Debts_LinesOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(Debts_MakeList)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(Incas_Fill100k)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(Incas_Fill100kAndSave)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(Grid_Export)->Unit(benchmark::kMillisecond)->Iterations(1);

int main(int argc, char **argv)
{
    // The window benchmarks draw offscreen unless told otherwise.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::vector<char *> rest(argv, argv + argc);
    g_dataDir = DataSource::folder(BenchDataDir(rest));
    int restCount = int(rest.size());
    benchmark::Initialize(&restCount, rest.data());
    if (benchmark::ReportUnrecognizedArguments(restCount, rest.data()))
        return 2;
    try {
        EnsureLargeCouncil(g_dataDir);
        work();
        std::printf("data: %s (working on a copy)\n",
                    qPrintable(QDir(g_dataDir.folderPath()).absolutePath()));
        benchmark::RunSpecifiedBenchmarks();
    } catch (const StorageError &error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("peak RSS of this process: %.1f MB\n", double(usage.ru_maxrss) / 1024.0);
    benchmark::Shutdown();
    return 0;
}
