/*
 * Checks GenerateSchedule, which writes one Installment row per year of a contract's terms into
 * the Installment table. Before each test, init makes a new temporary folder, builds a data source
 * on it with TablesSource and creates an empty Installment table. After each test, cleanup
 * releases that source so open connections don't pile up across tests. Each test then reads the
 * rows back with select and checks them against its inputs: dates as DayText strings, NRRATA
 * numbering, IDRATA ids drawn from the settings counter, and the stored amounts.
 */
#include "../support/amount_compare.h"
#include "contracts/schedule.h"
#include "storage/settings.h"
#include "storage/tables.h"
#include "tables_on_both.h"

#include <QTemporaryDir>
#include <QTest>

namespace {

DayNumber day(int year, int month, int dayOfMonth)
{
    return DayNumber::fromDate(QDate(year, month, dayOfMonth));
}

// Renders one DayNumber column of every row as text through a pointer to member, so one helper
// serves DATARATA, DATAPEN and ULTIMA; the list keeps the rows' order, so each comparison also
// checks the order select returns.
QStringList texts(const QList<Installment> &rows, DayNumber Installment::*member)
{
    QStringList result;
    for (const Installment &row : rows)
        result.append(DayText(row.*member));
    return result;
}

} // namespace

class ScheduleTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup() { ReleaseTablesSource(m_data); }

    void dates_data();
    void dates();
    void idsAndAmounts();
    void longestContract();
    void otherContractsUntouched();

private:
    // Held by pointer so init can replace it with a new folder for each test; replacing it
    // destroys the previous QTemporaryDir, which removes that folder.
    std::unique_ptr<QTemporaryDir> m_dir;
    DataSource m_data;
};

void ScheduleTest::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_data = TablesSource(m_dir->path());
    Table<Installment>(m_data).create();
}

void ScheduleTest::dates_data()
{
    QTest::addColumn<int>("years");
    QTest::addColumn<QDate>("firstRate");
    QTest::addColumn<QDate>("firstPenalty");
    QTest::addColumn<QStringList>("rateDates");
    QTest::addColumn<QStringList>("penaltyDates");

    QTest::newRow("three years") << 3 << QDate(2020, 6, 15) << QDate(2020, 7, 15)
                                 << QStringList{"15.06.2020", "15.06.2021", "15.06.2022"}
                                 << QStringList{"15.07.2020", "15.07.2021", "15.07.2022"};
    // Each year counts from the first date, so the 29th comes back in the next leap year.
    QTest::newRow("29 February") << 5 << QDate(2020, 2, 29) << QDate(2020, 3, 31)
                                 << QStringList{"29.02.2020", "28.02.2021", "28.02.2022",
                                                "28.02.2023", "29.02.2024"}
                                 << QStringList{"31.03.2020", "31.03.2021", "31.03.2022",
                                                "31.03.2023", "31.03.2024"};
    // The first penalty falls in the calendar year after the first rate; every later penalty still
    // lands one month after its rate, in the following year.
    QTest::newRow("penalties from 31 January")
        << 4 << QDate(2020, 12, 31) << QDate(2021, 1, 31)
        << QStringList{"31.12.2020", "31.12.2021", "31.12.2022", "31.12.2023"}
        << QStringList{"31.01.2021", "31.01.2022", "31.01.2023", "31.01.2024"};
    // In common years 29.02 would fall on the installment's own day; penalties then start
    // the day after it, as they did in the first year.
    QTest::newRow("penalties from 29 February, imposed the day before")
        << 5 << QDate(2024, 2, 28) << QDate(2024, 2, 29)
        << QStringList{"28.02.2024", "28.02.2025", "28.02.2026", "28.02.2027", "28.02.2028"}
        << QStringList{"29.02.2024", "01.03.2025", "01.03.2026", "01.03.2027", "29.02.2028"};
    // A single year gives exactly one row, holding the first dates unchanged.
    QTest::newRow("one installment") << 1 << QDate(2023, 5, 1) << QDate(2023, 6, 1)
                                     << QStringList{"01.05.2023"} << QStringList{"01.06.2023"};
}

void ScheduleTest::dates()
{
    QFETCH(int, years);
    QFETCH(QDate, firstRate);
    QFETCH(QDate, firstPenalty);
    QFETCH(QStringList, rateDates);
    QFETCH(QStringList, penaltyDates);

    // 7 is the contract id; the amount is fixed because this test only checks dates.
    GenerateSchedule(m_data, 7,
                     ScheduleTerms{years, DayNumber::fromDate(firstRate),
                                   DayNumber::fromDate(firstPenalty), Amount(1200)});

    const QList<Installment> rows = Table<Installment>(m_data).select();
    QCOMPARE(rows.size(), years);
    QCOMPARE(texts(rows, &Installment::DATARATA), rateDates);
    QCOMPARE(texts(rows, &Installment::DATAPEN), penaltyDates);
    // ULTIMA is expected to start equal to the penalty date on every row.
    QCOMPARE(texts(rows, &Installment::ULTIMA), penaltyDates);
    for (qsizetype k = 0; k < rows.size(); ++k) {
        // NRRATA numbers the installments from 1 in the order select returns them.
        QCOMPARE(rows[k].NRRATA, k + 1);
        // Each penalty must start strictly after its own installment; on failure the message shows
        // that row's rate date.
        QVERIFY2(rows[k].DATAPEN > rows[k].DATARATA, qPrintable(DayText(rows[k].DATARATA)));
    }
}

void ScheduleTest::idsAndAmounts()
{
    const DataSettings settings(m_data);
    // With the counter at 41, the three installments draw 41, 42 and 43, leaving 44 as the next
    // value.
    settings.SetCounter(QStringLiteral("IDRATA"), QStringLiteral("41"));

    GenerateSchedule(m_data, 12, ScheduleTerms{3, day(2022, 3, 1), day(2022, 4, 1), Amount(2500)});

    const QList<Installment> rows = Table<Installment>(m_data).select();
    QCOMPARE(rows.size(), 3);
    for (qsizetype k = 0; k < rows.size(); ++k) {
        const Installment &row = rows[k];
        QCOMPARE(row.IDCON, 12);
        QCOMPARE(row.IDRATA, 41 + k); // drawn in the order of the installments
        QCOMPARE(row.RATAINI, 2500);
        QCOMPARE(row.RATACALC, 2500);
        QCOMPARE(row.ACHITAT, 0);
        QCOMPARE(row.PENALREST, 0);
    }
    QCOMPARE(settings.PeekCounter(QStringLiteral("IDRATA")), QStringLiteral("44"));
}

void ScheduleTest::longestContract()
{
    // 99 years from a leap day: rows[96], the 97th installment, is 96 years on in 2120, a leap
    // year, so it keeps the 29th, while the last one, in 2122, falls back to the 28th.
    GenerateSchedule(m_data, 3, ScheduleTerms{99, day(2024, 2, 29), day(2024, 3, 31), Amount(10)});

    const QList<Installment> rows = Table<Installment>(m_data).select();
    QCOMPARE(rows.size(), 99);
    QCOMPARE(rows.last().NRRATA, 99);
    QCOMPARE(DayText(rows.last().DATARATA), QStringLiteral("28.02.2122"));
    QCOMPARE(DayText(rows[96].DATARATA), QStringLiteral("29.02.2120"));
    QCOMPARE(DayText(rows.last().DATAPEN), QStringLiteral("31.03.2122"));
    QList<qint64> ids;
    for (const Installment &row : rows)
        ids.append(row.IDRATA);
    // No counter start is set here, so the test checks only that the ids run consecutively.
    for (qsizetype k = 1; k < ids.size(); ++k)
        QCOMPARE(ids[k], ids[k - 1] + 1);
}

void ScheduleTest::otherContractsUntouched()
{
    // Both contracts draw ids from one counter: the first takes 1 and 2, the second 3 to 5.
    GenerateSchedule(m_data, 1, ScheduleTerms{2, day(2021, 1, 10), day(2021, 2, 10), Amount(100)});
    GenerateSchedule(m_data, 2, ScheduleTerms{3, day(2021, 1, 10), day(2021, 2, 10), Amount(300)});

    const Table<Installment> rate(m_data);
    QCOMPARE(rate.count([](const Installment &row) { return row.IDCON == 1; }), 2);
    QCOMPARE(rate.count([](const Installment &row) { return row.IDCON == 2; }), 3);
    // Ids never repeat across contracts: they come from one counter.
    QList<qint64> ids;
    rate.forEach([&](const Installment &row) { ids.append(row.IDRATA); });
    // forEach visits rows in their stored order, so this also shows the second call's rows came
    // after the first's.
    QCOMPARE(ids, (QList<qint64>{1, 2, 3, 4, 5}));
}

QTEST_APPLESS_MAIN(ScheduleTest)
#include "schedule_test.moc"
