/*
 * Carries out the add, modify and delete commands of the penalty and inflation histories over
 * their tables, reaching the dialogs through the PenaltyEditor and InflationEditor interfaces and
 * the user prompts through Feedback. A command checks that a row is selected (modify, delete),
 * runs the dialog or the confirmation, copies the entry into the row with storeEntry (or the row
 * into an entry with entryOf), writes the table, and returns the outcome with the id the grid
 * should select. Inflation commands that store a change then re-index the installments.
 */
#include "rates/rate_panel_flows.h"

#include "common/feedback.h"
#include "common/text_format.h"
#include "core/fixed_point.h"
#include "rates/indexation.h"
#include "startup/program_state.h"
#include "storage/settings.h"

namespace {

// DECIMAL(6,2): six characters with the sign and the point.
constexpr qint64 kLargestHundredths = 99999;
// The sign takes one of the six characters, so the negative side stops at -99.99 while the
// positive one reaches 999.99.
constexpr qint64 kSmallestHundredths = -9999;

// Sorted ascending by DATASTAB, so the last row has the latest date of effect.
template <class Row> QList<Row> rowsByDate(const DataSource &dataDir)
{
    return Table<Row>(dataDir).select(
        {}, [](const Row &a, const Row &b) { return a.DATASTAB < b.DATASTAB; });
}

double percentValue(const QString &normalized)
{
    return normalized.toDouble();
}

// A deleted rate is gone for every contract indexed after it: "Nu" is the safe answer.
bool deletionConfirmed(Feedback &feedback, const QString &heading, const QString &text)
{
    // Only an explicit Yes confirms; any other answer, including closing the box, counts as No.
    return feedback.mesaj(heading, text, Feedback::Yes | Feedback::No | Feedback::DefaultNo,
                          MessageKind::Confirmation) == Answer::Yes;
}

PenaltyEntry entryOf(const PenaltyRate &row)
{
    return {row.DATASTAB.toDate(), PercentText(row.PELUNA), PercentText(row.PEZI)};
}

InflationEntry entryOf(const InflationRate &row)
{
    return {row.DATASTAB.toDate(), PercentText(row.VALOARE)};
}

void storeEntry(PenaltyRate &row, const PenaltyEntry &entry)
{
    // The entry's percentages are expected already normalised, as the editor gives them back on
    // confirmation.
    row.DATASTAB = DayNumber::fromDate(entry.date);
    row.PEZI = percentValue(entry.perDay);
    row.PELUNA = percentValue(entry.perMonth);
}

void storeEntry(InflationRate &row, const InflationEntry &entry)
{
    row.DATASTAB = DayNumber::fromDate(entry.date);
    row.VALOARE = percentValue(entry.rate);
}

void reindexAll(const ProgramState &state, Feedback &feedback)
{
    // Called only after the inflation table is written, so the indexing reads the changed history.
    IndexInstallments(state, -1, feedback);
}

} // namespace

NumberReading ReadPercent(const QString &caption, const QString &text, bool negativeAllowed)
{
    // The example shown with a refusal is negative only when negatives are allowed.
    const NumberRule rule{.caption = caption,
                          .decimals = 2,
                          .negativeAllowed = negativeAllowed,
                          .example =
                              negativeAllowed ? QStringLiteral("-1,5") : QStringLiteral("0,15")};
    return ReadTypedNumber(text, rule);
}

QString NormalizedPercent(const QString &text, bool negativeAllowed)
{
    // No caption: only the value matters here, not the message naming the field.
    const NumberReading reading = ReadPercent(QString(), text, negativeAllowed);
    if (!reading.isNumber())
        return {};
    // units() counts ten-thousandths, so dividing by 100 gives hundredths: 999.99 gives 99999 and
    // passes, 1000 gives 100000 and is refused, -100 gives -10000 and is refused.
    const qint64 hundredths = reading.value.units() / 100; // two decimals at most: exact
    if (hundredths > kLargestHundredths || hundredths < kSmallestHundredths)
        return {};
    return reading.value.text();
}

QList<PenaltyRate> LoadPenaltyRows(const DataSource &dataDir)
{
    return rowsByDate<PenaltyRate>(dataDir);
}

QList<InflationRate> LoadInflationRows(const DataSource &dataDir)
{
    return rowsByDate<InflationRate>(dataDir);
}

RateEditResult AddPenaltyRate(const ProgramState &state, PenaltyEditor &editor)
{
    // A new entry starts on today's date with both percentages at "0".
    PenaltyEntry entry{state.clock().today(), QStringLiteral("0"), QStringLiteral("0")};
    if (!editor.EditPenalty(true, entry))
        return {RateEditOutcome::Cancelled};
    PenaltyRate row;
    // The id is taken only after the dialog is confirmed, so a cancelled add uses up no id.
    row.IDP = DataSettings(state.places.dataDir).NextId(QStringLiteral("IDP"));
    storeEntry(row, entry);
    // Penalty commands never re-index installments; only the inflation ones do.
    Table<PenaltyRate>(state.places.dataDir).insert(row);
    return {RateEditOutcome::Stored, row.IDP};
}

RateEditResult ModifyPenaltyRate(const ProgramState &state,
                                 const std::optional<PenaltyRate> &selected, PenaltyEditor &editor,
                                 Feedback &feedback, QObject *grid)
{
    if (!selected) {
        feedback.showProblem(grid, kNothingToModifyText);
        return {RateEditOutcome::NothingSelected};
    }
    PenaltyEntry entry = entryOf(*selected);
    if (!editor.EditPenalty(false, entry))
        return {RateEditOutcome::Cancelled, selected->IDP};
    const qint64 id = selected->IDP;
    // The row is matched by IDP, not by position, because a changed DATASTAB can move it within
    // the date order.
    Table<PenaltyRate>(state.places.dataDir)
        .update([id](const PenaltyRate &row) { return row.IDP == id; },
                [&entry](PenaltyRate &row) { storeEntry(row, entry); });
    return {RateEditOutcome::Stored, id};
}

RateEditResult DeletePenaltyRate(const ProgramState &state,
                                 const std::optional<PenaltyRate> &selected, Feedback &feedback,
                                 QObject *grid)
{
    if (!selected) {
        feedback.showProblem(grid, kNothingToDeleteText);
        return {RateEditOutcome::NothingSelected};
    }
    if (!deletionConfirmed(feedback, kDeletePenaltyHeading, kDeletePenaltyText))
        return {RateEditOutcome::Declined, selected->IDP};
    const qint64 id = selected->IDP;
    Table<PenaltyRate>(state.places.dataDir).remove([id](const PenaltyRate &row) {
        return row.IDP == id;
    });
    // No id: the row is gone, so the reload falls back to the last row.
    return {RateEditOutcome::Stored};
}

RateEditResult AddInflationRate(const ProgramState &state, InflationEditor &editor,
                                Feedback &feedback)
{
    InflationEntry entry{state.clock().today(), QStringLiteral("0")};
    if (!editor.EditInflation(true, entry))
        return {RateEditOutcome::Cancelled};
    InflationRate row;
    row.IDINF = DataSettings(state.places.dataDir).NextId(QStringLiteral("IDINF"));
    storeEntry(row, entry);
    Table<InflationRate>(state.places.dataDir).insert(row);
    // Re-indexing follows the insert so that the new rate is part of the history it reads.
    reindexAll(state, feedback);
    return {RateEditOutcome::Stored, row.IDINF};
}

RateEditResult ModifyInflationRate(const ProgramState &state,
                                   const std::optional<InflationRate> &selected,
                                   InflationEditor &editor, Feedback &feedback, QObject *grid)
{
    if (!selected) {
        feedback.showProblem(grid, kNothingToModifyText);
        return {RateEditOutcome::NothingSelected};
    }
    InflationEntry entry = entryOf(*selected);
    if (!editor.EditInflation(false, entry))
        return {RateEditOutcome::Cancelled, selected->IDINF};
    const qint64 id = selected->IDINF;
    Table<InflationRate>(state.places.dataDir)
        .update([id](const InflationRate &row) { return row.IDINF == id; },
                [&entry](InflationRate &row) { storeEntry(row, entry); });
    // As in AddInflationRate, the installments are re-indexed after the update.
    reindexAll(state, feedback);
    return {RateEditOutcome::Stored, id};
}

RateEditResult DeleteInflationRate(const ProgramState &state,
                                   const std::optional<InflationRate> &selected, Feedback &feedback,
                                   QObject *grid)
{
    if (!selected) {
        feedback.showProblem(grid, kNothingToDeleteText);
        return {RateEditOutcome::NothingSelected};
    }
    if (!deletionConfirmed(feedback, kDeleteInflationHeading, kDeleteInflationText))
        return {RateEditOutcome::Declined, selected->IDINF};
    const qint64 id = selected->IDINF;
    Table<InflationRate>(state.places.dataDir).remove([id](const InflationRate &row) {
        return row.IDINF == id;
    });
    // The deleted rate no longer takes part in the indexing that follows.
    reindexAll(state, feedback);
    return {RateEditOutcome::Stored};
}
