/*
 * Keeps the penalty-rate history sorted by DATASTAB and turns a date span into a penalty factor,
 * summing a charge for each stretch between rate changes. PenaltyAmount multiplies that factor by
 * a base and rounds it to whole lei. InstallmentFigures builds on that amount: the remainder comes
 * first, then the current penalty on it, then the totals derived from both. TotalsOf adds the
 * figures up across a set of installments.
 */
#include "payments/penalty.h"

#include "storage/tables.h"

#include <algorithm>

PenaltyRateTable::PenaltyRateTable(QList<Row> rows) : m_rows(std::move(rows))
{
    // The binary searches in add and factor rely on this ordering.
    std::stable_sort(m_rows.begin(), m_rows.end(),
                     [](const Row &a, const Row &b) { return a.DATASTAB < b.DATASTAB; });
}

void PenaltyRateTable::add(const Row &row)
{
    const auto at = std::upper_bound(
        m_rows.begin(), m_rows.end(), row.DATASTAB,
        [](DayNumber day, const Row &existing) { return day < existing.DATASTAB; });
    m_rows.insert(at, row);
}

double PenaltyRateTable::factor(DayNumber asOf, DayNumber start, DayNumber stop) const
{
    // Example: asOf on day 100 with stop on day 80 counts only through day 80.
    const DayNumber end = std::min(stop, asOf);
    const qsizetype n = size();
    // An empty table, an empty span, or a span ending before the first real row all fall under the
    // zero row, so the charge would be zero anyway.
    if (n == 0 || start >= end || end < slot(1).DATASTAB)
        return 0.0;

    // Example: PEZI 0.1 over 30 days gives 0.03, and PELUNA 2 over 1 month gives 0.02, for a total
    // factor of 0.05.
    const auto charge = [](const Row &row, qint64 days, int months) {
        return double(days) * row.PEZI / 100.0 + double(months) * row.PELUNA / 100.0;
    };

    // k: the first slot dated after `start`; slot k - 1 is in force on the `start` day.
    const auto firstLater =
        std::upper_bound(m_rows.cbegin(), m_rows.cend(), start,
                         [](DayNumber day, const Row &row) { return day < row.DATASTAB; });
    // The +1 turns a list index into a slot number, because slot 0 is the zero row.
    const qsizetype k = (firstLater - m_rows.cbegin()) + 1;

    // There is no rate change after `start` up to `end`, so one row's rates cover the whole span.
    if (k > n || end <= slot(k).DATASTAB)
        return charge(slot(k - 1), end.daysSince(start), MonthsBetween(end, start));

    // The first stretch counts the `start` day too, and its months from the day before.
    const DayNumber change = slot(k).DATASTAB;
    // Example: with start on day 10 and a change on day 15, this stretch counts 6 days.
    double total =
        charge(slot(k - 1), change.daysSince(start) + 1, MonthsBetween(change, start.plusDays(-1)));
    qsizetype j = k;
    // Each pass charges one full stretch between consecutive changes, for as long as `end` lies
    // beyond the next change.
    while (j < n && end > slot(j + 1).DATASTAB) {
        const DayNumber from = slot(j).DATASTAB;
        const DayNumber to = slot(j + 1).DATASTAB;
        total += charge(slot(j), to.daysSince(from), MonthsBetween(to, from));
        ++j;
    }
    // This is the last stretch, from the final change before `end` through `end`.
    const DayNumber from = slot(j).DATASTAB;
    total += charge(slot(j), end.daysSince(from), MonthsBetween(end, from));
    return total;
}

PenaltyRateTable LoadPenaltyRates(const DataSource &dataDir)
{
    PenaltyRateTable table;
    Table<PenaltyRate>(dataDir).forEach([&](const PenaltyRate &row) {
        table.add({row.DATASTAB, row.PEZI, row.PELUNA});
    });
    return table;
}

Amount PenaltyAmount(const PenaltyRateTable &rates, Amount base, DayNumber asOf, DayNumber start,
                     DayNumber stop)
{
    // Nothing owed, nothing late: a credit (paid ahead, or beyond an installment indexed down)
    // never turns into a negative penalty.
    if (base <= Amount(0))
        return Amount(0);
    // Example: a factor of 0.05 on a base of 1000 lei gives 50 lei.
    return RoundHalfUp(rates.factor(asOf, start, stop) * double(base.value()));
}

InstallmentFigures::InstallmentFigures(const PenaltyRateTable &rates,
                                       const Installment &installment, DayNumber asOf,
                                       DayNumber stopPen)
    : RESTANTA(installment.RATACALC - installment.ACHITAT)
{
    // factor counts the days after `start`, so passing the day before ULTIMA makes ULTIMA itself
    // accrue; stopPen caps the span.
    PENALCUR = PenaltyAmount(rates, RESTANTA, asOf, installment.ULTIMA.plusDays(-1), stopPen);
    PENALTOT = installment.PENALREST + PENALCUR;
    DEACHITAT = PENALTOT + RESTANTA;
}

void InstallmentTotals::add(const InstallmentFigures &figures)
{
    remainder += figures.RESTANTA;
    penalties += figures.PENALTOT;
}

InstallmentTotals TotalsOf(const PenaltyRateTable &rates, const QList<Installment> &installments,
                           DayNumber asOf, DayNumber stopPen)
{
    InstallmentTotals totals;
    for (const Installment &installment : installments)
        totals.add(InstallmentFigures(rates, installment, asOf, stopPen));
    return totals;
}
