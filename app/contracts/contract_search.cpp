#include "contracts/contract_search.h"

namespace {

// Between the columns of a search key. A folded query holds no line break (white space becomes
// a blank), so no match can span two columns.
constexpr QChar kColumnBreak = u'\n';

// The letter without its marks: ș (s with comma below) and ş (s with cedilla) alike give s.
QChar baseLetter(QChar letter)
{
    while (letter.unicode() >= 0x80 && letter.decompositionTag() == QChar::Canonical)
        letter = letter.decomposition().at(0);
    return letter;
}

// The character as the search compares it, or a null character for one that is dropped.
QChar foldedChar(QChar ch)
{
    // Most of a council's text is ASCII: folded here without the Unicode tables, which keeps
    // the folding of every row at reading cheap.
    const char16_t code = ch.unicode();
    if (code < 0x80) {
        if (code < 0x20 || code == 0x7F)
            return {};
        return code >= u'A' && code <= u'Z' ? QChar(code + (u'a' - u'A')) : ch;
    }
    // Marks typed apart from their letter (a decomposed "ș") and invisible characters pasted
    // with a name must not stop a match.
    const QChar::Category category = ch.category();
    if (category == QChar::Mark_NonSpacing || category == QChar::Other_Control ||
        category == QChar::Other_Format)
        return {};
    return baseLetter(ch).toCaseFolded();
}

void appendFolded(QString &folded, QStringView text)
{
    bool blankPending = false;
    const qsizetype start = folded.size();
    for (const QChar ch : text) {
        if (ch.isSpace()) {
            blankPending = folded.size() > start;
            continue;
        }
        const QChar kept = foldedChar(ch);
        if (kept.isNull())
            continue;
        if (blankPending) {
            folded += u' ';
            blankPending = false;
        }
        folded += kept;
    }
}

} // namespace

QString FoldForSearch(QStringView text)
{
    QString folded;
    folded.reserve(text.size());
    appendFolded(folded, text);
    return folded;
}

QString SearchKeyOf(const Contract &contract)
{
    const QString number = QString::number(contract.NRCON);
    QString key;
    key.reserve(contract.NUME.size() + contract.CNP.size() + contract.ROL.size() + number.size() +
                contract.ADRESA.size() + 4);
    appendFolded(key, contract.NUME);
    for (const QString *column : {&contract.CNP, &contract.ROL, &number, &contract.ADRESA}) {
        key += kColumnBreak;
        appendFolded(key, *column);
    }
    return key;
}

bool MatchesSearch(QStringView searchKey, QStringView foldedQuery)
{
    if (foldedQuery.isEmpty())
        return true;
    // Every row is tried at each keystroke: the first letter is found by the vectorised
    // single-character scan, and only where it occurs is the rest compared.
    const QChar first = foldedQuery.front();
    const QStringView rest = foldedQuery.sliced(1);
    const qsizetype lastStart = searchKey.size() - foldedQuery.size();
    for (qsizetype at = searchKey.indexOf(first); at >= 0 && at <= lastStart;
         at = searchKey.indexOf(first, at + 1)) {
        if (searchKey.sliced(at + 1, rest.size()) == rest)
            return true;
    }
    return false;
}
