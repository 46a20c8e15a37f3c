/*
 * Rounds a computed fraction to whole lei by adding one half and truncating.
 */
#include "storage/amount.h"

#include <cmath>

Amount RoundHalfUp(double value)
{
    return static_cast<Amount>(std::trunc(value + 0.5));
}
