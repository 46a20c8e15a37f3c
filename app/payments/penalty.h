#pragma once

#include "core/amount.h"
#include "core/day_number.h"
#include "storage/data_source.h"

#include <QList>
#include <QString>

struct Installment;

// The penalty-rate history in memory. Slot 0 is the zero row (no penalty), in force before the
// first real row; slots 1..size() hold the PenalIst rows in ascending DATASTAB order (rows with
// equal dates keep the order they were added in). It grows with the table; nothing is refused.
class PenaltyRateTable
{
public:
    struct Row
    {
        DayNumber DATASTAB;
        double PEZI = 0;   // percent of the base per day
        double PELUNA = 0; // percent of the base per calendar month
    };

    PenaltyRateTable() = default;
    explicit PenaltyRateTable(QList<Row> rows);

    void clear() { m_rows.clear(); }
    // Puts the row after every row whose DATASTAB is not later than its own.
    void add(const Row &row);

    // Number of real rows (n); slot(0) is the zero row, slot(1..n) the real ones.
    qsizetype size() const { return m_rows.size(); }
    bool isEmpty() const { return m_rows.isEmpty(); }
    Row slot(qsizetype index) const { return index == 0 ? Row() : m_rows.at(index - 1); }
    const QList<Row> &rows() const { return m_rows; }

    // The penalty as a fraction of the base for the days after `start` up to the earlier of
    // `asOf` and `stop` (kNoStopDate for none). A row's rates apply from the day after its
    // DATASTAB. When a rate change falls inside the period, the `start` day itself is counted
    // at the first rates. No rounding.
    double factor(DayNumber asOf, DayNumber start, DayNumber stop) const;

private:
    QList<Row> m_rows;
};

// Reads every PenalIst row of the data directory, ordered by DATASTAB. Raises StorageError.
PenaltyRateTable LoadPenaltyRates(const DataSource &dataDir);

inline double PenaltyFactor(const PenaltyRateTable &rates, DayNumber asOf, DayNumber start,
                            DayNumber stop)
{
    return rates.factor(asOf, start, stop);
}

// factor x base in whole lei: what every caller charges for one stretch of a base amount. A base
// at or below zero accrues nothing.
Amount PenaltyAmount(const PenaltyRateTable &rates, Amount base, DayNumber asOf, DayNumber start,
                     DayNumber stop);

// What one installment owes as of a day, as shown in the details window and paid by a
// payment. None of it is stored.
struct InstallmentFigures
{
    Amount RESTANTA;  // RATACALC - ACHITAT
    Amount PENALCUR;  // penalty on RESTANTA from ULTIMA (inclusive) through the as-of day
    Amount PENALTOT;  // PENALREST + PENALCUR
    Amount DEACHITAT; // PENALTOT + RESTANTA: what clears the installment

    InstallmentFigures() = default;
    InstallmentFigures(const PenaltyRateTable &rates, const Installment &installment,
                       DayNumber asOf, DayNumber stopPen);
};

// Sums over a set of installments.
struct InstallmentTotals
{
    Amount remainder; // sum of RESTANTA
    Amount penalties; // sum of PENALTOT

    Amount toPay() const { return remainder + penalties; }
    void add(const InstallmentFigures &figures);
};

InstallmentTotals TotalsOf(const PenaltyRateTable &rates, const QList<Installment> &installments,
                           DayNumber asOf, DayNumber stopPen);
