/*
 * Tests the suggestion form's checks, the address built from its fields and the reading of the
 * server's answer. CheckSuggestion is given field values, must name the first field that fails
 * with its text, and cleans name and phone in place. SuggestionAddress turns the fields into a URL
 * whose query formValue decodes back, so it can be compared with what was typed. AnswerDelivered
 * reads a device and says whether the answer counts as delivered. Each data function pairs inputs
 * with their expected outcome row by row.
 */
#include "suggestions/suggestion_request.h"

#include <QBuffer>
#include <QTest>
#include <QUrl>

namespace {

// Fields that pass every check, in the order name, locality, phone, mail, message lines; each test
// changes only what it probes.
SuggestionFields goodFields()
{
    return {QStringLiteral("Ion Pop"),
            QStringLiteral("SAT NOU / BACAU"),
            QStringLiteral("0722222777"),
            QStringLiteral("ion@abc.ro"),
            {QStringLiteral("Un mesaj destul de lung")}};
}

// The value of `key` in a form-encoded query, decoded as a server would.
QString formValue(const QByteArray &query, const QByteArray &key)
{
    // The split on '&' works only because a typed '&' reaches the query as %26; a raw one would
    // cut the value short.
    for (const QByteArray &pair : query.split('&')) {
        const qsizetype equals = pair.indexOf('=');
        if (pair.left(equals) == key) {
            QByteArray value = pair.mid(equals + 1);
            // In form encoding '+' stands for a blank, so it is turned back before
            // percent-decoding; a typed '+' arrives as %2B and survives as '+'.
            value.replace('+', ' ');
            return QString::fromUtf8(QByteArray::fromPercentEncoding(value));
        }
    }
    // A marker that no expected value equals, so a missing key fails the comparison with a
    // readable value.
    return QStringLiteral("<absent>");
}

} // namespace

class SuggestionRequestTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void checks_data();
    void checks();
    void cleanedNameAndPhoneKept();
    void queryDecodesToWhatWasTyped();
    void messageEnds_data();
    void messageEnds();
    void answer_data();
    void answer();
};

void SuggestionRequestTest::checks_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("phone");
    QTest::addColumn<QString>("mail");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("field");
    QTest::addColumn<QString>("problem");
    // The field enum is stored as int because the data column is declared int.
    const int none = int(SuggestionField::None);
    const int name = int(SuggestionField::Name);
    const int phone = int(SuggestionField::Phone);
    const int mail = int(SuggestionField::Mail);
    const int message = int(SuggestionField::Message);
    QTest::newRow("all good") << "Ion"
                              << "0722222777"
                              << "ion@abc.ro"
                              << "0123456789" << none << "";
    // Once the blanks and quotes are dropped only "Ab" is left; two letters fail while three, as
    // in "Ion", pass.
    QTest::newRow("name of two after cleaning") << "  \"Ab\"  "
                                                << "0722222777"
                                                << "ion@abc.ro"
                                                << "0123456789" << name << "Nume incorect!";
    QTest::newRow("phone starting 08") << "Ion"
                                       << "0822222777"
                                       << "ion@abc.ro"
                                       << "0123456789" << phone << "Telefon incorect!";
    QTest::newRow("nine digits") << "Ion"
                                 << "072222277"
                                 << "ion@abc.ro"
                                 << "0123456789" << phone << "Telefon incorect!";
    // The blank does not count as a digit, so this is still nine digits and fails like the row
    // above.
    QTest::newRow("blank among nine digits") << "Ion"
                                             << "07222 2277"
                                             << "ion@abc.ro"
                                             << "0123456789" << phone << "Telefon incorect!";
    // One letter before the dot fails, while "abc" passes; a second dot in the domain, next row,
    // fails too.
    QTest::newRow("one letter before the dot") << "Ion"
                                               << "0722222777"
                                               << "ion@a.ro"
                                               << "0123456789" << mail << "Email incorect!";
    QTest::newRow("two dots in the domain") << "Ion"
                                            << "0722222777"
                                            << "ion@abc.co.ro"
                                            << "0123456789" << mail << "Email incorect!";
    // Blank lines and blanks are not counted: nine characters fail here, and ten spread over lines
    // with blanks around them pass below.
    QTest::newRow("nine characters over blank lines")
        << "Ion"
        << "0722222777"
        << "ion@abc.ro"
        << "\n  \n \n123456789" << message << "Sugestia dvs e prea scurta!";
    QTest::newRow("ten characters over lines") << "Ion"
                                               << "0722222777"
                                               << "ion@abc.ro"
                                               << "12345\n  67890  " << none << "";
    // Every field is wrong, yet only the name is reported, so the checks stop at the first failure
    // and the name comes first.
    QTest::newRow("the first failing check wins") << "Io"
                                                  << "1"
                                                  << "x"
                                                  << "" << name << "Nume incorect!";
}

void SuggestionRequestTest::checks()
{
    QFETCH(QString, name);
    QFETCH(QString, phone);
    QFETCH(QString, mail);
    QFETCH(QString, message);
    QFETCH(int, field);
    QFETCH(QString, problem);
    // The locality is left empty in every row, and the all-good row still passes, so it is not
    // checked.
    SuggestionFields fields{name, QString(), phone, mail, message.split(QLatin1Char('\n'))};
    const SuggestionProblem found = CheckSuggestion(fields);
    QCOMPARE(int(found.field), field);
    QCOMPARE(found.text, problem);
}

// CheckSuggestion writes the cleaned name and phone back into the fields: runs of blanks collapse,
// and quotes and outer blanks go.
void SuggestionRequestTest::cleanedNameAndPhoneKept()
{
    SuggestionFields fields = goodFields();
    fields.name = QStringLiteral("  Ion   \"Pop\" ");
    fields.phone = QStringLiteral(" 0722222777");
    QCOMPARE(int(CheckSuggestion(fields).field), int(SuggestionField::None));
    QCOMPARE(fields.name, QStringLiteral("Ion Pop"));
    QCOMPARE(fields.phone, QStringLiteral("0722222777"));
}

void SuggestionRequestTest::queryDecodesToWhatWasTyped()
{
    SuggestionFields fields = goodFields();
    // Values full of characters that mean something in a URL query, to show each is encoded rather
    // than read as syntax.
    fields.name = QStringLiteral("Ion & Co=1");
    fields.locality = QStringLiteral("SAT?NOU } \"X\"");
    fields.messageLines = {QStringLiteral("a&b=c?d}e \"citat\""), QStringLiteral("  doi  "),
                           QStringLiteral("100% + ăî")};
    const QUrl url = SuggestionAddress(QStringLiteral("http://127.0.0.1:9/"), fields);
    QCOMPARE(url.path(), QStringLiteral("/sugestii.php"));
    const QByteArray query =
        url.toEncoded(QUrl::FullyEncoded).mid(url.toEncoded().indexOf('?') + 1);
    QList<QByteArray> keys;
    for (const QByteArray &pair : query.split('&'))
        keys.append(pair.left(pair.indexOf('=')));
    // The keys come in this fixed order, with the name first and the message last.
    QCOMPARE(keys, (QList<QByteArray>{"nume", "comuna", "telefon_fax", "mail", "produs"}));
    QCOMPARE(formValue(query, "nume"), QStringLiteral("PELLARO : Ion & Co=1"));
    // Double quotes are dropped from the locality, while '?' and '}' are kept as typed.
    QCOMPARE(formValue(query, "comuna"), QStringLiteral("SAT?NOU } X"));
    QCOMPARE(formValue(query, "telefon_fax"), QStringLiteral("0722222777"));
    QCOMPARE(formValue(query, "mail"), QStringLiteral("ion@abc.ro"));
    // The lines are joined with CR LF, each line loses its outer blanks, and the quotes are
    // dropped.
    QCOMPARE(formValue(query, "produs"), QStringLiteral("a&b=c?d}e citat\r\ndoi\r\n100% + ăî"));
    // The raw encoding: & = ? } become %26 %3D %3F %7D, a blank becomes '+', a typed '+' becomes
    // %2B and '%' becomes %25.
    QVERIFY(query.contains("produs=a%26b%3Dc%3Fd%7De+citat%0D%0Adoi%0D%0A100%25+%2B+"));
}

// Empty or blank lines at the end are dropped, but an empty line between two others is kept.
void SuggestionRequestTest::messageEnds_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QByteArray>("produs");
    const QString one = QStringLiteral("un mesaj");
    const QString two = QStringLiteral("doi");
    QTest::newRow("no break at the end")
        << QStringList{one, two} << QByteArray("un+mesaj%0D%0Adoi");
    QTest::newRow("one break at the end")
        << QStringList{one, two, QString()} << QByteArray("un+mesaj%0D%0Adoi");
    QTest::newRow("blank lines at the end")
        << QStringList{one, QStringLiteral("  "), QString()} << QByteArray("un+mesaj");
    QTest::newRow("blank line inside kept")
        << QStringList{one, QString(), two} << QByteArray("un+mesaj%0D%0A%0D%0Adoi");
}

void SuggestionRequestTest::messageEnds()
{
    QFETCH(QStringList, lines);
    QFETCH(QByteArray, produs);
    SuggestionFields fields = goodFields();
    fields.messageLines = lines;
    const QByteArray encoded =
        SuggestionAddress(QStringLiteral("http://127.0.0.1:9"), fields).toEncoded();
    // The message is the last key, so everything after "&produs=" (8 characters) is its encoded
    // value.
    QCOMPARE(encoded.mid(encoded.indexOf("&produs=") + 8), produs);
}

void SuggestionRequestTest::answer_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("delivered");
    QTest::newRow("plain") << QByteArray("SUCCES\n") << true;
    // SUCCES is found even when split by a line break, or wrapped in quotes and blanks with text
    // after it; it must be in capitals.
    QTest::newRow("split over lines") << QByteArray("SUC\r\nCES") << true;
    QTest::newRow("in quotes and blanks") << QByteArray("  \"SUCCES\"  ok") << true;
    QTest::newRow("refused") << QByteArray("EROARE") << false;
    QTest::newRow("lower case") << QByteArray("succes") << false;
    QTest::newRow("empty") << QByteArray() << false;
    // The length is given explicitly because the leading zero byte would otherwise end the
    // literal; "SUCC" alone is too short to count.
    QTest::newRow("garbage") << QByteArray("\x00\xff\x01SUCC", 7) << false;
}

void SuggestionRequestTest::answer()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, delivered);
    QBuffer buffer(&text);
    QVERIFY(buffer.open(QIODevice::ReadOnly));
    QCOMPARE(AnswerDelivered(buffer), delivered);
}

QTEST_GUILESS_MAIN(SuggestionRequestTest)
#include "suggestion_request_test.moc"
