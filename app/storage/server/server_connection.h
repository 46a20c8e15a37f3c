#pragma once

#include "core/storage_error.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

struct pg_conn;
struct pg_result;

// A server that could not be used, and why: the administration window and the command line
// tell these apart.
class ServerError : public StorageError
{
public:
    enum class Kind {
        Unreachable,
        LoginRefused,
        NoDatabase,
        ForeignTables,
        WrongVersion,
        ConnectionLost,
        Conflict,
        Refused
    };
    ServerError(Kind kind, QString message) : StorageError(std::move(message)), m_kind(kind) {}
    Kind kind() const { return m_kind; }

private:
    Kind m_kind;
};

// The rows a statement answered, in libpq's text form.
class ServerResult
{
public:
    explicit ServerResult(pg_result *result);
    ~ServerResult();
    ServerResult(ServerResult &&other) noexcept;
    ServerResult(const ServerResult &) = delete;
    ServerResult &operator=(const ServerResult &) = delete;
    ServerResult &operator=(ServerResult &&) = delete;

    int rows() const;
    bool isNull(int row, int column) const;
    QByteArrayView value(int row, int column) const; // empty for NULL
    QString text(int row, int column) const;         // UTF-8
    // How many rows an UPDATE or DELETE touched.
    qint64 affected() const;

private:
    pg_result *m_result;
};

// Parameters of a statement, in text form; a null QByteArray is SQL NULL.
using ServerParams = QList<QByteArray>;

// One connection to a PostgreSQL server through libpq. A thread keeps one per source and every
// table and settings operation of that thread goes through it, so a transaction opened on it
// holds every statement made meanwhile. A broken connection is made again at the next
// operation outside a transaction; inside one the transaction is lost and the operation fails.
// Errors raise StorageError in Romanian.
class ServerConnection
{
public:
    // The thread's connection to `source`, connected on first use.
    static ServerConnection &forSource(const QString &source);
    // Closes the thread's connection to `source` (the next use connects again).
    static void forget(const QString &source);

    ~ServerConnection();
    ServerConnection(const ServerConnection &) = delete;
    ServerConnection &operator=(const ServerConnection &) = delete;

    const QString &source() const { return m_source; }

    ServerResult exec(const QByteArray &sql, const ServerParams &params = {});
    // COPY ... FROM STDIN with `data` in COPY's text form.
    void copyIn(const QByteArray &sql, const QByteArray &data);

    // Nested begins join the outermost transaction; only its commit reaches the server. A
    // rollback at any depth makes the whole transaction end in a rollback.
    void begin();
    void commit();
    void rollback();
    bool inTransaction() const { return m_depth > 0; }

    // Tests: called before every statement with its text, to make the connection fail at a
    // chosen point.
    using StatementHook = std::function<void(const QByteArray &sql)>;
    static void setStatementHook(StatementHook hook);

private:
    explicit ServerConnection(QString source);
    void connect();
    void ensureConnected();
    [[noreturn]] void failStatement(pg_result *result);

    QString m_source;
    pg_conn *m_connection = nullptr;
    int m_depth = 0;
    bool m_rollbackOnly = false;
};

// Appends one field of COPY's text form (a null QByteArray is \\N) to `out`.
void AppendCopyField(QByteArray &out, const QByteArray &value);

// libpq's own reading of a connection text: the keywords it gives a value, so that a keyword
// is found as libpq would take it and never inside another keyword's quoted value. Nothing
// when libpq cannot read the text; its reason is then put in `error` when given.
std::optional<QStringList> ConnectionTextKeywords(const QString &text, QString *error);
