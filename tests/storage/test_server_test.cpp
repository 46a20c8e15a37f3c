/*
 * Checks the PostgreSQL cluster that the storage tests run against, through the test's own libpq
 * connections rather than through the program's storage code. TestServerUri names the cluster's
 * databases and roles, TestDataSource gives each folder a schema of its own, and
 * CreateTestDatabase makes an empty database. The same executable also acts as a child process:
 * main runs leaveSchemaAndDatabase instead of the tests when TARVELO_TEST_SERVER_CHILD is set, and
 * schemasAndDatabasesGoneWhenProcessEnds starts it that way, so it can check what is left once
 * that child has ended.
 */
#include "test_data_source.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>
#include <libpq-fe.h>

namespace {

// A connection of the test's own to a URI, closed at the end of its scope.
class Connection
{
public:
    explicit Connection(const QString &uri, const QByteArray &password = {})
    {
        const QByteArray dbname = uri.toUtf8();
        // With no password, the second keyword is null and ends the list, so libpq never sees a
        // password entry.
        const char *const keywords[] = {"dbname", password.isEmpty() ? nullptr : "password",
                                        nullptr};
        const char *const values[] = {dbname.constData(), password.constData(), nullptr};
        // expand_dbname is 1, so libpq reads the dbname value as a full connection URI. A failed
        // connection still returns a PGconn, so callers check ok() and the destructor still
        // finishes it.
        m_connection = PQconnectdbParams(keywords, values, 1);
    }
    ~Connection() { PQfinish(m_connection); }
    // Copying is deleted because two copies would call PQfinish on the same connection.
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    bool ok() const { return PQstatus(m_connection) == CONNECTION_OK; }
    QString error() const { return QString::fromUtf8(PQerrorMessage(m_connection)); }

    // The first cell of `sql`'s answer; "error: ..." when it fails.
    QString value(const char *sql) const
    {
        PGresult *result = PQexec(m_connection, sql);
        QString cell;
        // A query that returns no rows, or a command with no result rows, gives an empty string,
        // just like a row whose first cell is empty.
        if (PQresultStatus(result) == PGRES_TUPLES_OK && PQntuples(result) > 0)
            cell = QString::fromUtf8(PQgetvalue(result, 0, 0));
        else if (PQresultStatus(result) != PGRES_COMMAND_OK &&
                 PQresultStatus(result) != PGRES_TUPLES_OK)
            cell = QStringLiteral("error: ") + QString::fromUtf8(PQresultErrorMessage(result));
        // The result is cleared on every path, because the cell has already been copied into a
        // QString.
        PQclear(result);
        return cell;
    }

    // Any answer counts as success here, an empty one included; only the "error: " prefix counts
    // as failure.
    bool run(const char *sql) const { return !value(sql).startsWith(QStringLiteral("error: ")); }

private:
    PGconn *m_connection = nullptr;
};

QString schemaOf(const QString &source)
{
    // %3D is the percent-encoded '=', so this returns the text after "search_path=" in the source,
    // or an empty string if it is not there.
    return source.section(QStringLiteral("search_path%3D"), 1);
}

QString databaseOf(const QString &uri)
{
    return uri.section(QLatin1Char('/'), 3).section(QLatin1Char('?'), 0, 0);
}

// The child process of schemasAndDatabasesGoneWhenProcessEnds: makes a schema with a table and
// a database, prints their URIs and ends with its connections to them still open, as a test's
// own would be.
int leaveSchemaAndDatabase(const QString &folder)
{
    const DataSource source = TestDataSource(folder);
    const QString database = CreateTestDatabase();
    // Kept in statics, so that a leak checker sees them still reachable at the end.
    static PGconn *inSchema = PQconnectdb(source.text().toUtf8().constData());
    PGresult *created = PQexec(inSchema, "CREATE TABLE contract (nrcon varchar(10))");
    const bool made = PQresultStatus(created) == PGRES_COMMAND_OK;
    PQclear(created);
    // Both connections live in statics and are never closed, so the process ends while they are
    // still open.
    static PGconn *inDatabase = PQconnectdb(database.toUtf8().constData());
    if (!made || PQstatus(inDatabase) != CONNECTION_OK)
        return 1;
    // The schema source comes first and the database URI second, one per line, as the parent reads
    // them.
    std::printf("%s\n%s\n", qPrintable(source.text()), qPrintable(database));
    return 0;
}

} // namespace

class TestServerTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // Without a configured server none of the tests below could connect, so the whole run
        // fails here at once.
        QVERIFY2(TestsOnServer(), "TARVELO_TEST_SERVER_DIR is not set: run this test with ctest");
    }

    void clusterAnswersOnItsSocketOnly()
    {
        const Connection admin(TestServerUri(QStringLiteral("postgres")));
        QVERIFY2(admin.ok(), qPrintable(admin.error()));
        QCOMPARE(admin.value("SELECT current_user"), QStringLiteral("tarvelo"));
        QCOMPARE(admin.value("SELECT rolsuper FROM pg_roles WHERE rolname = current_user"),
                 QStringLiteral("t"));
        // An empty listen_addresses means the cluster takes no TCP connections, only its Unix
        // socket.
        QCOMPARE(admin.value("SHOW listen_addresses"), QString());
        QCOMPARE(admin.value("SHOW unix_socket_directories"), TestServerSocketDir());
        QVERIFY(TestServerSocketDir().startsWith(QStringLiteral("/tmp/tarvelo-pg.")));
    }

    void freshSchemasAreEmptyAndApart()
    {
        QTemporaryDir root;
        const DataSource first = TestDataSource(root.filePath(QStringLiteral("first")));
        const DataSource second = TestDataSource(root.filePath(QStringLiteral("second")));
        QVERIFY(QDir(root.filePath(QStringLiteral("first"))).exists());
        QVERIFY(first != second);

        const Connection a(first.text());
        const Connection b(second.text());
        QVERIFY2(a.ok(), qPrintable(a.error()));
        QVERIFY2(b.ok(), qPrintable(b.error()));
        QCOMPARE(a.value("SELECT current_schema()"), schemaOf(first.text()));
        QCOMPARE(b.value("SELECT current_schema()"), schemaOf(second.text()));
        // A new schema holds no relation at all.
        QCOMPARE(a.value("SELECT count(*) FROM pg_class WHERE relnamespace = "
                         "current_schema()::regnamespace"),
                 QStringLiteral("0"));

        // Unqualified names land in the test's own schema and nowhere else.
        QVERIFY(a.run("CREATE TABLE contract (nrcon varchar(10))"));
        QVERIFY(a.run("INSERT INTO contract VALUES ('C1')"));
        QCOMPARE(a.value("SELECT relnamespace::regnamespace FROM pg_class "
                         "WHERE oid = 'contract'::regclass"),
                 schemaOf(first.text()));
        QCOMPARE(a.value("SELECT to_regclass('public.contract') IS NULL"), QStringLiteral("t"));
        QCOMPARE(a.value("SELECT count(*) FROM contract"), QStringLiteral("1"));
        // The second schema does not see the first's table, and below it can make one of the same
        // name.
        QCOMPARE(b.value("SELECT to_regclass('contract') IS NULL"), QStringLiteral("t"));
        QVERIFY(b.run("CREATE TABLE contract (nrcon varchar(10))"));
        QCOMPARE(b.value("SELECT count(*) FROM contract"), QStringLiteral("0"));
    }

    void createdDatabasesAreFreshAndEmpty()
    {
        const QString first = CreateTestDatabase();
        const QString second = CreateTestDatabase();
        QVERIFY(databaseOf(first) != databaseOf(second));
        for (const QString &uri : {first, second}) {
            const Connection connection(uri);
            QVERIFY2(connection.ok(), qPrintable(connection.error()));
            QCOMPARE(connection.value("SELECT current_database()"), databaseOf(uri));
            QCOMPARE(connection.value("SELECT count(*) FROM pg_tables WHERE schemaname NOT IN "
                                      "('pg_catalog', 'information_schema')"),
                     QStringLiteral("0"));
        }
    }

    void schemasAndDatabasesGoneWhenProcessEnds()
    {
        QTemporaryDir root;
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("TARVELO_TEST_SERVER_CHILD"), root.path());
        child.setProcessEnvironment(environment);
        // The child is this same executable; the environment variable makes main run
        // leaveSchemaAndDatabase instead of the tests.
        child.start(QCoreApplication::applicationFilePath());
        QVERIFY(child.waitForFinished(60000));
        QCOMPARE(child.exitCode(), 0);
        const QStringList made = QString::fromUtf8(child.readAllStandardOutput()).split('\n');
        QVERIFY(made.size() >= 2);
        const QString schema = schemaOf(made.at(0));
        const QString database = databaseOf(made.at(1));
        QVERIFY(!schema.isEmpty());
        QVERIFY(!database.isEmpty());

        // pg_namespace lists only the schemas of the database it is asked in, so the schema is
        // looked for in tarvelo_tests, while pg_database covers the whole cluster.
        const Connection tests(TestServerUri(QStringLiteral("tarvelo_tests")));
        QVERIFY2(tests.ok(), qPrintable(tests.error()));
        QCOMPARE(tests.value(qPrintable(
                     QStringLiteral("SELECT count(*) FROM pg_namespace WHERE nspname = '%1'")
                         .arg(schema))),
                 QStringLiteral("0"));
        QCOMPARE(tests.value(qPrintable(
                     QStringLiteral("SELECT count(*) FROM pg_database WHERE datname = '%1'")
                         .arg(database))),
                 QStringLiteral("0"));
    }

    void refusedRoleNeedsItsPassword()
    {
        const QString uri = TestServerUri(QStringLiteral("postgres"), TestServerRefusedRole());
        const Connection without(uri);
        QVERIFY(!without.ok());
        QVERIFY2(without.error().contains(QStringLiteral("password")), qPrintable(without.error()));

        const Connection with(uri, TestServerRefusedPassword().toUtf8());
        QVERIFY2(with.ok(), qPrintable(with.error()));
        QCOMPARE(with.value("SELECT current_user"), TestServerRefusedRole());
    }

    void clusterRunsAsNonRootUser()
    {
        const Connection admin(TestServerUri(QStringLiteral("postgres")));
        QVERIFY2(admin.ok(), qPrintable(admin.error()));
        // The backend's process id from the server names its /proc entry, which exists only on
        // Linux.
        QFile status(QStringLiteral("/proc/%1/status").arg(admin.value("SELECT pg_backend_pid()")));
        QVERIFY(status.open(QIODevice::ReadOnly));
        QString uid;
        for (const QByteArray &line : status.readAll().split('\n'))
            if (line.startsWith("Uid:"))
                uid = QString::fromLatin1(line.mid(4).simplified()).section(QLatin1Char(' '), 0, 0);
        QVERIFY(!uid.isEmpty());
        QVERIFY(uid != QStringLiteral("0"));
        QVERIFY(QFileInfo(admin.value("SHOW data_directory")).ownerId() != 0);
    }

    void stoppedServerDropsConnectionAndKeepsData()
    {
        QTemporaryDir root;
        const DataSource source = TestDataSource(root.filePath(QStringLiteral("data")));
        const Connection before(source.text());
        QVERIFY2(before.ok(), qPrintable(before.error()));
        QVERIFY(before.run("CREATE TABLE contract (nrcon varchar(10))"));
        QVERIFY(before.run("INSERT INTO contract VALUES ('C1')"));

        // If a check fails between the stop and the start, the guard still starts the server
        // again, so the tests after this one find it running.
        auto restart = qScopeGuard([] { StartTestServer(); });
        StopTestServer();
        QVERIFY(!before.run("SELECT 1"));
        QVERIFY(!Connection(source.text()).ok());
        // The guard is dismissed before the explicit start, so that the server is not started
        // twice.
        restart.dismiss();
        StartTestServer();

        const Connection after(source.text());
        QVERIFY2(after.ok(), qPrintable(after.error()));
        // The row written before the stop is still there after the restart.
        QCOMPARE(after.value("SELECT nrcon FROM contract"), QStringLiteral("C1"));
    }
};

int main(int argc, char **argv)
{
    // This check comes before QCoreApplication and QTest, so the child prints only the two URIs.
    if (qEnvironmentVariableIsSet("TARVELO_TEST_SERVER_CHILD"))
        return leaveSchemaAndDatabase(qEnvironmentVariable("TARVELO_TEST_SERVER_CHILD"));
    QCoreApplication app(argc, argv);
    TestServerTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_server_test.moc"
