#include "reports/debts_list.h"

#include "common/feedback.h"
#include "payments/penalty.h"
#include "reports/report_output.h"
#include "reports/working_table.h"
#include "startup/program_state.h"
#include "storage/tables.h"

#include <QHash>
#include <algorithm>
#include <climits>
#include <functional>
#include <vector>

const TableDefinition<DebtLine> &DebtLine::definition()
{
    using namespace columns;
    using D = DebtLine;
    static const TableDefinition<DebtLine> table{QStringLiteral("Datorii.dbf"),
                                                 {
                                                     column(day("DATAPEN"), &D::DATAPEN),
                                                     column(day("StopPen"), &D::StopPen),
                                                     column(day("ULTIMA"), &D::ULTIMA),
                                                     column(amount("CURENT"), &D::CURENT),
                                                     column(amount("RESTANTA"), &D::RESTANTA),
                                                     column(amount("PENALREST"), &D::PENALREST),
                                                     column(text("NUME", 50), &D::NUME),
                                                     column(text("ROL", 9), &D::ROL),
                                                     column(text("CNP", 13), &D::CNP),
                                                     column(amount("PENTOTAL"), &D::PENTOTAL),
                                                 }};
    return table;
}

namespace {

QList<ReportColumn> debtsColumns()
{
    return {{QStringLiteral("DATAPEN"), false},  {QStringLiteral("CURENT"), false},
            {QStringLiteral("RESTANTA"), false}, {QStringLiteral("PENTOTAL"), false},
            {QStringLiteral("NUME"), true},      {QStringLiteral("ROL"), true},
            {QStringLiteral("CNP"), true}};
}

} // namespace

namespace {

// The texts of a contract that its lines show.
struct DebtHolder
{
    QString NUME;
    QString ROL;
    QString CNP;
    DayNumber StopPen;
    DebtContract contract;
};

// One line of the list: 32 bytes, since a large council's list has millions of them.
struct CompactDebt
{
    quint32 holder : 31;
    quint32 inArrears : 1;
    qint32 seq; // the line's place in the working table, which breaks ties in the order
    qint32 DATAPEN;
    qint32 ULTIMA;
    qint64 remainder; // CURENT or RESTANTA, by inArrears
    qint64 penalties; // PENALREST until PENTOTAL is worked out, then PENTOTAL
};
static_assert(sizeof(CompactDebt) == 32);

class CompactDebtRows : public ReportRows
{
public:
    const QList<ReportColumn> &columns() const override { return m_columns; }
    qsizetype size() const override { return qsizetype(lines.size()); }
    QList<QVariant> record(qsizetype index) const override
    {
        const CompactDebt &l = lines[size_t(index)];
        const DebtHolder &h = holders[l.holder];
        const qint64 current = l.inArrears ? 0 : l.remainder;
        const qint64 arrears = l.inArrears ? l.remainder : 0;
        return {qint64(l.DATAPEN), current, arrears, l.penalties, h.NUME, h.ROL, h.CNP};
    }
    qsizetype longestText(int) const override { return 50; } // table columns of 9 to 50

    std::vector<DebtHolder> holders;
    std::vector<CompactDebt> lines;

private:
    const QList<ReportColumn> m_columns = debtsColumns();
};

DebtLine fullLine(const CompactDebt &l, const DebtHolder &h)
{
    DebtLine line;
    line.DATAPEN = DayNumber(l.DATAPEN);
    line.StopPen = h.StopPen;
    line.ULTIMA = DayNumber(l.ULTIMA);
    (l.inArrears ? line.RESTANTA : line.CURENT) = Amount(l.remainder);
    line.PENALREST = Amount(l.penalties);
    line.NUME = h.NUME;
    line.ROL = h.ROL;
    line.CNP = h.CNP;
    return line;
}

// Works the lines out in the working table as the list always has, leaving them in `rows`
// ordered by NUME, CNP, DATAPEN; `readTable` sees the working table before it goes.
void collectDebts(const Places &places, DayNumber today, Feedback &feedback, CompactDebtRows &rows,
                  const std::function<void(const Table<DebtLine> &)> &readTable)
{
    ProgressScope progress(feedback, QStringLiteral("Calculez restantele..."));
    WorkingTable<DebtLine> work(places, QStringLiteral("Datorii"));

    QHash<qint64, quint32> holderOf;
    Table<Contract>(places.dataDir).forEach([&](const Contract &c) {
        DebtHolder holder{c.NUME, c.ROL, c.CNP, c.StopPen, {c.IDCON, c.NRCON, c.DATACON}};
        const auto found = holderOf.constFind(c.IDCON);
        if (found != holderOf.cend()) {
            rows.holders[found.value()] = std::move(holder);
            return;
        }
        holderOf.insert(c.IDCON, quint32(rows.holders.size()));
        rows.holders.push_back(std::move(holder));
    });
    std::vector<CompactDebt> &lines = rows.lines;
    qsizetype currentCount = 0;
    Table<Installment>(places.dataDir).forEach([&](const Installment &rate) {
        // Only what is owed: an installment paid beyond its value (indexed down after the
        // payment) is no negative arrear, but penalties left unpaid are still a debt.
        const Amount remainder = std::max(rate.RATACALC - rate.ACHITAT, Amount(0));
        if (remainder == Amount(0) && rate.PENALREST <= Amount(0))
            return;
        const bool inArrears = rate.DATAPEN <= today;
        if (!inArrears && rate.DATARATA > today)
            return;
        const auto holder = holderOf.constFind(rate.IDCON);
        if (holder == holderOf.cend())
            return;
        CompactDebt line;
        line.holder = holder.value();
        line.inArrears = inArrears;
        line.seq = 0;
        line.DATAPEN = qint32(rate.DATAPEN.value());
        line.ULTIMA = qint32(rate.ULTIMA.value());
        line.remainder = remainder.value();
        line.penalties = rate.PENALREST.value();
        lines.push_back(line);
        currentCount += inArrears ? 0 : 1;
    });
    holderOf = {};

    // The working table holds the current lines, then those in arrears, each in the order
    // of Rate; the query's order keeps that order among equal keys.
    qint32 nextCurrent = 0;
    qint32 nextArrears = qint32(currentCount);
    for (CompactDebt &line : lines)
        line.seq = line.inArrears ? nextArrears++ : nextCurrent++;

    // Each line's penalties are worked out before it is written, so that the working table
    // is written once rather than written and then updated.
    feedback.setProgressMaximum(int(std::min<size_t>(lines.size(), INT_MAX)));
    const PenaltyRateTable rates = LoadPenaltyRates(places.dataDir);
    for (bool arrearsPart : {false, true}) {
        QList<DebtLine> batch;
        const auto flush = [&] {
            work->insert(batch);
            batch.clear();
        };
        for (CompactDebt &line : lines) {
            if (bool(line.inArrears) != arrearsPart)
                continue;
            DebtLine full = fullLine(line, rows.holders[line.holder]);
            // The penalty runs from the day after ULTIMA, one day shorter than in the details
            // window for the same date.
            full.PENTOTAL = PenaltyAmount(rates, full.RESTANTA, today, full.ULTIMA, full.StopPen) +
                            full.PENALREST;
            line.penalties = full.PENTOTAL.value();
            batch.append(std::move(full));
            if (batch.size() == 8192)
                flush();
            feedback.stepProgress();
        }
        if (!batch.isEmpty())
            flush();
    }
    if (readTable)
        readTable(*work);

    // Holders of one name and code share a rank, so that their lines mix by date.
    std::vector<quint32> byName(rows.holders.size());
    for (quint32 i = 0; i < byName.size(); ++i)
        byName[i] = i;
    const auto nameLess = [&](quint32 a, quint32 b) {
        const DebtHolder &x = rows.holders[a], &y = rows.holders[b];
        return x.NUME != y.NUME ? x.NUME < y.NUME : x.CNP < y.CNP;
    };
    std::sort(byName.begin(), byName.end(), nameLess);
    std::vector<quint32> rank(byName.size());
    for (size_t i = 0; i < byName.size(); ++i)
        rank[byName[i]] =
            i > 0 && !nameLess(byName[i - 1], byName[i]) ? rank[byName[i - 1]] : quint32(i);
    std::sort(lines.begin(), lines.end(), [&](const CompactDebt &a, const CompactDebt &b) {
        if (rank[a.holder] != rank[b.holder])
            return rank[a.holder] < rank[b.holder];
        if (a.DATAPEN != b.DATAPEN)
            return a.DATAPEN < b.DATAPEN;
        return a.seq < b.seq;
    });
}

} // namespace

QList<DebtLine> DebtLines(const Places &places, DayNumber today, Feedback &feedback)
{
    CompactDebtRows rows;
    QList<DebtLine> result;
    collectDebts(places, today, feedback, rows, [&](const Table<DebtLine> &work) {
        result = work.select({}, [](const DebtLine &a, const DebtLine &b) {
            if (a.NUME != b.NUME)
                return a.NUME < b.NUME;
            if (a.CNP != b.CNP)
                return a.CNP < b.CNP;
            return a.DATAPEN < b.DATAPEN;
        });
    });
    return result;
}

std::shared_ptr<const ReportRows> DebtRows(const Places &places, DayNumber today,
                                           Feedback &feedback)
{
    auto rows = std::make_shared<CompactDebtRows>();
    collectDebts(places, today, feedback, *rows, {});
    return rows;
}

void ForEachDebtLine(const Places &places, DayNumber today, Feedback &feedback,
                     const std::function<void(const DebtContract &, const DebtLine &)> &visit)
{
    CompactDebtRows rows;
    collectDebts(places, today, feedback, rows, {});
    for (const CompactDebt &l : rows.lines) {
        const DebtHolder &holder = rows.holders[l.holder];
        DebtLine line = fullLine(l, holder);
        line.PENALREST = Amount(0);
        line.PENTOTAL = Amount(l.penalties);
        visit(holder.contract, line);
    }
}

ReportTable DebtsTable(const QList<DebtLine> &lines)
{
    ReportTable table;
    table.columns = debtsColumns();
    table.rows.reserve(lines.size());
    for (const DebtLine &l : lines)
        table.rows.append({l.DATAPEN.value(), l.CURENT.value(), l.RESTANTA.value(),
                           l.PENTOTAL.value(), l.NUME, l.ROL, l.CNP});
    return table;
}

void MakeDebtsList(const ProgramState &state, TExportXLSModel &filler, Feedback &feedback)
{
    const DayNumber today = state.clock().todayNumber();
    // The progress window is down again before the template is opened. The lines are read
    // as the report is written: a large council's list is millions of them.
    const std::shared_ptr<const ReportRows> rows = DebtRows(state.places, today, feedback);
    filler.setReportsFolder(state.places.tempFolder());
    const QString why = FillReport(
        filler, state.places.dataFilesDir(), QStringLiteral("Datorii.xls"),
        {{QStringLiteral("#LADATA"), QStringLiteral("La data de ") + DayText(today)}}, rows);
    if (!why.isEmpty())
        TellReportFailed(feedback, why);
}
