/*
 * Spells an amount of lei and bani in Romanian words, with the bani written as digits.
 * AmountInWords folds both parts into hundredths, strips the sign, and words the whole lei through
 * numberWords. numberWords splits a number into billions, millions, thousands and a rest below a
 * thousand. Each group goes through scaled, which uses the fixed singular form or recurses with
 * the scale's gender. The rest goes through belowThousand, and unitWord picks the gendered forms
 * of 1 and 2.
 */
#include "common/amount_words.h"

#include <QStringList>

namespace {

// What a number counts decides its 1 and 2: "unu lei" (as in "douazeci si unu lei"),
// "una mii", "unu milioane"; "doi lei", "doua mii", "doua milioane".
enum class Counted { Masculine, Feminine, Neuter };

const char *const kUnits[] = {"zero",  "unu",  "doi",   "trei", "patru",
                              "cinci", "sase", "sapte", "opt",  "noua"};
const char *const kTeens[] = {"zece",        "unsprezece",    "douasprezece", "treisprezece",
                              "paisprezece", "cincisprezece", "saisprezece",  "saptesprezece",
                              "optsprezece", "nouasprezece"};
const char *const kTens[] = {"",          "",        "douazeci",  "treizeci", "patruzeci",
                             "cincizeci", "saizeci", "saptezeci", "optzeci",  "nouazeci"};

QString unitWord(int digit, Counted counted)
{
    // Callers pass only digits 1 to 9, so the "zero" entry of kUnits is never reached.
    if (digit == 1)
        return counted == Counted::Feminine ? QStringLiteral("una") : QStringLiteral("unu");
    if (digit == 2)
        return counted == Counted::Masculine ? QStringLiteral("doi") : QStringLiteral("doua");
    return QLatin1StringView(kUnits[digit]).toString();
}

// 1 to 999.
QString belowThousand(int number, Counted counted)
{
    QStringList words;
    const int hundreds = number / 100;
    // Example: 215 gives hundreds 2, so "doua sute", and rest 15, so "cincisprezece".
    if (hundreds == 1)
        words.append(QStringLiteral("una suta"));
    else if (hundreds == 2)
        words.append(QStringLiteral("doua sute"));
    else if (hundreds > 2)
        words.append(QLatin1StringView(kUnits[hundreds]) + QStringLiteral(" sute"));

    const int rest = number % 100;
    // Example: 21 counted masculine gives "douazeci si unu", and 22 counted feminine gives
    // "douazeci si doua".
    if (rest >= 20) {
        QString tens = QLatin1StringView(kTens[rest / 10]).toString();
        if (rest % 10 != 0)
            tens += QStringLiteral(" si ") + unitWord(rest % 10, counted);
        words.append(tens);
    } else if (rest >= 10) {
        words.append(QLatin1StringView(kTeens[rest - 10]).toString());
    } else if (rest > 0) {
        words.append(unitWord(rest, counted));
    }
    return words.join(u' ');
}

// A count of thousands, millions or billions: "una mie", "doua mii", "un milion".
struct Scale
{
    qint64 size;
    const char *one;
    const char *many;
    Counted counted;
};

// Ordered largest first; numberWords reads index 0 as billions and the other two as millions and
// thousands.
const Scale kScales[] = {
    {1'000'000'000, "un miliard", "miliarde", Counted::Neuter},
    {1'000'000, "un milion", "milioane", Counted::Neuter},
    {1'000, "una mie", "mii", Counted::Feminine},
};

QString numberWords(qint64 number, Counted counted);

QString scaled(qint64 count, const Scale &scale)
{
    // Example: 1 thousand is "una mie", while 2 thousand recurses as feminine and gives "doua
    // mii".
    if (count == 1)
        return QLatin1StringView(scale.one).toString();
    return numberWords(count, scale.counted) + u' ' + QLatin1StringView(scale.many);
}

// 1 and above. Billions may count past 999 ("una mie miliarde"): the count is said whole.
QString numberWords(qint64 number, Counted counted)
{
    QStringList words;
    // No modulo here, so more than 999 billions are worded whole by recursion.
    const qint64 billions = number / kScales[0].size;
    if (billions > 0)
        words.append(scaled(billions, kScales[0]));
    for (const Scale &scale : {kScales[1], kScales[2]}) {
        // Example: 2005001 gives millions 2, so "doua milioane", thousands 5, so "cinci mii", and
        // rest 1, so "unu".
        const qint64 count = number / scale.size % 1000;
        if (count > 0)
            words.append(scaled(count, scale));
    }
    const int rest = int(number % 1000);
    if (rest > 0)
        words.append(belowThousand(rest, counted));
    return words.join(u' ');
}

} // namespace

QString AmountInWords(qint64 lei, int bani)
{
    // Bani beyond 99 carry into lei. Example: lei 3 and bani 150 make 450, so "patru lei si 50
    // bani".
    qint64 total = lei * 100 + bani;
    const bool negative = total < 0;
    if (negative)
        total = -total;
    const qint64 wholeLei = total / 100;
    const int hundredths = int(total % 100);

    QString text;
    if (wholeLei == 0)
        text = QStringLiteral("zero lei");
    else if (wholeLei == 1)
        text = QStringLiteral("un leu");
    else
        text = numberWords(wholeLei, Counted::Masculine) + QStringLiteral(" lei");
    // 1 gets the singular "ban"; a zero count adds nothing.
    if (hundredths == 1)
        text += QStringLiteral(" si 1 ban");
    else if (hundredths > 1)
        text += QStringLiteral(" si ") + QString::number(hundredths) + QStringLiteral(" bani");
    return negative ? QStringLiteral("minus ") + text : text;
}
