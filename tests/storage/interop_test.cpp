/*
 * Checks that the dBase tables written by the storage layer can be read by a separate Python dBase
 * reader. The test creates every table in a temporary folder, inserts one contract and one log
 * entry, and runs python3 with the embedded script over seven table files. It parses the script's
 * JSON output, compares each table's field layout with its column definitions, and spot-checks
 * that seeded rows, Romanian text, decimals and dates read back as written.
 */
#include "file_helpers.h"
#include "storage/missing_tables.h"
#include "storage/tables.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Debian's dbfread, a dBase reader we did not write, describes each table as JSON.
const char *kReader = R"(
import dbfread, json, sys, os
result = {}
for name in sys.argv[2:]:
    table = dbfread.DBF(os.path.join(sys.argv[1], name), encoding='cp1250')
    result[name] = {
        'fields': [[f.name, f.type, f.length, f.decimal_count] for f in table.fields],
        'records': [[(str(v) if v is not None else None) for v in r.values()] for r in table],
    }
print(json.dumps(result))
)";

} // namespace

class InteropTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void anotherReaderReadsOurTables()
    {
        SKIP_WITHOUT_PYTHON();
        QTemporaryDir dir;
        // Creates the full set of tables, including rows in PenalIst and Inflatie that this test
        // never inserts.
        CreateMissingTables(DataSource::folder(dir.path()));
        Contract contract;
        contract.IDCON = 1;
        contract.NUME = QStringLiteral("ŢĂRAN ŞTEFANIA");
        contract.SUPRAFT = 12.5;
        contract.RATA = Amount(3000);
        Table<Contract>(DataSource::folder(dir.path())).insert(contract);
        LogEntry entry;
        entry.IDLOG = 1;
        entry.DATAL = QDate(2026, 12, 16);
        entry.ACTIUNE = QStringLiteral("Pornire Contracte Pellaro");
        Table<LogEntry>(DataSource::folder(dir.path())).insert(entry);

        const QStringList tables = {"Contract.DBF", "Rate.DBF",     "Chitante.DBF", "UndoRate.DBF",
                                    "PenalIst.DBF", "Inflatie.DBF", "LOG.DBF"};
        QProcess python;
        // Under -c, the script's sys.argv[1] is the folder and sys.argv[2:] are the seven table
        // names.
        python.start(QStringLiteral("/usr/bin/python3"),
                     QStringList{QStringLiteral("-c"), QString::fromLatin1(kReader), dir.path()} +
                         tables);
        QVERIFY(python.waitForFinished(60000));
        QVERIFY2(python.exitCode() == 0, python.readAllStandardError().constData());
        const QJsonObject result = QJsonDocument::fromJson(python.readAllStandardOutput()).object();
        // The script writes one JSON key per table name, so seven keys means each file was opened
        // and read.
        QCOMPARE(result.size(), 7);

        // Every column as we define it: name, type, width, decimals, in order.
        auto checkColumns = [&](const QString &table, const QList<DbfColumn> &columns) {
            const QJsonArray fields = result[table][QStringLiteral("fields")].toArray();
            QCOMPARE(fields.size(), columns.size());
            for (int i = 0; i < columns.size(); ++i) {
                const QJsonArray field = fields[i].toArray();
                // Column names are compared upper-cased, so a definition in any case must match
                // the name the reader reports.
                QCOMPARE(field[0].toString(), QString::fromLatin1(columns[i].name.toUpper()));
                QCOMPARE(field[1].toString(), QString(QLatin1Char(columns[i].type)));
                QCOMPARE(field[2].toInt(), columns[i].length);
                QCOMPARE(field[3].toInt(), columns[i].decimals);
            }
        };
        checkColumns(QStringLiteral("Contract.DBF"), Contract::definition().dbfColumns());
        checkColumns(QStringLiteral("Rate.DBF"), Installment::definition().dbfColumns());
        checkColumns(QStringLiteral("Chitante.DBF"), PaymentLine::definition().dbfColumns());
        checkColumns(QStringLiteral("UndoRate.DBF"), RateSnapshot::definition().dbfColumns());
        checkColumns(QStringLiteral("PenalIst.DBF"), PenaltyRate::definition().dbfColumns());
        checkColumns(QStringLiteral("Inflatie.DBF"), InflationRate::definition().dbfColumns());
        checkColumns(QStringLiteral("LOG.DBF"), LogEntry::definition().dbfColumns());

        const QJsonArray penalties =
            result[QStringLiteral("PenalIst.DBF")][QStringLiteral("records")].toArray();
        // These rows come only from table creation, so their count and their first and last values
        // pin down the seeded data.
        QCOMPARE(penalties.size(), 9);
        QCOMPARE(penalties[0].toArray(), (QJsonArray{"1", "36287", "0.3", "0.0"}));
        QCOMPARE(penalties[8].toArray(), (QJsonArray{"9", "42005", "0.0", "1.0"}));
        const QJsonArray inflation =
            result[QStringLiteral("Inflatie.DBF")][QStringLiteral("records")].toArray();
        QCOMPARE(inflation.size(), 33);
        QCOMPARE(inflation[3].toArray(), (QJsonArray{"4", "33604", "170.2"}));
        QCOMPARE(inflation[28].toArray(), (QJsonArray{"29", "42736", "-1.5"}));

        const QJsonArray contractRow =
            result[QStringLiteral("Contract.DBF")][QStringLiteral("records")][0].toArray();
        // The reader decodes as cp1250, so this only passes if the cedilla and breve letters were
        // written in that code page.
        QCOMPARE(contractRow[5].toString(), QStringLiteral("ŢĂRAN ŞTEFANIA"));
        QCOMPARE(contractRow[11].toString(), QStringLiteral("12.5"));
        // The test never sets this column, so the value comes from the insert itself.
        QCOMPARE(contractRow[18].toString(), QStringLiteral("99999"));
        const QJsonArray logRow =
            result[QStringLiteral("LOG.DBF")][QStringLiteral("records")][0].toArray();
        // The reader turns a date field into a date whose string form is year-month-day.
        QCOMPARE(logRow[1].toString(), QStringLiteral("2026-12-16"));
    }
};

QTEST_GUILESS_MAIN(InteropTest)
#include "interop_test.moc"
