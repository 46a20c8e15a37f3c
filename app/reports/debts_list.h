#pragma once

#include "core/amount.h"
#include "core/day_number.h"
#include "formats/xls/template_filler.h"
#include "storage/table.h"

#include <QList>
#include <QString>
#include <functional>
#include <memory>

struct ProgramState;
struct Places;
class Feedback;

// One installment imposed that still owes something, as of a day: a row of the working table
// the list is built in.
struct DebtLine
{
    DayNumber DATAPEN;
    DayNumber StopPen = kNoStopDate;
    DayNumber ULTIMA;
    Amount CURENT;   // still to pay on an installment not yet in arrears
    Amount RESTANTA; // still to pay on an installment in arrears
    Amount PENALREST;
    QString NUME;
    QString ROL;
    QString CNP;
    Amount PENTOTAL; // PENALREST plus the penalty on RESTANTA after ULTIMA up to the day

    static const TableDefinition<DebtLine> &definition();
};

// Every installment of an existing contract that still owes something (a remainder above zero,
// or penalties left unpaid) and is imposed by `today` (current while its DATAPEN is later, in
// arrears from DATAPEN on; an installment paid beyond its value shows a remainder of 0),
// ordered by NUME, CNP, DATAPEN. The lines are worked out in a working table of the
// temporary folder ("Datorii<n>.dbf"), removed before the return, also on an error. Shows
// "Calculez restantele..." with a step per line. Raises StorageError.
QList<DebtLine> DebtLines(const Places &places, DayNumber today, Feedback &feedback);

ReportTable DebtsTable(const QList<DebtLine> &lines);

// The debts list's report rows in the same order and with the same values as
// DebtsTable(DebtLines(...)), worked out the same way (progress, working table), but held
// compactly: a line keeps its numbers and its contract's place, the contract's texts are
// kept once. Raises StorageError.
std::shared_ptr<const ReportRows> DebtRows(const Places &places, DayNumber today,
                                           Feedback &feedback);

// The contract a line of the list is owed on.
struct DebtContract
{
    qint64 IDCON = 0;
    qint64 NRCON = 0;
    DayNumber DATACON;
};

// Hands over the lines of DebtRows, in its order and with its values, each with its contract,
// for reports that gather the list by contract; worked out the same way (progress, working
// table). A line's PENALREST is not kept: its PENTOTAL holds it. Raises StorageError.
void ForEachDebtLine(const Places &places, DayNumber today, Feedback &feedback,
                     const std::function<void(const DebtContract &, const DebtLine &)> &visit);

// Builds today's debts list from Datorii.xls and opens it; tells the user when the report
// cannot be made. Raises StorageError.
void MakeDebtsList(const ProgramState &state, TExportXLSModel &filler, Feedback &feedback);
