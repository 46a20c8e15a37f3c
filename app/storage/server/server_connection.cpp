/*
 * Talks to a PostgreSQL server through libpq. A thread-local map keeps one ServerConnection per
 * source text in each thread, and that connection reconnects on demand. exec and copyIn run
 * statements and turn failures into ServerError kinds chosen by SQLSTATE. begin, commit and
 * rollback nest by a depth counter: only the outermost level sends BEGIN and COMMIT, and a failure
 * inside marks the transaction, so the outer commit rolls back and throws instead. Connecting runs
 * step by step with verbose errors, so a refused login is told from an unreachable server whatever
 * language the messages use.
 */
#include "storage/server/server_connection.h"

#include "storage/data_source.h"

#include <QRegularExpression>

#include <libpq-fe.h>

#ifdef Q_OS_WIN
#include <winsock2.h>
#else
#include <cerrno>
#include <poll.h>
#endif

#include <algorithm>
#include <map>
#include <mutex>

namespace {

ServerConnection::StatementHook &statementHook()
{
    // Shared by all threads and set through setStatementHook; each statement text is passed to it
    // before it is sent.
    static ServerConnection::StatementHook hook;
    return hook;
}

// The first line of libpq's text, without the "FATAL:" or "ERROR:" it may start with.
QString detailOf(const char *libpqText)
{
    QString text = QString::fromUtf8(libpqText).trimmed();
    text = text.section(QLatin1Char('\n'), 0, 0).trimmed();
    // A prefix is dropped only when the line has no "failed: "; a line that has one is cut after
    // it instead, so "connection to server at h failed: timeout expired" becomes "timeout
    // expired".
    for (const char *prefix : {"FATAL:", "ERROR:", "connection to server"})
        if (text.startsWith(QLatin1String(prefix)) && !text.contains(QLatin1String("failed: ")))
            text = text.mid(qsizetype(qstrlen(prefix))).trimmed();
    const qsizetype failed = text.indexOf(QLatin1String("failed: "));
    if (failed >= 0)
        text = text.mid(failed + 8).trimmed();
    return text;
}

// The SQLSTATE of the last error the server sent while the connection was being made, or
// empty when the failure came before the server said anything (no such host, no answer). The
// connection is made with verbose errors, so each error line carries its code after the
// severity ("FATAL:  28P01: ..."), whatever language the server and libpq speak.
QByteArray connectionErrorState(const QByteArray &libpqText)
{
    static const QRegularExpression code(QStringLiteral(":  ([0-9A-Z]{5}): "));
    QByteArray state;
    QRegularExpressionMatchIterator matches = code.globalMatch(QString::fromUtf8(libpqText));
    // Each match overwrites the one before, so the code of the final error line is returned.
    while (matches.hasNext())
        state = matches.next().captured(1).toLatin1();
    return state;
}

// The text shown to the user: the first line of libpq's last error, without the code.
QString connectionErrorDetail(const QByteArray &libpqText)
{
    QString text = QString::fromUtf8(libpqText);
    static const QRegularExpression code(QStringLiteral(":  [0-9A-Z]{5}: "));
    // The code is removed before detailOf runs, so "FATAL:  28P01: password ..." is shown as
    // "password ...".
    text.replace(code, QStringLiteral(":  "));
    return detailOf(text.toUtf8().constData());
}

// Sorted by what libpq knows of the failure, never by the words of its message: a server or a
// libpq speaking Romanian or German refuses a login with other words.
ServerError connectionFailure(const QString &source, PGconn *connection)
{
    const QByteArray text = PQerrorMessage(connection);
    const QByteArray state = connectionErrorState(text);
    QString detail = connectionErrorDetail(text);
    // An empty detail on a connection that is not CONNECTION_BAD means the wait ran out, because
    // openConnection stops polling on a timeout.
    if (detail.isEmpty() && PQstatus(connection) != CONNECTION_BAD)
        detail = QStringLiteral("nu a raspuns in timpul de asteptare");
    const QString server = ServerDisplayName(source);
    // 28P01: wrong password; 28000: no such role, or pg_hba.conf lets it not in.
    const bool loginRefused = state == "28P01" || state == "28000" ||
                              PQconnectionNeedsPassword(connection) ||
                              (state.isEmpty() && PQconnectionUsedPassword(connection));
    // When there is no code, a connection that used a password and still failed also counts as a
    // refused login, as does one that needed a password it never got.
    if (loginRefused)
        return ServerError(
            ServerError::Kind::LoginRefused,
            QStringLiteral("Serverul de baze de date %1 a refuzat conectarea utilizatorului. "
                           "Verificati numele utilizatorului si parola din fisierul .pgpass "
                           "(programul nu pastreaza parole). Detalii: %2")
                .arg(server, detail));
    if (state == "3D000")
        return ServerError(ServerError::Kind::NoDatabase,
                           QStringLiteral("Baza de date ceruta nu exista pe serverul %1. "
                                          "Detalii: %2")
                               .arg(server, detail));
    // Any other failure, with or without a code, is reported as an unreachable server.
    return ServerError(ServerError::Kind::Unreachable,
                       QStringLiteral("Serverul de baze de date %1 nu raspunde. Verificati ca "
                                      "serverul este pornit si ca adresa lui este corecta. "
                                      "Detalii: %2")
                           .arg(server, detail));
}

// libpq's connect_timeout of the connection being made, in milliseconds; -1 waits for ever.
int connectTimeoutMs(PGconn *connection)
{
    int seconds = 0;
    PQconninfoOption *options = PQconninfo(connection);
    for (const PQconninfoOption *option = options; option && option->keyword; ++option)
        if (qstrcmp(option->keyword, "connect_timeout") == 0 && option->val)
            seconds = QByteArray(option->val).trimmed().toInt();
    PQconninfoFree(options);
    // As libpq: none or zero waits for ever, and less than two seconds is two.
    return seconds <= 0 ? -1 : std::max(seconds, 2) * 1000;
}

// Waits until the connection's socket can be read or written, as PQconnectPoll asked; false
// when nothing came within `timeoutMs`.
bool waitForSocket(PGconn *connection, PostgresPollingStatusType wanted, int timeoutMs)
{
#ifdef Q_OS_WIN
    WSAPOLLFD entry{};
    entry.fd = SOCKET(PQsocket(connection));
    entry.events = wanted == PGRES_POLLING_READING ? POLLRDNORM : POLLWRNORM;
    return WSAPoll(&entry, 1, timeoutMs) > 0;
#else
    pollfd entry{PQsocket(connection), short(wanted == PGRES_POLLING_READING ? POLLIN : POLLOUT),
                 0};
    for (;;) {
        const int ready = ::poll(&entry, 1, timeoutMs);
        // poll is retried after a signal interrupts it; any other error, or a timeout, gives
        // false.
        if (ready >= 0 || errno != EINTR)
            return ready > 0;
    }
#endif
}

// PQconnectdbParams, made step by step so that the errors come with their SQLSTATE.
PGconn *openConnection(const char *const *keywords, const char *const *values)
{
    PGconn *connection = PQconnectStartParams(keywords, values, 1);
    if (!connection || PQstatus(connection) == CONNECTION_BAD)
        return connection;
    PQsetErrorVerbosity(connection, PQERRORS_VERBOSE);
    const int timeoutMs = connectTimeoutMs(connection);
    // Polling starts by waiting for the socket to become writable.
    PostgresPollingStatusType status = PGRES_POLLING_WRITING;
    while (status != PGRES_POLLING_OK && status != PGRES_POLLING_FAILED) {
        // A missing socket or a timeout ends the loop with the connection not OK. Each wait gets
        // the full timeout, so the whole attempt can take longer than the timeout.
        if (PQsocket(connection) < 0 || !waitForSocket(connection, status, timeoutMs))
            break;
        status = PQconnectPoll(connection);
    }
    // Verbose errors serve only the connection steps; statement errors are read by field, and
    // their messages in the default form.
    PQsetErrorVerbosity(connection, PQERRORS_DEFAULT);
    return connection;
}

using Connections = std::map<QString, std::unique_ptr<ServerConnection>>;

Connections &threadConnections()
{
    // Each thread has its own map, and so its own connections, even for the same source; a
    // connection is never handed across threads.
    thread_local Connections connections;
    return connections;
}

} // namespace

void AppendCopyField(QByteArray &out, const QByteArray &value)
{
    // A null QByteArray becomes \N, the NULL of COPY's text format, while an empty non-null one
    // becomes an empty field.
    if (value.isNull()) {
        out += "\\N";
        return;
    }
    // Backslash, tab, newline and carriage return would otherwise end or alter the field, so each
    // is written as its escape.
    for (const char c : value) {
        switch (c) {
        case '\\':
            out += "\\\\";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        default:
            out += c;
        }
    }
}

ServerResult::ServerResult(pg_result *result) : m_result(result)
{
}

ServerResult::~ServerResult()
{
    if (m_result)
        PQclear(m_result);
}

ServerResult::ServerResult(ServerResult &&other) noexcept : m_result(other.m_result)
{
    other.m_result = nullptr;
}

int ServerResult::rows() const
{
    return PQntuples(m_result);
}

bool ServerResult::isNull(int row, int column) const
{
    return PQgetisnull(m_result, row, column) != 0;
}

QByteArrayView ServerResult::value(int row, int column) const
{
    return QByteArrayView(PQgetvalue(m_result, row, column), PQgetlength(m_result, row, column));
}

QString ServerResult::text(int row, int column) const
{
    return QString::fromUtf8(value(row, column));
}

qint64 ServerResult::affected() const
{
    // PQcmdTuples gives an empty text for commands that count no rows, which reads as 0.
    return QByteArray(PQcmdTuples(m_result)).toLongLong();
}

ServerConnection &ServerConnection::forSource(const QString &source)
{
    Connections &connections = threadConnections();
    auto found = connections.find(source);
    if (found == connections.end())
        found = connections.emplace(source, new ServerConnection(source)).first;
    ServerConnection &connection = *found->second;
    // Every call checks the link and reconnects if it dropped outside a transaction, so the caller
    // gets a usable connection or an exception.
    connection.ensureConnected();
    return connection;
}

void ServerConnection::forget(const QString &source)
{
    threadConnections().erase(source);
}

void ServerConnection::setStatementHook(StatementHook hook)
{
    statementHook() = std::move(hook);
}

ServerConnection::ServerConnection(QString source) : m_source(std::move(source))
{
}

ServerConnection::~ServerConnection()
{
    if (m_connection)
        PQfinish(m_connection);
}

void ServerConnection::connect()
{
    if (m_connection) {
        PQfinish(m_connection);
        m_connection = nullptr;
    }
    const QByteArray source = m_source.trimmed().toUtf8();
    // Later keywords win over what the source says: the program always talks UTF-8.
    const char *keywords[] = {"connect_timeout", "application_name", "dbname", "client_encoding",
                              nullptr};
    // connect_timeout and application_name come before dbname, so a source that sets them wins;
    // client_encoding comes after it and stays UTF8.
    const char *values[] = {"10", "Tarvelo", source.constData(), "UTF8", nullptr};
    PGconn *connection = openConnection(keywords, values);
    if (!connection)
        throw ServerError(ServerError::Kind::Unreachable,
                          QStringLiteral("Nu pot porni legatura cu serverul de baze de date."));
    // The error is read from the failed connection before that connection is freed, and only then
    // is it thrown.
    if (PQstatus(connection) != CONNECTION_OK) {
        const ServerError error = connectionFailure(m_source, connection);
        PQfinish(connection);
        throw error;
    }
    // The server's notices ("already exists, skipping") are for people at a console.
    PQsetNoticeProcessor(
        connection, [](void *, const char *) {}, nullptr);
    m_connection = connection;
    // A new connection starts outside any transaction, so the depth and rollback mark left by a
    // lost one are reset.
    m_depth = 0;
    m_rollbackOnly = false;
    // Days come back as yyyy-mm-dd whatever the server's default, and a statement waits at
    // most a minute for rows another workstation holds, as a table lock does.
    // The contract list's sums per contract fit in memory rather than spilling to disk.
    exec("SET datestyle TO ISO, YMD; SET lock_timeout TO '60s'; SET work_mem TO '16MB'");
}

void ServerConnection::ensureConnected()
{
    if (m_connection && PQstatus(m_connection) == CONNECTION_OK)
        return;
    // A drop inside a transaction is not repaired by reconnecting, because its earlier statements
    // are gone; the caller gets ConnectionLost instead.
    if (m_depth > 0)
        throw ServerError(ServerError::Kind::ConnectionLost,
                          QStringLiteral("Legatura cu serverul de baze de date %1 s-a pierdut; "
                                         "ce era in curs nu a fost salvat.")
                              .arg(ServerDisplayName(m_source)));
    connect();
}

ServerResult ServerConnection::exec(const QByteArray &sql, const ServerParams &params)
{
    ensureConnected();
    if (statementHook())
        statementHook()(sql);
    PGresult *result = nullptr;
    if (params.isEmpty()) {
        result = PQexec(m_connection, sql.constData());
    } else {
        std::vector<const char *> values;
        values.reserve(size_t(params.size()));
        for (const QByteArray &param : params)
            values.push_back(param.isNull() ? nullptr : param.constData());
        result = PQexecParams(m_connection, sql.constData(), int(params.size()), nullptr,
                              values.data(), nullptr, nullptr, 0);
    }
    // A null result counts as a fatal error, so failStatement reads the connection's own message.
    const ExecStatusType status = result ? PQresultStatus(result) : PGRES_FATAL_ERROR;
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
        failStatement(result);
    return ServerResult(result);
}

void ServerConnection::copyIn(const QByteArray &sql, const QByteArray &data)
{
    ensureConnected();
    if (statementHook())
        statementHook()(sql);
    PGresult *started = PQexec(m_connection, sql.constData());
    if (!started || PQresultStatus(started) != PGRES_COPY_IN)
        failStatement(started);
    PQclear(started);
    // All the data goes in one PQputCopyData call, so its size must fit in an int.
    if (PQputCopyData(m_connection, data.constData(), int(data.size())) != 1 ||
        PQputCopyEnd(m_connection, nullptr) != 1)
        failStatement(nullptr);
    PGresult *result = PQgetResult(m_connection);
    const bool done = result && PQresultStatus(result) == PGRES_COMMAND_OK;
    if (!done)
        failStatement(result);
    PQclear(result);
    // Leftover results are drained so the connection is ready for the next statement.
    while (PGresult *more = PQgetResult(m_connection))
        PQclear(more);
}

void ServerConnection::begin()
{
    // Only the outermost begin sends BEGIN and the nested ones just count, so begin, begin,
    // commit, commit sends one BEGIN and one COMMIT.
    if (m_depth == 0) {
        exec("BEGIN");
        m_rollbackOnly = false;
    }
    ++m_depth;
}

void ServerConnection::commit()
{
    Q_ASSERT(m_depth > 0);
    if (--m_depth > 0)
        return;
    // A failure anywhere inside turns the outermost commit into a ROLLBACK and a StorageError, so
    // partial work is never reported as saved.
    if (m_rollbackOnly) {
        m_rollbackOnly = false;
        exec("ROLLBACK");
        throw StorageError(QStringLiteral("Operatia pe serverul de baze de date %1 nu a fost "
                                          "salvata: o parte a ei nu a reusit.")
                               .arg(ServerDisplayName(m_source)));
    }
    exec("COMMIT");
}

void ServerConnection::rollback()
{
    if (m_depth == 0)
        return;
    // An inner rollback only marks the transaction; the outer commit then rolls back and throws.
    m_rollbackOnly = true;
    if (--m_depth > 0)
        return;
    m_rollbackOnly = false;
    // ROLLBACK is sent directly rather than through exec, so a dead link or a failing rollback
    // raises nothing and triggers no reconnect.
    if (m_connection && PQstatus(m_connection) == CONNECTION_OK) {
        PGresult *result = PQexec(m_connection, "ROLLBACK");
        PQclear(result);
    }
}

void ServerConnection::failStatement(pg_result *result)
{
    const QString server = ServerDisplayName(m_source);
    const QByteArray state =
        result ? QByteArray(PQresultErrorField(result, PG_DIAG_SQLSTATE)) : QByteArray();
    const QString detail =
        detailOf(result ? PQresultErrorMessage(result) : PQerrorMessage(m_connection));
    if (result)
        PQclear(result);
    // The mark makes the outermost commit roll back instead of committing what the failure left
    // behind.
    if (m_depth > 0)
        m_rollbackOnly = true;
    // A connection that is no longer OK, a class 08 code, or 57P01 to 57P03 all mean the link is
    // gone.
    if (PQstatus(m_connection) != CONNECTION_OK || state.startsWith("08") || state == "57P01" ||
        state == "57P02" || state == "57P03")
        throw ServerError(ServerError::Kind::ConnectionLost,
                          QStringLiteral("Legatura cu serverul de baze de date %1 s-a pierdut; "
                                         "ce era in curs nu a fost salvat.")
                              .arg(server));
    // Deadlock (40P01), serialization failure (40001) and lock not available (55P03, raised when
    // lock_timeout runs out) are reported as a conflict the user may retry.
    if (state == "40P01" || state == "40001" || state == "55P03")
        throw ServerError(ServerError::Kind::Conflict,
                          QStringLiteral("Alta statie lucra in acelasi timp pe aceleasi date, "
                                         "iar operatia nu a fost facuta. Incercati din nou."));
    throw ServerError(
        ServerError::Kind::Refused,
        QStringLiteral("Serverul de baze de date %1 a refuzat operatia: %2").arg(server, detail));
}

std::optional<QStringList> ConnectionTextKeywords(const QString &text, QString *error)
{
    char *reason = nullptr;
    PQconninfoOption *options = PQconninfoParse(text.toUtf8().constData(), &reason);
    if (!options) {
        // On a parse error, libpq's reason goes to `error` when one is given, and is freed either
        // way.
        if (error)
            *error = reason ? QString::fromUtf8(reason) : QString();
        PQfreemem(reason);
        return std::nullopt;
    }
    QStringList keywords;
    for (const PQconninfoOption *option = options; option->keyword; ++option) {
        // Only the keywords the text sets are listed, so "host=srv dbname=x" gives host and
        // dbname.
        if (option->val)
            keywords.append(QString::fromUtf8(option->keyword));
    }
    PQconninfoFree(options);
    return keywords;
}
