#pragma once

#include "formats/dbf/dbf_table.h"
#include "platform/machine_paths.h"
#include "storage/data_source.h"
#include "storage/server/server_rows.h"
#include "storage/table_definition.h"

#include <QFileInfo>
#include <QHash>
#include <QList>
#include <algorithm>
#include <functional>
#include <optional>
#include <variant>

// The rows of one table of the data, as plain structs, in a dBase file of a data folder or in
// a table of a database server (data_source.h). Every operation stands alone (opens, works,
// closes; on a server, a change is one transaction or part of the caller's); filters and
// orders are C++ over the rows, so nothing a user typed can change what an operation does.
// "File order" is the order rows were inserted in, on a server too. Errors raise StorageError.
template <class Row> class Table
{
public:
    using Filter = std::function<bool(const Row &)>;
    using Order = std::function<bool(const Row &, const Row &)>;

    explicit Table(const DataSource &dataSource)
    {
        if (dataSource.isServer()) {
            m_server.emplace(dataSource.connectionText());
            m_path = QStringLiteral("%1 (%2)").arg(QString::fromLatin1(ServerRows<Row>::name()),
                                                   dataSource.displayName());
        } else {
            m_path = ResolveNoCase(dataSource.folderPath(), Row::definition().fileName);
        }
    }

    // A table kept in a file named by the caller, such as a working table in the temporary
    // folder, with the columns of `Row`.
    static Table inFile(const QString &path)
    {
        Table table;
        table.m_path = path;
        return table;
    }

    // The file's path, or on a server the table's name and the server's, for messages.
    const QString &path() const { return m_path; }
    bool isOnServer() const { return m_server.has_value(); }
    bool exists() const { return m_server ? m_server->exists() : QFileInfo::exists(m_path); }
    // An empty table, replacing one of that name.
    void create() const
    {
        if (m_server)
            m_server->create();
        else
            DbfTable::create(m_path, Row::definition().dbfColumns());
    }

    // Live rows in file order, or stably sorted by `order`.
    QList<Row> select(const Filter &filter = {}, const Order &order = {}) const
    {
        QList<Row> rows;
        forEach([&](const Row &row) {
            if (!filter || filter(row))
                rows.append(row);
        });
        if (order)
            std::stable_sort(rows.begin(), rows.end(), order);
        return rows;
    }

    // Streams every live row in file order without keeping them.
    template <class Visit> void forEach(Visit &&visit) const
    {
        if (m_server) {
            m_server->forEach(visit);
            return;
        }
        std::optional<RowCodec<Row>> codec;
        Row row;
        DbfTable(m_path).scan(
            [&](const DbfHeader &header) { codec.emplace(Row::definition(), header, m_path); },
            [&](const char *record) {
                row = Row();
                codec->decode(record, row);
                visit(static_cast<const Row &>(row));
                return true;
            });
    }

    // The rows whose key member (an id column such as IDCON or IDCHIT) holds `value`, in file
    // order or stably sorted by `order`. Found through the table's record map, so the cost
    // follows the rows found and not the size of the table.
    QList<Row> selectByKey(qint64 Row::*key, qint64 value, const Filter &filter = {},
                           const Order &order = {}) const
    {
        QList<Row> rows;
        forEachByKey(key, value, [&](const Row &row) {
            if (!filter || filter(row))
                rows.append(row);
        });
        if (order)
            std::stable_sort(rows.begin(), rows.end(), order);
        return rows;
    }

    // selectByKey, and on a server the rows stay locked until the transaction in progress
    // ends (StorageTransaction): another workstation's change of them waits, so what is written
    // from this reading cannot overwrite it. Take such rows in one order (the installments of a
    // contract before any counter) so that two operations never wait for each other.
    QList<Row> selectByKeyLocked(qint64 Row::*key, qint64 value) const
    {
        if (!m_server)
            return selectByKey(key, value);
        QList<Row> rows;
        m_server->forEachByKey(
            key, value, [&rows](const Row &row) { rows.append(row); }, true);
        return rows;
    }

    template <class Visit> void forEachByKey(qint64 Row::*key, qint64 value, Visit &&visit) const
    {
        if (m_server) {
            m_server->forEachByKey(key, value, visit);
            return;
        }
        std::optional<RowCodec<Row>> codec;
        Row row;
        DbfTable(m_path).scanKey(
            keyColumn(key), value,
            [&](const DbfHeader &header) { codec.emplace(Row::definition(), header, m_path); },
            [&](const char *record) {
                row = Row();
                codec->decode(record, row);
                if (row.*key == value)
                    visit(static_cast<const Row &>(row));
                return true;
            });
    }

    // Per value of `key` (each contract, say), the sum of `plus` - `minus` over its rows. A
    // server adds them up itself and sends one line per value instead of every row.
    QHash<qint64, Amount> sumByKey(qint64 Row::*key, Amount Row::*plus, Amount Row::*minus) const
    {
        if (m_server)
            return m_server->sumByKey(key, plus, minus);
        QHash<qint64, Amount> sums;
        forEach([&](const Row &row) { sums[row.*key] += row.*plus - row.*minus; });
        return sums;
    }

    qint64 count(const Filter &filter = {}) const
    {
        if (m_server && !filter)
            return m_server->countAll();
        qint64 total = 0;
        forEach([&](const Row &row) {
            if (!filter || filter(row))
                ++total;
        });
        return total;
    }

    void insert(const Row &row) const { insert(QList<Row>{row}); }

    void insert(const QList<Row> &rows) const
    {
        if (m_server) {
            m_server->insert(rows);
            return;
        }
        std::optional<RowCodec<Row>> codec;
        DbfTable(m_path).append(rows.size(),
                                [&](const DbfHeader &header, qsizetype i, char *record) {
                                    if (!codec)
                                        codec.emplace(Row::definition(), header, m_path);
                                    record[0] = DbfHeader::kValidFlag;
                                    codec->encode(rows[i], record);
                                });
    }

    // Applies `change` to every row the filter takes and writes those rows back in place.
    qint64 update(const Filter &filter, const std::function<void(Row &)> &change) const
    {
        if (m_server)
            return m_server->modify(nullptr, 0, filter, changing(change));
        return modifyTaken(filter, [&](const RowCodec<Row> &codec, Row &row, char *record) {
            change(row);
            codec.encode(row, record);
        });
    }

    qint64 remove(const Filter &filter) const
    {
        if (m_server)
            return filter ? m_server->modify(nullptr, 0, filter, removing())
                          : m_server->removeAll();
        return modifyTaken(filter, [](const RowCodec<Row> &, Row &, char *record) {
            record[0] = DbfHeader::kDeletedFlag;
        });
    }

    // update() and remove() over the rows whose key member holds `value` (see selectByKey).
    qint64 updateByKey(qint64 Row::*key, qint64 value, const Filter &filter,
                       const std::function<void(Row &)> &change) const
    {
        if (m_server)
            return m_server->modify(key, value, filter, changing(change));
        return modifyKeyed(key, value, filter,
                           [&](const RowCodec<Row> &codec, Row &row, char *record) {
                               change(row);
                               codec.encode(row, record);
                           });
    }

    qint64 removeByKey(qint64 Row::*key, qint64 value, const Filter &filter = {}) const
    {
        if (m_server)
            return m_server->modify(key, value, filter, removing());
        return modifyKeyed(key, value, filter, [](const RowCodec<Row> &, Row &, char *record) {
            record[0] = DbfHeader::kDeletedFlag;
        });
    }

    // A server keeps no deleted rows: there is nothing to pack.
    void pack() const
    {
        if (!m_server)
            DbfTable(m_path).pack();
    }

private:
    Table() = default;

    static std::function<bool(Row &)> changing(const std::function<void(Row &)> &change)
    {
        return [&change](Row &row) {
            change(row);
            return true;
        };
    }
    static std::function<bool(Row &)> removing()
    {
        return [](Row &) { return false; };
    }

    // The column a key member is kept in.
    static QByteArray keyColumn(qint64 Row::*key)
    {
        for (const ColumnBinding<Row> &binding : Row::definition().columns) {
            const auto *member = std::get_if<qint64 Row::*>(&binding.member);
            if (member && *member == key)
                return binding.column.name;
        }
        throw StorageError(QStringLiteral("Tabela %1: cheia cautata nu este o coloana a tabelei.")
                               .arg(Row::definition().fileName));
    }

    template <class Apply>
    qint64 modifyKeyed(qint64 Row::*key, qint64 value, const Filter &filter, Apply &&apply) const
    {
        std::optional<RowCodec<Row>> codec;
        Row row;
        return DbfTable(m_path).modifyKey(
            keyColumn(key), value,
            [&](const DbfHeader &header) { codec.emplace(Row::definition(), header, m_path); },
            [&](char *record) {
                row = Row();
                codec->decode(record, row);
                if (row.*key != value || (filter && !filter(row)))
                    return false;
                apply(*codec, row, record);
                return true;
            });
    }

    // Hands every live row the filter takes, with its record, to `apply`, which changes the
    // record in place; returns how many were taken.
    template <class Apply> qint64 modifyTaken(const Filter &filter, Apply &&apply) const
    {
        std::optional<RowCodec<Row>> codec;
        Row row;
        return DbfTable(m_path).modify(
            [&](const DbfHeader &header) { codec.emplace(Row::definition(), header, m_path); },
            [&](char *record) {
                row = Row();
                codec->decode(record, row);
                if (filter && !filter(row))
                    return false;
                apply(*codec, row, record);
                return true;
            });
    }

    QString m_path;
    std::optional<ServerTable<Row>> m_server;
};
