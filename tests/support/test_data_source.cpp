#include "test_data_source.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QStringList>
#include <QThread>
#include <cstdio>
#include <libpq-fe.h>
#include <mutex>

namespace {

const QString kTestsDatabase = QStringLiteral("tarvelo_tests");

QString serverDir()
{
    return qEnvironmentVariable("TARVELO_TEST_SERVER_DIR");
}

// What tools/test_server.sh wrote about the cluster: KEY=VALUE lines.
const QHash<QString, QString> &serverFacts()
{
    static const QHash<QString, QString> facts = [] {
        QFile file(QDir(serverDir()).filePath(QStringLiteral("server.env")));
        if (!file.open(QIODevice::ReadOnly))
            qFatal("The test cluster is not started: %s is missing (run the test through ctest)",
                   qPrintable(file.fileName()));
        QHash<QString, QString> read;
        for (const QByteArray &line : file.readAll().split('\n')) {
            const qsizetype equals = line.indexOf('=');
            if (equals > 0)
                read.insert(QString::fromUtf8(line.left(equals)),
                            QString::fromUtf8(line.mid(equals + 1)));
        }
        return read;
    }();
    return facts;
}

QString fact(const QString &key)
{
    const QString value = serverFacts().value(key);
    if (value.isEmpty())
        qFatal("The test cluster's server.env has no %s", qPrintable(key));
    return value;
}

// One libpq connection of the helpers' own, to create and drop what the tests use.
class AdminSession
{
public:
    explicit AdminSession(const QString &database)
    {
        const QByteArray host = fact(QStringLiteral("PGHOST")).toUtf8();
        const QByteArray port = fact(QStringLiteral("PGPORT")).toUtf8();
        const QByteArray user = fact(QStringLiteral("PGUSER")).toUtf8();
        const QByteArray dbname = database.toUtf8();
        // The server's notices (a schema not there to drop, a drop that cascades) are no news.
        const char *const keywords[] = {"host",    "port", "user", "dbname", "connect_timeout",
                                        "options", nullptr};
        const char *const values[] = {host.constData(),
                                      port.constData(),
                                      user.constData(),
                                      dbname.constData(),
                                      "10",
                                      "-c client_min_messages=warning",
                                      nullptr};
        m_connection = PQconnectdbParams(keywords, values, 0);
    }
    ~AdminSession() { PQfinish(m_connection); }
    AdminSession(const AdminSession &) = delete;
    AdminSession &operator=(const AdminSession &) = delete;

    bool connected() const { return PQstatus(m_connection) == CONNECTION_OK; }
    void requireConnected() const
    {
        if (!connected())
            qFatal("The test cluster does not answer: %s", PQerrorMessage(m_connection));
    }

    // Runs `sql`; the SQLSTATE of its error, empty when it worked.
    QByteArray run(const QString &sql, QString *error = nullptr)
    {
        PGresult *result = PQexec(m_connection, sql.toUtf8().constData());
        const ExecStatusType status = PQresultStatus(result);
        QByteArray state;
        if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
            const char *code = PQresultErrorField(result, PG_DIAG_SQLSTATE);
            state = code ? QByteArray(code) : QByteArray("?????");
            if (error)
                *error = QString::fromUtf8(PQresultErrorMessage(result));
        }
        PQclear(result);
        return state;
    }

    // Runs `sql` and ends the process when it fails: the tests cannot go on without it.
    void require(const QString &sql)
    {
        QString error;
        if (!run(sql, &error).isEmpty())
            qFatal("The test cluster refused \"%s\": %s", qPrintable(sql), qPrintable(error));
    }

private:
    PGconn *m_connection = nullptr;
};

QString uriOf(const QString &database, const QString &user, const QString &options = QString())
{
    QString uri = QStringLiteral("postgresql://%1@/%2?host=%3&port=%4")
                      .arg(user.isEmpty() ? fact(QStringLiteral("PGUSER")) : user, database,
                           fact(QStringLiteral("PGHOST")), fact(QStringLiteral("PGPORT")));
    if (!options.isEmpty())
        uri += QStringLiteral("&options=") + options;
    return uri;
}

// Runs a command of tools/test_server.sh on this run's cluster.
void runServerScript(const QString &command)
{
    QProcess script;
    script.setProcessChannelMode(QProcess::ForwardedChannels);
    script.start(QStringLiteral("bash"),
                 {QStringLiteral(TARVELO_TEST_SERVER_SCRIPT), command, serverDir()});
    if (!script.waitForFinished(120000) || script.exitStatus() != QProcess::NormalExit ||
        script.exitCode() != 0)
        qFatal("tools/test_server.sh %s did not succeed", qPrintable(command));
}

// What this process made on the cluster, dropped when the process ends, whatever the tests'
// outcome. Names carry the process id, which no other live test process has; one left by a
// process that died with the same id is dropped before its name is taken again.
class ServerLedger
{
public:
    ~ServerLedger()
    {
        if (m_stopped)
            runServerScript(QStringLiteral("resume"));
        if (!m_schemas.isEmpty()) {
            AdminSession session(kTestsDatabase);
            // A connection of the test that stayed inside a transaction must not hold the
            // process's end for ever.
            session.run(QStringLiteral("SET lock_timeout = '10s'"));
            for (const QString &schema : std::as_const(m_schemas))
                warnIfFailed(session, QStringLiteral("DROP SCHEMA %1 CASCADE").arg(schema));
        }
        if (!m_databases.isEmpty()) {
            AdminSession session(QStringLiteral("postgres"));
            for (const QString &database : std::as_const(m_databases))
                warnIfFailed(session,
                             QStringLiteral("DROP DATABASE %1 WITH (FORCE)").arg(database));
        }
    }

    QString newName(const QString &prefix)
    {
        std::lock_guard lock(m_mutex);
        return QStringLiteral("%1%2_%3")
            .arg(prefix)
            .arg(QCoreApplication::applicationPid())
            .arg(++m_counter);
    }

    void addSchema(const QString &schema)
    {
        std::lock_guard lock(m_mutex);
        m_schemas.append(schema);
    }
    void addDatabase(const QString &database)
    {
        std::lock_guard lock(m_mutex);
        m_databases.append(database);
    }
    void setStopped(bool stopped)
    {
        std::lock_guard lock(m_mutex);
        m_stopped = stopped;
    }

private:
    static void warnIfFailed(AdminSession &session, const QString &sql)
    {
        QString error;
        if (!session.run(sql, &error).isEmpty())
            std::fprintf(stderr, "test cluster: %s failed: %s\n", qPrintable(sql),
                         qPrintable(error));
    }

    std::mutex m_mutex;
    int m_counter = 0;
    bool m_stopped = false;
    QStringList m_schemas;
    QStringList m_databases;
};

ServerLedger &ledger()
{
    // The ledger's clean-up at the process's end reads the cluster's facts: made first, they
    // are destroyed after it.
    serverFacts();
    static ServerLedger ledger;
    return ledger;
}

// Several test processes start at once and each may be the first to need the database.
void ensureTestsDatabase()
{
    static std::once_flag once;
    std::call_once(once, [] {
        AdminSession session(QStringLiteral("postgres"));
        session.requireConnected();
        for (int attempt = 0;; ++attempt) {
            QString error;
            const QByteArray state =
                session.run(QStringLiteral("CREATE DATABASE %1").arg(kTestsDatabase), &error);
            // Made by us, made by another process before us (already there, or the unique
            // index of the catalogue when both tried at once).
            if (state.isEmpty() || state == "42P04" || state == "23505")
                return;
            // Another process copying the template at the same moment.
            if (state == "55006" && attempt < 20) {
                QThread::msleep(100);
                continue;
            }
            qFatal("The test cluster did not make %s: %s", qPrintable(kTestsDatabase),
                   qPrintable(error));
        }
    });
}

} // namespace

bool TestsOnServer()
{
    return !serverDir().isEmpty();
}

DataSource TestDataSource(const QString &folder)
{
    QDir().mkpath(folder);
    if (!TestsOnServer())
        return DataSource::folder(folder);
    ensureTestsDatabase();
    ServerLedger &made = ledger();
    const QString schema = made.newName(QStringLiteral("t"));
    AdminSession session(kTestsDatabase);
    session.requireConnected();
    session.require(QStringLiteral("DROP SCHEMA IF EXISTS %1 CASCADE").arg(schema));
    session.require(QStringLiteral("CREATE SCHEMA %1").arg(schema));
    made.addSchema(schema);
    return DataSource::server(
        uriOf(kTestsDatabase, QString(), QStringLiteral("-csearch_path%3D") + schema));
}

QString TestServerUri(const QString &database, const QString &user)
{
    return uriOf(database, user);
}

QString CreateTestDatabase()
{
    ServerLedger &made = ledger();
    const QString database = made.newName(QStringLiteral("tarvelo_t"));
    AdminSession session(QStringLiteral("postgres"));
    session.requireConnected();
    session.require(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(database));
    for (int attempt = 0;; ++attempt) {
        QString error;
        const QByteArray state =
            session.run(QStringLiteral("CREATE DATABASE %1").arg(database), &error);
        if (state.isEmpty())
            break;
        if (state == "55006" && attempt < 20) {
            QThread::msleep(100);
            continue;
        }
        qFatal("The test cluster did not make %s: %s", qPrintable(database), qPrintable(error));
    }
    made.addDatabase(database);
    return uriOf(database, QString());
}

QString TestServerSocketDir()
{
    return fact(QStringLiteral("PGHOST"));
}

QString TestServerRefusedRole()
{
    return fact(QStringLiteral("REFUSED_ROLE"));
}

QString TestServerRefusedPassword()
{
    return fact(QStringLiteral("REFUSED_PASSWORD"));
}

void StopTestServer()
{
    ledger().setStopped(true);
    runServerScript(QStringLiteral("pause"));
}

void StartTestServer()
{
    runServerScript(QStringLiteral("resume"));
    ledger().setStopped(false);
}
