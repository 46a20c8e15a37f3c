/*
 * Checks that each set of chart figures agrees with the report it summarises: the ageing totals
 * against the ageing report's column sums and the debts list, the places and the largest debtors
 * against the debts list's lines, and each month's receipts against that month's payments
 * register. Every test builds a fresh ReportFixture, so no data carries over between tests. The
 * helpers in the anonymous namespace write contracts straight into the contract table and run the
 * chart and list builders, each with its own ScriptedFeedback.
 */
#include "report_fixture.h"
#include "reports/address_locality.h"
#include "reports/ageing_report.h"
#include "reports/debt_charts.h"
#include "reports/debts_list.h"
#include "reports/payments_register.h"
#include "scripted_feedback.h"

#include <QMap>
#include <QTest>
#include <algorithm>

namespace {

using F = ReportFixture;

// Writes one active contract whose number equals its id, dated 1.2.2019; an empty locality leaves
// the place to be found from the address alone.
void addContract(const ReportFixture &f, qint64 id, const QString &name, const QString &cnp,
                 const QString &address, const QString &locality)
{
    Contract c;
    c.IDCON = id;
    c.NRCON = id;
    c.DATACON = F::day(1, 2, 2019);
    c.NUME = name;
    c.CNP = cnp;
    c.ADRESA = address;
    c.LOC = locality;
    c.ACTIV = QStringLiteral("DA");
    Table<Contract>(f.state.places.dataDir).insert(c);
}

// Holders in three places written in several ways, one holder with contracts in two of them,
// two holders of one name, lines in every age band, one line only current, penalties left
// unpaid and penalties running; as of 15.05.2024.
void addCouncil(ReportFixture &f)
{
    f.addPenaltyRate(F::day(1, 1, 2010), 0.1);
    addContract(f, 1, QStringLiteral("POPA ION"), QStringLiteral("1700101123456"),
                QStringLiteral("Bradu, str. Morii 4"), QStringLiteral("BRADU"));
    // Same holder and code as contract 1 but another place: the address names no village, so this
    // contract can only be placed through its locality value.
    addContract(f, 2, QStringLiteral("POPA ION"), QStringLiteral("1700101123456"),
                QStringLiteral("STR. LUNCII NR. 7"), QStringLiteral("Valea Mare"));
    // Same name as contracts 1 and 2 but another code, so the charts must keep this holder apart.
    addContract(f, 3, QStringLiteral("POPA ION"), QStringLiteral("1800101123457"),
                QStringLiteral("  BRADU , nr. 12"), QString());
    addContract(f, 4, QStringLiteral("ENE ANA"), QStringLiteral("2700101123458"),
                QStringLiteral("VALEA MARE, NR. 3"), QString());
    // No address and no locality, so no place can be derived for this holder.
    addContract(f, 5, QStringLiteral("DOBRE VASILE"), QStringLiteral("1600101123459"), QString(),
                QString());
    addContract(f, 6, QStringLiteral("MARIN ELENA"), QStringLiteral("2600101123450"),
                QStringLiteral("bradu, str. Noua 1"), QString());
    f.addInstallment(1, F::day(1, 3, 2024), F::day(1, 5, 2024), F::day(1, 5, 2024), 1000, 0, 0);
    f.addInstallment(1, F::day(1, 3, 2023), F::day(1, 4, 2023), F::day(1, 4, 2023), 700, 100, 25);
    f.addInstallment(2, F::day(1, 1, 2024), F::day(1, 2, 2024), F::day(1, 2, 2024), 400, 0, 0);
    f.addInstallment(3, F::day(1, 10, 2023), F::day(1, 11, 2023), F::day(1, 11, 2023), 300, 0, 0);
    f.addInstallment(4, F::day(1, 3, 2024), F::day(1, 4, 2024), F::day(1, 4, 2024), 2500, 500, 0);
    f.addInstallment(4, F::day(1, 3, 2022), F::day(1, 4, 2022), F::day(1, 4, 2022), 90, 0, 7);
    f.addInstallment(5, F::day(1, 3, 2024), F::day(1, 6, 2024), F::day(1, 6, 2024), 5000, 0, 0);
    f.addInstallment(6, F::day(1, 12, 2023), F::day(1, 1, 2024), F::day(1, 1, 2024), 150, 0, 0);
}

DebtChartData chartData(const ReportFixture &f, DayNumber asOf)
{
    ScriptedFeedback feedback;
    return DebtChartsAsOf(f.state.places, asOf, feedback);
}

QList<DebtLine> debtLines(const ReportFixture &f, DayNumber asOf)
{
    ScriptedFeedback feedback;
    return DebtLines(f.state.places, asOf, feedback);
}

// What a holder owes past due: RESTANTA plus PENTOTAL, with CURENT left out; the place and
// largest-debtor checks compare against this sum.
qint64 owed(const DebtLine &line)
{
    return (line.RESTANTA + line.PENTOTAL).value();
}

} // namespace

class DebtChartsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void ageingTotalsAreTheAgeingReportsColumnSums_data();
    void ageingTotalsAreTheAgeingReportsColumnSums();
    void placesSumTheDebtsListByTheirContractsAddress();
    void largestDebtorsAreTheDebtsListsHoldersByTotal();
    void onlyTheTwentyLargestDebtorsAreKept();
    void receiptsOfEachMonthAreThoseOfItsPaymentsRegister();
};

void DebtChartsTest::ageingTotalsAreTheAgeingReportsColumnSums_data()
{
    // Three as-of days move lines between the bands and change the penalties, so the sums are
    // checked under each.
    QTest::addColumn<DayNumber>("asOf");
    QTest::newRow("every band") << F::day(15, 5, 2024);
    QTest::newRow("before most penalty starts") << F::day(15, 3, 2024);
    QTest::newRow("years later") << F::day(15, 5, 2026);
}

void DebtChartsTest::ageingTotalsAreTheAgeingReportsColumnSums()
{
    QFETCH(DayNumber, asOf);
    ReportFixture f;
    addCouncil(f);
    ScriptedFeedback feedback;
    // The expected totals are built column by column from the ageing report itself, so the chart
    // must match it for whatever band split kAgeBands sets.
    const QList<AgeingRow> rows = AgeingRows(f.state.places, asOf, feedback);
    AgeingTotals expected;
    for (const AgeingRow &row : rows) {
        for (int band = 0; band < kAgeBands; ++band)
            expected.arrears[size_t(band)] += row.arrears[size_t(band)];
        expected.CURENT += row.CURENT;
        expected.PENTOTAL += row.PENTOTAL;
    }
    const AgeingTotals totals = chartData(f, asOf).ageing;
    for (int band = 0; band < kAgeBands; ++band)
        QCOMPARE(totals.arrears[size_t(band)], expected.arrears[size_t(band)]);
    QCOMPARE(totals.CURENT, expected.CURENT);
    QCOMPARE(totals.PENTOTAL, expected.PENTOTAL);
    qint64 listTotal = 0;
    // A second check: the grand total must also equal CURENT plus RESTANTA plus PENTOTAL over
    // every debts-list line, tying the ageing figures to the debts list.
    for (const DebtLine &line : debtLines(f, asOf))
        listTotal += (line.CURENT + line.RESTANTA + line.PENTOTAL).value();
    QCOMPARE(totals.total().value(), listTotal);
}

void DebtChartsTest::placesSumTheDebtsListByTheirContractsAddress()
{
    ReportFixture f;
    addCouncil(f);
    const DayNumber asOf = F::day(15, 5, 2024);
    // Each holder's lines on the debts list, by the holder's name and code; POPA ION of the
    // first code owes in two places, so his two contracts are counted apart by their amounts.
    QMap<QString, qint64> listByHolder;
    for (const DebtLine &line : debtLines(f, asOf))
        listByHolder[line.NUME + QLatin1Char('/') + line.CNP] += owed(line);

    const DebtChartData data = chartData(f, asOf);
    QMap<QString, qint64> byPlace;
    // Keyed by the place's written name; QMap sorts keys by UTF-16 code unit, so "VALEA MARE"
    // comes before "bradu" in the key list.
    for (const LocalityDebt &place : data.localities)
        byPlace.insert(place.locality, place.total().value());
    // "Bradu", "  BRADU " and "bradu" are one place, written as the first of its contracts on the
    // list (MARIN ELENA's) has it.
    QCOMPARE(byPlace.keys(), (QStringList{QStringLiteral("VALEA MARE"), QStringLiteral("bradu")}));

    ScriptedFeedback feedback;
    qint64 popaBradu = 0;
    qint64 popaValeaMare = 0;
    // Walks each contract with its debt line; only contracts 1 and 2 (POPA ION of the first code)
    // add to the two sums, and every other contract adds zero.
    ForEachDebtLine(f.state.places, asOf, feedback,
                    [&](const DebtContract &contract, const DebtLine &line) {
                        (contract.IDCON == 1 ? popaBradu : popaValeaMare) +=
                            contract.IDCON <= 2 ? owed(line) : 0;
                    });
    // Splitting that holder's total by contract must lose nothing against the holder's whole
    // debts-list total.
    QCOMPARE(popaBradu + popaValeaMare,
             listByHolder.value(QStringLiteral("POPA ION/1700101123456")));
    // Bradu gathers contract 1, contract 3 and MARIN ELENA's contract, each spelling the village
    // differently; Valea Mare gathers contract 2, through its locality value, and ENE ANA's.
    QCOMPARE(byPlace.value(QStringLiteral("bradu")),
             popaBradu + listByHolder.value(QStringLiteral("POPA ION/1800101123457")) +
                 listByHolder.value(QStringLiteral("MARIN ELENA/2600101123450")));
    QCOMPARE(byPlace.value(QStringLiteral("VALEA MARE")),
             popaValeaMare + listByHolder.value(QStringLiteral("ENE ANA/2700101123458")));
    // DOBRE VASILE, without an address, owes only a current installment: no place shows it.
    QVERIFY(!byPlace.contains(QString()));
    // The largest place first.
    QVERIFY(data.localities.first().total() >= data.localities.last().total());
    // Exactly two places exist, so their RESTANTA must add up to every line's arrears; DOBRE
    // VASILE has no arrears, so leaving him out of the places drops nothing.
    QCOMPARE(data.localities.first().RESTANTA + data.localities.last().RESTANTA, [&] {
        Amount arrears(0);
        for (const DebtLine &line : debtLines(f, asOf))
            arrears += line.RESTANTA;
        return arrears;
    }());
}

void DebtChartsTest::largestDebtorsAreTheDebtsListsHoldersByTotal()
{
    ReportFixture f;
    addCouncil(f);
    const DayNumber asOf = F::day(15, 5, 2024);
    // Keyed by name and code together, so the two POPA ION holders stay apart; holders owing
    // nothing past due are skipped.
    QMap<QPair<QString, QString>, qint64> listByHolder;
    for (const DebtLine &line : debtLines(f, asOf)) {
        if (owed(line) != 0)
            listByHolder[qMakePair(line.NUME, line.CNP)] += owed(line);
    }
    QList<QPair<qint64, QPair<QString, QString>>> expected;
    for (auto it = listByHolder.cbegin(); it != listByHolder.cend(); ++it)
        expected.append({it.value(), it.key()});
    // Largest total first; equal totals fall back to name, then code, ascending.
    std::sort(expected.begin(), expected.end(), [](const auto &a, const auto &b) {
        return a.first != b.first ? a.first > b.first : a.second < b.second;
    });

    const QList<DebtorDebt> debtors = chartData(f, asOf).largestDebtors;
    QCOMPARE(debtors.size(), expected.size());
    QCOMPARE(debtors.size(), 4); // the two POPA ION apart, the current-only holder left out
    for (qsizetype i = 0; i < debtors.size(); ++i) {
        QCOMPARE(debtors[i].NUME, expected[i].second.first);
        QCOMPARE(debtors[i].CNP, expected[i].second.second);
        QCOMPARE(debtors[i].total().value(), expected[i].first);
    }
}

void DebtChartsTest::onlyTheTwentyLargestDebtorsAreKept()
{
    ReportFixture f;
    f.addPenaltyRate(F::day(1, 1, 2010), 0);
    // With kLargestDebtorCount at twenty, 23 holders owe 100 to 2300 in steps of 100, except
    // holder 7, whose 700 becomes 500; the zero penalty rate keeps each total equal to its one
    // installment.
    for (int i = 1; i <= kLargestDebtorCount + 3; ++i) {
        addContract(f, i, QStringLiteral("TITULAR %1").arg(i, 2, 10, QLatin1Char('0')),
                    QString::number(i), QStringLiteral("SAT %1, NR. 1").arg(i % 3), QString());
        // Two holders owe 500: the one of the smaller name goes first.
        f.addInstallment(i, F::day(1, 3, 2023), F::day(1, 4, 2023), F::day(1, 4, 2023),
                         i == 7 ? 500 : i * 100, 0, 0);
    }
    const QList<DebtorDebt> debtors = chartData(f, F::day(15, 5, 2024)).largestDebtors;
    QCOMPARE(debtors.size(), kLargestDebtorCount);
    // Sorted, holders 23 down to 8 fill places 0 to 15 (2300 to 800), holder 6 place 16 (600),
    // holders 5 and 7 places 17 and 18 (500 each) and holder 4 place 19 (400); the 300, 200 and
    // 100 fall off.
    QCOMPARE(debtors.first().total(), Amount(2300));
    QCOMPARE(debtors.last().total(), Amount(400));
    QCOMPARE(debtors[17].NUME, QStringLiteral("TITULAR 05"));
    QCOMPARE(debtors[18].NUME, QStringLiteral("TITULAR 07"));
    QCOMPARE(debtors[18].total(), Amount(500));
}

void DebtChartsTest::receiptsOfEachMonthAreThoseOfItsPaymentsRegister()
{
    ReportFixture f;
    addContract(f, 1, QStringLiteral("POPA ION"), QStringLiteral("1"), QString(), QString());
    addContract(f, 2, QStringLiteral("ENE ANA"), QStringLiteral("2"), QString(), QString());
    const QString receipt = QStringLiteral("Chitanta");
    const QString order = QStringLiteral("Ordin de plata");
    f.addPayment(1, 1, receipt, F::day(31, 5, 2022), 1, 999, 99);   // the month before the first
    f.addPayment(2, 1, receipt, F::day(1, 6, 2022), 2, 100, 10);    // the first month's first day
    f.addPayment(3, 2, order, F::day(30, 6, 2022), 3, 50, 0);       // its last day
    f.addPayment(4, 9, receipt, F::day(15, 6, 2022), 4, 7000, 700); // a removed contract
    f.addPayment(5, 2, order, F::day(29, 2, 2024), 5, 300, 30);
    f.addPayment(6, 1, receipt, F::day(1, 5, 2024), 6, 40, 4);
    f.addPayment(7, 1, receipt, F::day(31, 5, 2024), 7, 60, 6);  // after today, in its month
    f.addPayment(8, 1, receipt, F::day(1, 6, 2024), 8, 800, 80); // the next month

    // kReceiptMonths whole months ending with the as-of day's month; the checks below pin them to
    // June 2022 through May 2024.
    const QList<MonthReceipts> months =
        ReceiptsByMonth(f.state.places.dataDir, F::day(15, 5, 2024));
    QCOMPARE(months.size(), kReceiptMonths);
    QCOMPARE(months.first().month, QDate(2022, 6, 1));
    QCOMPARE(months.last().month, QDate(2024, 5, 1));
    for (const MonthReceipts &month : months) {
        const QDate last = month.month.addMonths(1).addDays(-1);
        Amount sums(0), penalties(0);
        for (const RegisterLine &line :
             RegisterLines(f.state.places.dataDir, DayNumber::fromDate(month.month),
                           DayNumber::fromDate(last), kAnyDocumentType)) {
            sums += line.SUMA;
            penalties += line.PENAL;
        }
        QCOMPARE(month.SUMA, sums);
        QCOMPARE(month.PENAL, penalties);
    }
    // June 2022: 100+10 and 50+0 give 160; the 7000+700 paid on contract 9, which has no contract
    // row, is not counted.
    QCOMPARE(months.first().total(), Amount(160));
    // Index 20 is February 2024: one payment order of 300 and 30, dated on the leap day.
    QCOMPARE(months[20].total(), Amount(330));
    // May 2024: 40+4 and 60+6 give 110, the 31 May payment counted though it falls after the as-of
    // day; the 1 June one is not.
    QCOMPARE(months.last().total(), Amount(110));
}

QTEST_GUILESS_MAIN(DebtChartsTest)
#include "debt_charts_test.moc"
