#pragma once

#include <QString>

// Romanian personal numeric code: 13 digits, sex and century digit 1, 2, 5, 6 or 9, a real
// birth date and the control digit of the key 279146358279.
bool IsValidCnp(const QString &text);

// Romanian fiscal identification code: an optional letter prefix such as "RO", then 3 to 10
// digits whose last is the control digit of the key 753217532. Blanks are ignored.
bool IsValidFiscalCode(const QString &text);
