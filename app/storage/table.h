#pragma once

#include "platform/machine_paths.h"
#include "storage/amount.h"
#include "storage/day_number.h"
#include "storage/dbf_table.h"
#include "storage/dbf_value.h"
#include "storage/storage_error.h"

#include <QFileInfo>
#include <QList>
#include <algorithm>
#include <functional>
#include <optional>
#include <variant>

// How one member of a row struct is kept in a column of its table file.
template <class Row> struct ColumnBinding
{
    DbfColumn column;
    std::variant<qint64 Row::*, double Row::*, QString Row::*, QDate Row::*, DayNumber Row::*,
                 Amount Row::*>
        member;
};

// A table: its file name as created and its columns in the order they are created.
template <class Row> struct TableDefinition
{
    QString fileName;
    QList<ColumnBinding<Row>> columns;

    QList<DbfColumn> dbfColumns() const
    {
        QList<DbfColumn> result;
        for (const auto &binding : columns)
            result.append(binding.column);
        return result;
    }
};

// The column kinds the tables share, and the binding of a row member to its column.
namespace columns {

inline DbfColumn id(const char *name)
{
    return DbfColumn::decimal(name, 10, 0);
}
inline DbfColumn day(const char *name)
{
    return DbfColumn::decimal(name, 6, 0);
}
inline DbfColumn amount(const char *name)
{
    return DbfColumn::decimal(name, 10, 0);
}
inline DbfColumn rate(const char *name)
{
    return DbfColumn::decimal(name, 6, 2);
}
inline DbfColumn text(const char *name, int width)
{
    return DbfColumn::character(name, width);
}

template <class Row, class Member> ColumnBinding<Row> column(DbfColumn column, Member Row::*member)
{
    return {std::move(column), member};
}

template <class Row, class Base, class Member>
ColumnBinding<Row> asRowColumn(const DbfColumn &column, Member Base::*member)
{
    return {column, static_cast<Member Row::*>(member)};
}

// The columns of `Base`, for a row struct derived from it that keeps them all.
template <class Row, class Base>
QList<ColumnBinding<Row>> inherited(const TableDefinition<Base> &base)
{
    QList<ColumnBinding<Row>> result;
    for (const ColumnBinding<Base> &binding : base.columns)
        std::visit([&](auto member) { result.append(asRowColumn<Row>(binding.column, member)); },
                   binding.member);
    return result;
}

} // namespace columns

// Moves row members in and out of records laid out by one file's header. Columns the file
// lacks read as the member's default and are not written; columns we do not know are kept.
template <class Row> class RowCodec
{
public:
    RowCodec(const TableDefinition<Row> &definition, const DbfHeader &header, const QString &path)
        : m_path(path)
    {
        for (const auto &binding : definition.columns) {
            const int index = header.fieldIndex(binding.column.name);
            if (index < 0)
                continue;
            const DbfField &field = header.fields()[index];
            const bool textMember = std::holds_alternative<QString Row::*>(binding.member);
            const bool dateMember = std::holds_alternative<QDate Row::*>(binding.member);
            const bool numericField = field.type == 'N' || field.type == 'F';
            if ((textMember && field.type != 'C') || (dateMember && field.type != 'D') ||
                (!textMember && !dateMember && !numericField))
                throw StorageError(
                    QStringLiteral("Tabela %1: coloana %2 are alt tip decat cel asteptat.")
                        .arg(path, QString::fromLatin1(field.name)));
            m_bound.append({field, binding.member});
        }
    }

    void decode(const char *record, Row &row) const
    {
        for (const Bound &bound : m_bound) {
            std::visit(
                [&](auto member) {
                    using Member = std::remove_reference_t<decltype(row.*member)>;
                    if constexpr (std::is_same_v<Member, qint64>)
                        row.*member = DbfValue::integer(record, bound.field);
                    else if constexpr (std::is_same_v<Member, DayNumber>)
                        row.*member = DayNumber(DbfValue::integer(record, bound.field));
                    else if constexpr (std::is_same_v<Member, Amount>)
                        row.*member = Amount(DbfValue::integer(record, bound.field));
                    else if constexpr (std::is_same_v<Member, double>)
                        row.*member = DbfValue::real(record, bound.field);
                    else if constexpr (std::is_same_v<Member, QString>)
                        row.*member = DbfValue::text(record, bound.field);
                    else
                        row.*member = DbfValue::date(record, bound.field);
                },
                bound.member);
        }
    }

    void encode(const Row &row, char *record) const
    {
        for (const Bound &bound : m_bound) {
            bool fits = true;
            std::visit(
                [&](auto member) {
                    using Member = std::remove_cvref_t<decltype(row.*member)>;
                    if constexpr (std::is_same_v<Member, qint64>)
                        fits = DbfValue::writeInteger(record, bound.field, row.*member);
                    else if constexpr (std::is_same_v<Member, DayNumber>)
                        fits = DbfValue::writeInteger(record, bound.field, (row.*member).value());
                    else if constexpr (std::is_same_v<Member, Amount>)
                        fits = DbfValue::writeInteger(record, bound.field, (row.*member).value());
                    else if constexpr (std::is_same_v<Member, double>)
                        fits = DbfValue::writeReal(record, bound.field, row.*member);
                    else if constexpr (std::is_same_v<Member, QString>)
                        DbfValue::writeText(record, bound.field, row.*member);
                    else
                        DbfValue::writeDate(record, bound.field, row.*member);
                },
                bound.member);
            if (!fits)
                throw StorageError(
                    QStringLiteral("Tabela %1: valoarea este prea mare pentru coloana %2.")
                        .arg(m_path, QString::fromLatin1(bound.field.name)));
        }
    }

private:
    struct Bound
    {
        DbfField field;
        decltype(ColumnBinding<Row>::member) member;
    };
    QList<Bound> m_bound;
    QString m_path;
};

// The rows of one table of the data directory, as plain structs. Every operation stands
// alone (opens, works, closes); filters and orders are C++ over the rows, so nothing a user
// typed can change what an operation does. Errors raise StorageError.
template <class Row> class Table
{
public:
    using Filter = std::function<bool(const Row &)>;
    using Order = std::function<bool(const Row &, const Row &)>;

    explicit Table(const QString &dataDir)
        : m_path(ResolveNoCase(dataDir, Row::definition().fileName))
    {
    }

    // A table kept in a file named by the caller, such as a working table in the temporary
    // folder, with the columns of `Row`.
    static Table inFile(const QString &path)
    {
        Table table;
        table.m_path = path;
        return table;
    }

    const QString &path() const { return m_path; }
    bool exists() const { return QFileInfo::exists(m_path); }
    void create() const { DbfTable::create(m_path, Row::definition().dbfColumns()); }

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

    template <class Visit> void forEachByKey(qint64 Row::*key, qint64 value, Visit &&visit) const
    {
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

    qint64 count(const Filter &filter = {}) const
    {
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
        return modifyTaken(filter, [&](const RowCodec<Row> &codec, Row &row, char *record) {
            change(row);
            codec.encode(row, record);
        });
    }

    qint64 remove(const Filter &filter) const
    {
        return modifyTaken(filter, [](const RowCodec<Row> &, Row &, char *record) {
            record[0] = DbfHeader::kDeletedFlag;
        });
    }

    // update() and remove() over the rows whose key member holds `value` (see selectByKey).
    qint64 updateByKey(qint64 Row::*key, qint64 value, const Filter &filter,
                       const std::function<void(Row &)> &change) const
    {
        return modifyKeyed(key, value, filter,
                           [&](const RowCodec<Row> &codec, Row &row, char *record) {
                               change(row);
                               codec.encode(row, record);
                           });
    }

    qint64 removeByKey(qint64 Row::*key, qint64 value, const Filter &filter = {}) const
    {
        return modifyKeyed(key, value, filter, [](const RowCodec<Row> &, Row &, char *record) {
            record[0] = DbfHeader::kDeletedFlag;
        });
    }

    void pack() const { DbfTable(m_path).pack(); }

private:
    Table() = default;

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
};
