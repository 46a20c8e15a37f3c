// A council copied whole between a data folder and a database server: what goes out comes
// back the same byte for byte, a target holding data is refused untouched, and a copy or a
// replace that fails half way leaves the server as it was. Runs on the test cluster only.

#include "admin/data_copy.h"
#include "file_helpers.h"
#include "formats/dbf/dbf_table.h"
#include "local_state.h"
#include "scripted_feedback.h"
#include "small_council.h"
#include "source_content.h"
#include "storage/server/server_connection.h"
#include "storage/server/server_schema.h"
#include "storage/settings.h"
#include "storage/tables.h"
#include "test_data_source.h"

#include <QTemporaryDir>
#include <QTest>

namespace {

const QStringList kTableFiles = {QStringLiteral("Contract.DBF"), QStringLiteral("Rate.DBF"),
                                 QStringLiteral("Chitante.DBF"), QStringLiteral("UndoRate.DBF"),
                                 QStringLiteral("PenalIst.DBF"), QStringLiteral("Inflatie.DBF"),
                                 QStringLiteral("LOG.DBF")};

qint64 serverCount(const QString &source, const QByteArray &table)
{
    return ServerConnection::forSource(source)
        .exec("SELECT count(*) FROM " + table)
        .text(0, 0)
        .toLongLong();
}

// Rows of every table of ours on a server, settings and kept header dates included.
qint64 serverRows(const QString &source)
{
    qint64 total = 0;
    for (const char *table : {"contract", "rate", "chitante", "undorate", "penalist", "inflatie",
                              "log", "tarvelo_settings", "tarvelo_file_dates"})
        total += serverCount(source, table);
    return total;
}

// A header date per table, none of them today's, so that only a kept date can match.
void dateTheFiles(const QString &folder)
{
    char day = 1;
    for (const QString &name : kTableFiles)
        DbfTable(ResolveNoCase(folder, name)).setHeaderDate(QByteArray("\x77\x02", 2) + day++);
}

// Fails the `n`th COPY any connection sends.
void failAtCopy(int n)
{
    auto seen = std::make_shared<int>(0);
    ServerConnection::setStatementHook([seen, n](const QByteArray &sql) {
        if (sql.startsWith("COPY") && ++*seen == n)
            throw StorageError(QStringLiteral("conexiune pierduta (test)"));
    });
}

} // namespace

class DataCopyTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_folder; // the council, made by the program's operations
    ScriptedFeedback m_feedback;

    QString path(const QString &name) const { return m_dir->filePath(name); }
    DataSource newServer(const QString &name) const { return TestDataSource(path(name)); }

private Q_SLOTS:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        const ProgramState state = LocalStateIn(m_dir->path());
        m_folder = state.places.dataDir.text();
        MakeSmallCouncil(state);
        dateTheFiles(m_folder);
        m_feedback = ScriptedFeedback();
    }

    void cleanup() { ServerConnection::setStatementHook({}); }

    void folderToServerAndBackIsTheSameByteForByte()
    {
        const QStringList council = SourceContent(DataSource::folder(m_folder));
        const QString server = (newServer(QStringLiteral("server"))).text();
        QCOMPARE(CopyData(DataSource::folder(m_folder), DataSource::fromText(server), m_feedback),
                 QString());
        QCOMPARE(SourceContent(DataSource::fromText(server)), council);
        // The contract deleted in the folder stays behind.
        QCOMPARE(serverCount(server, "contract"), 2);

        const QString back = path(QStringLiteral("back/Data"));
        QCOMPARE(CopyData(DataSource::fromText(server), DataSource::fromText(back), m_feedback),
                 QString());
        // Deleted records are not copied: what comes back is the folder packed, with the
        // header dates it had.
        Table<Contract>(DataSource::folder(m_folder)).pack();
        Table<Installment>(DataSource::folder(m_folder)).pack();
        dateTheFiles(m_folder);
        for (const QString &name : kTableFiles) {
            const QByteArray original = readFile(ResolveNoCase(m_folder, name));
            QVERIFY2(!original.isEmpty(), qPrintable(name));
            QVERIFY2(readFile(ResolveNoCase(back, name)) == original, qPrintable(name));
        }
        QCOMPARE(DataSettings(DataSource::fromText(back)).entries(),
                 DataSettings(DataSource::folder(m_folder)).entries());

        // And a server copied out and in again holds the same rows and settings.
        const QString again = (newServer(QStringLiteral("again"))).text();
        QCOMPARE(CopyData(DataSource::fromText(back), DataSource::fromText(again), m_feedback),
                 QString());
        QCOMPARE(SourceContent(DataSource::fromText(again)),
                 SourceContent(DataSource::fromText(server)));
        QCOMPARE(serverCount(again, "tarvelo_file_dates"), 7);
        // One progress window, stepped per table and for the settings.
        QCOMPARE(m_feedback.progressMaximum(), 8);
        QVERIFY(!m_feedback.progressShown());
    }

    void targetHoldingDataIsRefusedUntouched_data()
    {
        QTest::addColumn<QString>("target");
        QTest::newRow("folder with a settings file") << QStringLiteral("folder settings");
        QTest::newRow("folder with a table") << QStringLiteral("folder table");
        QTest::newRow("server with a contract") << QStringLiteral("server row");
        QTest::newRow("server with settings") << QStringLiteral("server settings");
        QTest::newRow("server with foreign tables") << QStringLiteral("server foreign");
    }
    void targetHoldingDataIsRefusedUntouched()
    {
        QFETCH(QString, target);
        QString to;
        if (target.startsWith(QLatin1String("folder"))) {
            to = path(QStringLiteral("other"));
            QDir().mkpath(to);
            if (target.endsWith(QLatin1String("settings")))
                writeFile(to + QStringLiteral("/tvlo.set"), "[INDEX]\r\nIDCON=5\r\n");
            else
                Table<LogEntry>(DataSource::fromText(to)).create();
            const Files before = filesOf(to);
            const QString refusal =
                CopyData(DataSource::folder(m_folder), DataSource::fromText(to), m_feedback);
            QVERIFY2(refusal.contains(QLatin1String("contine deja")), qPrintable(refusal));
            QCOMPARE(filesOf(to), before);
            return;
        }
        to = newServer(QStringLiteral("other")).text();
        if (target.endsWith(QLatin1String("foreign"))) {
            ServerConnection::forSource(to).exec("CREATE TABLE clienti (nume text)");
            const QString refusal =
                CopyData(DataSource::folder(m_folder), DataSource::fromText(to), m_feedback);
            QVERIFY2(refusal.contains(QLatin1String("clienti")), qPrintable(refusal));
            QCOMPARE(ServerConnection::forSource(to)
                         .exec("SELECT count(*) FROM pg_tables WHERE schemaname = "
                               "current_schema()")
                         .text(0, 0),
                     QStringLiteral("1"));
            return;
        }
        if (target.endsWith(QLatin1String("row"))) {
            QCOMPARE(CopyData(DataSource::folder(m_folder), DataSource::fromText(to), m_feedback),
                     QString());
            ServerConnection::forSource(to).exec(
                "DELETE FROM contract WHERE nume <> 'POPESCU ION'");
        } else {
            EnsureServerSchema(to);
            DataSettings(DataSource::fromText(to))
                .WriteDataSetting(kConstSection, QStringLiteral("JUDET"), QStringLiteral("12"));
        }
        const QStringList before = SourceContent(DataSource::fromText(to));
        const qint64 rows = serverRows(to);
        const QString refusal =
            CopyData(DataSource::folder(m_folder), DataSource::fromText(to), m_feedback);
        QVERIFY2(refusal.contains(QLatin1String("contine deja")), qPrintable(refusal));
        QCOMPARE(SourceContent(DataSource::fromText(to)), before);
        QCOMPARE(serverRows(to), rows);
    }

    void copyFailingHalfWayLeavesTheServerAsItWas_data()
    {
        QTest::addColumn<int>("failingCopy");
        QTest::newRow("first table") << 1;
        QTest::newRow("fourth table") << 4;
        QTest::newRow("last table") << 7;
    }
    void copyFailingHalfWayLeavesTheServerAsItWas()
    {
        QFETCH(int, failingCopy);
        const QString server = (newServer(QStringLiteral("server"))).text();
        // The program's new tables, as a first start on the server leaves them: no council yet,
        // only the shipped rate histories, which the failed copy leaves as they were.
        EnsureServerSchema(server);
        const qint64 shippedRates = serverRows(server); // the new tables' rate histories
        failAtCopy(failingCopy);
        const QString error =
            CopyData(DataSource::folder(m_folder), DataSource::fromText(server), m_feedback);
        QVERIFY2(error.contains(QLatin1String("conexiune pierduta")), qPrintable(error));
        ServerConnection::setStatementHook({});
        QCOMPARE(serverRows(server), shippedRates);
        // Nothing was written, so the copy may simply be made again.
        QCOMPARE(CopyData(DataSource::folder(m_folder), DataSource::fromText(server), m_feedback),
                 QString());
        QCOMPARE(SourceContent(DataSource::fromText(server)),
                 SourceContent(DataSource::folder(m_folder)));
    }

    void replaceOnServerPutsTheSourceInPlaceOrLeavesItAsItWas()
    {
        const QString server = (newServer(QStringLiteral("server"))).text();
        QCOMPARE(CopyData(DataSource::folder(m_folder), DataSource::fromText(server), m_feedback),
                 QString());
        const QStringList council = SourceContent(DataSource::fromText(server));

        // Another council: the shipped rate histories and one contract.
        const ProgramState other = LocalStateIn(path(QStringLiteral("other")));
        CreateMissingTables(other.places.dataDir);
        Contract contract;
        contract.IDCON = 40;
        contract.NUME = QStringLiteral("VASILE DAN");
        Table<Contract>(other.places.dataDir).insert(contract);
        DataSettings(other.places.dataDir)
            .WriteDataSetting(kIndexSection, QStringLiteral("IDCON"), QStringLiteral("41"));

        failAtCopy(2); // Inflatie, after the contract and PenalIst are in
        QVERIFY(
            !ReplaceData(other.places.dataDir, DataSource::fromText(server), m_feedback).isEmpty());
        ServerConnection::setStatementHook({});
        QCOMPARE(SourceContent(DataSource::fromText(server)), council);

        QCOMPARE(ReplaceData(other.places.dataDir, DataSource::fromText(server), m_feedback),
                 QString());
        QCOMPARE(SourceContent(DataSource::fromText(server)), SourceContent(other.places.dataDir));
        QVERIFY(
            !ReplaceData(other.places.dataDir, DataSource::folder(m_folder), m_feedback).isEmpty());
    }

    void sourceWithoutDataIsRefused()
    {
        const QString empty = path(QStringLiteral("empty"));
        QDir().mkpath(empty);
        const QString refusal =
            CopyData(DataSource::fromText(empty), newServer(QStringLiteral("server")), m_feedback);
        QVERIFY2(refusal.contains(QLatin1String("nu contine datele")), qPrintable(refusal));
        QVERIFY(!CopyData(DataSource::folder(m_folder), DataSource::folder(m_folder), m_feedback)
                     .isEmpty());
    }
};

QTEST_GUILESS_MAIN(DataCopyTest)
#include "data_copy_test.moc"
