/*
 * Maps the members of row structs to the columns of dBase table files and moves values between the
 * two. A ColumnBinding pairs one column with a pointer to one member, and a TableDefinition lists
 * these bindings in the order the file's columns are created. The columns namespace supplies the
 * column shapes the tables share and lets a derived row reuse its base's bindings. A RowCodec is
 * built once from a definition and the header of the file actually opened: it checks each column's
 * type there, and after that it decodes or encodes any number of records of that file.
 */
#pragma once

#include "core/amount.h"
#include "core/day_number.h"
#include "core/storage_error.h"
#include "formats/dbf/dbf_header.h"
#include "formats/dbf/dbf_value.h"

#include <QDate>
#include <QList>
#include <variant>

// How one member of a row struct is kept in a column of its table file.
template <class Row> struct ColumnBinding
{
    DbfColumn column;
    // The alternative a binding holds decides two things in RowCodec: which field types it accepts
    // ('C' for QString, 'D' for QDate, 'N' or 'F' for the other four) and which DbfValue reader
    // and writer it uses.
    std::variant<qint64 Row::*, double Row::*, QString Row::*, QDate Row::*, DayNumber Row::*,
                 Amount Row::*>
        member;
};

// A table: its file name as created and its columns in the order they are created.
template <class Row> struct TableDefinition
{
    QString fileName;
    QList<ColumnBinding<Row>> columns;

    // These are the columns without their members, in declaration order, which is the layout a new
    // file is created with.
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

// Ten characters wide with no decimal places; amount() has the same shape.
inline DbfColumn id(const char *name)
{
    return DbfColumn::decimal(name, 10, 0);
}
inline DbfColumn day(const char *name)
{
    // Six characters wide with no decimals: a DayNumber is kept as a plain integer, not as a dBase
    // date.
    return DbfColumn::decimal(name, 6, 0);
}
inline DbfColumn amount(const char *name)
{
    return DbfColumn::decimal(name, 10, 0);
}
inline DbfColumn rate(const char *name)
{
    // Six characters including the point and two decimals, so at most 999.99.
    return DbfColumn::decimal(name, 6, 2);
}
inline DbfColumn text(const char *name, int width)
{
    return DbfColumn::character(name, width);
}

template <class Row, class Member> ColumnBinding<Row> column(DbfColumn column, Member Row::*member)
{
    // Row is deduced from the member pointer, and a member whose type is not one of the variant's
    // six alternatives does not compile.
    return {std::move(column), member};
}

template <class Row, class Base, class Member>
ColumnBinding<Row> asRowColumn(const DbfColumn &column, Member Base::*member)
{
    // The static_cast turns a pointer to a Base member into one to the same member of the derived
    // Row, so the binding reads and writes that member of a Row object.
    return {column, static_cast<Member Row::*>(member)};
}

// The columns of `Base`, for a row struct derived from it that keeps them all.
template <class Row, class Base>
QList<ColumnBinding<Row>> inherited(const TableDefinition<Base> &base)
{
    QList<ColumnBinding<Row>> result;
    // Visiting keeps each binding's alternative type, so a DayNumber member of Base stays a
    // DayNumber member of Row.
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
    // Bindings are checked in definition order, and the first one whose file field has the wrong
    // type raises StorageError, so no codec exists for a file with a mistyped column.
    RowCodec(const TableDefinition<Row> &definition, const DbfHeader &header, const QString &path)
        : m_path(path)
    {
        for (const auto &binding : definition.columns) {
            const int index = header.fieldIndex(binding.column.name);
            // A column the file lacks gets no Bound entry, so decode never assigns that member and
            // encode never writes it.
            if (index < 0)
                continue;
            const DbfField &field = header.fields()[index];
            const bool textMember = std::holds_alternative<QString Row::*>(binding.member);
            const bool dateMember = std::holds_alternative<QDate Row::*>(binding.member);
            // Each non-text, non-date member (qint64, double, DayNumber, Amount) needs a numeric
            // field; an Amount member over a 'C' field, for example, raises.
            const bool numericField = field.type == 'N' || field.type == 'F';
            if ((textMember && field.type != 'C') || (dateMember && field.type != 'D') ||
                (!textMember && !dateMember && !numericField))
                throw StorageError(
                    QStringLiteral("Tabela %1: coloana %2 are alt tip decat cel asteptat.")
                        .arg(path, QString::fromLatin1(field.name)));
            // The file's own field is stored, not the definition's column, so the widths found in
            // the file govern reading and writing.
            m_bound.append({field, binding.member});
        }
    }

    // Only bound members are assigned and the others keep whatever they held, which is why the
    // callers in table.h reset the row to Row() before each record.
    void decode(const char *record, Row &row) const
    {
        for (const Bound &bound : m_bound) {
            std::visit(
                [&](auto member) {
                    using Member = std::remove_reference_t<decltype(row.*member)>;
                    // DayNumber and Amount are read as integers and then wrapped; the final else
                    // can only be QDate, the sixth alternative.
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

    // Fields are written one by one, so when a later field overflows, the fields before it are
    // already changed in the record buffer by the time StorageError is raised.
    void encode(const Row &row, char *record) const
    {
        for (const Bound &bound : m_bound) {
            // Starts true because the text and date writers report nothing, so those fields never
            // raise here.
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
    // One column present in the file: its field as the header gives it, and the member it fills.
    struct Bound
    {
        DbfField field;
        decltype(ColumnBinding<Row>::member) member;
    };
    QList<Bound> m_bound;
    QString m_path;
};
