/*
 * Supplies the shipped penalty and inflation rate histories and writes them into a data source's
 * tables. The rows are rebuilt from the constant tables below each time they are needed.
 * Comparisons match rows by DATASTAB and by rates rounded to hundredths. Insertions draw
 * consecutive ids from the settings counter named for the table, IDP or IDINF, before appending
 * the rows.
 */
#include "storage/default_rates.h"

#include "storage/settings.h"
#include "storage/tables.h"

#include <QSet>
#include <algorithm>
#include <cmath>

namespace {

// One shipped penalty row: the day handed to DayNumber as DATASTAB, and the two rates stored as
// PEZI and PELUNA.
struct PenaltyDefault
{
    qint64 day;
    double perDay;
    double perMonth;
};

constexpr PenaltyDefault kPenaltyDefaults[] = {
    {36287, 0.3, 0},  {36739, 0.15, 0}, {37193, 0.1, 0}, {37500, 0.07, 0}, {37622, 0.06, 0},
    {38596, 0.05, 0}, {38718, 0.1, 2},  {40360, 0, 2},   {42005, 0, 1},
};

// Inflation of each year from 1989 on, in percent, effective on 1 January.
constexpr double kInflationDefaults[] = {
    2.2,  1.1,  5.1,  170.2, 210.4, 256.1, 136.7, 32.3, 38.8, 154.8, 59.1,
    45.8, 45.7, 34.5, 22.5,  15.3,  11.9,  9,     6.56, 4.84, 7.85,  5.59,
    6.09, 5.79, 3.33, 4,     1.1,   -0.6,  -1.5,  1.3,  4.6,  3.8,   2.6,
};
// Keeps the header's row count and this table in step, so adding a year means changing both.
static_assert(std::size(kInflationDefaults) == kDefaultInflationRows);

// The shipped rows without ids, in the order they are inserted.
QList<PenaltyRate> shippedPenaltyRates()
{
    QList<PenaltyRate> rows;
    for (const PenaltyDefault &value : kPenaltyDefaults) {
        PenaltyRate row;
        row.DATASTAB = DayNumber(value.day);
        row.PEZI = value.perDay;
        row.PELUNA = value.perMonth;
        rows.append(row);
    }
    return rows;
}

QList<InflationRate> shippedInflationRates()
{
    QList<InflationRate> rows;
    // The n-th value, counting from zero, belongs to 1 January of 1989 + n, so the 33 values end
    // at 2021.
    int year = 1989;
    for (const double value : kInflationDefaults) {
        InflationRate row;
        row.DATASTAB = DayNumber::fromDate(QDate(year++, 1, 1));
        row.VALOARE = value;
        rows.append(row);
    }
    return rows;
}

// Rates are kept with two decimals; compared in hundredths so that a value read back from the
// table equals the one it was written from.
qint64 hundredths(double percent)
{
    // llround takes the nearest hundredth, so a value read back as 0.1499999 and the written 0.15
    // both give 15.
    return std::llround(percent * 100.0);
}

bool sameRates(const PenaltyRate &a, const PenaltyRate &b)
{
    return hundredths(a.PEZI) == hundredths(b.PEZI) && hundredths(a.PELUNA) == hundredths(b.PELUNA);
}

bool sameRates(const InflationRate &a, const InflationRate &b)
{
    return hundredths(a.VALOARE) == hundredths(b.VALOARE);
}

template <class Row> bool holdsOnlyShipped(const QList<Row> &rows, const QList<Row> &shipped)
{
    QSet<qint64> seen;
    for (const Row &row : rows) {
        // A repeated date means the table was edited, even when both rows match shipped values.
        if (seen.contains(row.DATASTAB.value()))
            return false;
        seen.insert(row.DATASTAB.value());
        // A row counts as shipped only when one shipped row has both its date and its rates; the
        // shipped list is short, so a linear search is enough.
        const bool isShipped = std::any_of(shipped.cbegin(), shipped.cend(), [&](const Row &s) {
            return s.DATASTAB == row.DATASTAB && sameRates(s, row);
        });
        if (!isShipped)
            return false;
    }
    return true;
}

// The shipped rows whose date no row of `rows` has, in shipped order.
template <class Row> QList<Row> missingShipped(const QList<Row> &rows, const QList<Row> &shipped)
{
    QSet<qint64> dates;
    for (const Row &row : rows)
        dates.insert(row.DATASTAB.value());
    QList<Row> missing;
    for (const Row &row : shipped)
        if (!dates.contains(row.DATASTAB.value()))
            missing.append(row);
    return missing;
}

// Gives each row a new id from the counter `key`, in order, and appends them to the table.
template <class Row>
int insertWithNewIds(const DataSource &dataDir, const QString &key, qint64 Row::*id,
                     QList<Row> rows)
{
    // An empty list draws no ids and leaves the table untouched.
    if (rows.isEmpty())
        return 0;
    // Ids run on from the value NextIds returns: with 41 and three rows they are 41, 42 and 43.
    qint64 next = DataSettings(dataDir).NextIds(key, rows.size());
    for (Row &row : rows)
        row.*id = next++;
    Table<Row>(dataDir).insert(rows);
    return int(rows.size());
}

} // namespace

void InsertDefaultPenaltyRates(const DataSource &dataDir)
{
    insertWithNewIds(dataDir, QStringLiteral("IDP"), &PenaltyRate::IDP, shippedPenaltyRates());
}

void InsertDefaultInflationRates(const DataSource &dataDir)
{
    insertWithNewIds(dataDir, QStringLiteral("IDINF"), &InflationRate::IDINF,
                     shippedInflationRates());
}

bool HoldsOnlyShippedRates(const QList<PenaltyRate> &rows)
{
    return holdsOnlyShipped(rows, shippedPenaltyRates());
}

bool HoldsOnlyShippedRates(const QList<InflationRate> &rows)
{
    return holdsOnlyShipped(rows, shippedInflationRates());
}

int AddMissingShippedPenaltyRates(const DataSource &dataDir)
{
    return insertWithNewIds(
        dataDir, QStringLiteral("IDP"), &PenaltyRate::IDP,
        missingShipped(Table<PenaltyRate>(dataDir).select(), shippedPenaltyRates()));
}

int AddMissingShippedInflationRates(const DataSource &dataDir)
{
    return insertWithNewIds(
        dataDir, QStringLiteral("IDINF"), &InflationRate::IDINF,
        missingShipped(Table<InflationRate>(dataDir).select(), shippedInflationRates()));
}
