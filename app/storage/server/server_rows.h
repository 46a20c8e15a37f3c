#pragma once

#include "storage/server/server_connection.h"
#include "storage/table_definition.h"

#include <QByteArrayList>
#include <QHash>
#include <functional>

// What a table's definition says about its form on a server: the table's name (its file's
// name without ".DBF", lower case), its columns' names and SQL types, and the statements
// built from them. Names come from our own definitions only, never from input.
namespace server_sql {

QByteArray tableName(const QString &fileName);
QByteArray columnType(const DbfColumn &column);
// The columns of `columns` joined by commas, lower case.
QByteArray columnList(const QList<DbfColumn> &columns);
// The statements that create the table and its indexes in the current schema.
QByteArrayList createStatements(const QString &fileName, const QList<DbfColumn> &columns);

// A value of a field of a dBase record buffer as the server keeps it: text as read back
// (trailing blanks dropped) in UTF-8, numbers as written, days as yyyymmdd; a blank field is
// NULL.
QByteArray fieldText(const char *record, const DbfField &field);

qint64 integerOf(QByteArrayView value);
double realOf(QByteArrayView value);
QDate dateOf(QByteArrayView value);

} // namespace server_sql

// Moves rows of `Row` to and from the server. Values go out through the same record encoding
// the dBase files use, so a number too wide, a text too long or a character the files cannot
// hold is dealt with exactly as in a file; they come back straight from the server's text.
template <class Row> class ServerRows
{
public:
    ServerRows()
        : m_header(DbfHeader::forColumns(Row::definition().dbfColumns())),
          m_codec(Row::definition(), m_header, QString::fromUtf8(name()))
    {
    }

    static QByteArray name() { return server_sql::tableName(Row::definition().fileName); }
    static QByteArray columns() { return server_sql::columnList(Row::definition().dbfColumns()); }

    // The row's values in column order, as statement parameters.
    ServerParams values(const Row &row) const
    {
        QByteArray record(m_header.recordLength(), ' ');
        m_codec.encode(row, record.data());
        ServerParams params;
        params.reserve(m_header.fields().size());
        for (const DbfField &field : m_header.fields())
            params.append(server_sql::fieldText(record.constData(), field));
        return params;
    }

    // Appends the row as one line of COPY's text form.
    void appendCopyLine(QByteArray &out, const Row &row, const QByteArray &prefix = {}) const
    {
        out += prefix; // ends in a tab when given
        bool first = true;
        for (const QByteArray &value : values(row)) {
            if (!first)
                out += '\t';
            first = false;
            AppendCopyField(out, value);
        }
        out += '\n';
    }

    // Reads the row held in columns [firstColumn, ...) of `result`'s row `index`.
    void decode(const ServerResult &result, int index, Row &row, int firstColumn = 0) const
    {
        int column = firstColumn;
        for (const auto &binding : Row::definition().columns) {
            const QByteArrayView value = result.value(index, column);
            const bool null = result.isNull(index, column);
            ++column;
            std::visit(
                [&](auto member) {
                    using Member = std::remove_reference_t<decltype(row.*member)>;
                    if constexpr (std::is_same_v<Member, qint64>)
                        row.*member = null ? 0 : server_sql::integerOf(value);
                    else if constexpr (std::is_same_v<Member, DayNumber>)
                        row.*member = DayNumber(null ? 0 : server_sql::integerOf(value));
                    else if constexpr (std::is_same_v<Member, Amount>)
                        row.*member = Amount(null ? 0 : server_sql::integerOf(value));
                    else if constexpr (std::is_same_v<Member, double>)
                        row.*member = null ? 0.0 : server_sql::realOf(value);
                    else if constexpr (std::is_same_v<Member, QString>)
                        row.*member = null ? QString() : QString::fromUtf8(value);
                    else
                        row.*member = null ? QDate() : server_sql::dateOf(value);
                },
                binding.member);
        }
    }

    // The column name, lower case, of a member (a key such as IDCON, an amount...).
    template <class Member> static QByteArray keyColumn(Member Row::*key)
    {
        for (const ColumnBinding<Row> &binding : Row::definition().columns) {
            const auto *member = std::get_if<Member Row::*>(&binding.member);
            if (member && *member == key)
                return binding.column.name.toLower();
        }
        throw StorageError(QStringLiteral("Tabela %1: cheia cautata nu este o coloana a tabelei.")
                               .arg(Row::definition().fileName));
    }

private:
    DbfHeader m_header;
    RowCodec<Row> m_codec;
};

// The operations of a table on a server, for Table<Row>. Every change runs in a transaction
// of its own, or joins the caller's (StorageTransaction).
template <class Row> class ServerTable
{
public:
    using Filter = std::function<bool(const Row &)>;

    explicit ServerTable(QString source) : m_source(std::move(source)) {}

    bool exists() const
    {
        return connection()
                   .exec("SELECT 1 FROM pg_tables WHERE schemaname = current_schema() AND "
                         "tablename = $1",
                         {ServerRows<Row>::name()})
                   .rows() > 0;
    }

    void create() const
    {
        ServerConnection &server = connection();
        server.begin();
        try {
            server.exec("DROP TABLE IF EXISTS " + ServerRows<Row>::name());
            for (const QByteArray &statement : server_sql::createStatements(
                     Row::definition().fileName, Row::definition().dbfColumns()))
                server.exec(statement);
        } catch (...) {
            server.rollback();
            throw;
        }
        server.commit();
    }

    template <class Visit> void forEach(Visit &&visit) const
    {
        visitRows(connection().exec("SELECT " + ServerRows<Row>::columns() + " FROM " +
                                    ServerRows<Row>::name() + " ORDER BY rec"),
                  visit);
    }

    template <class Visit>
    void forEachByKey(qint64 Row::*key, qint64 value, Visit &&visit, bool locked = false) const
    {
        visitRows(connection().exec("SELECT " + ServerRows<Row>::columns() + " FROM " +
                                        ServerRows<Row>::name() + " WHERE " +
                                        ServerRows<Row>::keyColumn(key) + " = $1 ORDER BY rec" +
                                        (locked ? " FOR UPDATE" : ""),
                                    {QByteArray::number(value)}),
                  visit);
    }

    // Per value of `key`, the sum of `plus` - `minus` over its rows, added up by the server.
    QHash<qint64, Amount> sumByKey(qint64 Row::*key, Amount Row::*plus, Amount Row::*minus) const
    {
        const QByteArray keyName = ServerRows<Row>::keyColumn(key);
        const ServerResult result = connection().exec(
            "SELECT " + keyName + ", sum(coalesce(" + ServerRows<Row>::keyColumn(plus) +
            ",0) - coalesce(" + ServerRows<Row>::keyColumn(minus) + ",0)) FROM " +
            ServerRows<Row>::name() + " GROUP BY " + keyName);
        QHash<qint64, Amount> sums;
        sums.reserve(result.rows());
        for (int i = 0; i < result.rows(); ++i)
            sums.insert(server_sql::integerOf(result.value(i, 0)),
                        Amount(server_sql::integerOf(result.value(i, 1))));
        return sums;
    }

    qint64 countAll() const
    {
        const ServerResult result =
            connection().exec("SELECT count(*) FROM " + ServerRows<Row>::name());
        return server_sql::integerOf(result.value(0, 0));
    }

    void insert(const QList<Row> &rows) const
    {
        if (rows.isEmpty())
            return;
        const ServerRows<Row> codec;
        if (rows.size() == 1) {
            const QList<DbfColumn> columns = Row::definition().dbfColumns();
            QByteArray placeholders;
            for (qsizetype i = 0; i < columns.size(); ++i)
                placeholders += (i ? ",$" : "$") + QByteArray::number(i + 1);
            connection().exec("INSERT INTO " + ServerRows<Row>::name() + " (" +
                                  ServerRows<Row>::columns() + ") VALUES (" + placeholders + ")",
                              codec.values(rows.first()));
            return;
        }
        QByteArray data;
        for (const Row &row : rows)
            codec.appendCopyLine(data, row);
        connection().copyIn("COPY " + ServerRows<Row>::name() + " (" + ServerRows<Row>::columns() +
                                ") FROM STDIN",
                            data);
    }

    // Locks the rows (of one key, when `key` is given), hands each the filter takes to `change`
    // and writes them back; `change` returning false deletes the row instead. One transaction.
    qint64 modify(qint64 Row::*key, qint64 value, const Filter &filter,
                  const std::function<bool(Row &)> &change) const
    {
        ServerConnection &server = connection();
        server.begin();
        qint64 taken = 0;
        try {
            taken = modifyLocked(server, key, value, filter, change);
        } catch (...) {
            server.rollback();
            throw;
        }
        server.commit();
        return taken;
    }

    qint64 removeAll() const
    {
        return connection().exec("DELETE FROM " + ServerRows<Row>::name()).affected();
    }

private:
    ServerConnection &connection() const { return ServerConnection::forSource(m_source); }

    template <class Visit> void visitRows(const ServerResult &result, Visit &visit) const
    {
        const ServerRows<Row> codec;
        Row row;
        for (int i = 0; i < result.rows(); ++i) {
            row = Row();
            codec.decode(result, i, row);
            visit(static_cast<const Row &>(row));
        }
    }

    qint64 modifyLocked(ServerConnection &server, qint64 Row::*key, qint64 value,
                        const Filter &filter, const std::function<bool(Row &)> &change) const
    {
        const QByteArray table = ServerRows<Row>::name();
        const QByteArray where =
            key ? " WHERE " + ServerRows<Row>::keyColumn(key) + " = $1" : QByteArray();
        const ServerParams params = key ? ServerParams{QByteArray::number(value)} : ServerParams{};
        const ServerResult result =
            server.exec("SELECT rec, " + ServerRows<Row>::columns() + " FROM " + table + where +
                            " ORDER BY rec FOR UPDATE",
                        params);
        const ServerRows<Row> codec;
        QByteArray removed;
        QByteArray changed;
        QList<std::pair<QByteArray, Row>> few;
        qint64 taken = 0;
        Row row;
        for (int i = 0; i < result.rows(); ++i) {
            row = Row();
            codec.decode(result, i, row, 1);
            if ((key && row.*key != value) || (filter && !filter(row)))
                continue;
            ++taken;
            const QByteArray rec = result.value(i, 0).toByteArray();
            if (!change(row)) {
                removed += (removed.isEmpty() ? "" : ",") + rec;
                continue;
            }
            if (few.size() < kRowByRowLimit) {
                few.append({rec, row});
            } else {
                for (const auto &[earlierRec, earlierRow] : std::as_const(few))
                    codec.appendCopyLine(changed, earlierRow, earlierRec + '\t');
                few.clear();
                codec.appendCopyLine(changed, row, rec + '\t');
            }
        }
        if (!removed.isEmpty())
            server.exec("DELETE FROM " + table + " WHERE rec = ANY($1::bigint[])",
                        {'{' + removed + '}'});
        if (!changed.isEmpty()) {
            for (const auto &[rec, fewRow] : std::as_const(few))
                codec.appendCopyLine(changed, fewRow, rec + '\t');
            updateFromCopy(server, changed);
        } else {
            for (const auto &[rec, fewRow] : std::as_const(few))
                updateOne(server, rec, codec.values(fewRow));
        }
        return taken;
    }

    void updateOne(ServerConnection &server, const QByteArray &rec, ServerParams values) const
    {
        const QList<DbfColumn> columns = Row::definition().dbfColumns();
        QByteArray assignments;
        for (qsizetype i = 0; i < columns.size(); ++i)
            assignments +=
                (i ? "," : "") + columns[i].name.toLower() + "=$" + QByteArray::number(i + 1);
        values.append(rec);
        server.exec("UPDATE " + ServerRows<Row>::name() + " SET " + assignments + " WHERE rec=$" +
                        QByteArray::number(columns.size() + 1),
                    values);
    }

    // Many rows change at once (indexing every installment): they go to the server in one COPY
    // into a scratch table and are written by one UPDATE.
    void updateFromCopy(ServerConnection &server, const QByteArray &lines) const
    {
        const QByteArray table = ServerRows<Row>::name();
        const QByteArray scratch = "tarvelo_changed_" + table;
        server.exec("CREATE TEMP TABLE IF NOT EXISTS " + scratch + " (LIKE " + table +
                    ") ON COMMIT DELETE ROWS");
        server.exec("TRUNCATE " + scratch);
        server.copyIn("COPY " + scratch + " (rec, " + ServerRows<Row>::columns() + ") FROM STDIN",
                      lines);
        QByteArray assignments;
        for (const DbfColumn &column : Row::definition().dbfColumns()) {
            const QByteArray name = column.name.toLower();
            assignments += (assignments.isEmpty() ? "" : ",") + name + "=c." + name;
        }
        server.exec("UPDATE " + table + " t SET " + assignments + " FROM " + scratch +
                    " c WHERE t.rec = c.rec");
    }

    static constexpr qsizetype kRowByRowLimit = 16;
    QString m_source;
};
