#pragma once

#include "storage/data_source.h"

#include <QList>
#include <QString>

struct PenaltyRate;
struct InflationRate;

// The rate histories every new data directory starts with: nine penalty-rate rows and one
// inflation rate for 1 January of each year from 1989 to 2021, each row with a new id.
void InsertDefaultPenaltyRates(const DataSource &dataDir);
void InsertDefaultInflationRates(const DataSource &dataDir);

inline constexpr int kDefaultInflationRows = 33;

// Whether every row is one of the shipped rows (same date, same rates to the hundredth) and no
// date comes twice: a table as some release of the program filled it, an older release's
// shorter history included, with nothing a user entered or changed in it.
bool HoldsOnlyShippedRates(const QList<PenaltyRate> &rows);
bool HoldsOnlyShippedRates(const QList<InflationRate> &rows);

// Appends, each with a new id, the shipped rows whose date no row of the table has. A row on a
// shipped date stands for that shipped row whatever its rates, so a rate the user changed is
// never doubled by the original one. Returns how many rows were added.
int AddMissingShippedPenaltyRates(const DataSource &dataDir);
int AddMissingShippedInflationRates(const DataSource &dataDir);
