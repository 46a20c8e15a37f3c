/*
 * Tests the inflation indexing of installment amounts. InflationFactor multiplies in every
 * inflation row dated on or after the start day and before the end day. IndexInstallments rewrites
 * RATACALC of one contract's installments, or of all of them when the contract is -1, starting
 * from RATAINI and rounding after each step between consecutive due dates. Each test builds a
 * DataDir holding the Rate and Inflatie tables under a clock fixed to one moment, either in a
 * temporary folder or, when TestsOnServer is true, in a server schema. The failure tests damage a
 * table first and then check that Rate is exactly as before and that one error message follows the
 * hidden progress window.
 */
#include "core/clock.h"
#include "rates/indexation.h"
#include "scripted_feedback.h"
#include "startup/program_state.h"
#include "startup/startup_steps.h"
#include "storage/server/server_connection.h"
#include "storage/server/server_schema.h"
#include "storage/tables.h"
#include "test_data_source.h"

#include <QTemporaryDir>
#include <QtTest>

namespace {

// Q_ASSERT checks the parse only in debug builds; every date in this file is written as
// dd.MM.yyyy.
DayNumber day(const char *text)
{
    const QDate date = QDate::fromString(QString::fromLatin1(text), QStringLiteral("dd.MM.yyyy"));
    Q_ASSERT(date.isValid());
    return DayNumber::fromDate(date);
}

using Inflation = QList<InflationRateTable::Row>;
using Amounts = QList<qint64>; // lei

// One installment to seed into Rate; contract, amounts and due date are all that the tests vary.
struct Due
{
    qint64 contract;
    const char *date;
    qint64 initial;
    qint64 stored; // RATACALC before the run
};
using Schedule = QList<Due>;

// 01.01.2013 +3.33 %, 01.01.2014 +4 %.
Inflation exampleRates()
{
    return {{day("01.01.2013"), 3.33}, {day("01.01.2014"), 4}};
}

// Three yearly installments of 1000 lei, RATACALC still as generated.
Schedule exampleSchedule(qint64 contract = 1)
{
    return {{contract, "15.12.2012", 1000, 1000},
            {contract, "15.12.2013", 1000, 1000},
            {contract, "15.12.2014", 1000, 1000}};
}

// Rate and Inflatie, in a data folder or (the test's "_server" run) a schema on the test
// cluster.
class DataDir
{
public:
    // IDRATA and NRRATA count 1, 2, 3 across the whole schedule in its order, not per contract.
    // ACHITAT is half of RATAINI, so it differs from both amounts and any unwanted write to it
    // would show.
    DataDir(const Inflation &inflation, const Schedule &schedule)
    {
        Q_ASSERT(m_dir.isValid());
        m_state.places.dataDir = TestDataSource(m_dir.path());
        if (TestsOnServer())
            EnsureServerSchema(source().text());
        rate().create();
        inflatie().create();
        setInflation(inflation);
        QList<Installment> rows;
        qint64 id = 0;
        for (const Due &due : schedule) {
            Installment row;
            row.IDCON = due.contract;
            row.IDRATA = ++id;
            row.NRRATA = id;
            row.DATARATA = day(due.date);
            row.DATAPEN = row.DATARATA;
            row.ULTIMA = row.DATARATA;
            row.RATAINI = Amount(due.initial);
            row.RATACALC = Amount(due.stored);
            row.ACHITAT = Amount(due.initial / 2);
            rows.append(row);
        }
        rate().insert(rows);
    }

    // Clears any statement hook that damageRate installed, so later tests on the server can write
    // again, and drops the cached connection for this source.
    ~DataDir()
    {
        ServerConnection::setStatementHook({});
        ServerConnection::forget(source().text());
    }
    DataDir(const DataDir &) = delete;
    DataDir &operator=(const DataDir &) = delete;

    const DataSource &source() const { return m_state.places.dataDir; }
    Table<Installment> rate() const { return Table<Installment>(source()); }
    Table<InflationRate> inflatie() const { return Table<InflationRate>(source()); }
    const ProgramState &state() const { return m_state; }

    // Replaces the whole Inflatie table and numbers the new rows 1, 2, … in the given order;
    // deletingTheOnlyRowRestoresInitialAmounts relies on an empty list leaving the table empty.
    void setInflation(const Inflation &inflation) const
    {
        inflatie().remove({});
        QList<InflationRate> rows;
        for (const auto &row : inflation)
            rows.append({rows.size() + 1, row.DATASTAB, row.VALOARE});
        inflatie().insert(rows);
    }

    // RATACALC of every row in file order.
    Amounts ratacalc() const
    {
        Amounts values;
        rate().forEach([&](const Installment &row) { values.append(row.RATACALC.value()); });
        return values;
    }

    // What Rate holds: its file's bytes, or on a server every column of every row in order.
    QByteArray rateState() const
    {
        // In a folder the file bytes are compared, so any rewrite of Rate shows, not only a
        // changed amount.
        if (!TestsOnServer()) {
            QFile file(rate().path());
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        }
        // A server has no file, so each row is turned into text column by column, and two states
        // compare equal only if every value in every row matches.
        QByteArray rows;
        rate().forEach([&](const Installment &row) {
            for (const qint64 value :
                 {row.IDCON, row.IDRATA, row.NRRATA, row.DATARATA.value(), row.DATAPEN.value(),
                  row.ULTIMA.value(), row.RATAINI.value(), row.RATACALC.value(),
                  row.ACHITAT.value(), row.PENALREST.value()})
                rows += QByteArray::number(value) + ' ';
            rows += '\n';
        });
        return rows;
    }

    // Writing Rate fails: its file cut short, or the server refusing the update.
    void damageRate() const
    {
        if (TestsOnServer()) {
            // Throws on the statement that would store new amounts, so the failure happens
            // mid-write and not while reading.
            ServerConnection::setStatementHook([](const QByteArray &sql) {
                if (sql.startsWith("UPDATE rate ") || sql.startsWith("COPY tarvelo_changed_rate"))
                    throw StorageError(QStringLiteral("Serverul nu a primit ratele."));
            });
            return;
        }
        // Cutting 40 bytes off the end leaves a file that no longer matches its rows.
        QFile file(rate().path());
        QVERIFY(file.resize(file.size() - 40));
    }

    // Reading Inflatie fails: its file holds no table, or the server has no such table.
    void damageInflatie() const
    {
        if (TestsOnServer()) {
            ServerConnection::forSource(source().text()).exec("DROP TABLE inflatie");
            return;
        }
        QFile file(inflatie().path());
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("\x03 this is no table");
    }

private:
    QTemporaryDir m_dir;
    // Declared before m_state, so the clock exists when m_state is built from it.
    FixedClock m_clock{QDateTime(QDate(2024, 3, 15), QTime(9, 0))};
    ProgramState m_state{m_clock};
};

} // namespace

// Needed so that DayNumber and QList<Due> can serve as QTest data columns.
Q_DECLARE_METATYPE(DayNumber)
Q_DECLARE_METATYPE(Due)

class IndexationTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void inflationFactor_data();
    void inflationFactor();
    void indexInstallments_data();
    void indexInstallments();
    void secondRunChangesNothing();
    void deletingTheOnlyRowRestoresInitialAmounts();
    void historyGrowsPastTwoHundred();
    void progressOnItsOwn();
    void progressInsideAnotherOperation();
    void startupIndexingShowsOnTheStartupWindow();
    void failureLeavesEveryRowAsItWas_data();
    void failureLeavesEveryRowAsItWas();
};

void IndexationTest::inflationFactor_data()
{
    QTest::addColumn<Inflation>("rows");
    QTest::addColumn<DayNumber>("from");
    QTest::addColumn<DayNumber>("to");
    QTest::addColumn<double>("expected");

    // 15.12.2012 to 15.12.2013 holds only the 01.01.2013 row, so the factor is 1 + 3.33/100.
    QTest::newRow("one row inside")
        << exampleRates() << day("15.12.2012") << day("15.12.2013") << 1.0333;
    QTest::newRow("both rows, in order")
        << exampleRates() << day("15.12.2012") << day("15.12.2014") << 1.0333 * 1.04;
    // The start day is inclusive and the end day exclusive; the next two rows show both edges.
    QTest::newRow("row on the first day counts")
        << exampleRates() << day("01.01.2013") << day("02.01.2013") << 1.0333;
    QTest::newRow("row on the last day does not")
        << exampleRates() << day("15.12.2012") << day("01.01.2013") << 1.0;
    QTest::newRow("to before the first row")
        << exampleRates() << day("01.01.2000") << day("31.12.2012") << 1.0;
    QTest::newRow("after the last row")
        << exampleRates() << day("02.01.2014") << day("01.01.2020") << 1.0;
    QTest::newRow("to equal to from")
        << exampleRates() << day("01.01.2013") << day("01.01.2013") << 1.0;
    // An end before the start gives 1.0 rather than dividing back out.
    QTest::newRow("to before from")
        << exampleRates() << day("01.01.2015") << day("01.01.2012") << 1.0;
    QTest::newRow("empty history") << Inflation() << day("01.01.2000") << day("01.01.2020") << 1.0;
    QTest::newRow("negative rate")
        << Inflation{{day("01.01.2017"), -1.5}} << day("15.12.2016") << day("15.12.2017") << 0.985;
}

void IndexationTest::inflationFactor()
{
    QFETCH(Inflation, rows);
    QFETCH(DayNumber, from);
    QFETCH(DayNumber, to);
    QFETCH(double, expected);
    // The running product is a plain double product, so equal to the same product here.
    QCOMPARE(InflationFactor(InflationRateTable(rows), from, to), expected);
}

void IndexationTest::indexInstallments_data()
{
    QTest::addColumn<Inflation>("inflation");
    QTest::addColumn<Schedule>("schedule");
    QTest::addColumn<qint64>("contract");
    QTest::addColumn<Amounts>("expected"); // RATACALC in file order after the run

    // First installment: 1000. Second: 1000 × 1.0333 = 1033.3, rounded to 1033. Third: 1033 × 1.04
    // = 1074.32, rounded to 1074; the unrounded 1000 × 1.0333 × 1.04 = 1074.632 would have given
    // 1075.
    QTest::newRow("worked example")
        << exampleRates() << exampleSchedule() << qint64(1) << Amounts{1000, 1033, 1074};
    // Amounts follow each row's due date, not its place in the file.
    QTest::newRow("rows written newest first") << exampleRates()
                                               << Schedule{{1, "15.12.2014", 1000, 1000},
                                                           {1, "15.12.2013", 1000, 1000},
                                                           {1, "15.12.2012", 1000, 1000}}
                                               << qint64(1) << Amounts{1074, 1033, 1000};
    // Stored after each step: 1000.5 -> 1001, 1001.5005 -> 1002 (in one go it would be 1001).
    QTest::newRow("rounded after every step")
        << Inflation{{day("01.01.2013"), 0.05}, {day("01.01.2014"), 0.05}} << exampleSchedule()
        << qint64(1) << Amounts{1000, 1001, 1002};
    // 2000 × 1.0333 = 2066.6, rounded to 2067.
    QTest::newRow("different initial amounts") << exampleRates()
                                               << Schedule{{1, "15.12.2012", 1000, 1000},
                                                           {1, "15.12.2013", 2000, 2000},
                                                           {1, "15.12.2014", 1000, 1000}}
                                               << qint64(1) << Amounts{1000, 2067, 1074};
    // A stored 1777 comes back as RATAINI, because the first due date never has a step before it.
    QTest::newRow("single installment")
        << exampleRates() << Schedule{{1, "15.12.2012", 1000, 1777}} << qint64(1) << Amounts{1000};
    QTest::newRow("only row after the last due date")
        << Inflation{{day("01.01.2016"), 5}} << exampleSchedule() << qint64(1)
        << Amounts{1000, 1000, 1000};
    QTest::newRow("rows before the first due date play no part")
        << Inflation{{day("01.01.2000"), 50}, {day("01.01.2013"), 3.33}, {day("01.01.2014"), 4}}
        << exampleSchedule() << qint64(1) << Amounts{1000, 1033, 1074};
    // The row dated on the first due date falls in the first step, so it raises both later
    // installments.
    QTest::newRow("row on the first due date")
        << Inflation{{day("15.12.2012"), 10}} << exampleSchedule() << qint64(1)
        << Amounts{1000, 1100, 1100};
    // The row is excluded from the step that ends on its own date and counted in the next one.
    QTest::newRow("row on an installment's own due date")
        << Inflation{{day("15.12.2013"), 10}} << exampleSchedule() << qint64(1)
        << Amounts{1000, 1000, 1100};
    QTest::newRow("negative rate") << Inflation{{day("01.01.2013"), -1.5}} << exampleSchedule()
                                   << qint64(1) << Amounts{1000, 985, 985};
    QTest::newRow("two installments on one day") << exampleRates()
                                                 << Schedule{{1, "15.12.2012", 1000, 1000},
                                                             {1, "15.12.2013", 1000, 1000},
                                                             {1, "15.12.2013", 1000, 1000},
                                                             {1, "15.12.2014", 1000, 1000}}
                                                 << qint64(1) << Amounts{1000, 1033, 1033, 1074};
    // Stored values left by an earlier run are reset to RATAINI when no row applies.
    QTest::newRow("empty history resets to RATAINI") << Inflation()
                                                     << Schedule{{1, "15.12.2012", 1000, 1000},
                                                                 {1, "15.12.2013", 1000, 1033},
                                                                 {1, "15.12.2014", 1000, 1074}}
                                                     << qint64(1) << Amounts{1000, 1000, 1000};
    // Contract 2's stored 5 and contract 1's unindexed 1000s are left alone; only contract 3 is
    // rewritten.
    QTest::newRow("one contract leaves the others")
        << exampleRates()
        << exampleSchedule(1) + Schedule{{2, "15.12.2013", 500, 5}} + exampleSchedule(3)
        << qint64(3) << Amounts{1000, 1000, 1000, 5, 1000, 1033, 1074};
    // Contract 2 starts at 15.12.2013, so only the 2014 row applies: 500 × 1.04 = 520.
    QTest::newRow("all contracts")
        << exampleRates()
        << exampleSchedule(1) + Schedule{{2, "15.12.2013", 500, 5}, {2, "15.12.2014", 500, 5}} +
               exampleSchedule(3)
        << qint64(-1) << Amounts{1000, 1033, 1074, 500, 520, 1000, 1033, 1074};
    // Asking for a contract that has no installments changes nothing and raises no error.
    QTest::newRow("contract with no installments")
        << exampleRates() << Schedule{{1, "15.12.2012", 1000, 7}, {1, "15.12.2013", 1000, 8}}
        << qint64(99) << Amounts{7, 8};
}

void IndexationTest::indexInstallments()
{
    QFETCH(Inflation, inflation);
    QFETCH(Schedule, schedule);
    QFETCH(qint64, contract);

    const DataDir data(inflation, schedule);
    const QList<Installment> before = data.rate().select();
    ScriptedFeedback feedback;
    IndexInstallments(data.state(), contract, feedback);

    QTEST(data.ratacalc(), "expected");
    // Indexing a single contract asks nothing and leaves no progress window shown.
    QVERIFY(feedback.questions().isEmpty());
    QVERIFY(!feedback.progressShown());
    // Only RATACALC moves.
    const QList<Installment> after = data.rate().select();
    QCOMPARE(after.size(), before.size());
    for (qsizetype i = 0; i < after.size(); ++i) {
        QCOMPARE(after[i].IDRATA, before[i].IDRATA);
        QCOMPARE(after[i].RATAINI, before[i].RATAINI);
        QCOMPARE(after[i].ACHITAT, before[i].ACHITAT);
        QCOMPARE(after[i].DATARATA, before[i].DATARATA);
    }

    // The in-memory rule gives the same amounts.
    if (contract == -1) {
        const InflationRateTable rates(inflation);
        for (const Installment &row : after) {
            QList<DayNumber> dates;
            for (const Installment &other : after) {
                if (other.IDCON == row.IDCON)
                    dates.append(other.DATARATA);
            }
            QCOMPARE(IndexedAmount(rates, dates, row.DATARATA, row.RATAINI), row.RATACALC);
        }
    }
}

void IndexationTest::secondRunChangesNothing()
{
    const DataDir data(exampleRates(), exampleSchedule(1) + exampleSchedule(2));
    ScriptedFeedback feedback;
    IndexInstallments(data.state(), -1, feedback);
    // The whole stored state is compared, so the second run must not rewrite anything at all, not
    // even with equal amounts.
    const QByteArray once = data.rateState();
    QCOMPARE(data.ratacalc(), (Amounts{1000, 1033, 1074, 1000, 1033, 1074}));
    IndexInstallments(data.state(), -1, feedback);
    QCOMPARE(data.rateState(), once);
}

void IndexationTest::deletingTheOnlyRowRestoresInitialAmounts()
{
    const DataDir data(Inflation{{day("01.01.2013"), 3.33}}, exampleSchedule());
    ScriptedFeedback feedback;
    IndexInstallments(data.state(), -1, feedback);
    // With only the 2013 row, the third installment stays at 1033 after its 2014 step.
    QCOMPARE(data.ratacalc(), (Amounts{1000, 1033, 1033}));
    data.setInflation({});
    IndexInstallments(data.state(), -1, feedback);
    QCOMPARE(data.ratacalc(), (Amounts{1000, 1000, 1000}));
}

void IndexationTest::historyGrowsPastTwoHundred()
{
    // 250 monthly rows of +1 % starting with the first due date: every one counts.
    Inflation rows;
    // 250 rows reach past 200, which the table must load in full, as the size check shows.
    for (int i = 0; i < 250; ++i)
        rows.append({AddCalendarMonths(day("15.01.2000"), i), 1.0});
    const DataDir data(rows, {{1, "15.01.2000", 1000, 1000}, {1, "15.01.2030", 1000, 1000}});
    const InflationRateTable loaded = LoadInflationRates(data.state().places.dataDir);
    QCOMPARE(loaded.size(), 250);
    QCOMPARE(loaded.rows().last().DATASTAB, AddCalendarMonths(day("15.01.2000"), 249));

    // Built by the same 250 multiplications in the same order, so the doubles compare exactly.
    double expected = 1.0;
    for (int i = 0; i < 250; ++i)
        expected *= 1.01;
    QCOMPARE(InflationFactor(loaded, day("15.01.2000"), day("15.01.2030")), expected);

    ScriptedFeedback feedback;
    IndexInstallments(data.state(), 1, feedback);
    // With only two due dates there is a single step, so all 250 factors are applied before the
    // amount is rounded once.
    QCOMPARE(data.ratacalc(), (Amounts{1000, RoundHalfUp(1000 * expected).value()}));
}

void IndexationTest::progressOnItsOwn()
{
    const DataDir data(exampleRates(), exampleSchedule(1) + exampleSchedule(2));
    ScriptedFeedback feedback;
    // Contract 2 has three installments, so the maximum is 3, with one step for each.
    IndexInstallments(data.state(), 2, feedback);
    QCOMPARE(feedback.log(), (QStringList{
                                 QStringLiteral("progress show \"Actualizez ratele...\""),
                                 QStringLiteral("progress maximum 3"),
                                 QStringLiteral("progress step 1/3"),
                                 QStringLiteral("progress step 2/3"),
                                 QStringLiteral("progress step 3/3"),
                                 QStringLiteral("progress hide"),
                             }));

    ScriptedFeedback none;
    // A contract with no installments still shows and hides the window, with maximum 0 and no
    // steps.
    IndexInstallments(data.state(), 42, none);
    QCOMPARE(none.log(), (QStringList{
                             QStringLiteral("progress show \"Actualizez ratele...\""),
                             QStringLiteral("progress maximum 0"),
                             QStringLiteral("progress hide"),
                         }));
}

void IndexationTest::progressInsideAnotherOperation()
{
    const DataDir data(exampleRates(), exampleSchedule());
    ScriptedFeedback feedback;
    // Plays an outer operation whose progress window is already up at position 4 of 10.
    feedback.showProgress(QStringLiteral("Salvez contractul..."));
    feedback.setProgressMaximum(10);
    for (int i = 0; i < 4; ++i)
        feedback.stepProgress();

    IndexInstallments(data.state(), 1, feedback);

    // After the run the outer text, maximum and position are back and nothing hid the window,
    // although the log shows that the run counted its own three steps.
    QVERIFY(feedback.progressShown());
    QCOMPARE(feedback.progressText(), QStringLiteral("Salvez contractul..."));
    QCOMPARE(feedback.progressMaximum(), 10);
    QCOMPARE(feedback.progressPosition(), 4);
    QCOMPARE(feedback.log().count(QStringLiteral("progress hide")), 0);
    QVERIFY(feedback.log().contains(QStringLiteral("progress step 3/3")));
    QCOMPARE(data.ratacalc(), (Amounts{1000, 1033, 1074}));
}

// The start-up window's status line and bar, as the start-up steps drive them.
struct StartupWindowRecord final : StartupObserver
{
    void status(const QString &text) override { statuses.append(text); }
    void progressMaximum(int value) override { maximum = value; }
    void progress(int value) override { values.append(value); }
    QStringList statuses;
    int maximum = 0;
    QList<int> values;
};

// Every contract indexed during the start, its progress on the start-up window (no progress
// window of its own) and its messages through the program's devices.
void IndexationTest::startupIndexingShowsOnTheStartupWindow()
{
    Schedule schedule;
    for (qint64 contract = 1; contract <= 100; ++contract)
        schedule += exampleSchedule(contract);
    const DataDir data(exampleRates(), schedule);
    StartupWindowRecord window;
    ScriptedFeedback devices;
    IndexAllAtStartup(data.state(), window, devices);

    const Amounts values = data.ratacalc();
    QCOMPARE(values.size(), 300);
    QCOMPARE(values.mid(0, 3), (Amounts{1000, 1033, 1074}));
    QCOMPARE(values.mid(297, 3), (Amounts{1000, 1033, 1074}));
    QCOMPARE(window.statuses, QStringList{QStringLiteral("Actualizez ratele...")});
    QCOMPARE(window.maximum, 100);
    // Once per share of the 300 steps, rising to the full bar.
    QCOMPARE(window.values.size(), 101);
    QCOMPARE(window.values.constFirst(), 0);
    QCOMPARE(window.values.constLast(), 100);
    QVERIFY(std::is_sorted(window.values.cbegin(), window.values.cend()));
    // On success nothing reaches the progress window or the message devices.
    QVERIFY(devices.log().isEmpty());

    // An error still reaches the user through the program's message box.
    data.damageInflatie();
    IndexAllAtStartup(data.state(), window, devices);
    QCOMPARE(devices.questions().size(), 1);
    QCOMPARE(devices.questions().first().heading, QStringLiteral("Actualizare rate"));
    QVERIFY(!devices.progressShown());
}

void IndexationTest::failureLeavesEveryRowAsItWas_data()
{
    QTest::addColumn<QString>("damage");
    QTest::newRow("damaged Rate") << QStringLiteral("rate");
    QTest::newRow("damaged Inflatie") << QStringLiteral("inflatie");
    QTest::newRow("value too large for the column") << QStringLiteral("overflow");
}

// Rows already indexed stay indexed, and none is ever left reset to RATAINI.
void IndexationTest::failureLeavesEveryRowAsItWas()
{
    QFETCH(QString, damage);

    // Contract 1 comes first in the file and would change; contract 2 holds the amount
    // that would outgrow the column.
    Schedule schedule = {{1, "15.12.2012", 1000, 1000},
                         {1, "15.12.2013", 1000, 1033},
                         {1, "15.12.2014", 1000, 1000}};
    if (damage == QLatin1String("overflow"))
        schedule += {{2, "15.12.2012", 9'900'000'000, 9'900'000'000},
                     {2, "15.12.2014", 9'900'000'000, 9'900'000'000}};
    const DataDir data(exampleRates(), schedule);
    if (damage == QLatin1String("rate"))
        data.damageRate();
    else if (damage == QLatin1String("inflatie"))
        data.damageInflatie();
    // Taken after the damage, so only what the indexing run itself writes can differ.
    const QByteArray before = data.rateState();

    ScriptedFeedback feedback;
    IndexInstallments(data.state(), -1, feedback);

    QCOMPARE(data.rateState(), before);
    QCOMPARE(feedback.questions().size(), 1);
    QCOMPARE(feedback.questions().first().heading, QStringLiteral("Actualizare rate"));
    QCOMPARE(feedback.questions().first().kind, MessageKind::Error);
    QVERIFY(!feedback.questions().first().text.isEmpty());
    // The progress window is gone before the box appears.
    QVERIFY(!feedback.progressShown());
    const int hide = feedback.log().indexOf(QStringLiteral("progress hide"));
    QVERIFY(hide >= 0);
    // The hide is not the last log entry; the message is logged after it.
    QVERIFY(hide < feedback.log().size() - 1);
}

QTEST_GUILESS_MAIN(IndexationTest)
#include "indexation_test.moc"
