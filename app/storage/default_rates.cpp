#include "storage/default_rates.h"

#include "storage/settings.h"
#include "storage/tables.h"

namespace {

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
static_assert(std::size(kInflationDefaults) == kDefaultInflationRows);

} // namespace

void InsertDefaultPenaltyRates(const QString &dataDir)
{
    qint64 id = DataSettings(dataDir).NextIds(QStringLiteral("IDP"), std::size(kPenaltyDefaults));
    QList<PenaltyRate> rows;
    for (const PenaltyDefault &value : kPenaltyDefaults) {
        PenaltyRate row;
        row.IDP = id++;
        row.DATASTAB = DayNumber(value.day);
        row.PEZI = value.perDay;
        row.PELUNA = value.perMonth;
        rows.append(row);
    }
    Table<PenaltyRate>(dataDir).insert(rows);
}

void InsertDefaultInflationRates(const QString &dataDir)
{
    qint64 id = DataSettings(dataDir).NextIds(QStringLiteral("IDINF"), std::size(kInflationDefaults));
    QList<InflationRate> rows;
    int year = 1989;
    for (const double value : kInflationDefaults) {
        InflationRate row;
        row.IDINF = id++;
        row.DATASTAB = DayNumber::fromDate(QDate(year++, 1, 1));
        row.VALOARE = value;
        rows.append(row);
    }
    Table<InflationRate>(dataDir).insert(rows);
}
