#pragma once

#include <QString>

// Checks and text clean-ups that several windows share. Each is a pure function of its
// arguments; none of them reads a table.

// Ten digits starting with 07, 03, 02 or 01, once every character that is not a digit is dropped.
bool IsValidPhone(const QString &text);

// At least three characters before the first "@" and five after it, only letters, digits,
// "-", "." and "_" on either side, and a domain whose text after its first "." has 2 or 3
// characters.
bool IsValidEmail(const QString &text);

// Removes every double quote, trims the ends and turns every run of blanks inside into one blank.
QString CleanText(const QString &text);

// Where `text` holds a control character that no table keeps (NUL, escape...): its position, or
// -1 when there is none. Tabs and line breaks do not count: CleanText turns them into blanks.
qsizetype UnstorableCharacterAt(const QString &text);

// Replaces the first occurrence of `searched` again and again until none is left. An empty
// `searched` leaves the text as it is.
QString ReplaceAll(const QString &text, const QString &searched, const QString &replacement);

// Trims the filter and joins adjacent parenthesised terms, ")(" becoming ") AND (".
QString JoinFilterTerms(const QString &filter);
