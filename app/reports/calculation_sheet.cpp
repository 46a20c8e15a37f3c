/*
 * Builds a contract's calculation sheet. The contract's installments, payments and rate history
 * become dated events. Events of one kind, day and text are summed and ordered. A walk over the
 * events keeps running balances of installments and penalties. CalculationRows charges each
 * stretch between events and depends on the day-then-kind order that MergeCalculationEvents
 * produces. BuildCalculationSheet sends the events through a working table on disk, computes the
 * rows, stores them in a second working table, reads them back by date and fills the
 * FisaCalcul.xls template with them and the header values.
 */
#include "reports/calculation_sheet.h"

#include "common/feedback.h"
#include "common/text_format.h"
#include "payments/penalty.h"
#include "reports/report_output.h"
#include "reports/working_table.h"
#include "startup/program_state.h"
#include "storage/tables.h"

#include <algorithm>

namespace {

// The text is part of an event's identity in MergeCalculationEvents, so two penalty rates set on
// one day with equal percentages collapse into one row.
QString penaltyRateText(double perDay, double perMonth)
{
    return QStringLiteral("Stabilire Penalitati: ") + PercentText(perDay) +
           QStringLiteral("% pe zi, ") + PercentText(perMonth) + QStringLiteral("% pe luna");
}

} // namespace

ContractHistory LoadContractHistory(const DataSource &dataDir, qint64 idcon)
{
    ContractHistory history;
    // Installments are ordered by NRRATA, so events of one day and kind keep installment order
    // through the stable sort in MergeCalculationEvents.
    history.installments = Table<Installment>(dataDir).selectByKey(
        &Installment::IDCON, idcon, {},
        [](const Installment &a, const Installment &b) { return a.NRRATA < b.NRRATA; });
    history.payments = Table<PaymentLine>(dataDir).selectByKey(&PaymentLine::IDCON, idcon);
    // Penalty and inflation rates are read whole, not per contract; CollectCalculationEvents keeps
    // the ones that fall inside the contract's span.
    history.penaltyRates = Table<PenaltyRate>(dataDir).select();
    history.inflationRates = Table<InflationRate>(dataDir).select();
    return history;
}

const TableDefinition<CalculationLine> &CalculationLine::definition()
{
    using namespace columns;
    using L = CalculationLine;
    // Kinds, days and counts are six digits wide, like day numbers.
    static const TableDefinition<CalculationLine> table{
        QStringLiteral("FisCal.dbf"),
        {
            column(day("TIP"), &L::TIP),
            column(day("DATASTAB"), &L::DATASTAB),
            column(text("EXPLIC", 120), &L::EXPLIC),
            column(amount("ADDCUR"), &L::ADDCUR),
            column(amount("PLATACUR"), &L::PLATACUR),
            column(amount("SOLDCUR"), &L::SOLDCUR),
            column(amount("ADDPEN"), &L::ADDPEN),
            column(amount("PLATAPEN"), &L::PLATAPEN),
            column(amount("SOLDPEN"), &L::SOLDPEN),
            column(day("NRZILE"), &L::NRZILE),
            column(day("NRLUNI"), &L::NRLUNI),
        }};
    return table;
}

QList<SheetEvent> CollectCalculationEvents(const Contract &contract, const ContractHistory &history,
                                           DayNumber today)
{
    const DayNumber first = contract.DATAPEN1;
    // The span ends 12 months per installment past the first penalty day, over NRRATE - 1 steps.
    // With NRRATE 5 it runs 48 months past DATAPEN1. With NRRATE 0 or 1 it ends on DATAPEN1
    // itself, so no rate change can fall strictly inside it.
    const DayNumber last =
        AddCalendarMonths(first, 12 * int(std::max<qint64>(contract.NRRATE - 1, 0)));
    QList<SheetEvent> events;

    // Only changes strictly after the first penalty day and strictly before the span's end are
    // listed; rate rows dated on either bound are left out.
    for (const InflationRate &r : history.inflationRates)
        if (r.DATASTAB > first && r.DATASTAB < last)
            events.append({SheetEventKind::InflationRate, r.DATASTAB,
                           QStringLiteral("Stabilire Rata Inflatie: ") + PercentText(r.VALOARE) +
                               QLatin1Char('%')});

    // The rate in force when penalties start, dated by its own day.
    const PenaltyRate *opening = nullptr;
    // The opening rate is the latest one dated strictly before DATAPEN1; among rows of the same
    // day, the >= test lets the last in the list win.
    for (const PenaltyRate &r : history.penaltyRates)
        if (r.DATASTAB < first && (!opening || r.DATASTAB >= opening->DATASTAB))
            opening = &r;
    // Without such a rate the sheet still gets a rate line, at zero percent and dated on the first
    // penalty day, so a rate event is always among those collected.
    if (opening)
        events.append({SheetEventKind::PenaltyRate, opening->DATASTAB,
                       penaltyRateText(opening->PEZI, opening->PELUNA)});
    else
        events.append({SheetEventKind::PenaltyRate, first, penaltyRateText(0, 0)});
    for (const PenaltyRate &r : history.penaltyRates)
        if (r.DATASTAB > first && r.DATASTAB < last)
            events.append(
                {SheetEventKind::PenaltyRate, r.DATASTAB, penaltyRateText(r.PEZI, r.PELUNA)});

    // Each installment imposed by today yields an Imposed event for RATACALC. It also yields a Due
    // event for the same amount once its due day, one day before DATAPEN, is not after today.
    for (const Installment &r : history.installments) {
        if (r.DATARATA > today)
            continue;
        const QString number = QString::number(r.NRRATA);
        events.append({SheetEventKind::Imposed, r.DATARATA,
                       QStringLiteral("Impunere Rata ") + number, r.RATACALC});
        const DayNumber due = r.DATAPEN.plusDays(-1);
        if (due <= today)
            events.append(
                {SheetEventKind::Due, due, QStringLiteral("Scadenta Rata ") + number, r.RATACALC});
    }
    // Payments are not filtered by today; each row carries its installment part as PLATACUR and
    // its penalty part as PLATAPEN, with nothing added.
    for (const PaymentLine &p : history.payments)
        events.append({SheetEventKind::Payment, p.DATACHIT,
                       p.DOCJUS + QStringLiteral(" nr.") + QString::number(p.NRCHIT), Amount(0),
                       p.SUMA, p.PENAL});
    return events;
}

// Each event is looked up among those already merged by kind, day and text, and only the three
// amount fields are summed. A merged event therefore keeps the place of its first occurrence until
// the sort.
QList<SheetEvent> MergeCalculationEvents(const QList<SheetEvent> &events)
{
    QList<SheetEvent> merged;
    for (const SheetEvent &e : events) {
        const auto same = std::find_if(merged.begin(), merged.end(), [&](const SheetEvent &m) {
            return m.TIP == e.TIP && m.DATASTAB == e.DATASTAB && m.EXPLIC == e.EXPLIC;
        });
        if (same == merged.end()) {
            merged.append(e);
            continue;
        }
        same->ADDCUR += e.ADDCUR;
        same->PLATACUR += e.PLATACUR;
        same->PLATAPEN += e.PLATAPEN;
    }
    // On one day a rate comes before an imposition, which comes before a due day and then a
    // payment, following the numbers of SheetEventKind; events equal in day and kind keep their
    // first-seen order.
    std::stable_sort(merged.begin(), merged.end(), [](const SheetEvent &a, const SheetEvent &b) {
        return a.DATASTAB != b.DATASTAB ? a.DATASTAB < b.DATASTAB : a.TIP < b.TIP;
    });
    return merged;
}

QList<SheetEvent> CalculationEvents(const Contract &contract, const ContractHistory &history,
                                    DayNumber today)
{
    return MergeCalculationEvents(CollectCalculationEvents(contract, history, today));
}

QList<SheetRow> CalculationRows(const QList<SheetEvent> &events, const PenaltyRateTable &rates,
                                DayNumber stopPen, DayNumber today,
                                const std::function<void()> &step)
{
    QList<SheetRow> rows;
    Amount balance;
    Amount penalties;
    // With no events, previous stays at today and the closing line covers zero days on a zero
    // balance.
    DayNumber previous = today;
    qsizetype start = 0;
    if (!events.isEmpty()) {
        const SheetEvent &opening = events.first();
        const bool rateOpening = opening.TIP == SheetEventKind::PenaltyRate ||
                                 opening.TIP == SheetEventKind::InflationRate;
        // A rate opening the sheet gets a row with only day and text, its balances and counts left
        // empty, and the loop starts at the second event. The first stretch is then measured from
        // the first Imposed day, or from the rate's own day when nothing was imposed.
        if (rateOpening) {
            // The rate in force opens the sheet; penalties count from the first imposition.
            rows.append({opening.DATASTAB, opening.EXPLIC});
            start = 1;
            const auto imposed =
                std::find_if(events.begin(), events.end(),
                             [](const SheetEvent &e) { return e.TIP == SheetEventKind::Imposed; });
            previous = imposed != events.end() ? imposed->DATASTAB : opening.DATASTAB;
        } else {
            // Anything else is walked like every later event, so an installment imposed
            // before any rate still counts in the balance.
            previous = opening.DATASTAB;
        }
    }

    for (qsizetype i = start; i < events.size(); ++i) {
        const SheetEvent &e = events[i];
        const DayNumber day = e.DATASTAB;
        SheetRow row{day, e.EXPLIC};
        Amount penalty;
        // Every case charges the stretch from previous to day on the balance as it stood before
        // this event's own amounts are applied.
        switch (e.TIP) {
        case SheetEventKind::PenaltyRate:
            penalty = PenaltyAmount(rates, balance, day, previous, stopPen);
            break;
        case SheetEventKind::InflationRate:
            break;
        case SheetEventKind::Imposed:
            // The new installment is added only after the stretch is charged, so it is not late
            // for any day before its imposition.
            penalty = PenaltyAmount(rates, balance, day, previous, stopPen);
            balance += e.ADDCUR;
            row.ADDCUR = e.ADDCUR;
            break;
        case SheetEventKind::Due:
            // The installment that falls due that day is not late yet.
            penalty = PenaltyAmount(rates, balance - e.ADDCUR, day, previous, stopPen);
            break;
        case SheetEventKind::Payment:
            // For example, with 300 owed and a payment of 100, the stretch up to the payment is
            // charged on 300 and the row then shows 200.
            penalty = PenaltyAmount(rates, balance, day, previous, stopPen);
            balance -= e.PLATACUR;
            row.PLATACUR = e.PLATACUR;
            row.PLATAPEN = e.PLATAPEN;
            break;
        }
        // The penalty balance grows by the stretch's penalty and drops by any penalty paid; only
        // payment events set PLATAPEN.
        penalties += penalty - e.PLATAPEN;
        row.ADDPEN = penalty;
        if (e.TIP != SheetEventKind::InflationRate) {
            // An inflation change only marks the day; its stretch runs on to the next event.
            row.SOLDCUR = balance;
            row.SOLDPEN = penalties;
            // The first installment's due line shows no day count; every other dated line shows
            // the days since the previous dated event.
            if (e.EXPLIC != QStringLiteral("Scadenta Rata 1"))
                row.NRZILE = day.daysSince(previous);
            // Months are still counted for it. Previous moves to this day so the next stretch
            // starts here.
            row.NRLUNI = MonthsBetween(day, previous);
            previous = day;
        }
        rows.append(row);
        // Called once per event walked, which BuildCalculationSheet turns into one progress step.
        if (step)
            step();
    }

    // The closing stretch runs from the last dated event to today on the final balance, and its
    // penalty joins the penalty balance shown on the Sold la zi line.
    const Amount closing = PenaltyAmount(rates, balance, today, previous, stopPen);
    penalties += closing;
    rows.append({today, QStringLiteral("Sold la zi"), Amount(0), Amount(0), balance, closing,
                 Amount(0), penalties, today.daysSince(previous), MonthsBetween(today, previous)});
    return rows;
}

ReportTable CalculationTable(const QList<CalculationLine> &lines)
{
    ReportTable table;
    // The order of these columns fixes the order of the values in each row appended below; the two
    // lists must stay aligned.
    table.columns = {{QStringLiteral("DATASTAB"), false}, {QStringLiteral("EXPLIC"), true},
                     {QStringLiteral("ADDCUR"), false},   {QStringLiteral("PLATACUR"), false},
                     {QStringLiteral("SOLDCUR"), false},  {QStringLiteral("ADDPEN"), false},
                     {QStringLiteral("PLATAPEN"), false}, {QStringLiteral("SOLDPEN"), false},
                     {QStringLiteral("NRZILE"), false},   {QStringLiteral("NRLUNI"), false}};
    table.rows.reserve(lines.size());
    for (const CalculationLine &l : lines)
        table.rows.append({l.DATASTAB.value(), l.EXPLIC, l.ADDCUR.value(), l.PLATACUR.value(),
                           l.SOLDCUR.value(), l.ADDPEN.value(), l.PLATAPEN.value(),
                           l.SOLDPEN.value(), l.NRZILE, l.NRLUNI});
    return table;
}

QList<std::pair<QString, QString>> CalculationHeader(const Contract &contract, DayNumber today)
{
    QString asOf = QStringLiteral("La data de ") + DayText(today);
    // The stop day is appended only when StopPen is before kNoStopDate; #RATA below is written
    // with two decimals.
    if (contract.StopPen < kNoStopDate)
        asOf += QStringLiteral(";    penalitati oprite la data de ") + DayText(contract.StopPen);
    return {
        {QStringLiteral("#LADATA"), asOf},
        {QStringLiteral("#RATA"), QString::number(double(contract.RATA.value()), 'f', 2)},
        {QStringLiteral("#MONEDA"), contract.MONEDA},
        {QStringLiteral("#NUME"), QStringLiteral("Titular : ") + contract.NUME},
        {QStringLiteral("#CONTRACT"), QStringLiteral("Contract : ") +
                                          QString::number(contract.NRCON) + QStringLiteral(" / ") +
                                          DayText(contract.DATACON)},
    };
}

void BuildCalculationSheet(const ProgramState &state, TExportXLSModel &filler, Feedback &feedback,
                           const Contract &contract)
{
    const DayNumber today = state.clock().todayNumber();
    QString why;
    try {
        ProgressScope progress(feedback, QStringLiteral("Calculez Contractul..."));
        // Both working tables sit in the temporary folder under the TmpFC and FisCal names; the
        // event table is removed explicitly once its rows are read back.
        WorkingTable<CalculationLine> eventTable(state.places, QStringLiteral("TmpFC"));
        WorkingTable<CalculationLine> sheetTable(state.places, QStringLiteral("FisCal"));

        const ContractHistory history = LoadContractHistory(state.places.dataDir, contract.IDCON);
        QList<CalculationLine> found;
        // The raw events are written to the event table and read back before merging, so the merge
        // works on the rows as the table returns them. TIP carries the kind as its number, and the
        // three balance columns are stored as zero.
        for (const SheetEvent &e : CollectCalculationEvents(contract, history, today))
            found.append({qint64(e.TIP), e.DATASTAB, e.EXPLIC, e.ADDCUR, e.PLATACUR, Amount(0),
                          Amount(0), e.PLATAPEN});
        eventTable->insert(found);
        QList<SheetEvent> stored;
        eventTable->forEach([&](const CalculationLine &l) {
            stored.append(
                {SheetEventKind(l.TIP), l.DATASTAB, l.EXPLIC, l.ADDCUR, l.PLATACUR, l.PLATAPEN});
        });
        eventTable.remove();
        const QList<SheetEvent> events = MergeCalculationEvents(stored);

        // The maximum is the merged event count, and the walk advances it by one step per event it
        // walks.
        feedback.setProgressMaximum(int(events.size()));
        const PenaltyRateTable rates = LoadPenaltyRates(state.places.dataDir);
        QList<CalculationLine> computed;
        // Empty balances, days and months from the walk are stored as zero, and TIP is 0 in the
        // sheet table.
        for (const SheetRow &r : CalculationRows(events, rates, contract.StopPen, today,
                                                 [&] { feedback.stepProgress(); }))
            computed.append({0, r.DATASTAB, r.EXPLIC, r.ADDCUR, r.PLATACUR,
                             r.SOLDCUR.value_or(Amount(0)), r.ADDPEN, r.PLATAPEN,
                             r.SOLDPEN.value_or(Amount(0)), r.NRZILE.value_or(0),
                             r.NRLUNI.value_or(0)});
        sheetTable->insert(computed);
        // By date; lines of one date in the order the walk wrote them.
        const QList<CalculationLine> lines =
            sheetTable->select({}, [](const CalculationLine &a, const CalculationLine &b) {
                return a.DATASTAB < b.DATASTAB;
            });

        filler.setReportsFolder(state.places.tempFolder());
        // FillTemplate returns an error text, empty on success; blankZeros is set because empty
        // cells were stored as 0.
        why = FillTemplate(filler, state.places.dataFilesDir(), QStringLiteral("FisaCalcul.xls"),
                           CalculationHeader(contract, today), CalculationTable(lines),
                           /*blankZeros=*/true);
    } catch (const StorageError &error) {
        // A table error closes the filler and becomes the failure text, so it reaches the user
        // through the same message as a template failure.
        filler.close();
        why = error.message();
    }
    if (!why.isEmpty()) {
        TellReportFailed(feedback, why);
        return;
    }
    // An empty name without an error means no free report name: nothing is shown.
    if (filler.SaveAndOpen().isEmpty() && !filler.lastError().isEmpty())
        TellReportFailed(feedback, filler.lastError());
}
