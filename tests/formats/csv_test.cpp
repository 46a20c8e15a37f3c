/*
 * Tests CsvText, which quotes a single field, CsvLine, which joins cells into one record line, and
 * ReadCsv, which parses bytes into a CsvFile. The data-driven case pins the exact output for each
 * kind of character, and the round trip writes three records, prefixes a UTF-8 byte order mark,
 * and checks that the reader picks the comma separator and returns the same fields.
 */
#include "formats/csv/csv_file.h"
#include "formats/csv/csv_writer.h"

#include <QTest>

// The export's writer and the import's reader agree: whatever a field holds, a record written
// and read back is the same record, and a field is quoted only when it must be.
class CsvTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void fieldIsQuotedOnlyWhenItMustBe_data();
    void fieldIsQuotedOnlyWhenItMustBe();
    void writtenRecordsReadBack();
};

void CsvTest::fieldIsQuotedOnlyWhenItMustBe_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("written");
    QTest::newRow("plain") << QStringLiteral("ION POPESCU") << QStringLiteral("ION POPESCU");
    // A semicolon is left plain, since the written separator is the comma.
    QTest::newRow("semicolon") << QStringLiteral("a;b") << QStringLiteral("a;b");
    QTest::newRow("comma") << QStringLiteral("Str. Mare, 3") << QStringLiteral("\"Str. Mare, 3\"");
    // Inner quotes are doubled and the whole field wrapped, so "Tei" becomes """Tei""".
    QTest::newRow("quote") << QStringLiteral("\"Tei\"") << QStringLiteral("\"\"\"Tei\"\"\"");
    QTest::newRow("line feed") << QStringLiteral("a\nb") << QStringLiteral("\"a\nb\"");
    QTest::newRow("carriage return") << QStringLiteral("a\rb") << QStringLiteral("\"a\rb\"");
    // An empty field is written as nothing at all.
    QTest::newRow("empty") << QString() << QString();
}

void CsvTest::fieldIsQuotedOnlyWhenItMustBe()
{
    QFETCH(QString, text);
    QFETCH(QString, written);
    QCOMPARE(CsvText(text), written);
}

void CsvTest::writtenRecordsReadBack()
{
    const QList<QStringList> records = {
        {QStringLiteral("NRCON"), QStringLiteral("NUME"), QStringLiteral("ADRESA")},
        {QStringLiteral("12"), QStringLiteral("\"Tei\" SRL"),
         QStringLiteral("Str. Mare, 3\nbl. 4")},
        {QString(), QStringLiteral("ŞTEFAN Ţ"), QStringLiteral("a;b")},
    };
    QString text;
    for (const QStringList &record : records) {
        QStringList cells;
        for (const QString &field : record)
            cells.append(CsvText(field));
        // CsvLine ends each record with CRLF, as the check below requires.
        text += CsvLine(cells);
    }
    QVERIFY(text.endsWith(QStringLiteral("\r\n")));

    QString error;
    // The byte order mark leads the UTF-8 text; on failure error receives the reason.
    const std::optional<CsvFile> file = ReadCsv(QByteArray("\xEF\xBB\xBF") + text.toUtf8(), &error);
    QVERIFY2(file, qPrintable(error));
    // The comma is chosen even though the third record holds an unquoted semicolon.
    QCOMPARE(file->separator, QChar(u','));
    QCOMPARE(file->records, records);
}

QTEST_MAIN(CsvTest)
#include "csv_test.moc"
