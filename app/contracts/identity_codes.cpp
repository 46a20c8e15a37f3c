/*
 * Checks Romanian identity codes by their characters alone. The personal code is checked by its
 * length, its first digit, a birth date whose century comes from that first digit, and a weighted
 * control digit. The fiscal code is checked after blanks and leading non-digits are dropped and
 * the digits are zero-padded to ten, with a second weighted control digit.
 */
#include "contracts/identity_codes.h"

#include <QDate>

namespace {

bool isAsciiDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

int digitAt(QStringView digits, qsizetype index)
{
    return digits.at(index).unicode() - u'0';
}

int twoDigits(QStringView digits, qsizetype index)
{
    return digitAt(digits, index) * 10 + digitAt(digits, index + 1);
}

} // namespace

bool IsValidCnp(const QString &text)
{
    if (text.size() != 13)
        return false;
    for (QChar c : text) {
        if (!isAsciiDigit(c))
            return false;
    }
    const int first = digitAt(text, 0);
    if (first != 1 && first != 2 && first != 5 && first != 6 && first != 9)
        return false;
    // YYMMDD 000229 fails after a 1, since 1900 is no leap year, but passes after a 5, as 2000 is
    // one.
    const int century = (first == 1 || first == 2) ? 1900 : 2000;
    if (!QDate::isValid(century + twoDigits(text, 1), twoDigits(text, 3), twoDigits(text, 5)))
        return false;

    static constexpr int weights[12] = {2, 7, 9, 1, 4, 6, 3, 5, 8, 2, 7, 9};
    int sum = 0;
    for (int i = 0; i < 12; ++i)
        sum += digitAt(text, i) * weights[i];
    // A remainder of 10 cannot be one digit, so it stands as 1.
    const int control = sum % 11 == 10 ? 1 : sum % 11;
    return control == digitAt(text, 12);
}

bool IsValidFiscalCode(const QString &text)
{
    QString code;
    for (QChar c : text.toUpper()) {
        if (!c.isSpace())
            code.append(c);
    }
    if (code.size() < 3)
        return false;
    qsizetype start = 0;
    // Any run of leading non-digits is skipped, not only "RO"; an all-letter code leaves no digits
    // and fails.
    while (start < code.size() && !isAsciiDigit(code.at(start)))
        ++start;
    const QString digits = code.sliced(start);
    if (digits.size() < 3 || digits.size() > 10)
        return false;
    for (QChar c : digits) {
        if (!isAsciiDigit(c))
            return false;
    }
    // "RO 124" gives 0000000124, a sum of 1×3 + 2×2 = 7, and (70 % 11) % 10 = 4, matching the last
    // digit.
    const QString padded = digits.rightJustified(10, u'0');

    static constexpr int weights[9] = {7, 5, 3, 2, 1, 7, 5, 3, 2};
    int sum = 0;
    for (int i = 0; i < 9; ++i)
        sum += digitAt(padded, i) * weights[i];
    return (sum * 10 % 11) % 10 == digitAt(padded, 9);
}
