#pragma once

#include "core/amount.h"
#include "core/day_number.h"
#include "storage/data_source.h"
#include "storage/tables.h"

#include <QList>
#include <QString>

#include <functional>

// The terms a contract's installments follow, as the contract dialog accepted them.
struct ScheduleTerms
{
    qint64 installments = 0;        // one per year of the duration
    DayNumber firstInstallmentDate; // "Data primei rate"
    DayNumber firstPenaltyDate;     // "Penalitati incepand cu"
    Amount value;                   // the yearly installment
};

// The installment rows of a contract: row k (from 0) falls 12 x k calendar months after the
// first dates, each computed from the first dates so that 29.02 comes back in leap years.
// When the first penalty date is later than the first installment date, every row's is later
// than its own installment date (29.02 after 28.02 becomes 01.03 in common years).
// `nextId` is called once per row, in row order, for its IDRATA.
QList<Installment> ScheduleRows(qint64 contractId, const ScheduleTerms &terms,
                                const std::function<qint64()> &nextId);

// Writes the installment rows of a contract into Rate, drawing IDRATA from the data settings
// counter for each row in order. The rows go in with one append, so a failing write leaves
// none of them behind (the counter steps already taken are not given back). Raises
// StorageError.
void GenerateSchedule(const DataSource &dataDir, qint64 contractId, const ScheduleTerms &terms);
