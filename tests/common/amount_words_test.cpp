/*
 * Checks AmountInWords, which writes a sum of lei and bani as Romanian words, against a table of
 * expected texts. Each row gives lei, bani and the exact text, and the single test compares the
 * two one for one.
 */
#include "common/amount_words.h"

#include <QTest>

class AmountWordsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void saysTheSum_data();
    void saysTheSum();
};

void AmountWordsTest::saysTheSum_data()
{
    QTest::addColumn<qint64>("lei");
    QTest::addColumn<int>("bani");
    QTest::addColumn<QString>("words");

    // Rows are built from Latin-1 literals because the expected words carry no diacritics.
    const auto row = [](const char *name, qint64 lei, int bani, const char *words) {
        QTest::newRow(name) << lei << bani << QString::fromLatin1(words);
    };
    // The awkward numbers: the singular, the agreement of 1 and 2, the teens, the tens with
    // and without units, "una suta", "una mie", "un milion".
    row("zero", 0, 0, "zero lei");
    row("one: the singular", 1, 0, "un leu");
    row("two, masculine", 2, 0, "doi lei");
    row("ten", 10, 0, "zece lei");
    row("eleven", 11, 0, "unsprezece lei");
    row("twelve", 12, 0, "douasprezece lei");
    row("fourteen", 14, 0, "paisprezece lei");
    row("sixteen", 16, 0, "saisprezece lei");
    row("twenty, no de", 20, 0, "douazeci lei");
    // Units after a ten are joined with si. One is unu here, but una before mii (21000) and unu
    // again before milioane (21 000 000).
    row("twenty-one", 21, 0, "douazeci si unu lei");
    row("twenty-two", 22, 0, "douazeci si doi lei");
    row("sixty", 60, 0, "saizeci lei");
    row("ninety-nine", 99, 0, "nouazeci si noua lei");
    row("one hundred", 100, 0, "una suta lei");
    // After a hundred, the units follow with no si: 101 is una suta unu.
    row("one hundred and one", 101, 0, "una suta unu lei");
    row("one hundred and twelve", 112, 0, "una suta douasprezece lei");
    row("two hundred", 200, 0, "doua sute lei");
    row("six hundred and two", 602, 0, "sase sute doi lei");
    row("one thousand", 1000, 0, "una mie lei");
    row("one thousand and one", 1001, 0, "una mie unu lei");
    row("the receipt's example", 1250, 0, "una mie doua sute cincizeci lei");
    row("two thousand, feminine", 2000, 0, "doua mii lei");
    row("twelve thousand", 12000, 0, "douasprezece mii lei");
    row("twenty-one thousand", 21000, 0, "douazeci si una mii lei");
    // Thousands take the feminine form while the units keep the masculine, so 22 002 reads
    // douazeci si doua mii, then doi.
    row("twenty-two thousand", 22'002, 0, "douazeci si doua mii doi lei");
    row("one hundred thousand", 100'000, 0, "una suta mii lei");
    row("one hundred and one thousand", 101'000, 0, "una suta una mii lei");
    row("one million", 1'000'000, 0, "un milion lei");
    row("two million, neuter", 2'000'000, 0, "doua milioane lei");
    row("twenty-one million", 21'000'000, 0, "douazeci si unu milioane lei");
    row("one million and one", 1'000'001, 0, "un milion unu lei");
    row("every group", 1'001'001, 0, "un milion una mie unu lei");
    row("one billion", 1'000'000'000, 0, "un miliard lei");
    row("the largest amount a column holds", 9'999'999'999, 0,
        "noua miliarde noua sute nouazeci si noua milioane noua sute nouazeci si noua mii "
        "noua sute nouazeci si noua lei");
    // No word larger than miliard is used, so a thousand billions is una mie miliarde.
    row("a thousand billions", 1'000'000'000'000, 0, "una mie miliarde lei");

    // The bani in figures, only when there are any.
    row("fifty bani", 1250, 50, "una mie doua sute cincizeci lei si 50 bani");
    // One ban takes the singular, while the lei part keeps its own agreement.
    row("one ban", 2, 1, "doi lei si 1 ban");
    row("five bani", 1, 5, "un leu si 5 bani");
    row("bani alone", 0, 99, "zero lei si 99 bani");
    // Bani of 100 or more carry into the lei: 1 leu and 150 bani give 2 lei and 50 bani.
    row("bani carried into the lei", 1, 150, "doi lei si 50 bani");
    row("below zero", -21, 0, "minus douazeci si unu lei");
    // A negative amount is written with minus once, and the bani figure carries no sign: -1 and
    // -50 give minus un leu si 50 bani.
    row("below zero with bani", -1, -50, "minus un leu si 50 bani");
}

void AmountWordsTest::saysTheSum()
{
    QFETCH(qint64, lei);
    QFETCH(int, bani);
    QFETCH(QString, words);
    QCOMPARE(AmountInWords(lei, bani), words);
}

QTEST_GUILESS_MAIN(AmountWordsTest)
#include "amount_words_test.moc"
