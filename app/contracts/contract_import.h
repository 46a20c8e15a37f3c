#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class Feedback;
struct ProgramState;

// Moving a council's contracts in from an older spreadsheet (.csv in UTF-8, or .xls). The first
// row names the columns after the Contract table; every further row is one contract and goes
// through the checks of the contract dialog, then is added as the dialog adds it.

// The columns a file may hold, in the order the dialog checks the fields they fill.
const QStringList &ImportColumns();
// The columns without which no row could pass.
const QStringList &RequiredImportColumns();

// Other header names for the columns: the header name (trimmed, case folded) to the column name
// as ImportColumns() spells it.
using ColumnMapping = QHash<QString, QString>;

// Reads "Nume titular=NUME, Cod=CNP": pairs separated by commas, semicolons or line breaks, each
// a header name, "=" and a column name (any case). A pair without "=" or naming no column of
// ImportColumns() gives no mapping and `error` says which.
[[nodiscard]] std::optional<ColumnMapping> ParseColumnMapping(const QString &text, QString *error);

struct ImportOptions
{
    // Checks every row and writes nothing.
    bool dryRun = false;
    // Adds the rows that pass even when others are refused; otherwise one refused row stops
    // the whole file from being written.
    bool skipInvalid = false;
    // The text ParseColumnMapping reads; empty when the headers are the column names.
    QString mapping;
};

// A row that did not pass: its number in the file (the header is row 1) and the refusal as the
// dialog words it.
struct RefusedRow
{
    int row = 0;
    QString text;

    // "rand 17: CNP/Cod Fiscal incorect!"
    QString line() const;
    friend bool operator==(const RefusedRow &, const RefusedRow &) = default;
};

struct ImportReport
{
    // Why the file was not taken at all (unreadable, an unknown column, a wrong mapping), or
    // the storage error that stopped the writing after `imported` contracts. Empty otherwise.
    QString error;
    QList<RefusedRow> refused;
    // Rows that passed every check, and contracts added to the data folder.
    int accepted = 0;
    int imported = 0;
    bool dryRun = false;
    bool skipInvalid = false;

    // Everything asked was done: the file was read, and no row was refused unless refused rows
    // were to be skipped.
    bool succeeded() const { return error.isEmpty() && (refused.isEmpty() || skipInvalid); }
    // The closing line: "Contracte importate: 12, refuzate: 3", with a note when nothing was
    // written.
    QString summary() const;
};

// Imports the contracts of the file at `path` into the state's data folder. Rows wholly empty are
// passed over. A column missing from the file, and an empty cell, take the value the contract
// dialog offers for a new contract; the locality and the county then are the council's. Nothing
// is written in a dry run, nor when a row is refused and skipInvalid is off. Progress goes to
// `feedback`; no question is asked.
ImportReport ImportContracts(const ProgramState &state, const QString &path,
                             const ImportOptions &options, Feedback &feedback);

// Texts of refusals the dialog has no words for: its fields cannot hold these values at all.
inline const QString kUnnamedColumnValueText =
    QStringLiteral("Valoare intr-o coloana fara nume in primul rand!");
inline const QString kUnknownCountyText = QStringLiteral("Judet necunoscut!");
inline const QString kUnknownPenaltyKindText = QStringLiteral("Tip de penalitati necunoscut!");
// "%1 prea lung (cel mult %2 caractere)!" for the caption of a text field.
QString TooLongText(const QString &caption, int maxLength);
