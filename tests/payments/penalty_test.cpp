/*
 * Checks the penalty arithmetic, a dated rate history turned into a factor over a span of days.
 * PenaltyFactor reads that factor from a PenaltyRateTable, given an as-of day, a start day and a
 * stop day. PenaltyAmount applies the factor to a base. InstallmentFigures derives an
 * installment's remainder and penalties, and TotalsOf sums them over a list of installments. The
 * data-driven cases feed each rate history through these calls. The last tests add rows out of
 * order, load a table from storage, and load a damaged file.
 */
#include "payments/penalty.h"
#include "storage/server/server_schema.h"
#include "storage/tables.h"
#include "test_data_source.h"

#include <QTemporaryDir>
#include <QtTest>

namespace {

// Parses dd.MM.yyyy; a malformed literal trips the assertion in debug builds rather than yielding
// an invalid day.
DayNumber day(const char *text)
{
    const QDate date = QDate::fromString(QString::fromLatin1(text), QStringLiteral("dd.MM.yyyy"));
    Q_ASSERT(date.isValid());
    return DayNumber::fromDate(date);
}

using Rows = QList<PenaltyRateTable::Row>;

// The shipped history of penalty rates.
Rows defaultRows()
{
    return {
        {day("07.05.1999"), 0.3, 0},  {day("01.08.2000"), 0.15, 0}, {day("29.10.2001"), 0.1, 0},
        {day("01.09.2002"), 0.07, 0}, {day("01.01.2003"), 0.06, 0}, {day("01.09.2005"), 0.05, 0},
        {day("01.01.2006"), 0.1, 2},  {day("01.07.2010"), 0, 2},    {day("01.01.2015"), 0, 1}};
}

// Monthly surcharges only: 2 % from the day after 01.07.2010, 1 % from the day after 01.01.2015.
Rows monthlyRows()
{
    return {{day("01.07.2010"), 0, 2}, {day("01.01.2015"), 0, 1}};
}

// Daily penalties only, changing from 0.06 % to 0.05 % after 01.09.2005.
Rows dailyRows()
{
    return {{day("01.01.2003"), 0.06, 0}, {day("01.09.2005"), 0.05, 0}};
}

// Fills only the four fields the penalty code reads here: value due, amount paid, carried penalty
// and ULTIMA.
Installment installment(qint64 ratacalc, qint64 achitat, qint64 penalrest, DayNumber ultima)
{
    Installment row;
    row.RATACALC = Amount(ratacalc);
    row.ACHITAT = Amount(achitat);
    row.PENALREST = Amount(penalrest);
    row.ULTIMA = ultima;
    return row;
}

} // namespace

// Registration lets DayNumber and Installment be used as data-table columns and fetched with
// QFETCH.
Q_DECLARE_METATYPE(DayNumber)
Q_DECLARE_METATYPE(Installment)

class PenaltyTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void factor_data();
    void factor();
    void installmentFigures_data();
    void installmentFigures();
    void totalsOverContract();
    void rowsAreKeptInDateOrder();
    void loadReadsTableAndGrowsPastFifty();
    void loadFromDamagedTableRaises();
};

// Each case gives the history, the caller's start day, the as-of day and the stop day, and the
// expected factor and its penalty on a base of 1000 lei.
void PenaltyTest::factor_data()
{
    // In each row the second value is a daily percent and the third a monthly percent, as the
    // cases below bear out.
    QTest::addColumn<Rows>("rows");
    QTest::addColumn<DayNumber>("start");
    QTest::addColumn<DayNumber>("asOf");
    QTest::addColumn<DayNumber>("stop");
    QTest::addColumn<double>("expected");
    QTest::addColumn<Amount>("penaltyOn1000");

    // The details window passes ULTIMA - 1 as the start.
    QTest::newRow("two months at 1 %") << monthlyRows() << day("30.03.2016") << day("10.05.2016")
                                       << kNoStopDate << 0.02 << Amount(20);
    // A month counts when the calendar month changes, so 31.03 to 01.04 is one month while 30.03
    // to 31.03 is none.
    QTest::newRow("month counted from 31.03 to 01.04")
        << monthlyRows() << day("31.03.2016") << day("01.04.2016") << kNoStopDate << 0.01
        << Amount(10);
    QTest::newRow("one day inside a month") << monthlyRows() << day("30.03.2016")
                                            << day("31.03.2016") << kNoStopDate << 0.0 << Amount(0);
    // 14 days at 0.06 % (19.08 through 01.09, start day included) plus 9 at 0.05 % give 0.0084 +
    // 0.0045 = 0.0129; 12.9 lei rounds to 13.
    QTest::newRow("crossing counts the start day once")
        << dailyRows() << day("19.08.2005") << day("10.09.2005") << kNoStopDate << 0.0129
        << Amount(13);
    // With no crossing only the 13 days after the start count: 13 × 0.06 % = 0.0078, and 7.8 lei
    // rounds to 8.
    QTest::newRow("as-of on the change day is no crossing")
        << dailyRows() << day("19.08.2005") << day("01.09.2005") << kNoStopDate << 0.0078
        << Amount(8);
    // 31 days at 0.1 % plus one month change at 2 % give 0.031 + 0.02.
    QTest::newRow("days and months of one row")
        << defaultRows() << day("14.03.2006") << day("14.04.2006") << kNoStopDate << 0.051
        << Amount(51);
    // The debts list passes ULTIMA itself, one day fewer.
    QTest::newRow("debts list start") << defaultRows() << day("15.03.2006") << day("14.04.2006")
                                      << kNoStopDate << 0.05 << Amount(50);
    // 245 days at 0.06 % (31.12.2004 counted), 122 at 0.05 %, 9 at 0.1 % and no whole month.
    QTest::newRow("three segments") << defaultRows() << day("31.12.2004") << day("10.01.2006")
                                    << kNoStopDate << 0.147 + 0.061 + 0.009 << Amount(217);
    // First stretch: 62 days at 0.1 % and 3 months at 2 % (months counted from 30.04);
    // then 54 months at 2 % and one month at 1 %.
    QTest::newRow("months of the first stretch from the day before the start")
        << defaultRows() << day("01.05.2010") << day("15.02.2015") << kNoStopDate
        << 0.062 + 0.06 + 1.08 + 0.01 << Amount(1212);
    // A stop before the as-of day ends the span there, leaving only the March-to-April change.
    QTest::newRow("stop inside the period")
        << monthlyRows() << day("30.03.2016") << day("10.05.2016") << day("30.04.2016") << 0.01
        << Amount(10);
    QTest::newRow("stop after the as-of day does not lengthen")
        << monthlyRows() << day("30.03.2016") << day("15.04.2016") << day("30.06.2016") << 0.01
        << Amount(10);
    // A stop on or before the start leaves no span at all.
    QTest::newRow("stop on the start day")
        << monthlyRows() << day("30.03.2016") << day("10.05.2016") << day("30.03.2016") << 0.0
        << Amount(0);
    QTest::newRow("stop before the start")
        << monthlyRows() << day("30.03.2016") << day("10.05.2016") << day("01.01.2016") << 0.0
        << Amount(0);
    // The stop cuts the second segment to 4 days: 0.0084 + 4 × 0.0005.
    QTest::newRow("stop inside a crossing") << dailyRows() << day("19.08.2005") << day("10.09.2005")
                                            << day("05.09.2005") << 0.0084 + 0.002 << Amount(10);
    // The change day belongs to the earlier segment, so stopping there matches an as-of on the
    // change day.
    QTest::newRow("stop on the change day ends before it")
        << dailyRows() << day("19.08.2005") << day("10.09.2005") << day("01.09.2005") << 0.0078
        << Amount(8);
    // The DATASTAB day itself is charged at the zero row.
    QTest::newRow("zero row before the first row")
        << dailyRows() << day("30.12.2002") << day("10.01.2003") << kNoStopDate << 0.0054
        << Amount(5);
    // With as-of on the first row's day, the whole span lies in the zero-rate row.
    QTest::newRow("as-of on the first row's day")
        << dailyRows() << day("30.12.2002") << day("01.01.2003") << kNoStopDate << 0.0 << Amount(0);
    QTest::newRow("as-of before the first row")
        << monthlyRows() << day("01.01.2010") << day("30.06.2010") << kNoStopDate << 0.0
        << Amount(0);
    // An empty history, or an as-of before the start, yields zero rather than a negative factor.
    QTest::newRow("empty history")
        << Rows() << day("30.03.2016") << day("10.05.2016") << kNoStopDate << 0.0 << Amount(0);
    QTest::newRow("as-of before the start") << monthlyRows() << day("10.05.2016")
                                            << day("30.03.2016") << kNoStopDate << 0.0 << Amount(0);
    // The second of two rows on one day wins, since the 0.04 % row covers no days and the result
    // equals the plain crossing case.
    QTest::newRow("rows on one day give an empty segment")
        << Rows{{day("01.01.2003"), 0.06, 0},
                {day("01.09.2005"), 0.04, 0},
                {day("01.09.2005"), 0.05, 0}}
        << day("19.08.2005") << day("10.09.2005") << kNoStopDate << 0.0129 << Amount(13);
}

void PenaltyTest::factor()
{
    QFETCH(Rows, rows);
    QFETCH(DayNumber, start);
    QFETCH(DayNumber, asOf);
    QFETCH(DayNumber, stop);
    QFETCH(double, expected);
    QFETCH(Amount, penaltyOn1000);

    // Factor is compared within 1e-12 because the expected sums are built from decimal fractions.
    const PenaltyRateTable table(rows);
    const double factor = PenaltyFactor(table, asOf, start, stop);
    QVERIFY2(qAbs(factor - expected) < 1e-12,
             qPrintable(QStringLiteral("factor %1, expected %2").arg(factor).arg(expected)));
    // The amount is the factor on 1000 lei rounded to a whole leu, as the expected column shows.
    QCOMPARE(PenaltyAmount(table, Amount(1000), asOf, start, stop), penaltyOn1000);
}

void PenaltyTest::installmentFigures_data()
{
    QTest::addColumn<Rows>("rows");
    QTest::addColumn<Installment>("row");
    QTest::addColumn<DayNumber>("asOf");
    QTest::addColumn<DayNumber>("stop");
    QTest::addColumn<Amount>("restanta");
    QTest::addColumn<Amount>("penalcur");
    QTest::addColumn<Amount>("penaltot");
    QTest::addColumn<Amount>("deachitat");

    // The start is ULTIMA minus one, so 31.03 gives the 30.03 span of two month changes: 2 % of
    // 1000.
    QTest::newRow("unpaid") << monthlyRows() << installment(1000, 0, 0, day("31.03.2016"))
                            << day("10.05.2016") << kNoStopDate << Amount(1000) << Amount(20)
                            << Amount(20) << Amount(1020);
    QTest::newRow("ULTIMA counted from the day before")
        << monthlyRows() << installment(1000, 0, 0, day("01.04.2016")) << day("01.04.2016")
        << kNoStopDate << Amount(1000) << Amount(10) << Amount(10) << Amount(1010);
    // RESTANTA 1000 - 400 = 600, PENALCUR 2 % of 600 = 12, PENALTOT 12 + 15 = 27, DEACHITAT 600 +
    // 27 = 627.
    QTest::newRow("partly paid, penalty left over")
        << monthlyRows() << installment(1000, 400, 15, day("31.03.2016")) << day("10.05.2016")
        << kNoStopDate << Amount(600) << Amount(12) << Amount(27) << Amount(627);
    // With nothing outstanding no new penalty accrues, and only the carried PENALREST is due.
    QTest::newRow("paid in full leaves PENALREST")
        << monthlyRows() << installment(1000, 1000, 7, day("31.03.2016")) << day("10.05.2016")
        << kNoStopDate << Amount(0) << Amount(0) << Amount(7) << Amount(7);
    // Paid beyond its value after a downward indexation: a negative base accrues nothing.
    QTest::newRow("overpaid") << monthlyRows() << installment(1000, 1100, 4, day("31.03.2016"))
                              << day("10.05.2016") << kNoStopDate << Amount(-100) << Amount(0)
                              << Amount(4) << Amount(-96);
    // The stop keeps one month change, 10, and PENALTOT adds the carried 3.
    QTest::newRow("stop date") << monthlyRows() << installment(1000, 0, 3, day("31.03.2016"))
                               << day("10.05.2016") << day("30.04.2016") << Amount(1000)
                               << Amount(10) << Amount(13) << Amount(1013);
    // ULTIMA 20.08 starts the span on 19.08, reproducing the 0.0129 crossing on 1000.
    QTest::newRow("crossing") << dailyRows() << installment(1000, 0, 0, day("20.08.2005"))
                              << day("10.09.2005") << kNoStopDate << Amount(1000) << Amount(13)
                              << Amount(13) << Amount(1013);
    // 25 days at 0.05 % of 200 is 2.5 lei exactly: halves go up.
    QTest::newRow("half a leu goes up")
        << Rows{{day("01.01.2003"), 0.05, 0}} << installment(200, 0, 0, day("01.02.2005"))
        << day("25.02.2005") << kNoStopDate << Amount(200) << Amount(3) << Amount(3) << Amount(203);
    // ULTIMA after the as-of day gives a start later than as-of, so no penalty accrues.
    QTest::newRow("not yet penalised")
        << monthlyRows() << installment(1000, 0, 0, day("01.06.2016")) << day("10.05.2016")
        << kNoStopDate << Amount(1000) << Amount(0) << Amount(0) << Amount(1000);
}

void PenaltyTest::installmentFigures()
{
    QFETCH(Rows, rows);
    QFETCH(Installment, row);
    QFETCH(DayNumber, asOf);
    QFETCH(DayNumber, stop);

    // Expected values are compared by column name with QTEST, so no fetch is needed for them.
    const InstallmentFigures figures(PenaltyRateTable(rows), row, asOf, stop);
    QTEST(figures.RESTANTA, "restanta");
    QTEST(figures.PENALCUR, "penalcur");
    QTEST(figures.PENALTOT, "penaltot");
    QTEST(figures.DEACHITAT, "deachitat");
}

void PenaltyTest::totalsOverContract()
{
    const PenaltyRateTable table(monthlyRows());
    const QList<Installment> rows = {
        installment(1000, 0, 0, day("31.03.2016")),    // 1000 + 20
        installment(1000, 400, 15, day("31.03.2016")), // 600 + 15 + 12
        installment(1000, 1000, 7, day("31.03.2016")), // 0 + 7
        installment(1000, 0, 0, day("01.06.2016")),    // 1000, not yet penalised
    };
    // Remainder 1000 + 600 + 0 + 1000 = 2600, penalties 20 + 27 + 7 + 0 = 54, and toPay is their
    // sum.
    const InstallmentTotals totals = TotalsOf(table, rows, day("10.05.2016"), kNoStopDate);
    QCOMPARE(totals.remainder, Amount(2600));
    QCOMPARE(totals.penalties, Amount(54));
    QCOMPARE(totals.toPay(), Amount(2654));

    // With the stop on 30.04 each base earns one month at 1 %: 10, 15 + 6, 7 and 0.
    const InstallmentTotals stopped = TotalsOf(table, rows, day("10.05.2016"), day("30.04.2016"));
    QCOMPARE(stopped.penalties, Amount(10 + 15 + 6 + 7));
    // An empty installment list totals zero.
    QCOMPARE(TotalsOf(table, {}, day("10.05.2016"), kNoStopDate).toPay(), Amount(0));
}

void PenaltyTest::rowsAreKeptInDateOrder()
{
    // Rows are added newest first to check that the table sorts by DATASTAB.
    PenaltyRateTable table;
    table.add({day("01.01.2015"), 0, 1});
    table.add({day("01.07.2010"), 0, 2});
    QCOMPARE(table.size(), 2);
    // Slot 0 holds an implicit zero row at day 0, and size counts only the added rows, which start
    // at slot 1.
    QCOMPARE(table.slot(0).DATASTAB, DayNumber(0));
    QCOMPARE(table.slot(0).PELUNA, 0.0);
    QCOMPARE(table.slot(1).DATASTAB, day("01.07.2010"));
    QCOMPARE(table.slot(2).DATASTAB, day("01.01.2015"));
    // The sorted table charges 1 % per month change after 01.01.2015, giving the 0.02 of the
    // monthly case.
    QCOMPARE(PenaltyFactor(table, day("10.05.2016"), day("30.03.2016"), kNoStopDate), 0.02);
    // Clearing removes the added rows, and the factor then drops to zero as for an empty history.
    table.clear();
    QVERIFY(table.isEmpty());
    QCOMPARE(PenaltyFactor(table, day("10.05.2016"), day("30.03.2016"), kNoStopDate), 0.0);
}

void PenaltyTest::loadReadsTableAndGrowsPastFifty()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const DataSource source = TestDataSource(dir.path());
    // On a server the schema is set up first; otherwise the table lives in the temporary folder.
    if (TestsOnServer())
        EnsureServerSchema(source.text());
    const Table<PenaltyRate> penalist(source);
    penalist.create();

    // Sixty rows written newest first; the newest is the only one that charges.
    QList<PenaltyRate> rows;
    // Sixty rows, more than fifty, 30 days apart, written in descending date order with ids 60
    // down to 1.
    for (int i = 59; i >= 0; --i)
        rows.append({i + 1, day("01.01.1990").plusDays(i * 30), 0, 0});
    // The first row appended (i = 59) is the newest, so only the last segment charges.
    rows.first().PELUNA = 1;
    penalist.insert(rows);

    const PenaltyRateTable table = LoadPenaltyRates(source);
    QCOMPARE(table.size(), 60);
    // Slots 1 to 60 must hold strictly ascending days after loading, whatever the stored order.
    for (qsizetype slot = 2; slot <= table.size(); ++slot)
        QVERIFY(table.slot(slot - 1).DATASTAB < table.slot(slot).DATASTAB);
    const DayNumber newest = day("01.01.1990").plusDays(59 * 30);
    QCOMPARE(table.slot(60).DATASTAB, newest);
    // Three months from the newest day are three month changes at 1 %, giving 0.03.
    QCOMPARE(PenaltyFactor(table, AddCalendarMonths(newest, 3), newest, kNoStopDate), 0.03);

    // Removing with an empty filter is expected to clear the table, so a reload is empty.
    penalist.remove({});
    QVERIFY(LoadPenaltyRates(source).isEmpty());
}

void PenaltyTest::loadFromDamagedTableRaises()
{
    // The damaged-file case needs a file on disk, so it does not apply when tests run on a server.
    if (TestsOnServer())
        QSKIP("The bytes of a damaged PenalIst.DBF: a server keeps no file");
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QFile file(dir.filePath(QStringLiteral("PenalIst.DBF")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The file holds bytes that do not form a valid table, so loading it must fail.
    file.write(QByteArray(7, '\x03') + QByteArray("not a table at all"));
    file.close();
    // Loading the folder must throw StorageError, not return an empty or partial table.
    QVERIFY_THROWS_EXCEPTION(StorageError, LoadPenaltyRates(DataSource::folder(dir.path())));
}

// Runs the tests without a GUI application; the moc include supplies the slot metadata.
QTEST_GUILESS_MAIN(PenaltyTest)
#include "penalty_test.moc"
