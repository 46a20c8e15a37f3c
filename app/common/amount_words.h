#pragma once

#include <QString>
#include <QtGlobal>

// A sum of money in Romanian words, as a receipt writes it beside the figures so that the
// figures cannot be altered unseen: "una mie doua sute cincizeci lei", "un leu",
// "douazeci si unu lei si 50 bani". No diacritics, like every text the program prints.
//
// The forms are the receipt forms, one way each:
// - "una" before "suta" and "mie" ("una suta unu lei", "una mie lei"), "un" before "milion",
//   "miliard" and "leu";
// - the count agrees with what it counts: "doi lei", "doua mii", "doua milioane",
//   "douazeci si una mii", "douazeci si unu milioane"; 12 is "douasprezece" throughout;
// - no "de" between a number and what it counts ("douazeci lei", "cincizeci mii lei"): a
//   receipt writes the sum and its unit side by side, as in "una mie doua sute cincizeci lei",
//   and one rule for every number reads the same on every receipt;
// - the bani follow in figures, only when there are any: "... lei si 5 bani", "... si 1 ban".
//
// The sum is `lei` + `bani` / 100 (bani beyond 99 carry into the lei); below zero it is said
// with "minus" in front. The lei must stay within 15 digits either way.
QString AmountInWords(qint64 lei, int bani = 0);
