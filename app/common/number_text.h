#pragma once

#include "core/fixed_point.h"

#include <QString>

#include <optional>

// Numbers as clerks type them into a field or a spreadsheet cell. A Romanian clerk writes
// "250,5" as often as "250.5", so the comma and the point are both the decimal separator. A text
// that could stand for two numbers ("1.250" where whole lei are asked: 1250 lei, or 1.25 lei?)
// or for none is refused with a text saying how to write it; a number is never guessed, rounded
// or cut to fit the field.

// How a field keeps its numbers.
struct NumberRule
{
    // The field's caption, which every refusal starts with: "Valoarea contractului".
    QString caption;
    // Decimals the field keeps: 0 for whole numbers, at most 4.
    int decimals = 0;
    // What a whole number counts, for the refusals: "lei" (a sum), "ani"; empty for a plain
    // number (a contract or document number).
    QString unit;
    bool negativeAllowed = false;
    // The largest magnitude the field takes, when the field itself sets one; beyond it the text
    // is refused. Other bounds (at least 1, the column's size) stay with the field's checks.
    std::optional<FixedPoint4> largest;
    // A number the refusals show as the way to write one: "1250", "250,5".
    QString example;
};

// What a typed text reads as under a rule.
struct NumberReading
{
    enum class State {
        Empty,   // only blanks: the field's checks decide what that means
        Number,  // exactly one number, in `value`
        Refused, // `problem` says why and how to write it
    };
    State state = State::Empty;
    FixedPoint4 value;
    QString problem;

    bool isNumber() const { return state == State::Number; }
    bool isRefused() const { return state == State::Refused; }
    // The number, 0 for an empty or refused text.
    FixedPoint4 valueOrZero() const { return isNumber() ? value : FixedPoint4(); }
};

// Reads `text` under `rule`: an optional sign, digits and at most one separator, "." or ",",
// blanks around. Refused: anything else (letters, units, exponents), digits grouped by blanks
// or by more than one separator ("1 250", "1.250.000", "1.250,75"), more decimals than the
// rule keeps (trailing zeros do not count), a minus sign where none is allowed, more than 14
// whole digits, and in a whole-number field a fraction ("12,5") or a separator followed by
// exactly three digits ("1.250"), which reads as thousands as readily as decimals.
[[nodiscard]] NumberReading ReadTypedNumber(const QString &text, const NumberRule &rule);
