#include "reports/debts_list.h"

#include "core/feedback.h"
#include "payments/penalty.h"
#include "reports/report_output.h"
#include "reports/working_table.h"
#include "storage/program_state.h"
#include "storage/tables.h"

#include <QHash>
#include <algorithm>
#include <climits>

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

QList<DebtLine> DebtLines(const Places &places, DayNumber today, Feedback &feedback)
{
    ProgressScope progress(feedback, QStringLiteral("Calculez restantele..."));
    WorkingTable<DebtLine> work(places, QStringLiteral("Datorii"));

    QHash<qint64, Contract> contracts;
    Table<Contract>(places.dataDir).forEach([&](const Contract &c) {
        contracts.insert(c.IDCON, c);
    });
    QList<DebtLine> current;
    QList<DebtLine> arrears;
    Table<Installment>(places.dataDir).forEach([&](const Installment &rate) {
        // Only what is owed: an installment paid beyond its value (indexed down after the
        // payment) is no negative arrear, but penalties left unpaid are still a debt.
        const Amount remainder = std::max(rate.RATACALC - rate.ACHITAT, Amount(0));
        if (remainder == Amount(0) && rate.PENALREST <= Amount(0))
            return;
        const bool inArrears = rate.DATAPEN <= today;
        if (!inArrears && rate.DATARATA > today)
            return;
        const auto contract = contracts.constFind(rate.IDCON);
        if (contract == contracts.cend())
            return;
        DebtLine line;
        line.DATAPEN = rate.DATAPEN;
        line.StopPen = contract->StopPen;
        line.ULTIMA = rate.ULTIMA;
        (inArrears ? line.RESTANTA : line.CURENT) = remainder;
        line.PENALREST = rate.PENALREST;
        line.NUME = contract->NUME;
        line.ROL = contract->ROL;
        line.CNP = contract->CNP;
        (inArrears ? arrears : current).append(line);
    });
    contracts.clear();

    // Each line's penalties are worked out before it is written, so that the working table
    // is written once rather than written and then updated.
    feedback.setProgressMaximum(int(std::min<qsizetype>(current.size() + arrears.size(), INT_MAX)));
    const PenaltyRateTable rates = LoadPenaltyRates(places.dataDir);
    for (QList<DebtLine> *part : {&current, &arrears}) {
        for (DebtLine &line : *part) {
            // The penalty runs from the day after ULTIMA, one day shorter than in the details
            // window for the same date.
            line.PENTOTAL = PenaltyAmount(rates, line.RESTANTA, today, line.ULTIMA, line.StopPen) +
                            line.PENALREST;
            feedback.stepProgress();
        }
        work->insert(*part);
        part->clear();
    }
    return work->select({}, [](const DebtLine &a, const DebtLine &b) {
        if (a.NUME != b.NUME)
            return a.NUME < b.NUME;
        if (a.CNP != b.CNP)
            return a.CNP < b.CNP;
        return a.DATAPEN < b.DATAPEN;
    });
}

ReportTable DebtsTable(const QList<DebtLine> &lines)
{
    ReportTable table;
    table.columns = {{QStringLiteral("DATAPEN"), false},  {QStringLiteral("CURENT"), false},
                     {QStringLiteral("RESTANTA"), false}, {QStringLiteral("PENTOTAL"), false},
                     {QStringLiteral("NUME"), true},      {QStringLiteral("ROL"), true},
                     {QStringLiteral("CNP"), true}};
    table.rows.reserve(lines.size());
    for (const DebtLine &l : lines)
        table.rows.append({l.DATAPEN.value(), l.CURENT.value(), l.RESTANTA.value(),
                           l.PENTOTAL.value(), l.NUME, l.ROL, l.CNP});
    return table;
}

void MakeDebtsList(const ProgramState &state, TExportXLSModel &filler, Feedback &feedback)
{
    const DayNumber today = state.clock().todayNumber();
    // The progress window is down again before the template is opened. The lines go as soon
    // as their table is made: a large council's list is hundreds of thousands of them.
    const ReportTable rows = DebtsTable(DebtLines(state.places, today, feedback));
    filler.setReportsFolder(state.places.tempFolder());
    const QString why = FillReport(
        filler, state.places.dataDir, QStringLiteral("Datorii.xls"),
        {{QStringLiteral("#LADATA"), QStringLiteral("La data de ") + DayText(today)}}, rows);
    if (!why.isEmpty())
        TellReportFailed(feedback, why);
}
