#pragma once

#include "common/list_helpers.h"
#include "common/number_text.h"
#include "storage/data_source.h"
#include "storage/tables.h"

#include <QDate>
#include <QList>
#include <QString>

#include <optional>

class Feedback;
class QObject;
struct ProgramState;

// What the penalty dialog shows and gives back: the date of effect and the two percentages
// as typed (normalised on confirmation).
struct PenaltyEntry
{
    QDate date;
    QString perMonth; // PELUNA, "se calculeaza majorari de"
    QString perDay;   // PEZI, "si penalitati de intarziere de"
};

// What the inflation dialog shows and gives back.
struct InflationEntry
{
    QDate date;
    QString rate; // VALOARE, "Rata inflatiei este"
};

// The penalty dialog (TAddPenal). The program passes its window; tests pass a double.
class PenaltyEditor
{
public:
    virtual ~PenaltyEditor() = default;
    // Shows `entry` under the heading for a new or a changed row; true when the user
    // confirmed, with the entry as typed and its percentages normalised.
    [[nodiscard]] virtual bool EditPenalty(bool isNew, PenaltyEntry &entry) = 0;
};

// The inflation dialog (TAddInfl).
class InflationEditor
{
public:
    virtual ~InflationEditor() = default;
    [[nodiscard]] virtual bool EditInflation(bool isNew, InflationEntry &entry) = 0;
};

// What a rate field called `caption` reads: a percentage with at most two decimals (the
// column's), the comma or the point as decimal separator; refused, with the reason and the way
// to write it, when the text is not such a number or is negative where `negativeAllowed` is
// false. Whether the column holds it is NormalizedPercent's check.
NumberReading ReadPercent(const QString &caption, const QString &text, bool negativeAllowed);

// The percentage a rate field holds, normalised: the point as decimal separator, no needless
// zeros ("07,50" gives "7.5"). Empty when ReadPercent refuses the text or finds it empty, or the
// number does not fit the DECIMAL(6,2) column (-99.99 to 999.99; an inflation of -100 % or less
// would also wipe an installment out).
QString NormalizedPercent(const QString &text, bool negativeAllowed);

// The rows of each history ordered by DATASTAB (rows of one date in file order).
// StorageError when the table cannot be read.
QList<PenaltyRate> LoadPenaltyRows(const DataSource &dataDir);
QList<InflationRate> LoadInflationRows(const DataSource &dataDir);

// How one of the panel commands ended.
enum class RateEditOutcome {
    Stored,          // the table changed (and, for inflation, the installments were re-indexed)
    Cancelled,       // the dialog was closed without "&Memoreaza"
    Declined,        // the deletion was not confirmed
    NothingSelected, // the grid was empty: balloon shown
};

struct RateEditResult
{
    RateEditOutcome outcome = RateEditOutcome::Cancelled;
    // The row to select once the grid is read again; 0 selects the last row.
    qint64 selectId = 0;
};

// The commands of the penalty panel. `selected` is the grid's current row (empty when the
// grid has none) and `grid` where the balloon points. StorageError leaves the command where
// it happened.
[[nodiscard]] RateEditResult AddPenaltyRate(const ProgramState &state, PenaltyEditor &editor);
[[nodiscard]] RateEditResult ModifyPenaltyRate(const ProgramState &state,
                                               const std::optional<PenaltyRate> &selected,
                                               PenaltyEditor &editor, Feedback &feedback,
                                               QObject *grid);
[[nodiscard]] RateEditResult DeletePenaltyRate(const ProgramState &state,
                                               const std::optional<PenaltyRate> &selected,
                                               Feedback &feedback, QObject *grid);

// The commands of the inflation panel: the same, and every stored change re-indexes the
// installments of all contracts.
[[nodiscard]] RateEditResult AddInflationRate(const ProgramState &state, InflationEditor &editor,
                                              Feedback &feedback);
[[nodiscard]] RateEditResult ModifyInflationRate(const ProgramState &state,
                                                 const std::optional<InflationRate> &selected,
                                                 InflationEditor &editor, Feedback &feedback,
                                                 QObject *grid);
[[nodiscard]] RateEditResult DeleteInflationRate(const ProgramState &state,
                                                 const std::optional<InflationRate> &selected,
                                                 Feedback &feedback, QObject *grid);

inline const QString kDeletePenaltyHeading = QStringLiteral("Stergere Penalitate");
inline const QString kDeletePenaltyText =
    QStringLiteral("Doriti sa stergeti Penalitatea selectata?");
inline const QString kDeleteInflationHeading = QStringLiteral("Stergere Rata inflatie");
inline const QString kDeleteInflationText =
    QStringLiteral("Doriti sa stergeti Rata inflatiei selectata?");
