/*
 * Tests the calculation sheet of one contract. CalculationEvents turns a contract and its history
 * into dated events. CalculationRows walks those events into rows that carry a running balance and
 * penalty. CalculationHeader gives the header texts, and BuildCalculationSheet fills the
 * spreadsheet template through a TExportXLSModel and reports through the feedback. The row tests
 * flatten each row with rowText and compare it with expected strings. The report tests run the
 * whole build in a fixture data directory and read back the opened file, either with the workbook
 * reader or through LibreOffice.
 */
#include "amount_compare.h"
#include "libreoffice_convert.h"
#include "payments/penalty.h"
#include "report_fixture.h"
#include "reports/calculation_sheet.h"
#include "scripted_feedback.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

using F = ReportFixture;

// One sheet line as "date|explanation|added|paid|balance|penalty|penalty paid|penalty balance|
// days|months", an empty field for an empty cell.
QString number(qint64 count)
{
    return QString::number(count);
}
// Together with the qint64 overload, this lets one generic lambda in rowText format both optional
// counts and optional amounts.
QString number(Amount amount)
{
    return AmountText(amount);
}

QString rowText(const SheetRow &r)
{
    // The overload of number is picked from the optional's value type; an empty optional gives an
    // empty field, which is how a blank cell shows in the expected strings, such as the missing
    // day count on a due line.
    auto opt = [](const auto &v) { return v ? number(*v) : QString(); };
    // Fields that are not optional are always formatted, so zero amounts read 0; only the balance,
    // penalty balance, day and month counts can be blank.
    return QStringList{DayText(r.DATASTAB),    r.EXPLIC,       AmountText(r.ADDCUR),
                       AmountText(r.PLATACUR), opt(r.SOLDCUR), AmountText(r.ADDPEN),
                       AmountText(r.PLATAPEN), opt(r.SOLDPEN), opt(r.NRZILE),
                       opt(r.NRLUNI)}
        .join(QLatin1Char('|'));
}

// The contract of the worked example: 1000 a year for two years from 01.03.2020, penalised
// from 01.04.2020.
Contract exampleContract(DayNumber stop = kNoStopDate)
{
    // DATAPEN1 falls one month after DATARATA1, the same as installment 1's penalty day in
    // exampleHistory; StopPen stays kNoStopDate unless a stop day is passed.
    Contract c;
    c.IDCON = 1;
    c.NRCON = 12;
    c.DATACON = F::day(20, 2, 2020);
    c.NRRATE = 2;
    c.RATA = Amount(1000);
    c.MONEDA = QStringLiteral("RON");
    c.NUME = QStringLiteral("Popescu Ion");
    c.DATARATA1 = F::day(1, 3, 2020);
    c.DATAPEN1 = F::day(1, 4, 2020);
    c.StopPen = stop;
    return c;
}

// IDRATA and NRRATA both take the installment number, and RATAINI and RATACALC both take 1000, the
// contract's RATA.
Installment installment(qint64 number, DayNumber imposed, DayNumber penalised)
{
    Installment r;
    r.IDCON = 1;
    r.IDRATA = number;
    r.NRRATA = number;
    r.DATARATA = imposed;
    r.DATAPEN = penalised;
    r.RATAINI = r.RATACALC = Amount(1000);
    return r;
}

// Lines with the same document, day and number form one receipt; the events merge them into one
// line, as the payment-on-the-due-day row shows.
PaymentLine payment(const QString &doc, DayNumber day, qint64 number, qint64 sum, qint64 penalty)
{
    PaymentLine p;
    p.IDCON = 1;
    p.DOCJUS = doc;
    p.DATACHIT = day;
    p.NRCHIT = number;
    p.SUMA = Amount(sum);
    p.PENAL = Amount(penalty);
    return p;
}

// PELUNA is left at its default, which the sheet shows as "0% pe luna".
PenaltyRate penaltyRate(DayNumber from, double perDay)
{
    PenaltyRate r;
    r.DATASTAB = from;
    r.PEZI = perDay;
    return r;
}

ContractHistory exampleHistory()
{
    ContractHistory h;
    h.installments = {installment(1, F::day(1, 3, 2020), F::day(1, 4, 2020)),
                      installment(2, F::day(1, 3, 2021), F::day(1, 4, 2021))};
    // The only rate is dated before every installment, so it opens the sheet as kOpening; at 0.1 %
    // a day on 1000 it accrues 1 per day.
    h.penaltyRates = {penaltyRate(F::day(1, 1, 2010), 0.1)};
    return h;
}

// CalculationRows takes the rates as a PenaltyRateTable rather than the history's list, so each
// rate's day, daily and monthly values are copied in.
PenaltyRateTable ratesOf(const ContractHistory &h)
{
    PenaltyRateTable table;
    for (const PenaltyRate &r : h.penaltyRates)
        table.add({r.DATASTAB, r.PEZI, r.PELUNA});
    return table;
}

// The worked example stored in a data directory and its sheet built on 15.05.2021.
struct ExampleSheetRun
{
    enum Template { WithTemplate, WithoutTemplate };

    // Sets today, stores the contract and its installments in the fixture's data directory, and
    // then builds the sheet. The filler's open callback only records the path, so the tests can
    // read the produced file without starting a viewer.
    explicit ExampleSheetRun(Template withTemplate = WithTemplate)
    {
        f.setToday(15, 5, 2021);
        f.addPenaltyRate(F::day(1, 1, 2010), 0.1);
        const Contract contract = exampleContract();
        Table<Contract>(f.state.places.dataDir).insert(contract);
        Table<Installment>(f.state.places.dataDir).insert(exampleHistory().installments);
        // Removing the template makes the build take its path for a missing template.
        if (withTemplate == WithoutTemplate)
            QFile::remove(f.state.places.dataFilesDir() + QStringLiteral("/FisaCalcul.xls"));
        TExportXLSModel filler(QString(), [&](const QString &path) { opened << path; });
        BuildCalculationSheet(f.state, filler, feedback, contract);
    }

    ReportFixture f;
    QStringList opened;
    ScriptedFeedback feedback;
};

// The rate line that opens the sheet: its balance, penalty balance, day and month cells are blank
// and its amounts are 0.
const QString kOpening =
    QStringLiteral("01.01.2010|Stabilire Penalitati: 0.1% pe zi, 0% pe luna|0|0||0|0|||");

} // namespace

class CalculationSheetTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void rows_data();
    void rows();
    void eventsOrderedAndMerged();
    void header();
    void sheetReport();
    void sheetReadByLibreOffice();
    void missingTemplateRemovesWorkingTables();
};

// Each row gives a contract, its history, the day the sheet is built and the expected rows as
// rowText strings.
void CalculationSheetTest::rows_data()
{
    QTest::addColumn<Contract>("contract");
    QTest::addColumn<ContractHistory>("history");
    QTest::addColumn<DayNumber>("today");
    QTest::addColumn<QStringList>("expected");

    const ContractHistory example = exampleHistory();
    const DayNumber may15 = F::day(15, 5, 2021);
    // Penalties 335 (335 days at 0.1 % on 1000), 30 (30 days on 2000 less the 1000 falling
    // due) and 90 (45 days on 2000).
    QTest::newRow("worked example")
        << exampleContract() << example << may15
        << QStringList{kOpening,
                       "01.03.2020|Impunere Rata 1|1000|0|1000|0|0|0|0|0",
                       "31.03.2020|Scadenta Rata 1|0|0|1000|0|0|0||0",
                       "01.03.2021|Impunere Rata 2|1000|0|2000|335|0|335|335|12",
                       "31.03.2021|Scadenta Rata 2|0|0|2000|30|0|365|30|0",
                       "15.05.2021|Sold la zi|0|0|2000|90|0|455|45|2"};

    // With StopPen on 31.03.2021, the closing line still counts 45 days but accrues 0, so the
    // penalty balance stays at 335 + 30 = 365.
    QTest::newRow("stopped on the last event")
        << exampleContract(F::day(31, 3, 2021)) << example << may15
        << QStringList{kOpening,
                       "01.03.2020|Impunere Rata 1|1000|0|1000|0|0|0|0|0",
                       "31.03.2020|Scadenta Rata 1|0|0|1000|0|0|0||0",
                       "01.03.2021|Impunere Rata 2|1000|0|2000|335|0|335|335|12",
                       "31.03.2021|Scadenta Rata 2|0|0|2000|30|0|365|30|0",
                       "15.05.2021|Sold la zi|0|0|2000|0|0|365|45|2"};

    // One receipt over both installments is one line; paid on the due day, after the due event.
    ContractHistory paid = example;
    paid.payments = {payment("Chitanta", F::day(31, 3, 2021), 7, 600, 300),
                     payment("Chitanta", F::day(31, 3, 2021), 7, 400, 35)};
    // The two lines of receipt 7 merge into 1000 paid and 335 of penalty paid, leaving 2000 - 1000
    // = 1000 owed and 365 - 335 = 30 of penalty. The receipt line counts 0 days after the due line
    // of the same day, and then 45 days on 1000 add 45, for a total of 75.
    QTest::newRow("payment on the due day")
        << exampleContract() << paid << may15
        << QStringList{kOpening,
                       "01.03.2020|Impunere Rata 1|1000|0|1000|0|0|0|0|0",
                       "31.03.2020|Scadenta Rata 1|0|0|1000|0|0|0||0",
                       "01.03.2021|Impunere Rata 2|1000|0|2000|335|0|335|335|12",
                       "31.03.2021|Scadenta Rata 2|0|0|2000|30|0|365|30|0",
                       "31.03.2021|Chitanta nr.7|0|1000|1000|0|335|30|0|0",
                       "15.05.2021|Sold la zi|0|0|1000|45|0|75|45|2"};

    // A balance at or below zero accrues nothing: paid ahead, the contract owes no penalty.
    ContractHistory ahead = example;
    ahead.payments = {payment("Chitanta", F::day(1, 3, 2020), 1, 2000, 0)};
    // Paying 2000 on the day of the first imposition leaves -1000, and the second imposition
    // brings the balance to 0, so every penalty cell stays 0 while the day counts still run.
    QTest::newRow("paid in advance")
        << exampleContract() << ahead << may15
        << QStringList{kOpening,
                       "01.03.2020|Impunere Rata 1|1000|0|1000|0|0|0|0|0",
                       "01.03.2020|Chitanta nr.1|0|2000|-1000|0|0|0|0|0",
                       "31.03.2020|Scadenta Rata 1|0|0|-1000|0|0|0||0",
                       "01.03.2021|Impunere Rata 2|1000|0|0|0|0|0|335|12",
                       "31.03.2021|Scadenta Rata 2|0|0|0|0|0|0|30|0",
                       "15.05.2021|Sold la zi|0|0|0|0|0|0|45|2"};

    // Paid down below the installment that falls due: the stretch before its due day is free.
    ContractHistory partly = example;
    partly.payments = {payment("Chitanta", F::day(15, 3, 2021), 3, 1500, 335)};
    // After the receipt, 500 remains, which is below the 1000 falling due, so the 16 days up to
    // 31.03 accrue 0. The 45 days on 500 at 0.1 % give 22.5, shown as 23, and the penalty balance
    // is 28 + 23 = 51.
    QTest::newRow("paid below the installment falling due")
        << exampleContract() << partly << may15
        << QStringList{kOpening,
                       "01.03.2020|Impunere Rata 1|1000|0|1000|0|0|0|0|0",
                       "31.03.2020|Scadenta Rata 1|0|0|1000|0|0|0||0",
                       "01.03.2021|Impunere Rata 2|1000|0|2000|335|0|335|335|12",
                       "15.03.2021|Chitanta nr.3|0|1500|500|28|335|28|14|0",
                       "31.03.2021|Scadenta Rata 2|0|0|500|0|0|28|16|0",
                       "15.05.2021|Sold la zi|0|0|500|23|0|51|45|2"};

    // No rate before the penalty start: the first imposition opens the sheet and still
    // counts in the balance.
    ContractHistory lateRate = example;
    lateRate.penaltyRates = {penaltyRate(F::day(1, 1, 2021), 0.1)};
    // The penalty start on 01.04.2020 gets a 0 % rate line of its own. The real rate from
    // 01.01.2021 then accrues 59 days (January's 31 and February's 28) on 1000 up to the second
    // imposition, giving 59 + 30 + 90 = 179.
    QTest::newRow("no rate before the penalty start")
        << exampleContract() << lateRate << may15
        << QStringList{
               "01.03.2020|Impunere Rata 1|1000|0|1000|0|0|0|0|0",
               "31.03.2020|Scadenta Rata 1|0|0|1000|0|0|0||0",
               "01.04.2020|Stabilire Penalitati: 0% pe zi, 0% pe luna|0|0|1000|0|0|0|1|1",
               "01.01.2021|Stabilire Penalitati: 0.1% pe zi, 0% pe luna|0|0|1000|0|0|0|275|9",
               "01.03.2021|Impunere Rata 2|1000|0|2000|59|0|59|59|2",
               "31.03.2021|Scadenta Rata 2|0|0|2000|30|0|89|30|0",
               "15.05.2021|Sold la zi|0|0|2000|90|0|179|45|2"};

    // An inflation change shows only its day and text; the penalty runs across it.
    ContractHistory inflation = example;
    InflationRate rate;
    rate.DATASTAB = F::day(1, 6, 2020);
    rate.VALOARE = 2.5;
    inflation.inflationRates = {rate};
    // The inflation line is blank like kOpening, and the 335 days between the first due line and
    // the second imposition are still counted as one stretch.
    QTest::newRow("inflation change")
        << exampleContract() << inflation << may15
        << QStringList{kOpening,
                       "01.03.2020|Impunere Rata 1|1000|0|1000|0|0|0|0|0",
                       "31.03.2020|Scadenta Rata 1|0|0|1000|0|0|0||0",
                       "01.06.2020|Stabilire Rata Inflatie: 2.5%|0|0||0|0|||",
                       "01.03.2021|Impunere Rata 2|1000|0|2000|335|0|335|335|12",
                       "31.03.2021|Scadenta Rata 2|0|0|2000|30|0|365|30|0",
                       "15.05.2021|Sold la zi|0|0|2000|90|0|455|45|2"};

    // Nothing imposed yet: the rate in force and a closing line of zeros. Installment 2 is
    // imposed but due only tomorrow: no due line dated after today.
    const DayNumber early = F::day(29, 2, 2020);
    // The expected day and month counts are computed from the rate's day rather than written out.
    QTest::newRow("first installment in the future")
        << exampleContract() << example << early
        << QStringList{kOpening, QStringLiteral("29.02.2020|Sold la zi|0|0|0|0|0|0|%1|%2")
                                     .arg(early.daysSince(F::day(1, 1, 2010)))
                                     .arg(MonthsBetween(early, F::day(1, 1, 2010)))};
    // On 30.03.2021 the second installment is not yet due: 29 days since its imposition at 2 per
    // day give 58, and the penalty balance is 335 + 58 = 393.
    QTest::newRow("due tomorrow") << exampleContract() << example << F::day(30, 3, 2021)
                                  << QStringList{
                                         kOpening,
                                         "01.03.2020|Impunere Rata 1|1000|0|1000|0|0|0|0|0",
                                         "31.03.2020|Scadenta Rata 1|0|0|1000|0|0|0||0",
                                         "01.03.2021|Impunere Rata 2|1000|0|2000|335|0|335|335|12",
                                         "30.03.2021|Sold la zi|0|0|2000|58|0|393|29|0"};
}

void CalculationSheetTest::rows()
{
    QFETCH(Contract, contract);
    QFETCH(ContractHistory, history);
    QFETCH(DayNumber, today);
    QFETCH(QStringList, expected);
    // Events are built first so that the expected number of progress steps can be derived from
    // them.
    const QList<SheetEvent> events = CalculationEvents(contract, history, today);
    int steps = 0;
    const QList<SheetRow> rows =
        CalculationRows(events, ratesOf(history), contract.StopPen, today, [&] { ++steps; });
    QStringList got;
    for (const SheetRow &r : rows)
        got << rowText(r);
    QCOMPARE(got, expected);
    // One progress step is expected per event, less one when the first event is not an imposition;
    // in every row but "no rate before the penalty start" the first event is the opening rate.
    QCOMPARE(steps, events.size() - (events.first().TIP == SheetEventKind::Imposed ? 0 : 1));
}

// Rates, inflation changes and payments are given out of order, and the expected list shows them
// sorted by day and, within a day, by kind: 1 rate, 2 inflation, 3 imposition, 4 due, 5 payment.
void CalculationSheetTest::eventsOrderedAndMerged()
{
    Contract contract = exampleContract();
    contract.NRRATE = 3;
    ContractHistory h = exampleHistory();
    h.installments.append(installment(3, F::day(1, 3, 2022), F::day(1, 4, 2022)));
    // The rates dated 01.04.2020 (the first installment's penalty day) and 01.04.2022 (the
    // third's) produce no event, while the rates of 2010 and 31.03.2021 do.
    h.penaltyRates = {penaltyRate(F::day(31, 3, 2021), 0.2), penaltyRate(F::day(1, 1, 2010), 0.1),
                      penaltyRate(F::day(1, 4, 2020), 0.3), penaltyRate(F::day(1, 4, 2022), 0.4)};
    InflationRate inside, before;
    inside.DATASTAB = F::day(15, 6, 2020);
    inside.VALOARE = 5.5;
    before.DATASTAB = F::day(1, 1, 2009);
    h.inflationRates = {inside, before};
    // The two "Chitanta" lines numbered 7 merge into 1000 with 20 of penalty; the "Ordin de plata"
    // numbered 7 stays separate because its document differs.
    h.payments = {payment("Chitanta", F::day(10, 4, 2021), 8, 50, 0),
                  payment("Chitanta", F::day(31, 3, 2021), 7, 300, 20),
                  payment("Ordin de plata", F::day(31, 3, 2021), 7, 100, 0),
                  payment("Chitanta", F::day(31, 3, 2021), 7, 700, 0)};
    // Built as of 01.05.2021, the third installment, imposed in 2022, has no events, and the
    // inflation rate of 2009 is absent from the expected list.
    const QList<SheetEvent> events = CalculationEvents(contract, h, F::day(1, 5, 2021));
    QStringList got;
    for (const SheetEvent &e : events)
        got << QStringLiteral("%1 %2 %3 %4/%5/%6")
                   .arg(DayText(e.DATASTAB))
                   .arg(int(e.TIP))
                   .arg(e.EXPLIC)
                   .arg(AmountText(e.ADDCUR))
                   .arg(AmountText(e.PLATACUR))
                   .arg(AmountText(e.PLATAPEN));
    // Rates dated on the first or last penalty start are in no event.
    const QStringList expected{
        "01.01.2010 1 Stabilire Penalitati: 0.1% pe zi, 0% pe luna 0/0/0",
        "01.03.2020 3 Impunere Rata 1 1000/0/0",
        "31.03.2020 4 Scadenta Rata 1 1000/0/0",
        "15.06.2020 2 Stabilire Rata Inflatie: 5.5% 0/0/0",
        "01.03.2021 3 Impunere Rata 2 1000/0/0",
        "31.03.2021 1 Stabilire Penalitati: 0.2% pe zi, 0% pe luna 0/0/0",
        "31.03.2021 4 Scadenta Rata 2 1000/0/0",
        "31.03.2021 5 Chitanta nr.7 0/1000/20",
        "31.03.2021 5 Ordin de plata nr.7 0/100/0",
        "10.04.2021 5 Chitanta nr.8 0/50/0",
    };
    QCOMPARE(got, expected);
}

// The header is a list of pairs whose second member is the text; the checks read entries 0, 1, 3
// and 4.
void CalculationSheetTest::header()
{
    const auto plain = CalculationHeader(exampleContract(), F::day(15, 5, 2021));
    QCOMPARE(plain[0].second, QStringLiteral("La data de 15.05.2021"));
    QCOMPARE(plain[1].second, QStringLiteral("1000.00"));
    QCOMPARE(plain[3].second, QStringLiteral("Titular : Popescu Ion"));
    QCOMPARE(plain[4].second, QStringLiteral("Contract : 12 / 20.02.2020"));
    // A contract with a stop day gets the stop day appended to the day line.
    const auto stopped =
        CalculationHeader(exampleContract(F::day(1, 2, 2021)), F::day(15, 5, 2021));
    QCOMPARE(stopped[0].second,
             QStringLiteral("La data de 15.05.2021;    penalitati oprite la data de 01.02.2021"));
}

void CalculationSheetTest::sheetReport()
{
    // Builds the worked example with the template present.
    const ExampleSheetRun run;
    const ReportFixture &f = run.f;
    const QStringList &opened = run.opened;
    const ScriptedFeedback &feedback = run.feedback;
    // A build that succeeds asks no question, closes its progress window, and opens exactly one
    // file.
    QVERIFY(feedback.questions().isEmpty());
    QVERIFY(!feedback.progressShown());
    QCOMPARE(feedback.progressCalls().first().text, QStringLiteral("Calculez Contractul..."));
    QCOMPARE(opened.size(), 1);
    QFile file(opened[0]);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // Cells are addressed from zero: row 2, column 1 holds the day line, and row 8 is the sheet's
    // ninth row.
    auto book = XlsWorkbook::fromBytes(file.readAll(), nullptr);
    QVERIFY(book);
    QCOMPARE(book->cellText(2, 1), QStringLiteral("La data de 15.05.2021"));
    QCOMPARE(book->cellText(4, 4), QStringLiteral("1000.00"));
    // Row 9 on: the opening line with nothing but its date and text, zeros left empty.
    QCOMPARE(book->cellText(8, 2), QStringLiteral("Stabilire Penalitati: 0.1% pe zi, 0% pe luna"));
    QCOMPARE(book->cellText(8, 5), QString());
    QCOMPARE(book->cellText(9, 2), QStringLiteral("Impunere Rata 1"));
    QCOMPARE(book->cellText(9, 8), QString());
    QCOMPARE(book->cellText(13, 2), QStringLiteral("Sold la zi"));
    // Column 10 of the closing line holds the penalty balance 455, and column 0 holds its row
    // number 6, counted from the opening rate line.
    QCOMPARE(book->cellNumber(13, 10), std::optional<double>(455));
    QCOMPARE(book->cellNumber(13, 0), std::optional<double>(6));
    // The working .dbf tables made in the temp folder are gone once the sheet is built.
    QCOMPARE(QDir(f.state.places.tempFolder()).entryList({QStringLiteral("*.dbf")}, QDir::Files),
             QStringList());
}

void CalculationSheetTest::missingTemplateRemovesWorkingTables()
{
    // Without FisaCalcul.xls no file is opened; the failure comes as one question, and the working
    // tables are still removed from the temp folder, which itself remains.
    const ExampleSheetRun run(ExampleSheetRun::WithoutTemplate);
    QVERIFY(run.opened.isEmpty());
    QVERIFY(!run.feedback.progressShown());
    QCOMPARE(run.feedback.questions().size(), 1);
    QVERIFY(run.feedback.questions()[0].text.startsWith(
        QStringLiteral("Raportul nu poate fi realizat!")));
    const QDir temp(run.f.state.places.tempFolder());
    QVERIFY(temp.exists());
    QCOMPARE(temp.entryList({QStringLiteral("*.dbf")}, QDir::Files), QStringList());
}

// The worked example as LibreOffice shows it: zeros as empty cells, dates in the template's
// short date format, whole numbers.
void CalculationSheetTest::sheetReadByLibreOffice()
{
    // Skipped where no soffice program is found.
    if (libreoffice::program().isEmpty())
        QSKIP("LibreOffice (soffice) is not installed");
    const ExampleSheetRun run;
    const QStringList &opened = run.opened;
    QCOMPARE(opened.size(), 1);

    QTemporaryDir home;
    QVERIFY(home.isValid());
    // Each sheet row is returned as a comma-separated line, with trailing empty cells dropped and
    // texts that contain commas quoted.
    const QStringList lines = libreoffice::onlySheetRows(home.path(), opened[0]);
    QVERIFY(lines.size() > 14);
    QCOMPARE(lines[1], QStringLiteral(",FISA DE CALCUL CONTRACT CONCESIUNE"));
    QCOMPARE(lines[2], QStringLiteral(",La data de 15.05.2021"));
    QCOMPARE(lines[3], QStringLiteral(",Titular : Popescu Ion"));
    QCOMPARE(lines[4], QStringLiteral(",Contract : 12 / 20.02.2020,,Suma,1000.00,RON"));
    // The column order here is number, day, text, added, paid, balance, days, months, penalty,
    // penalty paid, penalty balance, which differs from the order of SheetRow.
    const QStringList expected{
        QStringLiteral("1,01.01.2010,\"Stabilire Penalitati: 0.1% pe zi, 0% pe luna\""),
        QStringLiteral("2,01.03.2020,Impunere Rata 1,1000,,1000"),
        QStringLiteral("3,31.03.2020,Scadenta Rata 1,,,1000"),
        QStringLiteral("4,01.03.2021,Impunere Rata 2,1000,,2000,335,12,335,,335"),
        QStringLiteral("5,31.03.2021,Scadenta Rata 2,,,2000,30,,30,,365"),
        QStringLiteral("6,15.05.2021,Sold la zi,,,2000,45,2,90,,455"),
        QString(), // the formatted row below the template row
    };
    for (int i = 0; i < expected.size(); ++i)
        QCOMPARE(lines[8 + i], expected[i]);
}

// No widgets are needed, so the test runs without a GUI application.
QTEST_GUILESS_MAIN(CalculationSheetTest)
#include "calculation_sheet_test.moc"
