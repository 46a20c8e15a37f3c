// The table and settings operations behave alike on a data folder and on a database server;
// the test runs once on each (its "_server" variant on the test cluster).

#include "storage/missing_tables.h"
#include "storage/server/server_connection.h"
#include "storage/server/server_schema.h"
#include "storage/settings.h"
#include "storage/storage_transaction.h"
#include "storage/tables.h"
#include "test_data_source.h"

#include <QTemporaryDir>
#include <QTest>
#include <memory>

namespace {

Installment installment(qint64 contract, qint64 id, qint64 value)
{
    Installment row;
    row.IDCON = contract;
    row.IDRATA = id;
    row.NRRATA = id;
    row.DATARATA = DayNumber(45000 + id);
    row.DATAPEN = row.DATARATA;
    row.ULTIMA = row.DATARATA;
    row.RATAINI = Amount(value);
    row.RATACALC = Amount(value);
    return row;
}

QList<qint64> ids(const QList<Installment> &rows)
{
    QList<qint64> result;
    for (const Installment &row : rows)
        result.append(row.IDRATA);
    return result;
}

} // namespace

class BackendsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        m_source = TestDataSource(m_dir->path() + QStringLiteral("/Data"));
        if (TestsOnServer())
            QCOMPARE(EnsureServerSchema(m_source.text()), ServerSchemaState::Created);
        CreateMissingTables(m_source);
        Table<Installment>(m_source).remove({});
    }

    // New data, in a folder or on an empty server, start with the shipped rate histories.
    void newDataHaveTheShippedRates()
    {
        QTemporaryDir referenceDir;
        const DataSource reference = DataSource::folder(referenceDir.path());
        CreateMissingTables(reference);
        const auto dates = [](const DataSource &source) {
            QList<qint64> found;
            Table<PenaltyRate>(source).forEach(
                [&found](const PenaltyRate &row) { found.append(row.DATASTAB.value()); });
            Table<InflationRate>(source).forEach(
                [&found](const InflationRate &row) { found.append(-row.DATASTAB.value()); });
            return found;
        };
        QVERIFY(!dates(reference).isEmpty());
        QCOMPARE(dates(m_source), dates(reference));
        QCOMPARE(DataSettings(m_source).PeekCounter(QStringLiteral("IDP")),
                 DataSettings(reference).PeekCounter(QStringLiteral("IDP")));
    }

    void rowsKeepTheirOrderAndKeys()
    {
        const Table<Installment> rate(m_source);
        QCOMPARE(rate.isOnServer(), TestsOnServer());
        rate.insert(installment(7, 3, 100));
        rate.insert({installment(8, 1, 200), installment(7, 2, 300), installment(9, 5, 400)});
        QCOMPARE(rate.count(), 4);
        QCOMPARE(ids(rate.select()), (QList<qint64>{3, 1, 2, 5}));
        QCOMPARE(ids(rate.selectByKey(&Installment::IDCON, 7)), (QList<qint64>{3, 2}));
        QCOMPARE(ids(rate.select({}, [](const Installment &a,
                                        const Installment &b) { return a.IDRATA < b.IDRATA; })),
                 (QList<qint64>{1, 2, 3, 5}));
        QCOMPARE(rate.count([](const Installment &row) { return row.RATACALC > Amount(250); }), 2);
        const QHash<qint64, Amount> owed =
            rate.sumByKey(&Installment::IDCON, &Installment::RATACALC, &Installment::ACHITAT);
        QCOMPARE(owed,
                 (QHash<qint64, Amount>{{7, Amount(400)}, {8, Amount(200)}, {9, Amount(400)}}));

        // Changed rows keep their place; removed ones are gone, the others stay.
        QCOMPARE(rate.updateByKey(
                     &Installment::IDCON, 7, [](const Installment &row) { return row.IDRATA == 2; },
                     [](Installment &row) { row.ACHITAT += Amount(50); }),
                 1);
        QCOMPARE(rate.update({}, [](Installment &row) { row.PENALREST = Amount(1); }), 4);
        QCOMPARE(rate.removeByKey(&Installment::IDCON, 8), 1);
        const QList<Installment> left = rate.select();
        QCOMPARE(ids(left), (QList<qint64>{3, 2, 5}));
        QCOMPARE(left[1].ACHITAT, Amount(50));
        QCOMPARE(left[0].ACHITAT, Amount(0));
        for (const Installment &row : left)
            QCOMPARE(row.PENALREST, Amount(1));
        QCOMPARE(rate.remove([](const Installment &row) { return row.IDRATA == 5; }), 1);
        QCOMPARE(rate.count(), 2);
    }

    // Enough rows that a server writes them in one batch rather than row by row.
    void manyRowsChangedAtOnce()
    {
        const Table<Installment> rate(m_source);
        QList<Installment> rows;
        for (qint64 i = 1; i <= 300; ++i)
            rows.append(installment(i % 7, i, i * 10));
        rate.insert(rows);
        QCOMPARE(rate.update([](const Installment &row) { return row.IDRATA % 2 == 0; },
                             [](Installment &row) { row.RATACALC = row.RATAINI + Amount(1); }),
                 150);
        qint64 checked = 0;
        rate.forEach([&](const Installment &row) {
            const qint64 expected = row.IDRATA * 10 + (row.IDRATA % 2 == 0 ? 1 : 0);
            QCOMPARE(row.RATACALC.value(), expected);
            ++checked;
        });
        QCOMPARE(checked, 300);
    }

    // Values come back as a dBase file gives them: text cut to its width and without trailing
    // blanks, letters outside the files' code page replaced, decimals rounded to the column,
    // an unset date unset; a number too wide is refused.
    void valuesAsTheFilesKeepThem()
    {
        const Table<Contract> contracts(m_source);
        Contract row;
        row.IDCON = 1;
        row.NUME = QStringLiteral("Ștefănescu Ână   ") + QString(60, QLatin1Char('x'));
        row.ADRESA = QStringLiteral("Str. Mare nr. 1 ✓");
        row.SUPRAFT = 12.345678;
        row.RATA = Amount(1234567890);
        contracts.insert(row);
        const Contract back = contracts.select().value(0);
        // The files' code page writes the comma-below S as the cedilla one.
        QCOMPARE(back.NUME, (QStringLiteral("Ştefănescu Ână   ") + QString(33, QLatin1Char('x'))));
        QCOMPARE(back.ADRESA, QStringLiteral("Str. Mare nr. 1 ?"));
        QCOMPARE(back.SUPRAFT, 12.3457);
        QCOMPARE(back.RATA, Amount(1234567890));
        QCOMPARE(back.StopPen, kNoStopDate);

        LogEntry entry;
        entry.IDLOG = 1;
        Table<LogEntry>(m_source).insert(entry);
        entry.IDLOG = 2;
        entry.DATAL = QDate(2026, 12, 17);
        Table<LogEntry>(m_source).insert(entry);
        const QList<LogEntry> log = Table<LogEntry>(m_source).select();
        QVERIFY(!log[0].DATAL.isValid());
        QCOMPARE(log[1].DATAL, QDate(2026, 12, 17));

        row.IDCON = 2;
        row.RATA = Amount(12345678901);
        QVERIFY_THROWS_EXCEPTION(StorageError, contracts.insert(row));
        QCOMPARE(contracts.count(), 1);
    }

    void settingsAndCounters()
    {
        const DataSettings settings(m_source);
        QCOMPARE(settings.isOnServer(), TestsOnServer());
        settings.WriteDataSetting(QStringLiteral("CONST"), QStringLiteral("Comuna"),
                                  QStringLiteral("Valea Mare"));
        QCOMPARE(settings.ReadDataSetting(QStringLiteral("const"), QStringLiteral("COMUNA")),
                 QStringLiteral("Valea Mare"));
        settings.WriteDataSetting(QStringLiteral("const"), QStringLiteral("COMUNA"),
                                  QStringLiteral("Deal"));
        QCOMPARE(settings.ReadDataSetting(QStringLiteral("CONST"), QStringLiteral("Comuna")),
                 QStringLiteral("Deal"));
        QCOMPARE(settings.ReadDataSetting(QStringLiteral("CONST"), QStringLiteral("Lipsa")),
                 QString());

        const QString key = QStringLiteral("IDTEST");
        QCOMPARE(settings.PeekCounter(key), QStringLiteral("1"));
        QCOMPARE(settings.NextId(key), 1);
        QCOMPARE(settings.NextId(key), 2);
        QCOMPARE(settings.NextIds(key, 10), 3);
        QCOMPARE(settings.NextId(key), 13);
        settings.SetCounter(key, QStringLiteral("abc"));
        QCOMPARE(settings.NextId(key), 1);

        bool found = false;
        for (const SettingEntry &entry : settings.entries())
            if (entry.section.compare(QStringLiteral("CONST"), Qt::CaseInsensitive) == 0 &&
                entry.key.compare(QStringLiteral("Comuna"), Qt::CaseInsensitive) == 0) {
                QCOMPARE(entry.value, QStringLiteral("Deal"));
                found = true;
            }
        QVERIFY(found);
    }

    // On a server the operations between the start of a transaction and its commit are saved
    // together or not at all; a folder keeps what each operation wrote.
    void transactionsOnlyWhereTheyExist()
    {
        const Table<Installment> rate(m_source);
        const DataSettings settings(m_source);
        const qint64 counterBefore = settings.PeekCounter(QStringLiteral("IDRATA")).toLongLong();
        try {
            StorageTransaction transaction(m_source);
            rate.insert(installment(1, settings.NextId(QStringLiteral("IDRATA")), 10));
            {
                StorageTransaction inner(m_source);
                rate.insert(installment(1, 99, 20));
                inner.commit();
            }
            throw StorageError(QStringLiteral("oprire"));
        } catch (const StorageError &) {
        }
        const qint64 counterAfter = settings.PeekCounter(QStringLiteral("IDRATA")).toLongLong();
        if (TestsOnServer()) {
            QCOMPARE(rate.count(), 0);
            QCOMPARE(counterAfter, counterBefore);
        } else {
            QCOMPARE(rate.count(), 2);
            QCOMPARE(counterAfter, counterBefore + 1);
        }

        StorageTransaction transaction(m_source);
        rate.insert(installment(2, 1, 10));
        rate.updateByKey(&Installment::IDCON, 2, {},
                         [](Installment &row) { row.ACHITAT = Amount(5); });
        transaction.commit();
        QCOMPARE(rate.selectByKey(&Installment::IDCON, 2).value(0).ACHITAT, Amount(5));
    }

    // A failed statement inside a transaction spoils it: its commit saves nothing and says so.
    void failureInsideTransactionSavesNothing()
    {
        if (!TestsOnServer())
            QSKIP("A data folder has no transactions.");
        const Table<Contract> contracts(m_source);
        Contract row;
        row.IDCON = 1;
        StorageTransaction transaction(m_source);
        contracts.insert(row);
        row.RATA = Amount(12345678901);
        try {
            ServerConnection::forSource(m_source.text()).exec("SELECT 1/0");
        } catch (const ServerError &error) {
            QCOMPARE(error.kind(), ServerError::Kind::Refused);
        }
        QVERIFY_THROWS_EXCEPTION(StorageError, transaction.commit());
        QCOMPARE(contracts.count(), 0);
    }

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    DataSource m_source;
};

QTEST_GUILESS_MAIN(BackendsTest)
#include "backends_test.moc"
