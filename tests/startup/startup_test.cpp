/*
 * Tests the startup steps against a fresh temporary program folder and a fixed clock. init
 * prepares the program state, and each test then runs steps on its data directory: creating tables
 * with the shipped penalty and inflation rates, migrating older tables, packing once a week,
 * trimming and writing the change log, choosing between local and network work, deploying files
 * and picking temporary names. Step results are checked through the tables, the settings counters,
 * the returned texts and the calls that a recording observer receives.
 */
#include "amount_compare.h"
#include "file_helpers.h"
#include "platform/file_lock.h"
#include "startup/program_state.h"
#include "startup/startup_steps.h"
#include "storage/change_log.h"
#include "storage/default_rates.h"
#include "storage/settings.h"
#include "storage/tables.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

namespace {

// Records every call a startup step makes to its observer, so tests can check status texts, the
// progress maximum, the progress values and how many times the inflation rates changed.
class RecordingObserver final : public StartupObserver
{
public:
    void status(const QString &text) override { statuses.append(text); }
    void progressMaximum(int maximum) override { this->maximum = maximum; }
    void progress(int value) override { values.append(value); }
    void inflationChanged() override { ++inflationChanges; }
    QStringList statuses;
    int inflationChanges = 0;
    int maximum = 0;
    QList<int> values;
};

// Reads the record count from the table file's header. The weekly pack test relies on this count
// still including rows that were removed until the table is packed.
qint64 recordsInFile(const QString &path)
{
    return DbfTable(path).header().recordCount();
}

} // namespace

class StartupTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs before each test: a new temporary root, the clock set to 16 December 2026 at 10:00, and
    // program state prepared with prog and machine folders under that root and the given user
    // identity.
    void init()
    {
        m_root = std::make_unique<QTemporaryDir>();
        QVERIFY(m_root->isValid());
        m_clock->set(QDateTime(QDate(2026, 12, 16), QTime(10, 0)));
        m_state = PrepareProgramState(m_root->filePath(QStringLiteral("prog")),
                                      m_root->filePath(QStringLiteral("machine")), *m_clock,
                                      QStringLiteral("CONTABILITATE-PC1 - ana"));
    }

    // Preparation creates prog/Data as the local data folder and records version 1.0006 in both
    // the machine and data settings. It also stores the program folder path with native
    // separators, which is why the value is converted back before comparing.
    void prepareRecordsPlaceAndVersion()
    {
        QVERIFY(QDir(m_state.places.dataDir.folderPath()).exists());
        QCOMPARE(m_state.places.dataDir.folderPath(),
                 m_root->filePath(QStringLiteral("prog/Data")));
        QVERIFY(!m_state.places.isNetworkWork());
        const MachineSettings machine(m_state.places.machineDir);
        QCOMPARE(machine.ReadMachineSetting(QStringLiteral("VER")), QStringLiteral("1.0006"));
        QCOMPARE(QDir::fromNativeSeparators(machine.ReadMachineSetting(QStringLiteral("CALE"))),
                 m_state.places.programDir);
        QCOMPARE(DataSettings(m_state.places.dataDir)
                     .ReadDataSetting(QStringLiteral("56"), QStringLiteral("VER")),
                 QStringLiteral("1.0006"));
    }

    // Creating the missing tables adds seven files, fills in nine shipped penalty rates and 33
    // inflation rates, and moves the id counters on to the next free values: 10 for IDP and 34 for
    // IDINF.
    void createsMissingTablesWithDefaultRates()
    {
        const DataSource &data = m_state.places.dataDir;
        CreateMissingTables(data);
        for (const char *name : {"LOG.DBF", "Contract.DBF", "Rate.DBF", "Chitante.DBF",
                                 "PenalIst.DBF", "Inflatie.DBF", "UndoRate.DBF"})
            QVERIFY2(QFile::exists(data.folderPath() + QLatin1Char('/') + QLatin1String(name)),
                     name);

        const QList<PenaltyRate> penalties = Table<PenaltyRate>(data).select();
        QCOMPARE(penalties.size(), 9);
        QCOMPARE(penalties.constFirst().IDP, 1);
        QCOMPARE(penalties.constFirst().DATASTAB, DayNumber(36287));
        QCOMPARE(penalties.constFirst().PEZI, 0.3);
        QCOMPARE(penalties[6].PELUNA, 2.0);
        QCOMPARE(penalties.constLast().DATASTAB, DayNumber(42005));
        QCOMPARE(penalties.constLast().PELUNA, 1.0);

        const QList<InflationRate> inflation = Table<InflationRate>(data).select();
        QCOMPARE(inflation.size(), 33);
        QCOMPARE(inflation.constFirst().DATASTAB, DayNumber(32509));
        QCOMPARE(inflation[28].DATASTAB, DayNumber(42736));
        QCOMPARE(inflation[28].VALOARE, -1.5);
        QCOMPARE(inflation.constLast().DATASTAB, DayNumber(44197));
        QCOMPARE(inflation.constLast().IDINF, 33);

        const DataSettings settings(data);
        QCOMPARE(settings.PeekCounter(QStringLiteral("IDP")), QStringLiteral("10"));
        QCOMPARE(settings.PeekCounter(QStringLiteral("IDINF")), QStringLiteral("34"));

        // A second call must not refill tables that already exist, so the row counts stay at 9 and
        // 33.
        CreateMissingTables(data); // existing tables are left alone
        QCOMPARE(Table<PenaltyRate>(data).count(), 9);
        QCOMPARE(Table<InflationRate>(data).count(), 33);
    }

    // A history of an older release (every row a shipped one, fewer inflation rows) ends as a
    // new data directory gets it, with new ids; 33 inflation rows or more are left alone.
    void shippedRateHistoriesAreMadeAgain_data()
    {
        // Each row removes the inflation rows of some years and adds extra rows; a count of -1
        // empties the table instead. Starting from 33 shipped rows, removing 28 years leaves 5,
        // and adding 1 row gives 34.
        QTest::addColumn<QList<int>>("inflationYearsRemoved");
        QTest::addColumn<int>("extraInflationRows");
        QTest::addColumn<bool>("refreshed");
        QTest::newRow("32 rows, up to 2020") << QList<int>{2021} << 0 << true;
        QTest::newRow("5 rows") << QList<int>{1994, 1995, 1996, 1997, 1998, 1999, 2000,
                                              2001, 2002, 2003, 2004, 2005, 2006, 2007,
                                              2008, 2009, 2010, 2011, 2012, 2013, 2014,
                                              2015, 2016, 2017, 2018, 2019, 2020, 2021}
                                << 0 << true;
        QTest::newRow("a year missing in the middle") << QList<int>{2005} << 0 << true;
        QTest::newRow("empty") << QList<int>{} << -1 << true;
        QTest::newRow("33 rows") << QList<int>{} << 0 << false;
        QTest::newRow("34 rows") << QList<int>{} << 1 << false;
    }
    // A short history is replaced: the inflation rows are dated 1 January of 1989 to 2021 with ids
    // 34 to 66, so IDINF moves on to 67. The nine penalty rows keep their values but get ids 10 to
    // 18, so IDP moves on to 19. With 33 rows or more nothing changes and nothing is logged.
    void shippedRateHistoriesAreMadeAgain()
    {
        QFETCH(QList<int>, inflationYearsRemoved);
        QFETCH(int, extraInflationRows);
        QFETCH(bool, refreshed);
        const DataSource &data = m_state.places.dataDir;
        CreateMissingTables(data);
        const Table<InflationRate> inflation(data);
        const Table<PenaltyRate> penalties(data);
        // The "empty" row is marked by -1, which empties the whole table before the year filter
        // runs.
        if (extraInflationRows < 0)
            inflation.remove({});
        inflation.remove([&](const InflationRate &r) {
            return inflationYearsRemoved.contains(r.DATASTAB.toDate().year());
        });
        for (int i = 0; i < extraInflationRows; ++i)
            inflation.insert(InflationRate{100 + i, DayNumber(46023), 5.5});
        const QList<InflationRate> inflationBefore = inflation.select();
        const QList<PenaltyRate> penaltiesBefore = penalties.select();

        const MigrationResult result = MigrateTables(data);
        const DataSettings settings(data);
        if (!refreshed) {
            QVERIFY(!result.inflationChanged());
            QCOMPARE(result.logText(), QString());
            QCOMPARE(inflation.count(), qint64(inflationBefore.size()));
            QCOMPARE(penalties.count(), qint64(penaltiesBefore.size()));
            QCOMPARE(settings.PeekCounter(QStringLiteral("IDINF")), QStringLiteral("34"));
            return;
        }
        // As a new data directory: the shipped rows in order, ids drawn on from the counters.
        const QList<InflationRate> rows = inflation.select();
        QCOMPARE(rows.size(), 33);
        for (int i = 0; i < 33; ++i) {
            QCOMPARE(rows[i].IDINF, 34 + i);
            QCOMPARE(rows[i].DATASTAB, DayNumber::fromDate(QDate(1989 + i, 1, 1)));
        }
        QCOMPARE(rows[28].VALOARE, -1.5);
        const QList<PenaltyRate> penaltyRows = penalties.select();
        QCOMPARE(penaltyRows.size(), 9);
        for (int i = 0; i < 9; ++i) {
            QCOMPARE(penaltyRows[i].IDP, 10 + i);
            QCOMPARE(penaltyRows[i].DATASTAB, penaltiesBefore[i].DATASTAB);
            QCOMPARE(penaltyRows[i].PEZI, penaltiesBefore[i].PEZI);
            QCOMPARE(penaltyRows[i].PELUNA, penaltiesBefore[i].PELUNA);
        }
        QCOMPARE(settings.PeekCounter(QStringLiteral("IDINF")), QStringLiteral("67"));
        QCOMPARE(settings.PeekCounter(QStringLiteral("IDP")), QStringLiteral("19"));
        QVERIFY(result.inflationChanged());
        QCOMPARE(result.logText(), QStringLiteral("Actualizare rate la pornire: Inflatie refacuta, "
                                                  "PenalIst refacuta; reindexare contracte."));
    }

    // Rows a user entered or changed stay as they are, with their ids; only the shipped rows
    // whose date is missing are added. A changed shipped row is not doubled by the original.
    void rateRefreshKeepsWhatTheUserEntered()
    {
        const DataSource &data = m_state.places.dataDir;
        CreateMissingTables(data);
        const Table<InflationRate> inflation(data);
        const Table<PenaltyRate> penalties(data);
        const DayNumber year2019 = DayNumber::fromDate(QDate(2019, 1, 1));
        inflation.remove([](const InflationRate &r) { return r.DATASTAB.toDate().year() >= 2020; });
        inflation.update([&](const InflationRate &r) { return r.DATASTAB == year2019; },
                         [](InflationRate &r) { r.VALOARE = 4.7; });
        inflation.insert(InflationRate{90, DayNumber::fromDate(QDate(2021, 7, 1)), 9.9});
        penalties.remove([](const PenaltyRate &r) { return r.DATASTAB == DayNumber(40360); });
        penalties.update([](const PenaltyRate &r) { return r.DATASTAB == DayNumber(42005); },
                         [](PenaltyRate &r) { r.PELUNA = 0.5; });
        penalties.insert(PenaltyRate{99, DayNumber::fromDate(QDate(2022, 1, 1)), 0, 1.5});
        const QList<InflationRate> inflationBefore = inflation.select();
        const QList<PenaltyRate> penaltiesBefore = penalties.select();
        QCOMPARE(inflationBefore.size(), 32);

        const MigrationResult result = MigrateTables(data);
        QVERIFY(result.inflationChanged());
        QCOMPARE(result.logText(),
                 QStringLiteral("Actualizare rate la pornire: Inflatie completata cu 2 randuri, "
                                "PenalIst completata cu 1 rand; reindexare contracte."));

        const QList<InflationRate> rows = inflation.select();
        QCOMPARE(rows.size(), 34);
        for (int i = 0; i < inflationBefore.size(); ++i) {
            QCOMPARE(rows[i].IDINF, inflationBefore[i].IDINF);
            QCOMPARE(rows[i].DATASTAB, inflationBefore[i].DATASTAB);
            QCOMPARE(rows[i].VALOARE, inflationBefore[i].VALOARE);
        }
        QCOMPARE(rows[32].IDINF, 34);
        QCOMPARE(rows[32].DATASTAB, DayNumber::fromDate(QDate(2020, 1, 1)));
        QCOMPARE(rows[32].VALOARE, 3.8);
        QCOMPARE(rows[33].IDINF, 35);
        QCOMPARE(rows[33].DATASTAB, DayNumber::fromDate(QDate(2021, 1, 1)));
        // The changed 2019 row still counts as present, so its shipped value is not added beside
        // it.
        QCOMPARE(inflation.count([&](const InflationRate &r) { return r.DATASTAB == year2019; }),
                 1);

        const QList<PenaltyRate> penaltyRows = penalties.select();
        QCOMPARE(penaltyRows.size(), 10);
        for (int i = 0; i < penaltiesBefore.size(); ++i) {
            QCOMPARE(penaltyRows[i].IDP, penaltiesBefore[i].IDP);
            QCOMPARE(penaltyRows[i].DATASTAB, penaltiesBefore[i].DATASTAB);
            QCOMPARE(penaltyRows[i].PELUNA, penaltiesBefore[i].PELUNA);
        }
        QCOMPARE(penaltyRows.constLast().IDP, 10);
        QCOMPARE(penaltyRows.constLast().DATASTAB, DayNumber(40360));
        QCOMPARE(penaltyRows.constLast().PELUNA, 2.0);
        QCOMPARE(
            penalties.count([](const PenaltyRate &r) { return r.DATASTAB == DayNumber(42005); }),
            1);

        // Complete now: the next start leaves both alone.
        QCOMPARE(MigrateTables(data).logText(), QString());
        QCOMPARE(inflation.count(), 34);
    }

    // A Contract table written without StopPen, holding two rows, is migrated. The column is
    // appended last with length 6, every row gets kNoStopDate, and OBS and RATA still read back
    // the same.
    void stopColumnAddedToOldContracts()
    {
        const DataSource &data = m_state.places.dataDir;
        CreateMissingTables(data);
        // A Contract table of an earlier version: every column but StopPen.
        QList<DbfColumn> oldColumns = Contract::definition().dbfColumns();
        oldColumns.removeIf([](const DbfColumn &c) { return c.name == "StopPen"; });
        const Table<Contract> contracts(data);
        DbfTable::create(contracts.path(), oldColumns);
        Contract first;
        first.IDCON = 1;
        first.NUME = QStringLiteral("VECHI");
        first.OBS = QStringLiteral("observatie la sfarsit");
        first.RATA = Amount(700);
        contracts.insert({first, first});

        (void)MigrateTables(data);
        const DbfHeader header = DbfTable(contracts.path()).header();
        QCOMPARE(header.fields().constLast().name, QByteArray("STOPPEN"));
        QCOMPARE(header.fields().constLast().length, 6);
        const QList<Contract> rows = contracts.select();
        QCOMPARE(rows.size(), 2);
        for (const Contract &row : rows) {
            QCOMPARE(row.StopPen, kNoStopDate);
            QCOMPARE(row.OBS, first.OBS);
            QCOMPARE(row.RATA, 700);
        }
        (void)MigrateTables(data); // a second run changes nothing
        QCOMPARE(DbfTable(contracts.path()).header().fields().size(), header.fields().size());
    }

    // Of three installments, one is removed; the file still counts 3 until the pack. Packing on
    // Friday 18 December reports a maximum of 24 and the values 1 to 4, and stores the week number
    // as LASTPACK.
    void weeklyPack()
    {
        const DataSource &data = m_state.places.dataDir;
        CreateMissingTables(data);
        const Table<Installment> rate(data);
        rate.insert(QList<Installment>(3));
        int n = 0;
        rate.remove([&n](const Installment &) { return ++n == 1; });
        QCOMPARE(recordsInFile(rate.path()), 3);

        RecordingObserver observer;
        m_clock->set(QDateTime(QDate(2026, 12, 18), QTime(23, 59))); // a Friday
        QCOMPARE(WeeklyPack(data, *m_clock, observer), QStringList());
        QCOMPARE(recordsInFile(rate.path()), 2);
        QCOMPARE(observer.maximum, 24);
        QCOMPARE(observer.values, (QList<int>{1, 2, 3, 4}));
        QCOMPARE(DataSettings(data)
                     .ReadDataNumber(QStringLiteral("CONST"), QStringLiteral("LASTPACK"))
                     .wholePart(),
                 WeekNumber(m_clock->now()));

        n = 0;
        rate.remove([&n](const Installment &) { return ++n == 1; });
        // Saturday 12 December begins the same week as Friday 18 December, so no pack runs and the
        // newly removed row stays in the file.
        m_clock->set(
            QDateTime(QDate(2026, 12, 12), QTime(0, 0))); // Saturday that began the same week
        WeeklyPack(data, *m_clock, observer);
        QCOMPARE(recordsInFile(rate.path()), 2); // same week: not packed again

        // Midnight on Saturday 19 December starts a new week, so the pack runs again and the file
        // drops to 1 record.
        m_clock->set(QDateTime(QDate(2026, 12, 19), QTime(0, 0))); // the next Saturday, midnight
        WeeklyPack(data, *m_clock, observer);
        QCOMPARE(recordsInFile(rate.path()), 1);
    }

    // Weeks run from Saturday 00:00 to Friday: 23:59:59 on Friday and midnight on Saturday differ
    // by one. Week 0 holds both Saturday 30 December 1899 and Friday 5 January 1900.
    void weekChangesOnSaturdayMidnight()
    {
        const qint64 friday = WeekNumber(QDateTime(QDate(2026, 12, 18), QTime(23, 59, 59)));
        const qint64 saturday = WeekNumber(QDateTime(QDate(2026, 12, 19), QTime(0, 0)));
        QCOMPARE(saturday, friday + 1);
        QCOMPARE(WeekNumber(QDateTime(QDate(1899, 12, 30), QTime(12, 0))), 0);
        QCOMPARE(WeekNumber(QDateTime(QDate(1900, 1, 5), QTime(12, 0))), 0);
    }

    // The rows show that trimming keeps ids no older than the newest id minus 1000. For example,
    // with ids 1 to 499 and 1000 to 1500, the newest is 1500, so ids from 500 up stay: 501 rows.
    // With 1 to 1200, ids 200 to 1200 stay: 1001 rows. With 999 rows nothing is removed.
    void logTrimming_data()
    {
        QTest::addColumn<QList<qint64>>("ids");
        QTest::addColumn<qint64>("left");
        QTest::addColumn<qint64>("oldestLeft");
        QList<qint64> belowLimit;
        for (qint64 id = 1; id <= 999; ++id)
            belowLimit.append(id);
        QList<qint64> gap; // 499 old rows and 501 recent ones: 1000 rows, newest 1500
        for (qint64 id = 1; id <= 499; ++id)
            gap.append(id);
        for (qint64 id = 1000; id <= 1500; ++id)
            gap.append(id);
        QList<qint64> long_;
        for (qint64 id = 1; id <= 1200; ++id)
            long_.append(id);
        QTest::newRow("999 rows untouched") << belowLimit << qint64(999) << qint64(1);
        QTest::newRow("1000 rows, newest 1500") << gap << qint64(501) << qint64(1000);
        QTest::newRow("1200 rows keep the 1001 newest") << long_ << qint64(1001) << qint64(200);
    }
    void logTrimming()
    {
        QFETCH(QList<qint64>, ids);
        QFETCH(qint64, left);
        QFETCH(qint64, oldestLeft);
        const DataSource &data = m_state.places.dataDir;
        const Table<LogEntry> log(data);
        log.create();
        QList<LogEntry> rows;
        for (qint64 id : ids) {
            LogEntry entry;
            entry.IDLOG = id;
            rows.append(entry);
        }
        log.insert(rows);
        TrimLog(data);
        const QList<LogEntry> after = log.select();
        QCOMPARE(after.size(), left);
        QCOMPARE(after.constFirst().IDLOG, oldestLeft);
        // The newest row always survives trimming.
        QCOMPARE(after.constLast().IDLOG, ids.constLast());
    }

    // Log ids start at 1. The date and time come from the clock, and the user is the identity's
    // text before " - ". Quotes and parentheses are stored verbatim, and a 200-character action is
    // cut to 120.
    void logEntries()
    {
        const DataSource &data = m_state.places.dataDir;
        CreateMissingTables(data);
        m_state.userIdentity = QStringLiteral("CONTABILITATE-P - administrator");
        WriteLogEntry(m_state, kLogStartText);
        const QString quoted =
            QStringLiteral("Adaugare Contract Nr.12 / 01.02.2020, POP \"ION\" ') DROP.");
        WriteLogEntry(m_state, quoted);
        WriteLogEntry(m_state, QString(200, QLatin1Char('a')));

        const QList<LogEntry> rows = Table<LogEntry>(data).select();
        QCOMPARE(rows.size(), 3);
        QCOMPARE(rows[0].IDLOG, 1);
        QCOMPARE(rows[0].ACTIUNE, QStringLiteral("Pornire Contracte Pellaro"));
        QCOMPARE(rows[0].DATAL, QDate(2026, 12, 16));
        QCOMPARE(rows[0].ORA, QStringLiteral("10:00:00"));
        QCOMPARE(rows[0].UTILIZATOR, QStringLiteral("CONTABILITATE-P"));
        QCOMPARE(rows[1].ACTIUNE, quoted);
        QCOMPARE(rows[2].IDLOG, 3);
        QCOMPARE(rows[2].ACTIUNE, QString(120, QLatin1Char('a')));
    }

    // Each row lists the files placed in the server folder; an empty list also leaves SERVER
    // unset. Network work needs all seven tables and TVLO.set, matched in any letter case.
    void networkCheck_data()
    {
        QTest::addColumn<QStringList>("serverFiles"); // empty list: SERVER not set
        QTest::addColumn<bool>("network");
        QTest::newRow("no server") << QStringList() << false;
        QTest::newRow("server lacks UndoRate")
            << QStringList{"Contract.DBF", "Rate.DBF", "Chitante.DBF"} << false;
        // A start there would fail on the change log at once, with Administrare out of reach.
        QTest::newRow("only the four core tables")
            << QStringList{"Contract.DBF", "Rate.DBF", "Chitante.DBF", "UndoRate.DBF"} << false;
        QTest::newRow("every table but PenalIst")
            << QStringList{"LOG.DBF",      "Contract.DBF", "Rate.DBF", "Chitante.DBF",
                           "Inflatie.DBF", "UndoRate.DBF", "TVLO.set"}
            << false;
        // Without its settings file the counters would hand out ids the tables already hold.
        QTest::newRow("every table but no settings file")
            << QStringList{"LOG.DBF",      "Contract.DBF", "Rate.DBF",    "Chitante.DBF",
                           "PenalIst.DBF", "Inflatie.DBF", "UndoRate.DBF"}
            << false;
        QTest::newRow("complete server, names in any case")
            << QStringList{"log.dbf",      "contract.dbf", "RATE.dbf",     "Chitante.DBF",
                           "penalist.DBF", "INFLATIE.dbf", "undorate.DBF", "tvlo.SET"}
            << true;
    }
    // If the check passes, the data source is switched to the server. If it fails with SERVER set,
    // a message names the server and the data stays in the local folder. Either way, nothing is
    // created on the server.
    void networkCheck()
    {
        QFETCH(QStringList, serverFiles);
        QFETCH(bool, network);
        const QString server = m_root->filePath(QStringLiteral("server"));
        QDir().mkpath(server);
        for (const QString &name : serverFiles)
            writeFile(server + QLatin1Char('/') + name, "x");
        if (!serverFiles.isEmpty())
            MachineSettings(m_state.places.machineDir)
                .WriteMachineSetting(QStringLiteral("SERVER"), server);

        const QString problem = DecideNetworkWork(m_state.places);
        QCOMPARE(m_state.places.isNetworkWork(), network);
        if (network) {
            QVERIFY(problem.isEmpty());
            QCOMPARE(m_state.places.dataDir, DataSource::folder(server));
            QCOMPARE(WorkingModeText(m_state.places),
                     QStringLiteral("Lucru in retea: ") + QDir::toNativeSeparators(server));
        } else if (!serverFiles.isEmpty()) {
            QCOMPARE(problem,
                     QStringLiteral("Baza de date ") + QDir::toNativeSeparators(server) +
                         QStringLiteral("\nNU este accesibila sau este incompleta!\n"
                                        "Verificati conexiunea si baza si reporniti programul!"));
            QCOMPARE(m_state.places.dataDir.folderPath(), m_state.places.localDataDir());
        } else {
            QVERIFY(problem.isEmpty());
        }
        QCOMPARE(QDir(server).entryList(QDir::Files).size(),
                 serverFiles.size()); // nothing made there
    }

    // An older release's short inflation history: the start logs the refresh and asks for the
    // contracts to be indexed again; an ordinary start does neither.
    void localStartReportsARateRefresh()
    {
        // A fresh local start creates the tables without logging or signalling a change. After the
        // 2021 inflation row is removed, the next start signals once and writes one log row with
        // the refresh text.
        const DataSource &data = m_state.places.dataDir;
        RecordingObserver observer;
        PrepareLocalData(m_state, observer);
        QCOMPARE(observer.inflationChanges, 0);
        QCOMPARE(Table<LogEntry>(data).count(), 0);

        Table<InflationRate>(data).remove(
            [](const InflationRate &r) { return r.DATASTAB.toDate().year() == 2021; });
        PrepareLocalData(m_state, observer);
        QCOMPARE(observer.inflationChanges, 1);
        const QList<LogEntry> log = Table<LogEntry>(data).select();
        QCOMPARE(log.size(), 1);
        QCOMPARE(log[0].ACTIUNE, QStringLiteral("Actualizare rate la pornire: Inflatie refacuta, "
                                                "PenalIst refacuta; reindexare contracte."));
    }

    // A local start returns no problems, shows one status text, reports progress starting at 0,
    // deploys the icon, fills the 33 inflation rates and describes the mode as local work.
    void localStartRunsEveryDataStep()
    {
        RecordingObserver observer;
        QCOMPARE(PrepareLocalData(m_state, observer), QStringList());
        QCOMPARE(observer.statuses, QStringList{QStringLiteral("Verific baza de date ...")});
        QCOMPARE(observer.values.constFirst(), 0);
        QVERIFY(QFile::exists(m_state.places.programDir + QStringLiteral("/ico1.ico")));
        QCOMPARE(Table<InflationRate>(m_state.places.dataDir).count(), 33);
        QCOMPARE(WorkingModeText(m_state.places), QStringLiteral("Lucru local."));
    }

    // An existing icon with upper-case name and its own content is kept as it is. The receipt
    // template is checked only when the resource is built in; once deleted, it is written again.
    void deployedFilesAreNeverOverwritten()
    {
        const QString icon = m_state.places.programDir + QStringLiteral("/ICO1.ICO");
        writeFile(icon, "mine");
        DeployFiles(m_state.places);
        QCOMPARE(readFile(icon), QByteArray("mine"));
        // No second icon beside it (looked for in the listing: Windows names ignore case).
        QCOMPARE(QDir(m_state.places.programDir)
                     .entryList(QDir::Files)
                     .filter(QStringLiteral("ico1.ico"), Qt::CaseInsensitive),
                 QStringList{QStringLiteral("ICO1.ICO")});

        const QString receipt =
            m_state.places.dataDir.folderPath() + QStringLiteral("/ModelChitanta.rtf");
        if (QFile::exists(QStringLiteral(":/deploy/ModelChitanta.rtf"))) {
            QVERIFY(QFile::exists(receipt));
            QVERIFY(readFile(receipt).startsWith("{\\rtf"));
            QFile::remove(receipt); // a missing template is written again
            DeployFiles(m_state.places);
            QVERIFY(QFile::exists(receipt));
        }
    }

    // In archive work the text shows the opened archive's file name in capitals, without its
    // folder.
    void archiveWorkText()
    {
        m_state.places.openedArchive = m_root->filePath(QStringLiteral("copie_14122026_0.tvl"));
        QCOMPARE(WorkingModeText(m_state.places),
                 QStringLiteral("Lucru in salvarea: COPIE_14122026_0.TVL."));
    }

    // The first name tried is prefix, 0 and suffix. An existing file with that name is deleted and
    // the name reused; if another program holds the file open, the next number is used and the
    // file is left alone.
    void uniqueTempFile()
    {
        const QString temp = m_state.places.ensureTempFolder();
        QCOMPARE(UniqueTempFile(m_state.places, QStringLiteral("TmpFC"), QStringLiteral(".dbf")),
                 temp + QStringLiteral("/TmpFC0.dbf"));

        writeFile(temp + QStringLiteral("/TmpFC0.dbf"), "old");
        QCOMPARE(UniqueTempFile(m_state.places, QStringLiteral("TmpFC"), QStringLiteral(".dbf")),
                 temp + QStringLiteral("/TmpFC0.dbf"));
        QVERIFY(!QFile::exists(temp + QStringLiteral("/TmpFC0.dbf"))); // deleted to be reused

        writeFile(temp + QStringLiteral("/TmpFC0.dbf"), "held");
        LockedFile holder; // another program works on it
        QVERIFY(holder.open(temp + QStringLiteral("/TmpFC0.dbf"), QIODevice::ReadOnly,
                            LockKind::Shared));
        QCOMPARE(UniqueTempFile(m_state.places, QStringLiteral("TmpFC"), QStringLiteral(".dbf")),
                 temp + QStringLiteral("/TmpFC1.dbf"));
        QVERIFY(QFile::exists(temp + QStringLiteral("/TmpFC0.dbf")));
    }

    // An existing GMT0 folder is reused after everything inside it, including nested folders, has
    // been removed.
    void uniqueTempFolder()
    {
        const QString temp = m_state.places.ensureTempFolder();
        QVERIFY(QDir().mkpath(temp + QStringLiteral("/GMT0/inner")));
        writeFile(temp + QStringLiteral("/GMT0/inner/left.txt"), "x");
        const QString folder = UniqueTempFolder(m_state.places);
        QCOMPARE(folder, temp + QStringLiteral("/GMT0"));
        QVERIFY(QDir(folder).isEmpty());
    }

private:
    // Members are built in declaration order, so m_clock exists before m_state receives it. The
    // clock sits behind a pointer so its address stays the same while init resets the time and
    // rebuilds the state.
    std::unique_ptr<QTemporaryDir> m_root;
    std::unique_ptr<FixedClock> m_clock = std::make_unique<FixedClock>(QDateTime());
    ProgramState m_state{*m_clock};
};

// QTEST_GUILESS_MAIN creates a QCoreApplication, which is enough because these tests use no
// widgets.
QTEST_GUILESS_MAIN(StartupTest)
#include "startup_test.moc"
