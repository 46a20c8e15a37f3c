#pragma once

#include "core/amount.h"
#include "core/day_number.h"
#include "formats/xls/template_filler.h"

#include <QList>
#include <QString>
#include <array>

struct ProgramState;
struct Places;
class Feedback;

// How long an arrear has run since its penalty start, in the report's bands of days.
enum class AgeBand { UpTo30, UpTo90, UpTo180, UpTo365, Over365 };
inline constexpr int kAgeBands = 5;

// The band of an arrear `daysPast` days after its DATAPEN (0 on that day itself).
AgeBand AgeBandOf(qint64 daysPast);

// What one contract owes on a day, its arrears split by how long each installment has been
// in arrears.
struct AgeingRow
{
    QString NUME;
    QString CNP;
    QString ROL;
    qint64 NRCON = 0;
    DayNumber DATACON;
    std::array<Amount, kAgeBands> arrears{};
    Amount CURENT;
    Amount PENTOTAL;

    Amount arrearsTotal() const;
    Amount total() const;
};

// The debts list of `asOf` gathered by contract: each line's RESTANTA in the band of its days
// past DATAPEN, its CURENT and PENTOTAL added to its contract's. Contracts follow the list's
// order (by NUME, CNP, then their earliest line). Raises StorageError.
QList<AgeingRow> AgeingRows(const Places &places, DayNumber asOf, Feedback &feedback);

ReportTable AgeingTable(const QList<AgeingRow> &rows);

// Builds the arrears by age as of `asOf` from Vechime.xls and opens it; tells the user when
// the report cannot be made. Raises StorageError.
void MakeAgeingReport(const ProgramState &state, DayNumber asOf, TExportXLSModel &filler,
                      Feedback &feedback);
