/*
 * Exports a council built in a temporary folder through tarvelo-cli and reads each result back
 * with a reader independent of the writer. Council puts one row of each kind of value into the
 * tables it fills. Its exportTable runs the program with the machine directory inside that same
 * folder. kContractTexts and columnNames give the expected texts and heading. Further cases push a
 * sheet to its row limit, check the exit codes of refusals, and check that a failed export keeps
 * an older file in place.
 */
#include "cli_process.h"
#include "file_helpers.h"
#include "formats/xls/xls_workbook.h"
#include "libreoffice_convert.h"
#include "startup/startup_steps.h"
#include "storage/settings.h"
#include "storage/tables.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

// tarvelo-cli export: each kind of column as another program reads it back (Python's csv
// module for the CSV, our XLS reader and LibreOffice for the sheet), every table by its name in
// any letter case, and the refusals.

namespace {

// Python's csv module, a reader we did not write, gives the rows of a CSV file as JSON.
const char *kCsvReader = R"(
import csv, json, sys
with open(sys.argv[1], newline='', encoding='utf-8-sig') as f:
    print(json.dumps(list(csv.reader(f))))
)";

// Returns the rows as Python parsed them. The script gets the path as sys.argv[1], and utf-8-sig
// drops the byte order mark so that the first heading reads plain IDCON.
QList<QStringList> csvRows(const QString &path)
{
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral("-c"), QString::fromLatin1(kCsvReader), path});
    // A failure to start, a run longer than 60 s or a nonzero exit all log Python's stderr and
    // return no rows, which the callers then meet as a wrong row count.
    if (!python.waitForFinished(60000) || python.exitCode() != 0) {
        qWarning() << python.readAllStandardError();
        return {};
    }
    QList<QStringList> rows;
    // csv.reader yields every field as a string, so toString loses nothing from the cells.
    for (const QJsonValue &row : QJsonDocument::fromJson(python.readAllStandardOutput()).array()) {
        QStringList cells;
        for (const QJsonValue &cell : row.toArray())
            cells.append(cell.toString());
        rows.append(cells);
    }
    return rows;
}

// Arguments come in day, month, year order, as the exported dates read, while QDate takes the year
// first.
DayNumber day(int d, int m, int y)
{
    return DayNumber::fromDate(QDate(y, m, d));
}

// Heading names follow the order in which the table definition lists its dbf columns, which the
// tests expect as the export's column order.
template <class Row> QStringList columnNames()
{
    QStringList names;
    for (const DbfColumn &column : Row::definition().dbfColumns())
        names.append(QString::fromLatin1(column.name));
    return names;
}

// A council whose rows hold every kind of value a column keeps: texts with the separator, a
// quote, a line break and diacritics, days set and never set, amounts, decimals.
class Council
{
public:
    // Each Council makes its own temporary folder, so every case starts from the same rows and no
    // case sees another's changes.
    Council()
    {
        QDir().mkpath(data());
        // The tables are created before the inserts below write rows into them.
        CreateMissingTables(DataSource::fromText(data()));

        Contract first;
        first.IDCON = 1;
        first.NRCON = 1001;
        first.DATACON = day(15, 3, 2024);
        first.NRRATE = 10;
        first.ACTIV = QStringLiteral("DA");
        // The first contract's texts hold the separator and quotes in NUME, a leading zero in ROL,
        // diacritics in ADRESA, LOC and JUD, and a line break in OBS. Each must come back
        // unchanged.
        first.NUME = QStringLiteral("Popescu, \"Nea\" Ion");
        first.ROL = QStringLiteral("0012");
        first.CNP = QStringLiteral("1700101123456");
        first.ADRESA = QStringLiteral("Str. Ştefan cel Mare nr. 5");
        first.LOC = QStringLiteral("Târgu Frumos");
        first.JUD = QStringLiteral("Iaşi");
        first.SUPRAFT = 1234.5678;
        first.RATA = Amount(1500000);
        first.MONEDA = QStringLiteral("LEI");
        first.TIPRATA = QStringLiteral("Anuala");
        first.DATARATA1 = day(1, 4, 2024);
        first.TIPPENAL = 1;
        first.OBS = QStringLiteral("rand unu\nrand doi");
        // The second contract leaves most fields unset: NRRATE and TIPPENAL read back as "0",
        // while the texts and DATARATA1 read back as empty fields. Its RATA is negative and
        // DATAPEN1 is a leap day.
        Contract second;
        second.IDCON = 2;
        second.NRCON = 1002;
        second.DATACON = day(2, 1, 2023);
        second.NUME = QStringLiteral("Ţăran Ana");
        second.SUPRAFT = 12.5;
        second.RATA = Amount(-40);
        second.DATAPEN1 = day(29, 2, 2024);
        second.StopPen = day(31, 12, 2025);
        Table<Contract>(DataSource::fromText(data())).insert({first, second});

        Installment installment;
        installment.IDCON = 1;
        installment.IDRATA = 1;
        installment.NRRATA = 1;
        installment.DATARATA = day(1, 4, 2024);
        installment.DATAPEN = day(2, 4, 2024);
        installment.ULTIMA = day(10, 4, 2024);
        installment.RATAINI = Amount(1500000);
        installment.RATACALC = Amount(1620000);
        installment.ACHITAT = Amount(500);
        installment.PENALREST = Amount(7);
        Table<Installment>(DataSource::fromText(data())).insert(installment);
        // The static_cast to Installment& means RateSnapshot derives from Installment, so this
        // copies the installment's fields, and IDCHIT is set on top of them.
        RateSnapshot copy;
        static_cast<Installment &>(copy) = installment;
        copy.IDCHIT = 1;
        Table<RateSnapshot>(DataSource::fromText(data())).insert(copy);

        PaymentLine line;
        line.IDCHIT = 1;
        line.IDCON = 1;
        line.IDRATA = 1;
        line.DOCJUS = QStringLiteral("Ordin de plata");
        line.DATACHIT = day(10, 4, 2024);
        // NRCHIT is larger than 32 bits can hold and must still be exported whole.
        line.NRCHIT = 123456789012;
        line.SUMA = Amount(500);
        line.PENAL = Amount(12);
        Table<PaymentLine>(DataSource::fromText(data())).insert(line);

        LogEntry dated;
        dated.IDLOG = 1;
        dated.DATAL = QDate(2024, 3, 1);
        dated.ORA = QStringLiteral("09:15:00");
        dated.ACTIUNE = QStringLiteral("Adaugare contract 1001");
        dated.UTILIZATOR = QStringLiteral("casier");
        // The undated entry leaves DATAL and ORA unset, so its exported row has empty fields in
        // their place.
        LogEntry undated;
        undated.IDLOG = 2;
        undated.ACTIUNE = QStringLiteral("Fara data");
        Table<LogEntry>(DataSource::fromText(data())).insert({dated, undated});
        const DataSettings settings(DataSource::fromText(data()));
        for (const char *key : {"IDCON", "IDRATA", "IDCHIT", "IDLOG"})
            settings.SetCounter(QString::fromLatin1(key), QStringLiteral("3"));
    }

    QString data() const { return m_dir.filePath(QStringLiteral("Data")); }
    QString file(const QString &name) const { return m_dir.filePath(name); }

    // Runs export with the table, --data and --out, followed by the extra options in more. The
    // machine directory is "home" inside the same temporary folder.
    CliRun exportTable(const QString &table, const QString &out, const QStringList &more = {}) const
    {
        return RunCli(QStringList{QStringLiteral("export"), table, QStringLiteral("--data"), data(),
                                  QStringLiteral("--out"), out} +
                          more,
                      m_dir.filePath(QStringLiteral("home")));
    }

private:
    QTemporaryDir m_dir;
};

// These are the texts each contract column must read back as, in column order. Decimals print
// without trailing zeros (1234.5678, 12.5), and amounts print as whole numbers (1500000, -40).
const QStringList kContractTexts[] = {
    {"1",
     "1001",
     "15.03.2024",
     "10",
     "DA",
     "Popescu, \"Nea\" Ion",
     "0012",
     "1700101123456",
     "Str. Ştefan cel Mare nr. 5",
     "Târgu Frumos",
     "Iaşi",
     "1234.5678",
     "1500000",
     "LEI",
     "Anuala",
     "01.04.2024",
     "",
     "1",
     "",
     "rand unu\nrand doi"},
    {"2", "1002", "02.01.2023", "0", "", "Ţăran Ana", "",           "",  "",           "",
     "",  "12.5", "-40",        "",  "", "",          "29.02.2024", "0", "31.12.2025", ""},
};

} // namespace

class CliExportTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void everyKindOfColumnReadsBack();
    void everyTableExportsByItsNameInAnyCase_data();
    void everyTableExportsByItsNameInAnyCase();
    void sheetKeepsNumbersDatesAndTexts();
    void sheetTakesRowsUpToItsLimit_data();
    void sheetTakesRowsUpToItsLimit();
    void unknownTableOrFormatIsRefused_data();
    void unknownTableOrFormatIsRefused();
    void failedExportLeavesThePreviousFile();
};

void CliExportTest::everyKindOfColumnReadsBack()
{
    SKIP_WITHOUT_PYTHON();
    const Council council;
    const QString out = council.file(QStringLiteral("contracte.csv"));
    const CliRun run = council.exportTable(QStringLiteral("Contract"), out);
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    // A successful export to a file writes nothing on stdout.
    QCOMPARE(run.out, QString());

    const QList<QStringList> rows = csvRows(out);
    // Expects the heading row plus the two contracts.
    QCOMPARE(rows.size(), 3);
    QCOMPARE(rows[0], columnNames<Contract>());
    QCOMPARE(rows[1], kContractTexts[0]);
    QCOMPARE(rows[2], kContractTexts[1]);

    // UTF-8 behind a byte order mark, CRLF between records, and a field quoted only when it
    // holds the separator, a quote or a line break.
    const QByteArray bytes = readFile(out);
    QVERIFY(bytes.startsWith("\xEF\xBB\xBF"
                             "IDCON,NRCON,DATACON,"));
    // A quote inside a quoted field is written doubled.
    QVERIFY(bytes.contains(",\"Popescu, \"\"Nea\"\" Ion\",0012,"));
    // The line break inside OBS stays a bare "\n" within the quotes, while records end in "\r\n",
    // so a reader has to honour the quotes to split the records right.
    QVERIFY(bytes.contains(",\"rand unu\nrand doi\"\r\n2,1002,"));
    QVERIFY(
        bytes.contains(QStringLiteral(",Str. Ştefan cel Mare nr. 5,Târgu Frumos,Iaşi,").toUtf8()));
    // The last record ends with the unset OBS as an empty field, followed by a closing "\r\n".
    QVERIFY(bytes.endsWith(",31.12.2025,\r\n"));
}

void CliExportTest::everyTableExportsByItsNameInAnyCase_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("columns");
    QTest::addColumn<int>("rowCount");
    QTest::addColumn<QStringList>("firstRow");

    // Names are given in mixed case to show that the lookup ignores letter case, and rowCount
    // leaves out the heading.
    QTest::newRow("Contract") << "contract" << columnNames<Contract>() << 2 << kContractTexts[0];
    QTest::newRow("Rate") << "RATE" << columnNames<Installment>() << 1
                          << QStringList{"1",          "1",          "1",       "01.04.2024",
                                         "02.04.2024", "10.04.2024", "1500000", "1620000",
                                         "500",        "7"};
    QTest::newRow("Chitante") << "Chitante" << columnNames<PaymentLine>() << 1
                              << QStringList{"1",          "1",
                                             "1",          "Ordin de plata",
                                             "10.04.2024", "123456789012",
                                             "500",        "12"};
    QTest::newRow("UndoRate") << "undoRate" << columnNames<RateSnapshot>() << 1
                              << QStringList{"1",          "1",          "1",          "1",
                                             "01.04.2024", "02.04.2024", "10.04.2024", "1500000",
                                             "1620000",    "500",        "7"};
    // The shipped rates: decimals kept to their places without trailing zeros.
    QTest::newRow("PenalIst") << "penalist" << columnNames<PenaltyRate>() << 9
                              << QStringList{"1", "07.05.1999", "0.3", "0"};
    // Council inserts no inflation or penalty rows, so these 33 and the nine penalty rates come
    // from CreateMissingTables.
    QTest::newRow("Inflatie") << "INFLATIE" << columnNames<InflationRate>() << 33
                              << QStringList{"1", "01.01.1989", "2.2"};
    QTest::newRow("LOG") << "Log" << columnNames<LogEntry>() << 2
                         << QStringList{"1", "01.03.2024", "09:15:00", "Adaugare contract 1001",
                                        "casier"};
}

void CliExportTest::everyTableExportsByItsNameInAnyCase()
{
    SKIP_WITHOUT_PYTHON();
    QFETCH(QString, name);
    QFETCH(QStringList, columns);
    QFETCH(int, rowCount);
    QFETCH(QStringList, firstRow);
    const Council council;
    const QString out = council.file(QStringLiteral("tabela.csv"));
    // --format=CSV checks that the equals form and an upper-case format name are both accepted.
    const CliRun run = council.exportTable(name, out, {QStringLiteral("--format=CSV")});
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));

    const QList<QStringList> rows = csvRows(out);
    QCOMPARE(rows.size(), rowCount + 1);
    QCOMPARE(rows[0], columns);
    QCOMPARE(rows[1], firstRow);
    if (name == QLatin1String("Log")) // a day never set is an empty field
        QCOMPARE(rows[2], (QStringList{"2", "", "", "Fara data", ""}));
}

void CliExportTest::sheetKeepsNumbersDatesAndTexts()
{
    const Council council;
    const QString out = council.file(QStringLiteral("contracte.xls"));
    const CliRun run = council.exportTable(QStringLiteral("contract"), out,
                                           {QStringLiteral("--format"), QStringLiteral("xls")});
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));

    QString error;
    // The sheet is read back by the program's own XLS reader. Row 0 is the heading, and columns
    // count from 0.
    const auto book = XlsWorkbook::fromBytes(readFile(out), &error);
    QVERIFY2(book, qPrintable(error));
    const QStringList names = columnNames<Contract>();
    for (int c = 0; c < names.size(); ++c)
        QCOMPARE(book->cellText(0, c), names[c]);
    QCOMPARE(book->cellNumber(1, 0), std::optional<double>(1));
    // Dates are stored as numbers equal to the DayNumber's value, not as text.
    QCOMPARE(book->cellNumber(1, 2), std::optional<double>(double(day(15, 3, 2024).value())));
    QCOMPARE(book->cellText(1, 5), QStringLiteral("Popescu, \"Nea\" Ion"));
    // ROL's "0012" is stored as text, not as a number, so its leading zeros survive.
    QVERIFY(!book->cellNumber(1, 6));
    QCOMPARE(book->cellText(1, 6), QStringLiteral("0012"));
    QCOMPARE(book->cellNumber(1, 11), std::optional<double>(1234.5678));
    QCOMPARE(book->cellNumber(1, 12), std::optional<double>(1500000));
    QVERIFY(!book->cellNumber(1, 16)); // DATAPEN1 never set
    QCOMPARE(book->cellText(1, 19), QStringLiteral("rand unu\nrand doi"));

    // Without soffice only the LibreOffice part is skipped, since the XLS checks above have
    // already run.
    if (libreoffice::program().isEmpty())
        QSKIP("LibreOffice (soffice) is not installed");
    const QStringList lines = libreoffice::onlySheetRows(council.file(QStringLiteral("lo")), out);
    // The first contract's observations span two lines of the CSV LibreOffice writes.
    QCOMPARE(lines.value(3), QStringLiteral("2,1002,02.01.2023,0,,Ţăran Ana,,,,,,12.5,-40,,,,"
                                            "29.02.2024,0,31.12.2025"));
}

void CliExportTest::sheetTakesRowsUpToItsLimit_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("exitCode");

    // A sheet holds 65536 rows: the heading, the rows, an empty row and "Creat la".
    QTest::newRow("as many rows as fit") << 65533 << 0;
    // One row more would need 1 + 65534 + 1 + 1 = 65537 rows, past the sheet's 65536.
    QTest::newRow("one row more") << 65534 << 1;
}

void CliExportTest::sheetTakesRowsUpToItsLimit()
{
    QFETCH(int, rows);
    QFETCH(int, exitCode);
    const Council council;
    // New ids start at 3, after the council's two entries. For example, 65533 rows means 65531
    // inserted, with ids 3 to 65533.
    QList<LogEntry> entries(rows - 2); // the council has two
    for (int i = 0; i < entries.size(); ++i) {
        entries[i].IDLOG = i + 3;
        entries[i].ACTIUNE = QStringLiteral("Pornire");
    }
    Table<LogEntry>(DataSource::fromText(council.data())).insert(entries);
    const QString out = council.file(QStringLiteral("jurnal.xls"));

    const CliRun run = council.exportTable(QStringLiteral("LOG"), out,
                                           {QStringLiteral("--format"), QStringLiteral("xls")});
    QCOMPARE(run.exitCode, exitCode);
    if (exitCode != 0) {
        QCOMPARE(run.errorLines(),
                 QStringList{QStringLiteral("Tabela LOG are mai mult de 65533 de randuri si nu "
                                            "incape intr-o foaie Excel; folositi --format csv.")});
        // A refused sheet leaves no file behind.
        QVERIFY(!QFileInfo::exists(out));
        return;
    }
    QString error;
    const auto book = XlsWorkbook::fromBytes(readFile(out), &error);
    QVERIFY2(book, qPrintable(error));
    // With the heading at row 0, the last entry sits at row rows with IDLOG equal to rows. "Creat
    // la" comes two rows below it, after the empty row.
    QCOMPARE(book->cellNumber(rows, 0), std::optional<double>(rows));
    QVERIFY(book->cellText(rows + 2, 0).startsWith(QLatin1String("Creat la ")));
}

void CliExportTest::unknownTableOrFormatIsRefused_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("line");

    // Only the seven plain table names are known: a near name or a name with .DBF is refused, and
    // the error lists the known names.
    QTest::newRow("unknown table")
        << QStringList{"Chitanta"}
        << "Tabela necunoscuta: Chitanta (tabelele sunt Contract, Rate, Chitante, UndoRate, "
           "PenalIst, Inflatie, LOG)";
    QTest::newRow("table with its extension")
        << QStringList{"Rate.DBF"}
        << "Tabela necunoscuta: Rate.DBF (tabelele sunt Contract, Rate, Chitante, UndoRate, "
           "PenalIst, Inflatie, LOG)";
    QTest::newRow("unknown format")
        << QStringList{"Rate", "--format", "ods"} << "Format necunoscut: ods (csv sau xls)";
}

void CliExportTest::unknownTableOrFormatIsRefused()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, line);
    const Council council;
    const QString out = council.file(QStringLiteral("tabela.csv"));
    // The first argument is the table, and the rest are passed as extra options.
    const CliRun run = council.exportTable(arguments.first(), out, arguments.mid(1));
    QCOMPARE(run.out, QString());
    QCOMPARE(run.errorLines(), QStringList{line});
    // Bad arguments exit 2, unlike the damaged table in failedExportLeavesThePreviousFile, which
    // exits 1.
    QCOMPARE(run.exitCode, 2);
    QVERIFY(!QFileInfo::exists(out));
}

void CliExportTest::failedExportLeavesThePreviousFile()
{
    const Council council;
    // The output sits in a subfolder that already holds an earlier export, so the case can check
    // that this file survives.
    const QString out = council.file(QStringLiteral("exporturi/rate.csv"));
    writeFile(out, "export de ieri\r\n");
    // A copy of Rate cut short: its header announces records the file does not hold.
    QFile table(QDir(council.data()).filePath(QStringLiteral("Rate.DBF")));
    QVERIFY(table.open(QIODevice::ReadWrite));
    QVERIFY(table.resize(table.size() - 20));
    table.close();

    const CliRun run = council.exportTable(QStringLiteral("rate"), out);
    QCOMPARE(run.exitCode, 1);
    QCOMPARE(run.errorLines().size(), 1);
    QVERIFY2(run.err.contains(QLatin1String("este deteriorata")), qPrintable(run.err));
    // The earlier export keeps its exact bytes, so the failed run neither truncated nor replaced
    // it.
    QCOMPARE(readFile(out), QByteArray("export de ieri\r\n"));
    // Hidden files are listed too, so any temporary file the failed export left beside the output
    // would show up here.
    QCOMPARE(QDir(QFileInfo(out).absolutePath()).entryList(QDir::Files | QDir::Hidden),
             QStringList{QStringLiteral("rate.csv")});
}

QTEST_GUILESS_MAIN(CliExportTest)
#include "export_test.moc"
