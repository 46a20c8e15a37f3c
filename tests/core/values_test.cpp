/*
 * Unit tests for the program's value types: DayNumber and its text, and Amount with its
 * arithmetic, comparison, rounding and text. They also check at compile time the conversions
 * Amount refuses, along with calendar-month arithmetic, FixedPoint4 parsing and printing, and the
 * Cp1250 codec. Each slot stands alone and needs no files or windows.
 */
#include "core/amount.h"
#include "core/day_number.h"
#include "core/fixed_point.h"
#include "formats/codepage/cp1250.h"

#include <QTest>
#include <functional>
#include <type_traits>

class ValuesTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void dayText_data()
    {
        QTest::addColumn<qint64>("day");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero is unset") << qint64(0) << QStringLiteral("-");
        // 99 is the last value shown as unset; 100 is the first that prints as a date.
        QTest::newRow("99 is unset") << qint64(99) << QStringLiteral("-");
        QTest::newRow("100") << qint64(100) << QStringLiteral("09.04.1900");
        QTest::newRow("41351") << qint64(41351) << QStringLiteral("18.03.2013");
        QTest::newRow("no stop date") << qint64(99999) << QStringLiteral("13.10.2173");
    }
    void dayText()
    {
        QFETCH(qint64, day);
        QFETCH(QString, text);
        QCOMPARE(DayText(DayNumber(day)), text);
    }

    void dayNumberRoundTrip()
    {
        // Day 0 is 30.12.1899, and the conversion holds both ways, as the 41351 row of dayText
        // confirms.
        QCOMPARE(DayNumber::fromDate(QDate(1899, 12, 30)).value(), 0);
        QCOMPARE(DayNumber::fromDate(QDate(2013, 3, 18)).value(), 41351);
        QCOMPARE(DayNumber(36287).toDate(), QDate(1999, 5, 7));
    }

    void roundHalfUp_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<qint64>("rounded");
        QTest::newRow("half goes up") << 2.5 << qint64(3);
        QTest::newRow("just below half") << 2.4999 << qint64(2);
        // Negatives are cut towards zero instead of rounding half away: -2.7 gives -2, not -3.
        QTest::newRow("negative cuts towards zero") << -2.7 << qint64(-2);
        QTest::newRow("whole") << 7.0 << qint64(7);
        // Large values still round exactly: 123456789.5 becomes 123456790.
        QTest::newRow("large") << 123456789.5 << qint64(123456790);
    }
    void roundHalfUp()
    {
        QFETCH(double, value);
        QFETCH(qint64, rounded);
        QCOMPARE(RoundHalfUp(value), Amount(rounded));
    }

    void amountArithmetic()
    {
        Amount total(1000);
        total += Amount(250);
        QCOMPARE(total.value(), 1250);
        total -= Amount(1500);
        QCOMPARE(total.value(), -250);
        QCOMPARE((-total).value(), 250);
        QCOMPARE((Amount(700) + Amount(33)).value(), 733);
        QCOMPARE((Amount(700) - Amount(733)).value(), -33);
        // A default-constructed Amount is zero.
        QCOMPARE(Amount().value(), 0);
        // Sums of ten-digit amounts, the widest the columns hold, stay exact.
        QCOMPARE((Amount(9999999999) + Amount(9999999999) + Amount(1)).value(),
                 qint64(19999999999));
    }

    void amountComparison()
    {
        QVERIFY(Amount(5) == Amount(5));
        QVERIFY(Amount(5) != Amount(6));
        QVERIFY(Amount(-1) < Amount(0));
        QVERIFY(Amount(10) > Amount(9));
        QVERIFY(Amount(9) <= Amount(9));
        // std::max and std::min work because Amount orders with operator<.
        QVERIFY(std::max(Amount(-40), Amount(0)) == Amount(0));
        QVERIFY(std::min(Amount(300), Amount(250)) == Amount(250));
    }

    void amountText_data()
    {
        QTest::addColumn<qint64>("lei");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << qint64(0) << QStringLiteral("0");
        // AmountText writes plain digits with no grouping, even for seven digits.
        QTest::newRow("no thousands separator") << qint64(1234567) << QStringLiteral("1234567");
        QTest::newRow("negative") << qint64(-40) << QStringLiteral("-40");
        QTest::newRow("ten digits") << qint64(9999999999) << QStringLiteral("9999999999");
    }
    void amountText()
    {
        QFETCH(qint64, lei);
        QFETCH(QString, text);
        QCOMPARE(AmountText(Amount(lei)), text);
    }

    void amountIsNoPlainNumber()
    {
        // Neither way round does a plain number pass for an amount, and a fraction needs
        // RoundHalfUp.
        static_assert(!std::is_convertible_v<qint64, Amount>);
        static_assert(!std::is_convertible_v<int, Amount>);
        static_assert(!std::is_convertible_v<double, Amount>);
        static_assert(!std::is_convertible_v<Amount, qint64>);
        static_assert(!std::is_convertible_v<Amount, double>);
        static_assert(!std::is_constructible_v<qint64, Amount>);
        // Nor can amounts be multiplied by a double or by each other, added to a raw qint64, or
        // compared with one.
        static_assert(!std::is_invocable_v<std::multiplies<>, Amount, double>);
        static_assert(!std::is_invocable_v<std::multiplies<>, Amount, Amount>);
        static_assert(!std::is_invocable_v<std::plus<>, Amount, qint64>);
        static_assert(!std::is_invocable_v<std::equal_to<>, Amount, qint64>);
        // Checked at run time with QVERIFY; being trivially copyable means an Amount copies as
        // plain bytes.
        QVERIFY(std::is_trivially_copyable_v<Amount>);
    }

    void calendarMonths_data()
    {
        QTest::addColumn<QDate>("from");
        QTest::addColumn<int>("months");
        QTest::addColumn<QDate>("expected");
        QTest::newRow("plain") << QDate(2020, 3, 15) << 12 << QDate(2021, 3, 15);
        // Adding months clamps to the last day of the target month: 29.02.2024 plus 12 gives
        // 28.02.2025, while plus 48 lands on a leap year and keeps the 29th.
        QTest::newRow("29 February to a common year")
            << QDate(2024, 2, 29) << 12 << QDate(2025, 2, 28);
        QTest::newRow("29 February four years on")
            << QDate(2024, 2, 29) << 48 << QDate(2028, 2, 29);
        // 31 January plus one month gives February's last day, 28 or 29 depending on the year.
        QTest::newRow("31 January plus one month") << QDate(2023, 1, 31) << 1 << QDate(2023, 2, 28);
        QTest::newRow("31 January plus one month, leap")
            << QDate(2024, 1, 31) << 1 << QDate(2024, 2, 29);
    }
    void calendarMonths()
    {
        QFETCH(QDate, from);
        QFETCH(int, months);
        QFETCH(QDate, expected);
        QCOMPARE(AddCalendarMonths(DayNumber::fromDate(from), months).toDate(), expected);
    }

    void monthsBetween_data()
    {
        QTest::addColumn<QDate>("later");
        QTest::addColumn<QDate>("earlier");
        QTest::addColumn<int>("months");
        // MonthsBetween counts calendar months, not days: 31.03 to 01.04 is one, 01.03 to 31.03 is
        // none, 30.11.2019 to 01.02.2021 is 24 minus 9, so 15, and an earlier first argument gives
        // a negative count.
        QTest::newRow("31.03 to 01.04 is one") << QDate(2020, 4, 1) << QDate(2020, 3, 31) << 1;
        QTest::newRow("01.03 to 31.03 is none") << QDate(2020, 3, 31) << QDate(2020, 3, 1) << 0;
        QTest::newRow("across years") << QDate(2021, 2, 1) << QDate(2019, 11, 30) << 15;
        QTest::newRow("backwards is negative") << QDate(2020, 1, 1) << QDate(2020, 3, 1) << -2;
    }
    void monthsBetween()
    {
        QFETCH(QDate, later);
        QFETCH(QDate, earlier);
        QFETCH(int, months);
        QCOMPARE(MonthsBetween(DayNumber::fromDate(later), DayNumber::fromDate(earlier)), months);
    }

    void fixedPoint_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<qint64>("units");
        QTest::addColumn<QString>("written");
        // units holds the value times 10000: 1.0006 is 10006 and 6489 is 64890000.
        QTest::newRow("version") << QStringLiteral("1.0006") << qint64(10006)
                                 << QStringLiteral("1.0006");
        QTest::newRow("whole") << QStringLiteral("6489") << qint64(64890000)
                               << QStringLiteral("6489");
        // Past four decimals the parse rounds to the nearest unit: 0.33333 gives 3333, 0.33335
        // gives 3334; text drops trailing zeros, so 5.50 prints as 5.5.
        QTest::newRow("beyond four decimals")
            << QStringLiteral("0.33333") << qint64(3333) << QStringLiteral("0.3333");
        QTest::newRow("rounds to nearest")
            << QStringLiteral("0.33335") << qint64(3334) << QStringLiteral("0.3334");
        QTest::newRow("half") << QStringLiteral("5.50") << qint64(55000) << QStringLiteral("5.5");
        QTest::newRow("negative") << QStringLiteral("-2.25") << qint64(-22500)
                                  << QStringLiteral("-2.25");
        // Blanks around the number are ignored.
        QTest::newRow("blanks around")
            << QStringLiteral("  17 ") << qint64(170000) << QStringLiteral("17");
    }
    void fixedPoint()
    {
        QFETCH(QString, stored);
        QFETCH(qint64, units);
        QFETCH(QString, written);
        const auto value = FixedPoint4::parse(stored);
        QVERIFY(value.has_value());
        QCOMPARE(value->units(), units);
        QCOMPARE(value->text(), written);
    }

    void fixedPointRefusesNonNumbers()
    {
        // The empty string, letters, trailing letters, a decimal comma, nan and inf are all
        // refused.
        for (const char *text : {"", "abc", "12abc", "1,5", "nan", "inf"})
            QVERIFY2(!FixedPoint4::parse(QString::fromLatin1(text)).has_value(), text);
    }

    void cp1250RoundTrip()
    {
        // Romanian letters in both forms: the comma-below ones come back as cedillas.
        const QString typed = QStringLiteral("ĂăâîșțȘȚşţŞŢ €„”");
        const QByteArray bytes = Cp1250::encode(typed);
        QCOMPARE(bytes,
                 QByteArray("\xC3\xE3\xE2\xEE\xBA\xFE\xAA\xDE\xBA\xFE\xAA\xDE \x80\x84\x94"));
        QCOMPARE(Cp1250::decode(bytes), QStringLiteral("Ăăâîşţ\u015E\u0162şţŞŢ €„”"));
        // A character the code page lacks becomes one question mark each.
        QCOMPARE(Cp1250::encode(QStringLiteral("日本")), QByteArray("??"));
        // Every byte survives a read and a write, the undefined ones included.
        QByteArray all;
        // All 256 byte values, so the round trip covers every position of the code page.
        for (int b = 0; b < 256; ++b)
            all.append(char(b));
        QCOMPARE(Cp1250::encode(Cp1250::decode(all)), all);
    }
};

// No QApplication is created, since nothing here needs a GUI.
QTEST_GUILESS_MAIN(ValuesTest)
#include "values_test.moc"
