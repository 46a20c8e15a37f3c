/*
 * Table-driven QtTest checks of the contract search: FoldForSearch turns text into one canonical
 * form, SearchKeyOf builds a key from a contract's searchable columns, and MatchesSearch looks for
 * a folded query inside that key. The folding rows pin down lower-casing, dropping diacritics in
 * either encoding, collapsing and trimming blanks and removing control characters. Every matching
 * row runs against the same fixed contract, so the rows differ only in their query and expected
 * outcome.
 */
#include "contracts/contract_search.h"

#include <QTest>

class ContractSearchTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void foldDropsDiacriticsCaseAndExtraBlanks_data();
    void foldDropsDiacriticsCaseAndExtraBlanks();
    void rowMatchesAnyPartOfItsSearchableColumns_data();
    void rowMatchesAnyPartOfItsSearchableColumns();
};

void ContractSearchTest::foldDropsDiacriticsCaseAndExtraBlanks_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("folded");

    // Both the comma-below and the cedilla forms of s and t fold to the same plain letter, so a
    // query matches whichever form the stored name uses.
    QTest::newRow("small Romanian letters")
        << QStringLiteral("ă â î ș ş ț ţ") << QStringLiteral("a a i s s t t");
    QTest::newRow("capital Romanian letters")
        << QStringLiteral("Ă Â Î Ș Ş Ț Ţ") << QStringLiteral("a a i s s t t");
    QTest::newRow("a name") << QStringLiteral("ŞTEFĂNESCU Ioana-Țuțu")
                            << QStringLiteral("stefanescu ioana-tutu");
    // A keyboard or a paste may give the letter and its mark as two characters.
    QTest::newRow("mark apart from its letter")
        << QStringLiteral("s\u0326i t\u0327") << QStringLiteral("si t");
    QTest::newRow("other accented letters")
        << QStringLiteral("Éva Müller") << QStringLiteral("eva muller");
    QTest::newRow("blanks trimmed and joined")
        << QStringLiteral("  STR.\tPACII   NR. 5 ") << QStringLiteral("str. pacii nr. 5");
    // A control character and a zero-width space vanish without leaving a blank behind, so the two
    // halves join into one word.
    QTest::newRow("control and invisible characters dropped")
        << QStringLiteral("PO\u0001PA\u200B") << QStringLiteral("popa");
    QTest::newRow("digits and punctuation kept")
        << QStringLiteral("R-12/3") << QStringLiteral("r-12/3");
    QTest::newRow("empty") << QString() << QString();
    // A blanks-only text folds to empty, the same result as no text at all.
    QTest::newRow("blanks only") << QStringLiteral(" \t ") << QString();
}

void ContractSearchTest::foldDropsDiacriticsCaseAndExtraBlanks()
{
    QFETCH(QString, text);
    QFETCH(QString, folded);
    QCOMPARE(FoldForSearch(text), folded);
}

void ContractSearchTest::rowMatchesAnyPartOfItsSearchableColumns_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<bool>("matches");

    // The row of every case: see rowMatchesAnyPartOfItsSearchableColumns.
    QTest::newRow("empty query") << QString() << true;
    // A query that folds to empty matches every row.
    QTest::newRow("blank query") << QStringLiteral("   ") << true;
    QTest::newRow("start of the name") << QStringLiteral("ser") << true;
    QTest::newRow("middle of the name") << QStringLiteral("BAN ION") << true;
    QTest::newRow("query typed with diacritics") << QStringLiteral("Șerban") << true;
    QTest::newRow("query with cedilla, name with comma") << QStringLiteral("ştefan") << true;
    QTest::newRow("name with diacritics, query without") << QStringLiteral("stefania") << true;
    QTest::newRow("blanks around the query") << QStringLiteral("  ion ") << true;
    QTest::newRow("double blank in the query") << QStringLiteral("serban  ion") << true;
    QTest::newRow("part of the CNP") << QStringLiteral("80010122") << true;
    QTest::newRow("part of the ROL") << QStringLiteral("r-77") << true;
    QTest::newRow("contract number") << QStringLiteral("4512") << true;
    QTest::newRow("part of the address") << QStringLiteral("garii nr") << true;
    // The name's first a, in serban, starts a partial match that fails, so the search must move on
    // rather than give up; stefania ends in ania.
    QTest::newRow("first letter found again further on") << QStringLiteral("ania") << true;
    QTest::newRow("end of the last column") << QStringLiteral("nr. 12") << true;
    // The address folds to str. garii nr. 12, so nr. 12 ends exactly at its last character while
    // nr. 123 would need one more.
    QTest::newRow("runs past the end of the key") << QStringLiteral("nr. 123") << false;
    QTest::newRow("letter not in any column") << QStringLiteral("x") << false;
    QTest::newRow("longer than the name") << QStringLiteral("serban ion stefaniax") << false;
    // The columns are searched one by one: the end of one and the start of the next do not
    // make a match together.
    QTest::newRow("across name and CNP") << QStringLiteral("stefania 18") << false;
    QTest::newRow("across ROL and number") << QStringLiteral("77 45") << false;
    // LOC and JUD are filled in on the test row, so these two rows show that the key leaves them
    // out, not that they are empty.
    QTest::newRow("locality is not searched") << QStringLiteral("salonta") << false;
    QTest::newRow("county is not searched") << QStringLiteral("bihor") << false;
}

void ContractSearchTest::rowMatchesAnyPartOfItsSearchableColumns()
{
    QFETCH(QString, query);
    QFETCH(bool, matches);

    Contract contract;
    contract.NUME = QStringLiteral("ŞERBAN ION ȘTEFANIA");
    contract.CNP = QStringLiteral("1800101221144");
    contract.ROL = QStringLiteral("R-77");
    contract.NRCON = 4512;
    contract.ADRESA = QStringLiteral("STR. GĂRII NR. 12");
    contract.LOC = QStringLiteral("SALONTA");
    contract.JUD = QStringLiteral("BIHOR");

    // The query goes through FoldForSearch before MatchesSearch, so both sides are compared in
    // folded form; the Ş and Ș in the name only match a plain s because the key is folded too.
    QCOMPARE(MatchesSearch(SearchKeyOf(contract), FoldForSearch(query)), matches);
}

// Only a QCoreApplication is created, as folding and matching need no widgets.
QTEST_GUILESS_MAIN(ContractSearchTest)
#include "contract_search_test.moc"
