/*
 * Tests the CLI check command against a small data folder built in a temporary directory. Council
 * creates the tables and writes rows the way the program does, drawing each id from its counter.
 * damage() applies one named fault to that folder, and the data tags of the row-driven tests
 * double as those names. Each test builds a Council, damages it, snapshots every file with
 * filesOf, runs check through RunCli, and compares stdout lines, the stderr summary, the exit code
 * and the files afterwards. The snapshot is taken after damage() and before the run, so only
 * writes made by check itself can show up as differences.
 */
#include "cli_process.h"
#include "file_helpers.h"
#include "formats/dbf/dbf_table.h"
#include "startup/startup_steps.h"
#include "storage/settings.h"
#include "storage/tables.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

// tarvelo-cli check on a small council kept as the program keeps it, and on copies of it with
// one kind of damage each: every damage is found on its own line, nothing is ever written
// without --repair, and --repair moves lagging counters forward and touches nothing else.

namespace {

// Counter keys shared by Council, damage() and the repair test, which reads both back after
// --repair.
const QString kIdcon = QStringLiteral("IDCON");
const QString kIdrata = QStringLiteral("IDRATA");

// Two contracts with their schedules and three payments, every id drawn from its counter and
// every ACHITAT the sum of its installment's payment lines, as the windows leave them.
class Council
{
public:
    // The order of additions fixes the ids the expected messages name. Contract 1 gets
    // installments 1 (ACHITAT 500) and 2 (ACHITAT 0), and contract 2 gets installment 3 (ACHITAT
    // 300). Payment 1 puts 400 on installment 1, payment 2 puts 300 on installment 3, and payment
    // 3 puts 100 on installment 1 and 0 on installment 2. So installment 1 sums to 400 + 100 =
    // 500, matching its ACHITAT.
    Council()
    {
        // The data folder must exist before CreateMissingTables. home is passed to RunCli as the
        // machine home of every run.
        QDir().mkpath(data());
        QDir().mkpath(home());
        CreateMissingTables(
            DataSource::fromText(data())); // with the shipped rates, their ids drawn from 1
        const qint64 first = addContract(QStringLiteral("Popescu Ion"), 2);
        const qint64 second = addContract(QStringLiteral("Ionescu Maria"), 1);
        const qint64 r1 = addInstallment(first, 1, 500);
        const qint64 r2 = addInstallment(first, 2, 0);
        const qint64 r3 = addInstallment(second, 1, 300);
        addPayment(first, {{r1, 400}});
        addPayment(second, {{r3, 300}});
        // The penalty of r2 only: a line of SUMA 0.
        addPayment(first, {{r1, 100}, {r2, 0}});
        // One log row drawn from IDLOG, so that counter also has a used id. The repair test
        // expects IDLOG to be unchanged.
        LogEntry entry;
        entry.IDLOG = settings().NextId(QStringLiteral("IDLOG"));
        entry.DATAL = QDate(2024, 3, 1);
        entry.ACTIUNE = QStringLiteral("Incasare");
        Table<LogEntry>(DataSource::fromText(data())).insert(entry);
    }

    QString data() const { return m_dir.filePath(QStringLiteral("Data")); }
    QString home() const { return m_dir.filePath(QStringLiteral("home")); }
    QString table(const QString &name) const { return QDir(data()).filePath(name); }
    // Builds a new DataSettings over the data folder on every call, so each NextId goes through
    // the settings file on disk.
    DataSettings settings() const { return DataSettings(DataSource::fromText(data())); }

    // Extra arguments such as --repair are appended after the data folder.
    CliRun check(const QStringList &more = {}) const
    {
        return RunCli(QStringList{QStringLiteral("check"), QStringLiteral("--data"), data()} + more,
                      home());
    }

    // A contract of `years` yearly installments from 15.06.2024, 1000 lei each.
    qint64 addContract(const QString &name, qint64 years) const
    {
        // Only the contract row is written, with no installments. The "contract without its
        // schedule" damage relies on this.
        Contract contract;
        contract.IDCON = settings().NextId(kIdcon);
        // NRCON equals IDCON, which is why the expected texts read "IDCON 1 (nr. 1)" and "IDCON 3
        // (nr. 3)".
        contract.NRCON = contract.IDCON;
        contract.NRRATE = years;
        contract.DATACON = DayNumber::fromDate(QDate(2024, 3, 15));
        // The first due date, 15.06.2024, is the date the repair test expects for the first
        // installment it rebuilds.
        contract.DATARATA1 = DayNumber::fromDate(QDate(2024, 6, 15));
        contract.DATAPEN1 = DayNumber::fromDate(QDate(2024, 7, 15));
        contract.RATA = Amount(1000);
        contract.NUME = name;
        contract.ACTIV = QStringLiteral("DA");
        Table<Contract>(DataSource::fromText(data())).insert(contract);
        return contract.IDCON;
    }

    qint64 addInstallment(qint64 contract, qint64 number, qint64 paid) const
    {
        Installment installment;
        installment.IDCON = contract;
        installment.IDRATA = settings().NextId(kIdrata);
        installment.NRRATA = number;
        // RATAINI and RATACALC match the contract's RATA of 1000. No due date is set.
        installment.RATAINI = installment.RATACALC = Amount(1000);
        installment.ACHITAT = Amount(paid);
        Table<Installment>(DataSource::fromText(data())).insert(installment);
        return installment.IDRATA;
    }

    // A payment's lines, (IDRATA, SUMA) each, with its copy of the schedule in UndoRate.
    qint64 addPayment(qint64 contract, const QList<std::pair<qint64, qint64>> &lines) const
    {
        // One IDCHIT is drawn for the whole payment. It is used for the snapshot rows and, through
        // NRCHIT, as the receipt number of every line.
        const qint64 id = settings().NextId(QStringLiteral("IDCHIT"));
        for (const Installment &row :
             Table<Installment>(DataSource::fromText(data())).select([&](const Installment &i) {
                 return i.IDCON == contract;
             })) {
            // The Installment part of the snapshot is overwritten by the current row, and the
            // snapshot is then tagged with the payment id. Every installment of the contract is
            // copied, not only the paid ones.
            RateSnapshot copy;
            static_cast<Installment &>(copy) = row;
            copy.IDCHIT = id;
            Table<RateSnapshot>(DataSource::fromText(data())).insert(copy);
        }
        for (const auto &[installment, sum] : lines) {
            PaymentLine line;
            line.IDCHIT = id;
            line.IDCON = contract;
            line.IDRATA = installment;
            line.DOCJUS = QStringLiteral("Chitanta");
            line.NRCHIT = id;
            line.SUMA = Amount(sum);
            // Every line carries a penalty of 5, even the line with SUMA 0.
            line.PENAL = Amount(5);
            Table<PaymentLine>(DataSource::fromText(data())).insert(line);
        }
        return id;
    }

private:
    // Owns the whole folder, so each test gets a fresh council.
    QTemporaryDir m_dir;
};

// Rewrites a table with `columns`, keeping its rows where the columns allow.
template <class Row> void rebuildTable(const Council &council, const QList<DbfColumn> &columns)
{
    // The rows are read before create rewrites the file at that path. Only then can they be
    // inserted again under the new columns.
    const Table<Row> table(DataSource::fromText(council.data()));
    const QList<Row> rows = table.select();
    DbfTable::create(table.path(), columns);
    table.insert(rows);
}

// The columns are taken by value, so the definition's own list is untouched. A name that is not
// present leaves the list as it was.
QList<DbfColumn> withoutColumn(QList<DbfColumn> columns, const QByteArray &name)
{
    columns.removeIf([&](const DbfColumn &column) { return column.name == name; });
    return columns;
}

// One kind of damage, named by the data rows below.
void damage(const Council &council, const QString &kind)
{
    // A QVERIFY or QFAIL here returns only from damage(), not from the test. That is why callers
    // check QTest::currentTestFailed before going on.
    const QString data = council.data();
    if (kind == QLatin1String("record count past the end")) {
        // A copy cut short: the header announces more records than the file holds.
        QFile file(council.table(QStringLiteral("Rate.DBF")));
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.seek(DbfHeader::kCountOffset));
        // dBase stores the record count as a little-endian 32-bit number, so these bytes announce
        // 65535 records in a table that holds three.
        QCOMPARE(file.write(QByteArray("\xff\xff\x00\x00", 4)), 4);
    } else if (kind == QLatin1String("missing column")) {
        rebuildTable<Contract>(council, withoutColumn(Contract::definition().dbfColumns(), "OBS"));
    } else if (kind == QLatin1String("column of another type")) {
        QList<DbfColumn> columns = InflationRate::definition().dbfColumns();
        // The last column, VALOARE, becomes character type. Create is called without inserting the
        // old rows again.
        columns.last() = DbfColumn::character("VALOARE", 8);
        DbfTable::create(council.table(QStringLiteral("Inflatie.DBF")), columns);
    } else if (kind == QLatin1String("missing table")) {
        QVERIFY(QFile::remove(council.table(QStringLiteral("UndoRate.DBF"))));
    } else if (kind == QLatin1String("duplicate id")) {
        // Same IDCON 1 as the first contract, but a different NRCON, so only the id is duplicated.
        Contract copy = Table<Contract>(DataSource::fromText(data)).select().first();
        copy.NRCON = 7;
        Table<Contract>(DataSource::fromText(data)).insert(copy);
    } else if (kind == QLatin1String("zero id")) {
        // IDRATA is left unset. The extra row also gives contract 1 three installments against its
        // NRRATE of 2, so two findings are expected.
        Installment installment;
        installment.IDCON = 1;
        installment.NRRATA = 3;
        Table<Installment>(DataSource::fromText(data)).insert(installment);
    } else if (kind == QLatin1String("counter behind")) {
        // The counter holds the next id to draw: 3 after contracts 1 and 2. Setting it to 2 means
        // 2 would be handed out again.
        council.settings().SetCounter(kIdcon, QStringLiteral("2"));
    } else if (kind == QLatin1String("counter not a number")) {
        // The follow-up finding reports this value as 1, below the largest used IDRATA of 3.
        council.settings().SetCounter(kIdrata, QStringLiteral("abc"));
    } else if (kind == QLatin1String("orphan installments")) {
        // These draw IDRATA 4 and 5 for a contract id that does not exist. The IDCON check then
        // sees 99 as used.
        council.addInstallment(99, 1, 0);
        council.addInstallment(99, 2, 0);
    } else if (kind == QLatin1String("contract without its schedule")) {
        // What an addition killed between the contract's row and its installments left.
        council.addContract(QStringLiteral("Stan Ana"), 3);
    } else if (kind == QLatin1String("payment lines not summing")) {
        // The lines of installment 3 still sum to 300.
        Table<Installment>(DataSource::fromText(data))
            .update([](const Installment &i) { return i.IDRATA == 3; },
                    [](Installment &i) { i.ACHITAT = Amount(250); });
    } else if (kind == QLatin1String("payment line without installment")) {
        // Installment 2 gone, the penalty line of payment 3 left behind.
        Table<Installment>(DataSource::fromText(data)).remove([](const Installment &i) {
            return i.IDRATA == 2;
        });
    } else if (kind == QLatin1String("unparseable settings file")) {
        // A write cut off by a power failure leaves zeros where text was.
        const QString path = council.settings().path();
        // The original text follows the six zero bytes, so only the first line is unreadable.
        writeFile(path, QByteArray(6, '\0') + "\r\n" + readFile(path));
    } else {
        QFAIL(qPrintable(kind));
    }
}

// Empty parts are dropped, so the trailing newline adds no empty entry.
QStringList lines(const QString &text)
{
    return text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

} // namespace

class CliCheckTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cleanCouncilHasNothingToReport();
    void damageIsFoundOnItsLineAndNothingIsWritten_data();
    void damageIsFoundOnItsLineAndNothingIsWritten();
    void repairRaisesCountersAndTouchesNothingElse_data();
    void repairRaisesCountersAndTouchesNothingElse();
    void repairMakesTheScheduleOfAContractWithoutPayments();
    void folderThatIsNoFolderIsRefused();
};

void CliCheckTest::cleanCouncilHasNothingToReport()
{
    const Council council;
    const Files before = filesOf(council.data());
    // The snapshot is taken once, so the --repair run is compared against the untouched folder
    // too.
    for (const QStringList &more : {QStringList{}, QStringList{QStringLiteral("--repair")}}) {
        const CliRun run = council.check(more);
        QVERIFY(run.finished);
        QCOMPARE(run.out, QString());
        QCOMPARE(run.errorLines(),
                 QStringList{QStringLiteral("Verificare terminata: nicio problema.")});
        QCOMPARE(run.exitCode, 0);
        QVERIFY(filesOf(council.data()) == before);
    }
}

void CliCheckTest::damageIsFoundOnItsLineAndNothingIsWritten_data()
{
    // Lines are compared as a whole list, so both their order and their count are checked.
    QTest::addColumn<QStringList>("found");

    // The council's ids: contracts 1 and 2, installments 1 to 3 (1 and 2 of contract 1),
    // payments 1 to 3, the shipped inflation rates 1 to 33.
    QTest::newRow("record count past the end")
        << QStringList{"Rate.DBF: antetul dBase este deteriorat (numarul de inregistrari anuntat "
                       "depaseste fisierul)"};
    QTest::newRow("missing column") << QStringList{"Contract.DBF: lipseste coloana OBS"};
    QTest::newRow("column of another type")
        << QStringList{"Inflatie.DBF: coloana VALOARE are tipul C in loc de N"};
    QTest::newRow("missing table") << QStringList{"UndoRate.DBF: tabela lipseste"};
    QTest::newRow("duplicate id") << QStringList{"Contract.DBF: IDCON 1 apare la 2 inregistrari"};
    QTest::newRow("zero id") << QStringList{
        "Rate.DBF: 1 inregistrare fara IDRATA (gol sau 0)",
        "Rate.DBF: contractul IDCON 1 (nr. 1) are 3 rate in loc de 2 (NRRATE din "
        "Contract.DBF)"};
    // After contracts 1 and 2 the counter should be 3. A value of 2 equal to the largest id used
    // is reported as lagging.
    QTest::newRow("counter behind")
        << QStringList{"TVLO.set: contorul IDCON este 2, dar cel mai mare IDCON folosit este 2"};
    QTest::newRow("counter not a number")
        << QStringList{"TVLO.set: contorul IDRATA are valoarea \"abc\", care nu este un numar",
                       "TVLO.set: contorul IDRATA este 1, dar cel mai mare IDRATA folosit este 3"};
    // Left as they are, the orphans would go to the contract that draws IDCON 99 one day.
    QTest::newRow("orphan installments")
        << QStringList{"Rate.DBF: 2 rate ale contractului IDCON 99, care nu exista in "
                       "Contract.DBF",
                       "TVLO.set: contorul IDCON este 3, dar cel mai mare IDCON folosit este 99"};
    // The sum of 300 comes from payment 2's single line on installment 3.
    QTest::newRow("payment lines not summing")
        << QStringList{"Rate.DBF: rata IDRATA 3 (contractul IDCON 2, rata nr. 1) are ACHITAT 250, "
                       "dar liniile ei din Chitante.DBF insumeaza 300"};
    QTest::newRow("payment line without installment")
        << QStringList{"Chitante.DBF: incasarea IDCHIT 3 are linii pentru rate care nu exista in "
                       "Rate.DBF (IDRATA 2)",
                       "Rate.DBF: contractul IDCON 1 (nr. 1) are 1 rata in loc de 2 (NRRATE din "
                       "Contract.DBF)"};
    QTest::newRow("contract without its schedule")
        << QStringList{"Rate.DBF: contractul IDCON 3 (nr. 3) are 0 rate in loc de 3 (NRRATE din "
                       "Contract.DBF)"};
    QTest::newRow("unparseable settings file")
        << QStringList{"TVLO.set: o linie nu se poate citi ca setari (prima: linia 1, \"??????\")"};
}

void CliCheckTest::damageIsFoundOnItsLineAndNothingIsWritten()
{
    QFETCH(QStringList, found);
    const Council council;
    // The data tag is the damage kind.
    damage(council, QString::fromUtf8(QTest::currentDataTag()));
    if (QTest::currentTestFailed())
        return;
    const Files before = filesOf(council.data());

    const CliRun run = council.check();
    QVERIFY(run.finished);
    QCOMPARE(lines(run.out), found);
    // The count in the summary equals the number of stdout lines. Without --repair nothing is
    // counted as repaired.
    QCOMPARE(
        run.errorLines(),
        QStringList{
            QStringLiteral("Verificare terminata: probleme %1, reparate 0.").arg(found.size())});
    // Any finding makes the exit code 1.
    QCOMPARE(run.exitCode, 1);
    QVERIFY(filesOf(council.data()) == before);
}

void CliCheckTest::repairRaisesCountersAndTouchesNothingElse_data()
{
    // Holds one or more damage kinds separated by ", ", applied in order.
    QTest::addColumn<QString>("damaged");
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("nextContractId"); // IDCON after the repair
    QTest::addColumn<bool>("refused");           // said on stderr that it did not repair

    // The repaired counter becomes 3, one past the largest IDCON used.
    QTest::newRow("counter behind")
        << "counter behind"
        << QStringList{"TVLO.set: contorul IDCON este 2, dar cel mai mare IDCON folosit este 2 - "
                       "reparat"}
        << 0 << "3" << false;
    // The installments stay as they are: only the counter was safe to change.
    QTest::newRow("counter behind beside orphan installments")
        << "counter behind, orphan installments"
        << QStringList{"Rate.DBF: 2 rate ale contractului IDCON 99, care nu exista in "
                       "Contract.DBF",
                       "TVLO.set: contorul IDCON este 2, dar cel mai mare IDCON folosit este 99 - "
                       "reparat"}
        << 1 << "100" << false;
    // IDCON is not touched and stays at 3. IDRATA is raised past 3.
    QTest::newRow("counter not a number")
        << "counter not a number"
        << QStringList{"TVLO.set: contorul IDRATA are valoarea \"abc\", care nu este un numar - "
                       "reparat",
                       "TVLO.set: contorul IDRATA este 1, dar cel mai mare IDRATA folosit este 3 - "
                       "reparat"}
        << 0 << "3" << false;
    // A settings file that did not read whole is not rewritten: what it held could be lost.
    QTest::newRow("counter behind in an unparseable settings file")
        << "counter behind, unparseable settings file"
        << QStringList{"TVLO.set: o linie nu se poate citi ca setari (prima: linia 1, \"??????\")",
                       "TVLO.set: contorul IDCON este 2, dar cel mai mare IDCON folosit este 2"}
        << 1 << "2" << true;
    // With no counter to raise there is nothing to refuse.
    QTest::newRow("unparseable settings file alone")
        << "unparseable settings file"
        << QStringList{"TVLO.set: o linie nu se poate citi ca setari (prima: linia 1, \"??????\")"}
        << 1 << "3" << false;
}

void CliCheckTest::repairRaisesCountersAndTouchesNothingElse()
{
    QFETCH(QString, damaged);
    QFETCH(QStringList, shown);
    QFETCH(int, exitCode);
    QFETCH(QString, nextContractId);
    QFETCH(bool, refused);
    const Council council;
    // Combined kinds stack on the same council. For example, IDCON set to 2 and then installments
    // for contract 99 give an expected repair to 100.
    for (const QString &kind : damaged.split(QStringLiteral(", ")))
        damage(council, kind);
    if (QTest::currentTestFailed())
        return;
    // The settings file is compared apart from the tables, because only it may change.
    const QString settingsName = QFileInfo(council.settings().path()).fileName();
    Files before = filesOf(council.data());
    const DataSettings settings = council.settings();
    // None of these counters is damaged by any row, so each must read the same before and after
    // the run.
    const QStringList untouched{"IDCHIT", "IDP", "IDINF", "IDLOG", "NRCHIT"};
    QStringList countersBefore;
    for (const QString &key : untouched)
        countersBefore.append(settings.PeekCounter(key));

    const CliRun run = council.check({QStringLiteral("--repair")});
    QVERIFY(run.finished);
    QCOMPARE(lines(run.out), shown);
    QCOMPARE(run.exitCode, exitCode);
    QCOMPARE(settings.PeekCounter(kIdcon), nextContractId);
    // After three installments the counter is 4, and it is higher when orphan installments drew
    // more ids. Either way a repaired or untouched IDRATA is at least 4.
    QVERIFY(settings.PeekCounter(kIdrata).toLongLong() >= 4);
    QStringList countersAfter;
    for (const QString &key : untouched)
        countersAfter.append(settings.PeekCounter(key));
    QCOMPARE(countersAfter, countersBefore);

    // Every table and template byte for byte; the settings file only where repaired.
    Files after = filesOf(council.data());
    // A repair is judged from the expected lines, so the settings file must change exactly when
    // one of them ends in "reparat".
    const bool repaired = shown.join(QLatin1Char('\n')).contains(QLatin1String("reparat"));
    // take removes the settings entry from both maps, leaving only tables and templates for the
    // next comparison.
    QCOMPARE(after.take(settingsName) != before.take(settingsName), repaired);
    QVERIFY(after == before);

    QCOMPARE(run.err.contains(QLatin1String("Contoarele nu au fost reparate: TVLO.set este "
                                            "deteriorat")),
             refused);
    // Only a run that ended with exit code 0 should leave nothing for a second plain check to
    // report.
    if (exitCode == 0) {
        const CliRun again = council.check();
        QCOMPARE(again.out, QString());
        QCOMPARE(again.exitCode, 0);
    }
}

void CliCheckTest::repairMakesTheScheduleOfAContractWithoutPayments()
{
    const Council council;
    damage(council, QStringLiteral("contract without its schedule"));
    // Contract 1 keeps one installment of two; its payments are allocated to it, so its
    // schedule is not made again.
    damage(council, QStringLiteral("payment line without installment"));
    // These two findings are expected both before and after the repair.
    const QStringList left{
        "Chitante.DBF: incasarea IDCHIT 3 are linii pentru rate care nu exista in Rate.DBF "
        "(IDRATA 2)",
        "Rate.DBF: contractul IDCON 1 (nr. 1) are 1 rata in loc de 2 (NRRATE din Contract.DBF)"};

    const CliRun run = council.check({QStringLiteral("--repair")});
    QVERIFY(run.finished);
    QCOMPARE(lines(run.out),
             left + QStringList{"Rate.DBF: contractul IDCON 3 (nr. 3) are 0 rate in loc de 3 "
                                "(NRRATE din Contract.DBF) - reparat"});
    QVERIFY2(run.err.contains(QLatin1String("Contractul Nr.3 / 15.03.2024, Stan Ana (IDCON 3): "
                                            "ratele au fost refacute (3 rate).")),
             qPrintable(run.err));
    QVERIFY2(run.err.contains(QLatin1String("Contractul Nr.1 / 15.03.2024, Popescu Ion (IDCON 1) "
                                            "are incasari")),
             qPrintable(run.err));
    QCOMPARE(run.exitCode, 1);

    // Sorted by NRRATA, so first and last are installments 1 and 3.
    const QList<Installment> made =
        Table<Installment>(DataSource::fromText(council.data()))
            .selectByKey(
                &Installment::IDCON, 3, {},
                [](const Installment &a, const Installment &b) { return a.NRRATA < b.NRRATA; });
    QCOMPARE(made.size(), 3);
    QCOMPARE(made.first().DATARATA, DayNumber::fromDate(QDate(2024, 6, 15)));
    // Three yearly installments from 15.06.2024 end on 15.06.2026.
    QCOMPARE(made.last().DATARATA, DayNumber::fromDate(QDate(2026, 6, 15)));
    QCOMPARE(made.first().RATAINI, Amount(1000));

    // Contract 3 no longer appears, and the two findings left are still reported.
    const CliRun again = council.check();
    QCOMPARE(lines(again.out), left);
    QCOMPARE(again.exitCode, 1);
}

void CliCheckTest::folderThatIsNoFolderIsRefused()
{
    const Council council;
    // A path inside the data folder that was never created. The run must report it missing, not
    // create it.
    const QString missing = council.table(QStringLiteral("nu-i aici"));
    const CliRun run =
        RunCli({QStringLiteral("check"), QStringLiteral("--data"), missing}, council.home());
    QCOMPARE(run.out, QString());
    QCOMPARE(run.errorLines(), QStringList{QStringLiteral("Directorul de date %1 nu exista!")
                                               .arg(QDir::toNativeSeparators(missing))});
    QCOMPARE(run.exitCode, 1);
    QVERIFY(!QFileInfo::exists(missing));
}

QTEST_GUILESS_MAIN(CliCheckTest)
#include "check_test.moc"
