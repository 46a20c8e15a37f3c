#pragma once

#include "core/amount.h"
#include "core/day_number.h"
#include "reports/ageing_report.h"
#include "storage/data_source.h"

#include <QDate>
#include <QList>
#include <QString>
#include <array>

struct Places;
class Feedback;

// The figures the debt charts draw, taken from the reports so that a chart never disagrees
// with the report a user compares it to: the debts list of a day (its lines, each one's
// RESTANTA, CURENT and PENTOTAL) and the payments register of each month.

// The debts list of a day summed as the ageing report sums it: arrears in the bands of their
// days past DATAPEN, then what is current and the penalties. Equal to the sums of the columns
// of AgeingRows for the same day.
struct AgeingTotals
{
    std::array<Amount, kAgeBands> arrears{};
    Amount CURENT;
    Amount PENTOTAL;

    Amount total() const;
};

// What the contracts of one place (AddressLocality of ADRESA and LOC) owe in arrears and
// penalties.
struct LocalityDebt
{
    QString locality; // as written in the first contract of the place; empty without an address
    Amount RESTANTA;
    Amount PENTOTAL;

    Amount total() const { return RESTANTA + PENTOTAL; }
};

// What one holder (a name and personal code, as the debts list orders them) owes in arrears
// and penalties over all of their contracts.
struct DebtorDebt
{
    QString NUME;
    QString CNP;
    Amount RESTANTA;
    Amount PENTOTAL;

    Amount total() const { return RESTANTA + PENTOTAL; }
};

inline constexpr int kLargestDebtorCount = 20;

// The three charts of one day.
struct DebtChartData
{
    DayNumber asOf;
    AgeingTotals ageing;
    // Every place owing something in arrears or penalties, the largest total first (then by
    // name, so that the order does not change between two openings).
    QList<LocalityDebt> localities;
    // The kLargestDebtorCount holders owing most in arrears and penalties, the largest first,
    // then by name and code; holders who owe only current installments are left out.
    QList<DebtorDebt> largestDebtors;
};

// Gathers the lines of the debts list of `asOf` (ForEachDebtLine: the same lines, penalties
// and progress window as the list) once for the three charts. A line whose contract is read
// twice takes the address of its last row, as the list takes its holder's texts. Raises
// StorageError.
DebtChartData DebtChartsAsOf(const Places &places, DayNumber asOf, Feedback &feedback);

// What the payments register of one calendar month sums.
struct MonthReceipts
{
    QDate month; // its first day
    Amount SUMA;
    Amount PENAL;

    Amount total() const { return SUMA + PENAL; }
};

inline constexpr int kReceiptMonths = 24;

// The `months` calendar months ending with the month of `today`, oldest first, each with the
// sums of the payments register of the whole month for any document type (payments whose
// contract no longer exists are left out, as the register leaves them). Raises StorageError.
QList<MonthReceipts> ReceiptsByMonth(const DataSource &dataDir, DayNumber today,
                                     int months = kReceiptMonths);
