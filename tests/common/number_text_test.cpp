/*
 * Checks, in one data-driven Qt test, how ReadTypedNumber turns typed text into either a number or
 * a refusal under a NumberRule. Each table row names one of four rule kinds, the text typed, and
 * either the expected value text or the exact refusal message. Blank text expects neither. ruleOf
 * builds the rule for a row. The test slot then compares the reading's problem, its refused and
 * number flags, and its value or zero against the row.
 */
#include "common/number_text.h"

#include <QTest>

namespace {

// The four rule shapes the table exercises: whole lei, whole with a ceiling of 999, up to four
// decimals, and signed with up to two decimals.
enum class Kind { WholeLei, WholeCapped, FourDecimals, SignedTwoDecimals };

// Designated initialisers leave every unnamed field at its NumberRule default. The caption starts
// each refusal message, and the example ends most of them.
NumberRule ruleOf(Kind kind)
{
    switch (kind) {
    case Kind::WholeLei:
        // Only caption, unit and example are set here. The rows below show that this refuses
        // decimals and a minus sign and stops at 14 digits before the decimals.
        return {.caption = QStringLiteral("Suma"),
                .unit = QStringLiteral("lei"),
                .example = QStringLiteral("300")};
    case Kind::WholeCapped:
        // Only the ceiling differs from the whole-lei rule. Without a unit, its messages say
        // "numar intreg" with no "de lei".
        return {.caption = QStringLiteral("Numarul"),
                .largest = FixedPoint4::fromWhole(999),
                .example = QStringLiteral("58")};
    case Kind::FourDecimals:
        // With decimals allowed, a single point is a decimal mark, so "1.250" reads as 1.25 here
        // while the whole-lei rule refuses it as a thousands separator.
        return {.caption = QStringLiteral("Suprafata"),
                .decimals = 4,
                .example = QStringLiteral("250,5")};
    case Kind::SignedTwoDecimals:
        // negativeAllowed lets a leading minus through into the value, and decimals = 2 refuses a
        // third significant decimal digit.
        return {.caption = QStringLiteral("Rata"),
                .decimals = 2,
                .negativeAllowed = true,
                .example = QStringLiteral("-1,5")};
    }
    // Reached only when kind holds a value outside the enumeration; a default rule is returned.
    return {};
}

} // namespace

// Registers Kind with Qt's meta-type system so addColumn and QFETCH can carry it through the data
// table.
Q_DECLARE_METATYPE(Kind)

class NumberTextTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void readsOneNumberOrRefuses_data();
    void readsOneNumberOrRefuses();
};

void NumberTextTest::readsOneNumberOrRefuses_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("value");   // the number read; empty when none is
    QTest::addColumn<QString>("problem"); // the refusal; empty when none

    // Row for text that reads. Problem is empty, and value is the number's canonical text: a point
    // for decimals and no superfluous zeros, so "1250,00" gives "1250".
    const auto number = [](const char *name, Kind kind, const char *text, const char *value) {
        QTest::newRow(name) << kind << QString::fromUtf8(text) << QString::fromLatin1(value)
                            << QString();
    };
    // Row for refused text. Value is empty, and the whole message, including caption, quoted input
    // and example, is compared exactly.
    const auto refused = [](const char *name, Kind kind, const char *text, const char *why) {
        QTest::newRow(name) << kind << QString::fromUtf8(text) << QString()
                            << QString::fromUtf8(why);
    };
    // Row for blank input: value and problem are both empty, so neither a number nor a refusal is
    // expected. Only WholeLei is tried.
    const auto empty = [](const char *name, const char *text) {
        QTest::newRow(name) << Kind::WholeLei << QString::fromUtf8(text) << QString() << QString();
    };

    empty("empty", "");
    // Blanks and tabs are trimmed first, so this counts as empty rather than as refused.
    empty("blanks only", "  \t");

    number("whole", Kind::WholeLei, "1250", "1250");
    // The trailing no-break space U+00A0 is trimmed like an ordinary blank.
    number("blanks around", Kind::WholeLei, " 1250\u00A0", "1250");
    number("leading zeros", Kind::WholeLei, "007", "7");
    number("zero decimals after a comma", Kind::WholeLei, "1250,00", "1250");
    number("zero decimals after a point", Kind::WholeLei, "1250.0", "1250");
    number("plus sign", Kind::WholeLei, "+3", "3");
    number("minus zero", Kind::WholeLei, "-0", "0");
    number("fourteen digits", Kind::WholeLei, "12345678901234", "12345678901234");
    // Under a whole rule, a point followed by three digits is read as a thousands separator. The
    // example is the text with the separator removed, "1.250" giving 1250. Where that does not
    // leave a clean number, as in the next rows, the rule's own "300" is used.
    refused("thousands point", Kind::WholeLei, "1.250",
            "Suma: \"1.250\" nu este un numar intreg de lei. Scrieti suma fara separator de mii, "
            "de exemplu 1250.");
    refused("thousands point, three zeros", Kind::WholeLei, "2.000",
            "Suma: \"2.000\" nu este un numar intreg de lei. Scrieti suma fara separator de mii, "
            "de exemplu 2000.");
    refused("thousands blank", Kind::WholeLei, "1 250",
            "Suma: \"1 250\" nu este un numar intreg de lei. Scrieti suma fara separator de mii, "
            "de exemplu 1250.");
    refused("thousands and decimals", Kind::WholeLei, "1.250,75",
            "Suma: \"1.250,75\" nu este un numar intreg de lei. Scrieti suma fara separator de "
            "mii, de exemplu 300.");
    refused("groups of the wrong size", Kind::WholeLei, "12.34.5",
            "Suma: \"12.34.5\" nu este un numar intreg de lei. Scrieti suma fara separator de "
            "mii, de exemplu 300.");
    // A comma, or a point not followed by three digits, is a decimal mark, and non-zero decimals
    // get the "fara zecimale" refusal.
    refused("a fraction", Kind::WholeLei, "12,5",
            "Suma: \"12,5\" nu este un numar intreg de lei. Scrieti suma fara zecimale, de "
            "exemplu 300.");
    // Even with three digits after the point, a leading 0 makes the message treat this as
    // decimals, not a thousands separator.
    refused("zero, point, three digits", Kind::WholeLei, "0.500",
            "Suma: \"0.500\" nu este un numar intreg de lei. Scrieti suma fara zecimale, de "
            "exemplu 300.");
    refused("four digits after the point", Kind::WholeLei, "1.2500",
            "Suma: \"1.2500\" nu este un numar intreg de lei. Scrieti suma fara zecimale, de "
            "exemplu 300.");
    // A unit, an exponent, full-width digits, a lone sign or mark, or a blank after the sign all
    // get the not-a-number message.
    refused("a unit after it", Kind::WholeLei, "1250 lei",
            "Suma: \"1250 lei\" nu este un numar. Scrieti doar cifre, de exemplu 300.");
    refused("an exponent", Kind::WholeLei, "1e3",
            "Suma: \"1e3\" nu este un numar. Scrieti doar cifre, de exemplu 300.");
    refused("digits of another script", Kind::WholeLei, "\uFF11\uFF12",
            "Suma: \"\uFF11\uFF12\" nu este un numar. Scrieti doar cifre, de exemplu 300.");
    refused("sign alone", Kind::WholeLei, "-",
            "Suma: \"-\" nu este un numar. Scrieti doar cifre, de exemplu 300.");
    refused("point alone", Kind::WholeLei, ".",
            "Suma: \".\" nu este un numar. Scrieti doar cifre, de exemplu 300.");
    refused("blank after the sign", Kind::WholeLei, "- 5",
            "Suma: \"- 5\" nu este un numar. Scrieti doar cifre, de exemplu 300.");
    // A correctly written negative gets its own refusal, while "-0" above is accepted as 0.
    refused("negative", Kind::WholeLei, "-5",
            "Suma: \"-5\" nu poate fi un numar negativ. Scrieti numarul fara semnul minus, de "
            "exemplu 300.");
    // Fifteen digits are refused by digit count, with no ceiling in the rule; fourteen were taken
    // above.
    refused("fifteen digits", Kind::WholeLei, "123456789012345",
            "Suma: \"123456789012345\" are prea multe cifre. Scrieti cel mult 14 cifre inainte "
            "de zecimale.");
    // The ceiling is inclusive.
    number("largest taken", Kind::WholeCapped, "999", "999");
    refused("beyond the largest", Kind::WholeCapped, "1000",
            "Numarul: \"1000\" este prea mare. Cel mai mare numar primit aici este 999.");
    // The example is the text without its separator, 1000, even though that exceeds the ceiling of
    // 999.
    refused("plain number with thousands", Kind::WholeCapped, "1.000",
            "Numarul: \"1.000\" nu este un numar intreg. Scrieti numarul fara separator de mii, "
            "de exemplu 1000.");

    // The value always uses a point, whichever mark was typed.
    number("decimal comma", Kind::FourDecimals, "250,5", "250.5");
    number("decimal point", Kind::FourDecimals, "250.5", "250.5");
    number("point and three digits are decimals", Kind::FourDecimals, "1.250", "1.25");
    number("comma first", Kind::FourDecimals, ",5", "0.5");
    number("point last", Kind::FourDecimals, "5.", "5");
    number("four decimals", Kind::FourDecimals, "0,1234", "0.1234");
    // Trailing zeros are dropped before decimals are counted, so six typed decimals pass when only
    // four are significant.
    number("trailing zeros beyond four", Kind::FourDecimals, "1.234500", "1.2345");
    refused("five decimals", Kind::FourDecimals, "0,12345",
            "Suprafata: \"0,12345\" are prea multe zecimale. Scrieti cel mult 4 zecimale, de "
            "exemplu 250,5.");
    // Two kinds of mark, a blank between digits, or a repeated mark make the text ambiguous. The
    // example removes the grouping where that leaves a readable number (1250,5 or 12500) and
    // otherwise falls back to 250,5.
    refused("grouped with decimals", Kind::FourDecimals, "1.250,5",
            "Suprafata: \"1.250,5\" nu se poate citi ca un singur numar. Scrieti numarul fara "
            "separator de mii, cu virgula inainte de zecimale, de exemplu 1250,5.");
    refused("grouped the other way", Kind::FourDecimals, "1,250.5",
            "Suprafata: \"1,250.5\" nu se poate citi ca un singur numar. Scrieti numarul fara "
            "separator de mii, cu virgula inainte de zecimale, de exemplu 1250,5.");
    refused("grouped by blanks", Kind::FourDecimals, "12 500",
            "Suprafata: \"12 500\" nu se poate citi ca un singur numar. Scrieti numarul fara "
            "separator de mii, cu virgula inainte de zecimale, de exemplu 12500.");
    refused("two decimal marks", Kind::FourDecimals, "1,2,3",
            "Suprafata: \"1,2,3\" nu se poate citi ca un singur numar. Scrieti numarul fara "
            "separator de mii, cu virgula inainte de zecimale, de exemplu 250,5.");
    // With decimals allowed, the not-a-number message adds the hint about the comma before
    // decimals.
    refused("decimals with a unit", Kind::FourDecimals, "250,5 mp",
            "Suprafata: \"250,5 mp\" nu este un numar. Scrieti doar cifre, cu virgula inainte de "
            "zecimale, de exemplu 250,5.");

    // A missing whole part reads as zero: "-,25" gives -0.25.
    number("negative rate", Kind::SignedTwoDecimals, "-1,5", "-1.5");
    number("negative fraction", Kind::SignedTwoDecimals, "-,25", "-0.25");
    refused("third decimal", Kind::SignedTwoDecimals, "0,035",
            "Rata: \"0,035\" are prea multe zecimale. Scrieti cel mult 2 zecimale, de exemplu "
            "-1,5.");
}

void NumberTextTest::readsOneNumberOrRefuses()
{
    QFETCH(Kind, kind);
    QFETCH(QString, text);
    QFETCH(QString, value);
    QFETCH(QString, problem);

    // A fresh rule is built for each row from its kind.
    const NumberReading reading = ReadTypedNumber(text, ruleOf(kind));
    QCOMPARE(reading.problem, problem);
    // Both flags are checked, so blank rows, where each is false, stay distinct from refusals and
    // from numbers.
    QCOMPARE(reading.isRefused(), !problem.isEmpty());
    QCOMPARE(reading.isNumber(), !value.isEmpty());
    // When no number is read, valueOrZero must still give zero, for blank and refused text alike.
    if (reading.isNumber())
        QCOMPARE(reading.value.text(), value);
    else
        QVERIFY(reading.valueOrZero().isZero());
}

// QTEST_MAIN supplies main(). The moc include is needed because the Q_OBJECT class is declared in
// this .cpp.
QTEST_MAIN(NumberTextTest)
#include "number_text_test.moc"
