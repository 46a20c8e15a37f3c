#pragma once

#include "core/amount.h"

#include <QTest>
#include <concepts>

// Lets a test compare an amount with the lei it should hold (QCOMPARE(line.SUMA, 500)); a
// failure prints both as numbers. Only tests get this: in the program an amount and a plain
// number never mix.
namespace QTest {

template <std::integral Lei>
inline bool qCompare(const Amount &actual, const Lei &expected, const char *actualText,
                     const char *expectedText, const char *file, int line)
{
    return qCompare(actual.value(), qint64(expected), actualText, expectedText, file, line);
}

} // namespace QTest
