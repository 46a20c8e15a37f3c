/*
 * Data-driven tests of the input helpers: phone and e-mail checks, CleanText,
 * UnstorableCharacterAt, ReplaceAll and JoinFilterTerms. Each _data slot declares its columns and
 * rows, and the matching slot calls the helper directly on the strings and compares the result row
 * by row, with no tables or files involved.
 */
#include "common/input_checks.h"

#include <QTest>

class InputChecksTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void phone_data();
    void phone();
    void email_data();
    void email();
    void cleanText_data();
    void cleanText();
    void unstorableCharacters_data();
    void unstorableCharacters();
    void replaceAll_data();
    void replaceAll();
    void joinFilterTerms_data();
    void joinFilterTerms();
};

void InputChecksTest::phone_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");

    // A valid phone is ten digits once dashes, dots, blanks and brackets are taken out, starting
    // with 01, 02, 03 or 07.
    QTest::newRow("mobile, plain") << QStringLiteral("0722123456") << true;
    QTest::newRow("mobile with dashes and dots") << QStringLiteral("07-22.12-34.56") << true;
    QTest::newRow("mobile with blanks and brackets") << QStringLiteral("(0744) 123 456") << true;
    QTest::newRow("fixed line 02") << QStringLiteral("0212345678") << true;
    QTest::newRow("fixed line 03") << QStringLiteral("0351234567") << true;
    QTest::newRow("01 prefix") << QStringLiteral("0112345678") << true;
    QTest::newRow("ten digits starting 08") << QStringLiteral("0812345678") << false;
    QTest::newRow("ten digits starting 00") << QStringLiteral("0012345678") << false;
    QTest::newRow("ten digits starting 7") << QStringLiteral("7221234567") << false;
    QTest::newRow("nine digits starting 07") << QStringLiteral("072212345") << false;
    QTest::newRow("eleven digits") << QStringLiteral("07221234567") << false;
    // The international +40 form is rejected.
    QTest::newRow("country prefix +40") << QStringLiteral("+40722123456") << false;
    QTest::newRow("empty") << QString() << false;
    QTest::newRow("letters only") << QStringLiteral("telefon") << false;
    // Digits of other scripts are not the ten digits of a Romanian number.
    QTest::newRow("arabic-indic digits")
        << QStringLiteral("07") + QString(8, QChar(0x0663)) << false;
}

void InputChecksTest::phone()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QCOMPARE(IsValidPhone(text), valid);
}

void InputChecksTest::email_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");

    // A valid address has at least three characters before a single @. After it comes a domain
    // part of at least two characters, one dot, and an ending of two or three letters.
    QTest::newRow("three before, ab.cd after") << QStringLiteral("ion@ab.cd") << true;
    QTest::newRow("usual address") << QStringLiteral("primaria.x@gmail.com") << true;
    QTest::newRow("dash and underscore") << QStringLiteral("a_b-c@judet-x.ro") << true;
    QTest::newRow("two before the @") << QStringLiteral("io@ab.cd") << false;
    QTest::newRow("four after the @") << QStringLiteral("ion@a.cd") << false;
    QTest::newRow("no @") << QStringLiteral("ion.ab.cd") << false;
    QTest::newRow("second @") << QStringLiteral("ion@ab@cd.ro") << false;
    QTest::newRow("domain with two dots") << QStringLiteral("ion@mail.yahoo.com") << false;
    QTest::newRow("domain without dot") << QStringLiteral("ion@abcdef") << false;
    QTest::newRow("ending of four") << QStringLiteral("ion@abc.info") << false;
    QTest::newRow("ending of one") << QStringLiteral("ion@abcd.r") << false;
    // Blanks, plus signs and letters with diacritics are rejected in the name part; dots, dashes
    // and underscores are accepted.
    QTest::newRow("blank in the name") << QStringLiteral("io n@ab.cd") << false;
    QTest::newRow("plus sign") << QStringLiteral("ion+x@ab.cd") << false;
    QTest::newRow("diacritic") << QStringLiteral("ștefan@ab.cd") << false;
    QTest::newRow("empty") << QString() << false;
}

void InputChecksTest::email()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QCOMPARE(IsValidEmail(text), valid);
}

void InputChecksTest::cleanText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");

    // Double quotes are dropped, both ends trimmed and every run of blanks folded into one space.
    // Because the quote goes before folding, the blanks on both sides of it become a single blank.
    QTest::newRow("leading blanks, three inside, a quote")
        << QStringLiteral("   POPESCU   ION\"") << QStringLiteral("POPESCU ION");
    QTest::newRow("already clean")
        << QStringLiteral("STR. MARE 1") << QStringLiteral("STR. MARE 1");
    QTest::newRow("trailing blanks") << QStringLiteral("ION  ") << QStringLiteral("ION");
    QTest::newRow("quotes around")
        << QStringLiteral("\"SC ALFA SRL\"") << QStringLiteral("SC ALFA SRL");
    // A quote between blanks or at an end must leave neither a double blank nor an edge blank.
    QTest::newRow("quote between blanks")
        << QStringLiteral("SC \" ALFA") << QStringLiteral("SC ALFA");
    QTest::newRow("quote before a blank") << QStringLiteral("\" ALFA \"") << QStringLiteral("ALFA");
    QTest::newRow("tab counts as a blank") << QStringLiteral("A\t\tB") << QStringLiteral("A B");
    // Text of nothing but blanks and quotes comes back empty.
    QTest::newRow("only blanks and quotes") << QStringLiteral("  \" \"  ") << QString();
    QTest::newRow("empty") << QString() << QString();
    // Only double quotes are removed; an apostrophe stays.
    QTest::newRow("single quote kept") << QStringLiteral("D'ARC") << QStringLiteral("D'ARC");
}

void InputChecksTest::cleanText()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(CleanText(text), expected);
}

void InputChecksTest::unstorableCharacters_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<qsizetype>("at");

    // -1 means every character can be stored. Otherwise the result is the index of the first one
    // that cannot.
    QTest::newRow("plain") << QStringLiteral("POPESCU ION") << qsizetype(-1);
    QTest::newRow("letters of other tongues") << QStringLiteral("ȘTEFAN Ärger") << qsizetype(-1);
    // Tab, carriage return and line feed count as storable.
    QTest::newRow("tab and line breaks, which CleanText folds")
        << QStringLiteral("A\tB\r\nC") << qsizetype(-1);
    // fromLatin1 with an explicit length keeps the embedded NUL, at index 3.
    QTest::newRow("NUL") << QString::fromLatin1("POP\0ESCU", 8) << qsizetype(3);
    // Escape and delete are caught both at the start and at the end of the text.
    QTest::newRow("escape") << QStringLiteral("\x1B[1mX") << qsizetype(0);
    QTest::newRow("delete") << QStringLiteral("AB\x7F") << qsizetype(2);
}

void InputChecksTest::unstorableCharacters()
{
    QFETCH(QString, text);
    QFETCH(qsizetype, at);
    QCOMPARE(UnstorableCharacterAt(text), at);
}

void InputChecksTest::replaceAll_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("searched");
    QTest::addColumn<QString>("replacement");
    QTest::addColumn<QString>("expected");

    QTest::newRow("at sign encoded") << QStringLiteral("ion@ab.cd") << QStringLiteral("@")
                                     << QStringLiteral("%40") << QStringLiteral("ion%40ab.cd");
    // Every occurrence is replaced, not only the first.
    QTest::newRow("every slash") << QStringLiteral("a/b/c") << QStringLiteral("/")
                                 << QStringLiteral("%2F") << QStringLiteral("a%2Fb%2Fc");
    QTest::newRow("double quote") << QStringLiteral("\"x\"") << QStringLiteral("\"")
                                  << QStringLiteral("%22") << QStringLiteral("%22x%22");
    QTest::newRow("not present") << QStringLiteral("abc") << QStringLiteral("z")
                                 << QStringLiteral("y") << QStringLiteral("abc");
    // An empty searched text leaves the text as it is.
    QTest::newRow("empty searched text")
        << QStringLiteral("abc") << QString() << QStringLiteral("y") << QStringLiteral("abc");
    // Replacing the first occurrence again and again also removes occurrences that earlier
    // replacements create: "aabb" -> "ab" -> "".
    QTest::newRow("occurrence made by a replacement")
        << QStringLiteral("aabb") << QStringLiteral("ab") << QString() << QString();
    // Four blanks shrink to one, since each replacement of two blanks by one makes another pair:
    // 4, then 3, then 2, then 1.
    QTest::newRow("run collapses") << QStringLiteral("a    b") << QStringLiteral("  ")
                                   << QStringLiteral(" ") << QStringLiteral("a b");
    // A replacement holding the searched text would loop for ever; one pass is made instead.
    QTest::newRow("replacement contains searched")
        << QStringLiteral("a%b") << QStringLiteral("%") << QStringLiteral("%25")
        << QStringLiteral("a%25b");
}

void InputChecksTest::replaceAll()
{
    QFETCH(QString, text);
    QFETCH(QString, searched);
    QFETCH(QString, replacement);
    QFETCH(QString, expected);
    QCOMPARE(ReplaceAll(text, searched, replacement), expected);
}

void InputChecksTest::joinFilterTerms_data()
{
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("expected");

    // Terms that touch, as )(, get AND between them, and the outer blanks are trimmed.
    QTest::newRow("one term unchanged")
        << QStringLiteral("(ACTIV='DA')") << QStringLiteral("(ACTIV='DA')");
    QTest::newRow("two adjacent terms") << QStringLiteral("(ACTIV='DA')(NUME='ION')")
                                        << QStringLiteral("(ACTIV='DA') AND (NUME='ION')");
    QTest::newRow("three terms, blanks around")
        << QStringLiteral("  (A=1)(B=2)(C=3) ") << QStringLiteral("(A=1) AND (B=2) AND (C=3)");
    QTest::newRow("empty") << QString() << QString();
    QTest::newRow("blanks only") << QStringLiteral("   ") << QString();
    // Terms already separated by a blank are not joined.
    QTest::newRow("separated terms left alone")
        << QStringLiteral("(A=1) (B=2)") << QStringLiteral("(A=1) (B=2)");
}

void InputChecksTest::joinFilterTerms()
{
    QFETCH(QString, filter);
    QFETCH(QString, expected);
    QCOMPARE(JoinFilterTerms(filter), expected);
}

// The helpers are plain functions on strings, so no application object is created.
QTEST_APPLESS_MAIN(InputChecksTest)
#include "input_checks_test.moc"
