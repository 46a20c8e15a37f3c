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

void appendFolded(QString &folded, QStringView text)
{
    bool blankPending = false;
    const qsizetype start = folded.size();
    for (const QChar ch : text) {
        if (ch.isSpace()) {
            blankPending = folded.size() > start;
            continue;
        }
        // Marks typed apart from their letter (a decomposed "ș") and invisible characters
        // pasted with a name must not stop a match.
        const QChar::Category category = ch.category();
        if (category == QChar::Mark_NonSpacing || category == QChar::Other_Control ||
            category == QChar::Other_Format)
            continue;
        if (blankPending) {
            folded += u' ';
            blankPending = false;
        }
        folded += baseLetter(ch).toCaseFolded();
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
    return foldedQuery.isEmpty() || searchKey.contains(foldedQuery);
}
