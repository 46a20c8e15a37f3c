#pragma once

#include <QString>

// The rate histories every new data directory starts with: nine penalty-rate rows and one
// inflation rate for 1 January of each year from 1989 to 2021, each row with a new id.
void InsertDefaultPenaltyRates(const QString &dataDir);
void InsertDefaultInflationRates(const QString &dataDir);

inline constexpr int kDefaultInflationRows = 33;
