/*
 * Checks ImportContracts, which reads a CSV or XLS file of contracts into the tables of a data
 * folder. Each case runs against a fresh temporary folder and a clock fixed at kToday. init
 * creates the empty tables, writes the council settings and adds contract number 7 through
 * AddContract, so a duplicate and the IDCON counter have something to meet and the change log
 * starts with one entry; importedContracts leaves that contract out again. The table-driven case
 * feeds file bytes and options, then checks the refused rows, error, summary and count. It then
 * checks either that snapshots of the contract, installment, log and settings state are unchanged,
 * or that each new contract has its installments and log entry. The other cases compare an import
 * with the same contract added through the form path, and check defaults and header mappings.
 */
#include "contracts/contract_import.h"
#include "contracts/contract_operations.h"
#include "contracts/contract_rules.h"
#include "core/day_number.h"
#include "file_helpers.h"
#include "formats/xls/xls_builder.h"
#include "scripted_feedback.h"
#include "startup/program_state.h"
#include "storage/change_log.h"
#include "storage/settings.h"
#include "storage/tables.h"
#include "tables_on_both.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The fixed day of m_clock; dates left out of an imported row default to it, as
// missingColumnsAndEmptyCellsTakeTheDialogsDefaults checks.
const QDate kToday(2024, 3, 10);

// Column names in the order kRow101 and kRow102 fill them, as one header line ending in a line
// break, so rows can be appended by plain concatenation.
const QByteArray kHeader = "NRCON,DATACON,NUME,CNP,ROL,ADRESA,LOC,JUD,SUPRAFT,RATA,NRRATE,"
                           "DATARATA1,DATAPEN1,TIPPENAL,OBS\n";
// A row every check accepts, with three installments and the penalty start a month after the first
// installment; cases below alter one field of it through row101With.
const QByteArray kRow101 = "101,15.01.2024,Popescu Ion,1800101221144,R1,Str. Mare 1,DEJ,Cluj,"
                           "120.5,1000,3,15.06.2024,15.07.2024,0,teren arabil\n";
// A second valid row in upper case with an empty last field; several cases change the last digit
// of its CNP so the CNP check fails.
const QByteArray kRow102 = "102,20.01.2024,IONESCU MARIA,2850312123459,R2,STR. MICA 2,GHERLA,"
                           "CLUJ,80,500,2,01.07.2024,01.08.2024,0,\n";

// kRow101 with one field put in place of another.
QByteArray row101With(const QByteArray &from, const QByteArray &to)
{
    // QByteArray::replace changes every occurrence, so callers pass a substring found once in
    // kRow101; "101," for example matches only the contract number, since the "0101" inside the
    // CNP is followed by a digit, not a comma.
    QByteArray row = kRow101;
    return row.replace(from, to);
}

// Builds an XLS workbook in memory with one sheet: a header in row 0, a complete contract in row 1
// and, in row 2, a contract whose CNP fails its check and whose dates are absent. The importer
// numbers rows from 1 with the header as row 1, so sheet row 2 is reported as "rand 3".
QByteArray xlsFile()
{
    XlsBuilder builder;
    // Date cells carry this style; their values are the day numbers made by the day lambda below.
    const int dates = builder.addStyle(XlsCellStyle{0, QStringLiteral("short date")});
    const int sheet = builder.addSheet(QStringLiteral("Contracte"));
    const QStringList header = {
        QStringLiteral("NRCON"),     QStringLiteral("DATACON"),  QStringLiteral("NUME"),
        QStringLiteral("CNP"),       QStringLiteral("RATA"),     QStringLiteral("NRRATE"),
        QStringLiteral("DATARATA1"), QStringLiteral("DATAPEN1"), QStringLiteral("SUPRAFT")};
    for (int column = 0; column < header.size(); ++column)
        builder.setText(sheet, 0, column, header[column]);
    // Turns a calendar date into the program's day numbering, so the cell holds that date as the
    // tables store it.
    const auto day = [](int y, int m, int d) {
        return double(DayNumber::fromDate(QDate(y, m, d)).value());
    };
    builder.setNumber(sheet, 1, 0, 101);
    builder.setNumber(sheet, 1, 1, day(2024, 1, 15), dates);
    builder.setText(sheet, 1, 2, QStringLiteral("Popescu Ion"));
    // The CNP as a number cell: thirteen digits stay below 2^53, so the double holds every digit.
    builder.setNumber(sheet, 1, 3, 1800101221144.0);
    builder.setNumber(sheet, 1, 4, 1000);
    builder.setNumber(sheet, 1, 5, 3);
    builder.setNumber(sheet, 1, 6, day(2024, 6, 15), dates);
    builder.setNumber(sheet, 1, 7, day(2024, 7, 15), dates);
    builder.setNumber(sheet, 1, 8, 120.5);
    // A CNP typed as text, with a wrong control digit.
    builder.setNumber(sheet, 2, 0, 102);
    builder.setText(sheet, 2, 2, QStringLiteral("Ionescu Maria"));
    builder.setText(sheet, 2, 3, QStringLiteral("2850312123458"));
    builder.setNumber(sheet, 2, 4, 500);
    builder.setNumber(sheet, 2, 5, 2);
    QString error;
    // An empty result means the builder failed and filled error; qFatal ends the whole run because
    // this helper, called from a _data function, cannot fail a single case.
    const QByteArray bytes = builder.toBytes(&error);
    if (bytes.isEmpty())
        qFatal("xls not built: %s", qPrintable(error));
    return bytes;
}

} // namespace

class ContractImportTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    // Releases the source opened by TablesSource in init, before the next init replaces the
    // temporary folder.
    void cleanup() { ReleaseTablesSource(m_data); }

    void importsOrWritesNothing_data();
    void importsOrWritesNothing();
    void addsWhatTheDialogAdds();
    void missingColumnsAndEmptyCellsTakeTheDialogsDefaults();
    void mappingNamesOtherHeaders_data();
    void mappingNamesOtherHeaders();

private:
    QString writeFile(const QString &name, const QByteArray &bytes) const;
    void createTables(const QString &dataDir) const;
    QList<Contract> importedContracts(const QString &dataDir) const;

    // Held by pointer so init can make a new folder for each case; the old QTemporaryDir removes
    // its directory when destroyed.
    std::unique_ptr<QTemporaryDir> m_dir;
    DataSource m_data;
    // Declared before m_state, which is constructed from it, so this member order must stay.
    FixedClock m_clock{QDateTime(kToday, QTime(9, 30))};
    ProgramState m_state{m_clock};
    ScriptedFeedback m_feedback;
};

void ContractImportTest::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    // The tables live in a "data" subfolder, leaving room beside it for the files written by
    // writeFile and for the "typed" folder of addsWhatTheDialogAdds.
    m_data = TablesSource(m_dir->filePath(QStringLiteral("data")));
    createTables(m_data.text());
    // Rebuilt so the data folder, identity and anything else a previous case set do not carry into
    // the next one.
    m_state = ProgramState(m_clock);
    m_state.places.dataDir = m_data;
    m_state.userIdentity = QStringLiteral("BIROU - ana");
    m_feedback = ScriptedFeedback();

    // The council, and one contract the folder already holds: no 7 of 01.02.2020.
    const DataSettings settings(m_data);
    // Settings the contract form draws its defaults from; an imported row without LOC or JUD takes
    // them, as the defaults case expects.
    settings.WriteDataSetting(kConstSection, QStringLiteral("COMUNA"), QStringLiteral("DEJ"));
    settings.WriteDataNumber(kConstSection, QStringLiteral("JUDET"), FixedPoint4::fromWhole(12));
    ContractForm existing = NewContractForm(kToday, 12);
    existing.number = QStringLiteral("7");
    existing.contractDate = QDate(2020, 2, 1);
    existing.duration = QStringLiteral("2");
    existing.firstInstallmentDate = QDate(2020, 3, 1);
    existing.penaltyStart = QDate(2020, 4, 1);
    existing.name = QStringLiteral("VECHI TITULAR");
    existing.value = QStringLiteral("300");
    // A false result means the form passes; the seeded contract must pass so AddContract writes it
    // and its log entry, which is why the log counts below start at one.
    QVERIFY(!ValidateContractForm(existing, m_data, -1));
    AddContract(m_state, existing, m_feedback);
}

// Creates the six empty tables, both for m_data and for the second folder of
// addsWhatTheDialogAdds.
void ContractImportTest::createTables(const QString &dataDir) const
{
    Table<LogEntry>(DataSource::fromText(dataDir)).create();
    Table<Contract>(DataSource::fromText(dataDir)).create();
    Table<Installment>(DataSource::fromText(dataDir)).create();
    Table<PaymentLine>(DataSource::fromText(dataDir)).create();
    Table<RateSnapshot>(DataSource::fromText(dataDir)).create();
    Table<InflationRate>(DataSource::fromText(dataDir)).create();
}

QString ContractImportTest::writeFile(const QString &name, const QByteArray &bytes) const
{
    // Files go in the temporary folder, not in the data folder; a failed or short write aborts the
    // run, since the callers cannot go on without the file.
    const QString path = m_dir->filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

QList<Contract> ContractImportTest::importedContracts(const QString &dataDir) const
{
    // Every contract except the one seeded by init, which has NRCON 7; cases compare the result in
    // the order the table returns its rows.
    return Table<Contract>(DataSource::fromText(dataDir)).select([](const Contract &row) {
        return row.NRCON != 7;
    });
}

// Each row gives a file name, its bytes, the two options, the refused-row lines expected, a piece
// of the file error or empty, the NRCON values expected in storage and the summary. Rows are
// counted from 1 with the header as row 1. In the rows below, "(nu s-a scris nimic)" appears when
// some row passed but a refused row, without skipInvalid, kept the whole file out.
void ContractImportTest::importsOrWritesNothing_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("dryRun");
    QTest::addColumn<bool>("skipInvalid");
    QTest::addColumn<QStringList>("refused");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QList<qint64>>("imported");
    QTest::addColumn<QString>("summary");

    const QList<qint64> none;
    const QString ok = QString();
    QTest::newRow("good rows") << "a.csv" << kHeader + kRow101 + kRow102 << false << false
                               << QStringList() << ok << QList<qint64>{101, 102}
                               << "Contracte importate: 2, refuzate: 0";
    // Contract 101 is valid, yet nothing is stored: without skipInvalid one refused row keeps
    // every row out.
    QTest::newRow("bad CNP") << "a.csv"
                             << kHeader + kRow101 +
                                    QByteArray(kRow102).replace("2850312123459", "2850312123458")
                             << false << false << QStringList{"rand 3: CNP/Cod Fiscal incorect!"}
                             << ok << none
                             << "Contracte importate: 0, refuzate: 1 (nu s-a scris "
                                "nimic)";
    // An impossible calendar day in DATACON.
    QTest::newRow("bad date") << "a.csv" << kHeader + row101With("15.01.2024", "31.02.2024")
                              << false << false
                              << QStringList{"rand 2: Data contractului este incorecta!"} << ok
                              << none << "Contracte importate: 0, refuzate: 1";
    // The penalty start is moved to a month before the first installment date, and the pair of
    // dates is refused.
    QTest::newRow("date out of order")
        << "a.csv" << kHeader + row101With("15.07.2024", "15.05.2024") << false << false
        << QStringList{"rand 2: Mai ganditi-va putin la datele astea...!"} << ok << none
        << "Contracte importate: 0, refuzate: 1";
    // A name of one blank counts as missing.
    QTest::newRow("missing name") << "a.csv" << kHeader + row101With("Popescu Ion", " ") << false
                                  << false << QStringList{"rand 2: Nume incorect!"} << ok << none
                                  << "Contracte importate: 0, refuzate: 1";
    // The "101," replacement turns the contract number into 101.5, refused with a message telling
    // the clerk to drop the decimals.
    QTest::newRow("number with a decimal")
        << "a.csv" << kHeader + row101With("101,", "101.5,") << false << false
        << QStringList{"rand 2: Numar contract: \"101.5\" nu este un numar intreg. Scrieti "
                       "numarul fara zecimale, de exemplu 15."}
        << ok << none << "Contracte importate: 0, refuzate: 1";
    // Control characters no table keeps are refused, not stored; tabs and line breaks are
    // blanks.
    QTest::newRow("NUL in a name")
        << "a.csv" << kHeader + row101With("Popescu Ion", QByteArray("Pope\0scu Ion", 12)) << false
        << false
        << QStringList{"rand 2: Numele si prenumele: textul contine un caracter de control (codul "
                       "0, pozitia 5), care nu se poate memora. Stergeti-l."}
        << ok << none << "Contracte importate: 0, refuzate: 1";
    // Positions are counted from 1: the NUL at index 5 of the remarks is reported as position 6,
    // just as the one at index 4 of the name was reported as 5.
    QTest::newRow("NUL in the remarks")
        << "a.csv" << kHeader + row101With("teren arabil", QByteArray("teren\0arabil", 12)) << false
        << false
        << QStringList{"rand 2: Observatii: textul contine un caracter de control (codul 0, "
                       "pozitia 6), care nu se poate memora. Stergeti-l."}
        << ok << none << "Contracte importate: 0, refuzate: 1";
    // The tab inside the name is taken as a blank, and the row is stored.
    QTest::newRow("tab in a name")
        << "a.csv" << kHeader + row101With("Popescu Ion", "Popescu\tIon") << false << false
        << QStringList() << ok << QList<qint64>{101} << "Contracte importate: 1, refuzate: 0";
    // Empty lines are passed over as they are read; the rows after them keep their numbers.
    QTest::newRow("thousands of empty lines")
        << "a.csv"
        << kHeader + kRow101 + QByteArray(5000, '\n') +
               QByteArray(kRow102).replace("2850312123459", "2850312123458") + QByteArray(3, '\n')
        << false << true << QStringList{"rand 5003: CNP/Cod Fiscal incorect!"} << ok
        << QList<qint64>{101} << "Contracte importate: 1, refuzate: 1";
    // A county the program does not know refuses the row.
    QTest::newRow("unknown county") << "a.csv" << kHeader + row101With("Cluj", "Transilvania")
                                    << false << false << QStringList{"rand 2: Judet necunoscut!"}
                                    << ok << none << "Contracte importate: 0, refuzate: 1";
    // The appended row has the number and date of the contract seeded by init and ends without a
    // line break, so the last line of a file is read without one.
    QTest::newRow("duplicate in folder")
        << "a.csv" << kHeader + kRow101 + "7,01.02.2020,ALT TITULAR,,,,,,,100,1,,,," << false
        << false << QStringList{"rand 3: Mai exista un contract activ cu acelasi numar!"} << ok
        << none << "Contracte importate: 0, refuzate: 1 (nu s-a scris nimic)";
    // The third data row repeats the number and date of the first with another holder; it is
    // refused within the same file, and skipInvalid stores the first two.
    QTest::newRow("duplicate in file")
        << "a.csv" << kHeader + kRow101 + kRow102 + row101With("Popescu Ion", "Alt Titular")
        << false << true << QStringList{"rand 4: Mai exista un contract activ cu acelasi numar!"}
        << ok << QList<qint64>{101, 102} << "Contracte importate: 2, refuzate: 1";
    // The same number on another day is accepted twice, so here duplicates are matched on number
    // and date together.
    QTest::newRow("same number another date")
        << "a.csv" << kHeader + kRow101 + row101With("15.01.2024", "16.01.2024") << false << false
        << QStringList() << ok << QList<qint64>{101, 101} << "Contracte importate: 2, refuzate: 0";
    // A file-level error such as an unknown header stops the import before any row is read; the
    // summary is then not compared.
    QTest::newRow("unknown column")
        << "a.csv" << QByteArray("NRCON,NUME,Telefon,NRRATE,RATA\n1,POP ION,0744,1,100\n") << false
        << false << QStringList() << "Coloana necunoscuta: \"Telefon\"" << none << "";
    // RATA must be named in the header; NRCON, NUME and NRRATE alone are not enough.
    QTest::newRow("missing required column")
        << "a.csv" << QByteArray("NRCON,NUME,NRRATE\n1,POP ION,1\n") << false << false
        << QStringList() << "Lipseste coloana RATA" << none << "";
    // Header names are matched without regard to case, so "nume" repeats NUME.
    QTest::newRow("column twice") << "a.csv" << QByteArray("NRCON,NUME,nume,NRRATE,RATA\n") << false
                                  << false << QStringList() << "Coloana NUME apare de doua ori"
                                  << none << "";
    // The header gets two unnamed columns. kRow101 stops before them and passes, while row 102
    // puts "extra" into the last of them and is refused.
    QTest::newRow("value in a column without a name")
        << "a.csv" << kHeader.trimmed() + ",,\n" + kRow101 + kRow102.trimmed() + ",,extra\n"
        << false << false << QStringList{"rand 3: Valoare intr-o coloana fara nume in primul rand!"}
        << ok << none << "Contracte importate: 0, refuzate: 1 (nu s-a scris nimic)";
    // A comma inside a quoted field stays in the field, and doubled quotes and a line break inside
    // quotes do not end the record. The bad row after it is still "rand 3", so the quoted line
    // break does not add a row.
    QTest::newRow("quoted fields and a line break inside quotes")
        << "a.csv"
        << kHeader +
               row101With("Str. Mare 1", "\"Str. Mare, nr. 1\"")
                   .replace("teren arabil", "\"zice \"\"da\"\"\nsi pleaca\"") +
               QByteArray(kRow102).replace("2850312123459", "2850312123458")
        << false << true << QStringList{"rand 3: CNP/Cod Fiscal incorect!"} << ok
        << QList<qint64>{101} << "Contracte importate: 1, refuzate: 1";
    // The byte order mark before the header is dropped, so the first column is still read as
    // NRCON.
    QTest::newRow("byte order mark")
        << "a.csv"
        << "\xEF\xBB\xBF" + kHeader + kRow101 << false << false << QStringList() << ok
        << QList<qint64>{101} << "Contracte importate: 1, refuzate: 0";
    // Every comma becomes a semicolon and the surface is written with a decimal comma; the
    // importer takes the semicolons as separators and still reads the surface.
    QTest::newRow("semicolons and decimal comma")
        << "a.csv"
        << QByteArray(kHeader).replace(',', ';') +
               QByteArray(kRow101).replace(',', ';').replace("120.5", "120,5")
        << false << false << QStringList() << ok << QList<qint64>{101}
        << "Contracte importate: 1, refuzate: 0";
    // kHeader + "\n" adds an empty line and ",,,," adds a row of empty cells; with CRLF line ends
    // throughout, both are passed over without a refusal.
    QTest::newRow("windows line ends and blank rows")
        << "a.csv"
        << QByteArray(kHeader + "\n" + kRow101 + ",,,,\n" + kRow102).replace("\n", "\r\n") << false
        << false << QStringList() << ok << QList<qint64>{101, 102}
        << "Contracte importate: 2, refuzate: 0";
    // The workbook from xlsFile: its second contract is refused for the CNP, and skipInvalid
    // stores the first.
    QTest::newRow("xls file") << "a.xls" << xlsFile() << false << true
                              << QStringList{"rand 3: CNP/Cod Fiscal incorect!"} << ok
                              << QList<qint64>{101} << "Contracte importate: 1, refuzate: 1";
    // With skipInvalid, the short CNP of contract 101 is refused and contract 102 is still stored.
    QTest::newRow("skip invalid") << "a.csv"
                                  << kHeader + row101With("1800101221144", "123") + kRow102 << false
                                  << true << QStringList{"rand 2: CNP/Cod Fiscal incorect!"} << ok
                                  << QList<qint64>{102} << "Contracte importate: 1, refuzate: 1";
    // A dry run reports what would be imported and writes nothing, so the storage snapshots must
    // not change.
    QTest::newRow("dry run") << "a.csv" << kHeader + kRow101 + kRow102 << true << false
                             << QStringList() << ok << none
                             << "Contracte de importat: 2, refuzate: 0 (proba, nu s-a scris nimic)";
    // The second row loses its name entirely; the dry run counts one row to import and one
    // refused.
    QTest::newRow("dry run with skip invalid")
        << "a.csv" << kHeader + kRow101 + row101With("Popescu Ion", "") << true << true
        << QStringList{"rand 3: Nume incorect!"} << ok << none
        << "Contracte de importat: 1, refuzate: 1 (proba, nu s-a scris nimic)";
    // The quote opened in row 3 reaches the end of the file, which is a file error naming that
    // row.
    QTest::newRow("quote left open")
        << "a.csv" << kHeader + kRow101 + "102,\"20.01.2024,IONESCU\n"
        << false << false << QStringList() << "Ghilimelele deschise in randul 3 nu se mai inchid"
        << none << "";
    // Anything after a closing quote and before the separator is a file error.
    QTest::newRow("text after a closing quote")
        << "a.csv" << kHeader + "\"101\"x,1\n"
        << false << false << QStringList() << "Randul 2: dupa ghilimelele de inchidere" << none
        << "";
    // A quote inside a name is part of it, so the commas after it still separate names.
    QTest::newRow("quote inside a header name")
        << "a.csv" << QByteArray("NU\"ME,NRCON\nx\";a;b;c\n") << false << false << QStringList()
        << "Coloana necunoscuta: \"NU\"ME\"." << none << "";
    // A byte that is not valid UTF-8 inside the name makes the whole file an error.
    QTest::newRow("not UTF-8") << "a.csv" << kHeader + row101With("Popescu", "Ro\xBAu") << false
                               << false << QStringList() << "nu este text UTF-8" << none << "";
    // A .xlsx name is refused as a format the importer cannot read.
    QTest::newRow("xlsx") << "a.xlsx" << QByteArray("PK\x03\x04 rest of a zip", 20) << false
                          << false << QStringList() << "Fisierele .xlsx nu pot fi citite" << none
                          << "";
    // A file named .xls whose bytes break off is reported as an unreadable Excel file.
    QTest::newRow("damaged xls") << "a.xls"
                                 << QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1 damaged", 16)
                                 << false << false << QStringList()
                                 << "Fisierul Excel nu poate fi citit" << none << "";
    // An empty file has no header line, which is reported as the error.
    QTest::newRow("empty file") << "a.csv" << QByteArray() << false << false << QStringList()
                                << "Primul rand al fisierului trebuie sa numeasca coloanele" << none
                                << "";
}

void ContractImportTest::importsOrWritesNothing()
{
    QFETCH(QString, fileName);
    QFETCH(QByteArray, bytes);
    QFETCH(bool, dryRun);
    QFETCH(bool, skipInvalid);
    QFETCH(QStringList, refused);
    QFETCH(QString, error);
    QFETCH(QList<qint64>, imported);
    QFETCH(QString, summary);

    // Names of the snapshots below, in the same order; they serve only as failure messages.
    const QStringList tables = {QStringLiteral("Contract"), QStringLiteral("Rate"),
                                QStringLiteral("LOG"), QStringLiteral("TVLO.set")};
    // Snapshots of the contract, installment and log tables and of the settings; comparing them
    // shows that a refused or dry-run import changed nothing, counters included.
    const auto tableStates = [this] {
        return QList<QByteArray>{TableState<Contract>(m_data), TableState<Installment>(m_data),
                                 TableState<LogEntry>(m_data), SettingsState(m_data)};
    };
    const QList<QByteArray> before = tableStates();

    ImportOptions options;
    options.dryRun = dryRun;
    options.skipInvalid = skipInvalid;
    const ImportReport report =
        ImportContracts(m_state, writeFile(fileName, bytes), options, m_feedback);

    QStringList lines;
    for (const RefusedRow &row : report.refused)
        lines.append(row.line());
    QCOMPARE(lines, refused);
    if (error.isEmpty())
        QCOMPARE(report.error, QString());
    else
        QVERIFY2(report.error.contains(error), qPrintable(report.error));
    // succeeded() is expected true only when there is no file error and either no row was refused
    // or skipInvalid let the rest through.
    QCOMPARE(report.succeeded(), error.isEmpty() && (refused.isEmpty() || skipInvalid));
    // The summary is compared only when the file could be read; a file error gives no summary.
    if (error.isEmpty())
        QCOMPARE(report.summary(), summary);
    QCOMPARE(report.imported, int(imported.size()));

    // When nothing is expected in storage, every snapshot must equal its state before the import.
    if (imported.isEmpty()) {
        const QList<QByteArray> after = tableStates();
        for (int i = 0; i < tables.size(); ++i)
            QVERIFY2(after[i] == before[i], qPrintable(tables[i]));
        return;
    }
    const QList<Contract> contracts = importedContracts(m_data.text());
    QList<qint64> numbers;
    for (const Contract &contract : contracts)
        numbers.append(contract.NRCON);
    QCOMPARE(numbers, imported);
    const QList<LogEntry> log = Table<LogEntry>(m_data).select({});
    // The log holds the seeded contract's entry first, then one entry per imported contract in the
    // order they were stored, which is why entry 1 + i belongs to contract i.
    QCOMPARE(log.size(), 1 + imported.size());
    for (int i = 0; i < contracts.size(); ++i) {
        const Contract &contract = contracts[i];
        // Each imported contract gets exactly NRRATE installment rows.
        QCOMPARE(Table<Installment>(m_data).selectByKey(&Installment::IDCON, contract.IDCON).size(),
                 qsizetype(contract.NRRATE));
        QCOMPARE(log[1 + i].ACTIUNE,
                 AddedContractLogText(QString::number(contract.NRCON), contract.DATACON.toDate(),
                                      contract.NUME));
    }
}

// The same contract typed into the dialog in another folder: the same rows, installments and
// change-log entry.
void ContractImportTest::addsWhatTheDialogAdds()
{
    // The address gets a doubled blank and a comma inside quotes, the remarks get outer blanks and
    // doubled quotes, and the surface gets four decimals; the checks below show what the import
    // keeps of each.
    const QByteArray row = row101With("Str. Mare 1", "\"Str.  Mare, nr. 1\"")
                               .replace("0,teren arabil", "0,\" teren \"\"arabil\"\" \"")
                               .replace(",120.5,", ",120.1235,");
    const ImportReport report = ImportContracts(
        m_state, writeFile(QStringLiteral("a.csv"), kHeader + row), ImportOptions(), m_feedback);
    QCOMPARE(report.refused, QList<RefusedRow>());
    QCOMPARE(report.imported, 1);
    // The import reports progress through m_feedback while it works.
    QVERIFY(!m_feedback.progressCalls().isEmpty());

    // A second folder where the same contract is added through the form path, for comparison.
    const DataSource typed = TablesSource(m_dir->filePath(QStringLiteral("typed")));
    createTables(typed.text());
    ProgramState typedState(m_clock);
    typedState.places.dataDir = typed;
    typedState.userIdentity = m_state.userIdentity;
    // The form holds the values as the import should end up with them: upper case, with the
    // surface as text.
    ContractForm form = NewContractForm(kToday, 12);
    form.number = QStringLiteral("101");
    form.contractDate = QDate(2024, 1, 15);
    form.name = QStringLiteral("POPESCU ION");
    form.cnp = QStringLiteral("1800101221144");
    form.rol = QStringLiteral("R1");
    form.address = QStringLiteral("STR.  MARE, NR. 1");
    form.locality = QStringLiteral("DEJ");
    form.county = QStringLiteral("CLUJ");
    form.surface = QStringLiteral("120.1235");
    form.value = QStringLiteral("1000");
    form.duration = QStringLiteral("3");
    form.firstInstallmentDate = QDate(2024, 6, 15);
    form.penaltyStart = QDate(2024, 7, 15);
    form.remarks = QStringLiteral(" teren \"arabil\" ");
    // The imported folder drew IDCON 2 after the contract it held.
    DataSettings(typed).SetCounter(QStringLiteral("IDCON"), QStringLiteral("2"));
    // Added only if the form passes, so b is made exactly as a clerk's entry would be.
    QVERIFY(!ValidateContractForm(form, typed, -1));
    AddContract(typedState, form, m_feedback);

    const QList<Contract> imported = importedContracts(m_data.text());
    const QList<Contract> expected = Table<Contract>(typed).select({});
    QCOMPARE(imported.size(), 1);
    QCOMPARE(expected.size(), 1);
    const Contract &a = imported.first();
    const Contract &b = expected.first();
    // Equal only because the typed folder's counter was set above.
    QCOMPARE(a.IDCON, b.IDCON);
    // Both paths collapse the doubled blank to one and keep the comma that came from the quoted
    // field.
    QCOMPARE(a.ADRESA, QStringLiteral("STR. MARE, NR. 1"));
    // The quotes and the outer blanks are gone from the imported remarks, and the form path gives
    // the same text.
    QCOMPARE(a.OBS, QStringLiteral("teren arabil"));
    // The surface keeps all four decimals.
    QCOMPARE(a.SUPRAFT, 120.1235);
    // The text fields of both rows are compared pairwise; one pair type serves for all of them.
    for (const auto &[x, y] : {std::pair{a.NUME, b.NUME},
                               {a.CNP, b.CNP},
                               {a.ROL, b.ROL},
                               {a.ADRESA, b.ADRESA},
                               {a.LOC, b.LOC},
                               {a.JUD, b.JUD},
                               {a.MONEDA, b.MONEDA},
                               {a.TIPRATA, b.TIPRATA},
                               {a.OBS, b.OBS},
                               {a.ACTIV, b.ACTIV}})
        QCOMPARE(x, y);
    QCOMPARE(a.NRCON, b.NRCON);
    QCOMPARE(a.DATACON, b.DATACON);
    QCOMPARE(a.NRRATE, b.NRRATE);
    QCOMPARE(a.SUPRAFT, b.SUPRAFT);
    QCOMPARE(a.RATA, b.RATA);
    QCOMPARE(a.DATARATA1, b.DATARATA1);
    QCOMPARE(a.DATAPEN1, b.DATAPEN1);
    QCOMPARE(a.TIPPENAL, b.TIPPENAL);
    QCOMPARE(a.StopPen, b.StopPen);

    // One line of text per installment (number, due day, penalty day and computed amount), so the
    // schedules of the two folders compare as lists.
    const auto installments = [](const DataSource &dataDir, qint64 id) {
        QStringList rows;
        for (const Installment &rate :
             Table<Installment>(dataDir).selectByKey(&Installment::IDCON, id))
            rows.append(QStringLiteral("%1 %2 %3 %4")
                            .arg(rate.NRRATA)
                            .arg(rate.DATARATA.value())
                            .arg(rate.DATAPEN.value())
                            .arg(rate.RATACALC.value()));
        return rows;
    };
    // The same schedule in both folders: three installments, as the row's NRRATE gives.
    QCOMPARE(installments(m_data, a.IDCON), installments(typed, b.IDCON));
    QCOMPARE(installments(m_data, a.IDCON).size(), 3);
    // The last log entry of each folder is the one for the added contract, and the two texts must
    // match.
    QCOMPARE(Table<LogEntry>(m_data).select({}).last().ACTIUNE,
             Table<LogEntry>(typed).select({}).last().ACTIUNE);
}

void ContractImportTest::missingColumnsAndEmptyCellsTakeTheDialogsDefaults()
{
    // Header names carry blanks and mixed case, yet are matched to their columns. Contract 5
    // leaves LOC, JUD and DATACON empty, and contract 6 writes its county with non-ASCII letters.
    const QByteArray file = "nrcon , Nume,NRRATE,RATA,LOC,JUD,DATACON\n"
                            "5,POP ANA,2,100,,,\n"
                            "6,POP ION,2,100,GILAU,BISTRI\xC8\x9A"
                            "A-N\xC4\x82S\xC4\x82UD,\n";
    // Default ImportOptions: no dry run, no skipping, no mapping.
    const ImportReport report =
        ImportContracts(m_state, writeFile(QStringLiteral("a.csv"), file), {}, m_feedback);
    QCOMPARE(report.error, QString());
    QCOMPARE(report.refused, QList<RefusedRow>());
    const QList<Contract> contracts = importedContracts(m_data.text());
    QCOMPARE(contracts.size(), 2);
    const Contract &row = contracts.first();
    // DATACON and DATARATA1 default to today and DATAPEN1 to one month later.
    QCOMPARE(row.DATACON.toDate(), kToday);
    QCOMPARE(row.DATARATA1.toDate(), kToday);
    QCOMPARE(row.DATAPEN1.toDate(), QDate(2024, 4, 10));
    // LOC and JUD come from the settings written in init.
    QCOMPARE(row.LOC, QStringLiteral("DEJ"));
    QCOMPARE(row.JUD, QStringLiteral("CLUJ"));
    QCOMPARE(row.SUPRAFT, 0.0);
    QCOMPARE(row.MONEDA, QStringLiteral("LEI"));
    QCOMPARE(row.TIPRATA, QStringLiteral("AN"));
    // TIPPENAL is 0 and StopPen is kNoStopDate when their columns are absent.
    QCOMPARE(row.TIPPENAL, qint64(0));
    QCOMPARE(row.StopPen, kNoStopDate);
    // A file with no CNP column is accepted and stores an empty CNP.
    QCOMPARE(row.CNP, QString());
    QCOMPARE(contracts[1].LOC, QStringLiteral("GILAU"));
    // The county is stored in its plain upper-case form, without diacritics.
    QCOMPARE(contracts[1].JUD, QStringLiteral("BISTRITA-NASAUD"));
}

// Mapping text pairs a file header with a column as header=COLUMN. Pairs may be separated by
// commas, semicolons or line breaks, blanks around either side are dropped, and case does not
// matter.
void ContractImportTest::mappingNamesOtherHeaders_data()
{
    QTest::addColumn<QString>("mapping");
    QTest::addColumn<QString>("error");

    QTest::newRow("commas") << "Nume titular=NUME,Cod=cnp, Nr. contract = NRCON,Rata anuala=RATA,"
                               "Ani=NRRATE"
                            << QString();
    QTest::newRow("lines and semicolons")
        << "nume TITULAR=NUME\nCod=CNP;Nr. contract=NRCON\r\nRata anuala=RATA;Ani=NRRATE;"
        << QString();
    // A pair without "=" is an error.
    QTest::newRow("no equals sign") << "Nume titular NUME"
                                    << "nu are forma";
    // A mapped name that is not a column is an error.
    QTest::newRow("no such column") << "Nume titular=TITULAR"
                                    << "nu este o coloana";
    // Headers left out of the mapping are unknown columns, and the first such header is reported.
    QTest::newRow("header left unmapped") << "Nume titular=NUME"
                                          << "Coloana necunoscuta: \"Nr. contract\"";
}

void ContractImportTest::mappingNamesOtherHeaders()
{
    QFETCH(QString, mapping);
    QFETCH(QString, error);
    // None of these headers is a column name, so every one needs the mapping.
    const QByteArray file = "Nr. contract,Nume titular,Cod,Rata anuala,Ani\n"
                            "9,Pop Ana,2850312123459,250,4\n";
    ImportOptions options;
    options.mapping = mapping;
    const ImportReport report =
        ImportContracts(m_state, writeFile(QStringLiteral("a.csv"), file), options, m_feedback);
    if (!error.isEmpty()) {
        QVERIFY2(report.error.contains(error), qPrintable(report.error));
        QCOMPARE(importedContracts(m_data.text()).size(), 0);
        return;
    }
    QCOMPARE(report.error, QString());
    const QList<Contract> contracts = importedContracts(m_data.text());
    QCOMPARE(contracts.size(), 1);
    // The holder's name is stored in upper case.
    QCOMPARE(contracts.first().NUME, QStringLiteral("POP ANA"));
    QCOMPARE(contracts.first().CNP, QStringLiteral("2850312123459"));
    QCOMPARE(contracts.first().RATA, Amount(250));
    QCOMPARE(contracts.first().NRRATE, qint64(4));
}

// The import needs no widgets, so the run uses a core application without a GUI.
QTEST_GUILESS_MAIN(ContractImportTest)
#include "contract_import_test.moc"
