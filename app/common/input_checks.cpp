#include "common/input_checks.h"

namespace {

bool isAsciiDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

bool isAddressChar(QChar c)
{
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || isAsciiDigit(c) || c == u'-' ||
           c == u'.' || c == u'_';
}

bool allAddressChars(QStringView part)
{
    for (QChar c : part) {
        if (!isAddressChar(c))
            return false;
    }
    return true;
}

} // namespace

bool IsValidPhone(const QString &text)
{
    QString digits;
    for (QChar c : text) {
        if (isAsciiDigit(c))
            digits.append(c);
    }
    if (digits.size() != 10)
        return false;
    const QStringView prefix = QStringView(digits).first(2);
    return prefix == u"07" || prefix == u"03" || prefix == u"02" || prefix == u"01";
}

bool IsValidEmail(const QString &text)
{
    const qsizetype at = text.indexOf(u'@');
    // At least three characters before the "@" and five after it.
    if (at < 3 || text.size() - at - 1 < 5)
        return false;
    const QStringView local = QStringView(text).first(at);
    const QStringView domain = QStringView(text).sliced(at + 1);
    if (!allAddressChars(local) || !allAddressChars(domain))
        return false;
    const qsizetype dot = domain.indexOf(u'.');
    if (dot < 0)
        return false;
    const qsizetype ending = domain.size() - dot - 1;
    return ending == 2 || ending == 3;
}

QString CleanText(const QString &text)
{
    // Quotes go first, so that a quote standing between blanks or at an end leaves neither a
    // double blank nor a blank at the ends behind.
    QString withoutQuotes = text;
    withoutQuotes.remove(u'"');
    return withoutQuotes.simplified();
}

qsizetype UnstorableCharacterAt(const QString &text)
{
    for (qsizetype at = 0; at < text.size(); ++at) {
        const QChar c = text[at];
        if (c.category() == QChar::Other_Control && !c.isSpace())
            return at;
    }
    return -1;
}

QString ReplaceAll(const QString &text, const QString &searched, const QString &replacement)
{
    if (searched.isEmpty())
        return text;
    // Replacing the first occurrence again and again would never end when the replacement
    // brings the searched text back; one pass from the left is then the only sensible answer.
    if (replacement.contains(searched)) {
        QString result = text;
        return result.replace(searched, replacement);
    }
    QString result = text;
    // Text left of the last replacement held no occurrence, so a new one can start at most
    // (searched length - 1) characters before the inserted text: searching from there finds the
    // same first occurrence as searching from the start.
    // Some replacements keep creating new occurrences at the seams; the bound stops those.
    const qsizetype limit = 64 * (text.size() + 1);
    qsizetype from = 0;
    for (qsizetype round = 0; round < limit; ++round) {
        const qsizetype at = result.indexOf(searched, from);
        if (at < 0)
            break;
        result.replace(at, searched.size(), replacement);
        from = qMax<qsizetype>(0, at - searched.size() + 1);
    }
    return result;
}

QString JoinFilterTerms(const QString &filter)
{
    QString result = filter.trimmed();
    return result.replace(QStringLiteral(")("), QStringLiteral(") AND ("));
}
