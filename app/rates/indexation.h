#pragma once

#include "core/amount.h"
#include "core/day_number.h"
#include "storage/data_source.h"

#include <QList>
#include <QString>

class Feedback;
class StartupObserver;
struct ProgramState;

// The inflation history in memory: rows in ascending DATASTAB order (rows with equal dates
// keep the order they were added in). It grows with the table; nothing is refused.
class InflationRateTable
{
public:
    struct Row
    {
        DayNumber DATASTAB;
        double VALOARE = 0; // percent; may be negative
    };

    InflationRateTable() = default;
    explicit InflationRateTable(QList<Row> rows);

    void clear() { m_rows.clear(); }
    // Puts the row after every row whose DATASTAB is not later than its own.
    void add(const Row &row);

    qsizetype size() const { return m_rows.size(); }
    bool isEmpty() const { return m_rows.isEmpty(); }
    const QList<Row> &rows() const { return m_rows; }

private:
    QList<Row> m_rows;
};

// Reads every Inflatie row of the data directory, ordered by DATASTAB. Raises StorageError.
InflationRateTable LoadInflationRates(const DataSource &dataDir);

// The product of (1 + VALOARE / 100) over the rows with from <= DATASTAB < to, in ascending
// order, starting from 1.0; exactly 1.0 when no row falls in the interval or to <= from.
double InflationFactor(const InflationRateTable &rates, DayNumber from, DayNumber to);

// RATACALC of an installment due on `due`, of a contract whose installments fall due on
// `contractDueDates` (any order, repeats allowed), starting from its RATAINI `initial`. The
// amount is multiplied one interval between consecutive due dates at a time and kept whole
// after each (halves up), as the column holds it between steps; rounding the whole product
// once would differ: 1000 over +0.05 % twice is 1002, not 1001.
Amount IndexedAmount(const InflationRateTable &rates, const QList<DayNumber> &contractDueDates,
                     DayNumber due, Amount initial);

// Re-derives RATACALC from RATAINI and the inflation history for the installments of one
// contract, or of every contract when contractId is -1. The new values are worked out in
// memory and each row whose value changes is written once, so a failure part way leaves every
// row either as it was or at its new value. Shows progress (inside an operation that already
// shows it, the outer text and bar are put back at the end); a table error is reported as an
// error box and ends the run.
void IndexInstallments(const ProgramState &state, qint64 contractId /* -1 for all */,
                       Feedback &feedback);

// IndexInstallments for every contract during the start-up steps, after they changed the
// inflation history: its text and bar go to the start-up window through `observer` (the bar in
// hundredths, moved only when the share changes), its messages to `feedback`.
void IndexAllAtStartup(const ProgramState &state, StartupObserver &observer, Feedback &feedback);
