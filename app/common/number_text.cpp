/*
 * Turns a number typed by a clerk into a FixedPoint4 value, or into a refusal whose text names the
 * field, quotes what was typed and suggests how to write it. ReadTypedNumber trims the text, takes
 * one optional sign and accepts only digits, '.', ',' and blanks. It sends grouped thousands to
 * Refusal::grouped, which asks ungrouped for a plain rewriting to use as the example. Otherwise
 * the single mark splits the whole part from the fraction, and the NumberRule's decimals, sign and
 * largest value, plus the 14-digit limit, are checked before the value is scaled.
 */
#include "common/number_text.h"

namespace {

// qint64 ten-thousandths hold 14 whole digits with room to spare.
constexpr int kMaxWholeDigits = 14;

bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

bool isSeparator(QChar c)
{
    return c == u'.' || c == u',';
}

bool allDigits(QStringView text)
{
    for (QChar c : text)
        if (!isDigit(c))
            return false;
    return true;
}

QString withoutTrailingZeros(QString digits)
{
    while (digits.endsWith(u'0'))
        digits.chop(1);
    return digits;
}

// Digits grouped by thousands as a clerk may write them ("1.250.000", "1 250,75"), ungrouped,
// with a decimal comma: the way the refusal suggests writing it. Nothing when the text is not
// grouped thousands (the groups after the first must have three digits each).
std::optional<QString> ungrouped(QStringView body)
{
    // firstMark ends up as the length of the leading run of digits; a body that starts with a mark
    // or holds only digits has no groups.
    qsizetype firstMark = 0;
    while (firstMark < body.size() && isDigit(body[firstMark]))
        ++firstMark;
    if (firstMark == 0 || firstMark == body.size())
        return std::nullopt;
    // The first non-digit decides the group mark; any kind of blank counts as a blank group mark.
    const QChar group = body[firstMark].isSpace() ? QChar(u' ') : body[firstMark];
    const auto isGroup = [group](QChar c) { return group == u' ' ? c.isSpace() : c == group; };

    // The decimal separator is the other one, once, after every group mark.
    QStringView whole = body;
    QStringView fraction;
    // Scanning from the right finds the last separator that differs from the group mark:
    // "1.250.000,75" splits into whole "1.250.000" and fraction "75".
    for (qsizetype at = body.size() - 1; at >= 0; --at) {
        if (isSeparator(body[at]) && !isGroup(body[at])) {
            whole = body.first(at);
            fraction = body.sliced(at + 1);
            if (fraction.isEmpty() || !allDigits(fraction))
                return std::nullopt;
            break;
        }
    }
    QString digits;
    qsizetype groupStart = 0;
    bool firstGroup = true;
    // The loop runs one step past the end so that the last group is closed too. "1.250.000" gives
    // the groups 1, 250 and 000, which become "1250000"; "1.25.000" is refused because its second
    // group has two digits.
    for (qsizetype at = 0; at <= whole.size(); ++at) {
        if (at < whole.size() && isDigit(whole[at]))
            continue;
        if (at < whole.size() && !isGroup(whole[at]))
            return std::nullopt;
        const qsizetype length = at - groupStart;
        if (firstGroup ? (length < 1 || length > 3) : length != 3)
            return std::nullopt;
        digits += whole.sliced(groupStart, length);
        groupStart = at + 1;
        firstGroup = false;
    }
    if (!fraction.isEmpty())
        digits += u',' + fraction.toString();
    return digits;
}

class Refusal
{
public:
    Refusal(const QString &text, const NumberRule &rule) : m_text(text), m_rule(rule) {}

    NumberReading notANumber() const
    {
        return refused(QStringLiteral("nu este un numar. Scrieti doar cifre%1, de exemplu %2.")
                           .arg(m_rule.decimals > 0
                                    ? QStringLiteral(", cu virgula inainte de zecimale")
                                    : QString(),
                                m_rule.example));
    }

    NumberReading grouped(QStringView body) const
    {
        QString example = m_rule.example;
        // The rewriting replaces the rule's example only where it would be accepted: in a
        // whole-number field, one with decimals would be refused again, so the rule's own example
        // stays.
        if (const std::optional<QString> plain = ungrouped(body))
            if (m_rule.decimals > 0 || !plain->contains(u','))
                example = *plain;
        if (m_rule.decimals == 0)
            return refused(QStringLiteral("%1. Scrieti %2 fara separator de mii, de exemplu %3.")
                               .arg(notWhole(), noun(), example));
        return refused(QStringLiteral("nu se poate citi ca un singur numar. Scrieti numarul fara "
                                      "separator de mii, cu virgula inainte de zecimale, de "
                                      "exemplu %1.")
                           .arg(example));
    }

    NumberReading fraction() const
    {
        return refused(QStringLiteral("%1. Scrieti %2 fara zecimale, de exemplu %3.")
                           .arg(notWhole(), noun(), m_rule.example));
    }

    NumberReading tooManyDecimals() const
    {
        return refused(QStringLiteral("are prea multe zecimale. Scrieti cel mult %1, de exemplu "
                                      "%2.")
                           .arg(m_rule.decimals == 1
                                    ? QStringLiteral("o zecimala")
                                    : QStringLiteral("%1 zecimale").arg(m_rule.decimals),
                                m_rule.example));
    }

    NumberReading negative() const
    {
        return refused(QStringLiteral("nu poate fi un numar negativ. Scrieti numarul fara semnul "
                                      "minus, de exemplu %1.")
                           .arg(m_rule.example));
    }

    NumberReading tooLarge() const
    {
        // With a largest value set, the message names that value; otherwise the only limit is the
        // digit count.
        if (m_rule.largest)
            return refused(QStringLiteral("este prea mare. Cel mai mare numar primit aici este "
                                          "%1.")
                               .arg(m_rule.largest->text()));
        return refused(QStringLiteral("are prea multe cifre. Scrieti cel mult %1 cifre inainte "
                                      "de zecimale.")
                           .arg(kMaxWholeDigits));
    }

private:
    NumberReading refused(const QString &why) const
    {
        NumberReading reading;
        reading.state = NumberReading::State::Refused;
        // Gives the caption, then the trimmed text in quotes, then the reason.
        reading.problem = QStringLiteral("%1: \"%2\" %3").arg(m_rule.caption, m_text, why);
        return reading;
    }

    QString notWhole() const
    {
        return m_rule.unit.isEmpty()
                   ? QStringLiteral("nu este un numar intreg")
                   : QStringLiteral("nu este un numar intreg de %1").arg(m_rule.unit);
    }

    QString noun() const
    {
        return m_rule.unit == u"lei" ? QStringLiteral("suma") : QStringLiteral("numarul");
    }

    QString m_text;
    // Refers to the caller's rule, so a Refusal lives only within the ReadTypedNumber call that
    // made it.
    const NumberRule &m_rule;
};

} // namespace

NumberReading ReadTypedNumber(const QString &text, const NumberRule &rule)
{
    const QString typed = text.trimmed();
    if (typed.isEmpty())
        return {};
    const Refusal refusal(typed, rule);

    QStringView body(typed);
    bool negative = false;
    // Only one leading sign is taken, and "+" is simply dropped.
    if (body.front() == u'-' || body.front() == u'+') {
        negative = body.front() == u'-';
        body = body.sliced(1);
    }
    int digits = 0;
    int separators = 0;
    int blanks = 0;
    for (QChar c : body) {
        if (isDigit(c))
            ++digits;
        else if (isSeparator(c))
            ++separators;
        else if (c.isSpace())
            ++blanks;
        else
            return refusal.notANumber();
    }
    // digits is checked first, so a lone "-" never reads front() of an empty view; a blank right
    // after the sign, as in "- 5", is refused.
    if (digits == 0 || body.front().isSpace())
        return refusal.notANumber();
    // Groups of thousands: one reading would take the marks for thousands, another for decimals;
    // the clerk says which by writing the number plainly.
    if (blanks > 0 || separators > 1)
        return refusal.grouped(body);

    // Only one mark is left by this point, so it is either the point or the comma.
    const qsizetype mark = body.indexOf(u'.') >= 0 ? body.indexOf(u'.') : body.indexOf(u',');
    QString whole = (mark < 0 ? body : body.first(mark)).toString();
    QString fraction = mark < 0 ? QString() : body.sliced(mark + 1).toString();
    if (rule.decimals == 0 && mark >= 0) {
        // "1.250" in a field of whole lei is 1250 lei to the clerk who grouped the thousands,
        // and 1.25 lei to the one who wrote a decimal point.
        if (fraction.size() == 3 && whole.size() >= 1 && whole.size() <= 3 && whole[0] != u'0')
            return refusal.grouped(body);
        if (!withoutTrailingZeros(fraction).isEmpty())
            return refusal.fraction();
    }
    fraction = withoutTrailingZeros(fraction);
    // At most four decimals are ever kept, matching the four-digit padding below; "2,50" in a
    // two-decimal field is left with fraction "5" and passes.
    if (fraction.size() > qMin(rule.decimals, 4))
        return refusal.tooManyDecimals();
    // Leading zeros do not count towards the digit limit; "000" shrinks to "0".
    while (whole.size() > 1 && whole.startsWith(u'0'))
        whole.remove(0, 1);
    if (whole.size() > kMaxWholeDigits)
        return refusal.tooLarge();

    // ",5" has an empty whole part, which toLongLong reads as 0, so it gives one half. The
    // fraction "5" pads to "5000", and an empty fraction pads to "0000".
    const qint64 units =
        whole.toLongLong() * FixedPoint4::kScale + fraction.leftJustified(4, u'0').toLongLong();
    // "-0" and "-0,00" read as zero even where negative numbers are refused.
    if (negative && units != 0 && !rule.negativeAllowed)
        return refusal.negative();
    // units is still the magnitude here, so the largest value also bounds negative numbers: "-999"
    // against a largest of 100 is refused as too large.
    if (rule.largest && units > rule.largest->units())
        return refusal.tooLarge();

    NumberReading reading;
    reading.state = NumberReading::State::Number;
    reading.value = FixedPoint4::fromUnits(negative ? -units : units);
    return reading;
}
