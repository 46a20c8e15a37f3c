/*
 * Rounds computed fractions to whole lei and prints amounts as plain digits.
 */
#include "core/amount.h"

#include <cmath>

Amount RoundHalfUp(double value)
{
    return Amount(static_cast<qint64>(std::trunc(value + 0.5)));
}

QString AmountText(Amount amount)
{
    return QString::number(amount.value());
}
