#pragma once

#include "core/amount.h"
#include "core/day_number.h"
#include "formats/xls/template_filler.h"
#include "storage/data_source.h"
#include "storage/table.h"

#include <QList>
#include <QString>
#include <functional>
#include <optional>

struct ProgramState;
struct Contract;
struct Installment;
struct PaymentLine;
struct PenaltyRate;
struct InflationRate;
class Feedback;
class PenaltyRateTable;

// What happens to a contract on a day, in the order events of one day are taken.
enum class SheetEventKind {
    PenaltyRate = 1,
    InflationRate = 2,
    Imposed = 3,
    Due = 4,
    Payment = 5,
};

struct SheetEvent
{
    SheetEventKind TIP = SheetEventKind::PenaltyRate;
    DayNumber DATASTAB;
    QString EXPLIC;
    Amount ADDCUR;
    Amount PLATACUR;
    Amount PLATAPEN;
};

// One line of the calculation sheet. Empty balances, days and months show as empty cells.
struct SheetRow
{
    DayNumber DATASTAB;
    QString EXPLIC;
    Amount ADDCUR;
    Amount PLATACUR;
    std::optional<Amount> SOLDCUR;
    Amount ADDPEN;
    Amount PLATAPEN;
    std::optional<Amount> SOLDPEN;
    std::optional<qint64> NRZILE;
    std::optional<qint64> NRLUNI;
};

// A row of the two working tables of the sheet, in the temporary folder: the event table
// ("TmpFC<n>.dbf") collects the events, the sheet table ("FisCal<n>.dbf") the computed lines.
// TIP is used in the event table only; an empty balance, day or month count is 0.
struct CalculationLine
{
    qint64 TIP = 0;
    DayNumber DATASTAB;
    QString EXPLIC;
    Amount ADDCUR;
    Amount PLATACUR;
    Amount SOLDCUR;
    Amount ADDPEN;
    Amount PLATAPEN;
    Amount SOLDPEN;
    qint64 NRZILE = 0;
    qint64 NRLUNI = 0;

    static const TableDefinition<CalculationLine> &definition();
};

// A contract's history up to today: what the sheet is computed from.
struct ContractHistory
{
    QList<Installment> installments;
    QList<PaymentLine> payments;
    QList<PenaltyRate> penaltyRates;
    QList<InflationRate> inflationRates;
};

ContractHistory LoadContractHistory(const DataSource &dataDir, qint64 idcon);

// The events of the sheet as they are found, one per rate row, installment and payment row.
// Only what happened by `today` is listed: an installment falls due in the sheet only once
// its due day (the day before DATAPEN) has come.
QList<SheetEvent> CollectCalculationEvents(const Contract &contract, const ContractHistory &history,
                                           DayNumber today);
// Rows of one kind, day and explanation summed into one (so a payment spread over
// installments is one event), ordered by day, then kind.
QList<SheetEvent> MergeCalculationEvents(const QList<SheetEvent> &events);
// Both of the above.
QList<SheetEvent> CalculationEvents(const Contract &contract, const ContractHistory &history,
                                    DayNumber today);
// The walk over the events: running balances of installments and penalties, the penalty of
// every stretch between dated events, closed by the line "Sold la zi" as of `today`.
// `step` is called after each event past the first.
QList<SheetRow> CalculationRows(const QList<SheetEvent> &events, const PenaltyRateTable &rates,
                                DayNumber stopPen, DayNumber today,
                                const std::function<void()> &step = {});

ReportTable CalculationTable(const QList<CalculationLine> &lines);

// The single values of FisaCalcul.xls for the contract.
QList<std::pair<QString, QString>> CalculationHeader(const Contract &contract, DayNumber today);

// Builds the contract's calculation sheet from FisaCalcul.xls and opens it, with the
// progress window up meanwhile; tells the user when it cannot be made (a table error
// included). The working tables are removed in every case.
void BuildCalculationSheet(const ProgramState &state, TExportXLSModel &filler, Feedback &feedback,
                           const Contract &contract);
