#pragma once

#include <QtGlobal>

// Amounts are whole lei. A computed fraction becomes an amount only through RoundHalfUp.
using Amount = qint64;

// Adds one half and cuts the fraction towards zero: 2.5 gives 3, 2.4999 gives 2, -2.7 gives -2.
Amount RoundHalfUp(double value);
