/*
 * Builds the PostgreSQL form of a table definition and converts values between dBase record fields
 * and the server's text. tableName, columnType and columnList give the parts that createStatements
 * joins into DDL. fieldText turns an encoded record field into a statement parameter. integerOf,
 * realOf and dateOf read result text back into row members.
 */
#include "storage/server/server_rows.h"

#include "formats/dbf/dbf_value.h"

namespace server_sql {

// A trailing .DBF in any case is dropped before lowering, so "RATE.DBF" and "rate.dbf" both give
// "rate".
QByteArray tableName(const QString &fileName)
{
    QString name = fileName;
    if (name.endsWith(QLatin1String(".DBF"), Qt::CaseInsensitive))
        name.chop(4);
    return name.toLower().toLatin1();
}

QByteArray columnType(const DbfColumn &column)
{
    switch (column.type) {
    case 'C':
        return "varchar(" + QByteArray::number(column.length) + ")";
    case 'D':
        return "date";
    default:
        // Every type other than C and D maps to numeric; length 12 with 2 decimals gives
        // numeric(12,2).
        return "numeric(" + QByteArray::number(column.length) + "," +
               QByteArray::number(column.decimals) + ")";
    }
}

QByteArray columnList(const QList<DbfColumn> &columns)
{
    QByteArray list;
    for (const DbfColumn &column : columns)
        list += (list.isEmpty() ? "" : ",") + column.name.toLower();
    return list;
}

QByteArrayList createStatements(const QString &fileName, const QList<DbfColumn> &columns)
{
    const QByteArray table = tableName(fileName);
    QByteArray definition = "CREATE TABLE " + table + " (rec bigserial PRIMARY KEY";
    for (const DbfColumn &column : columns)
        definition += ", " + column.name.toLower() + " " + columnType(column);
    definition += ")";
    QByteArrayList statements{definition};
    // The ids the operations look one contract's or one payment's rows up by.
    for (const DbfColumn &column : columns) {
        const QByteArray name = column.name.toLower();
        const bool lookedUp = name == "idcon" || name == "idchit";
        if (lookedUp)
            statements.append("CREATE INDEX " + table + "_" + name + " ON " + table + " (" + name +
                              ")");
    }
    return statements;
}

QByteArray fieldText(const char *record, const DbfField &field)
{
    if (field.type == 'C')
        return DbfValue::text(record, field).toUtf8();
    // Non-text fields keep the record's bytes with the blanks around them trimmed; an all-blank
    // field becomes a null QByteArray, which parameters send as NULL.
    const QByteArray raw = QByteArray(record + field.offset, field.length).trimmed();
    if (raw.isEmpty())
        return QByteArray(); // NULL
    return raw;
}

qint64 integerOf(QByteArrayView value)
{
    bool ok = false;
    const qint64 whole = value.toLongLong(&ok);
    if (ok)
        return whole;
    // numeric with a scale: decimals are rounded half up, as a file's field is read.
    const double real = value.toDouble(&ok);
    // Adds or subtracts 0.5 and truncates, so "12.50" gives 13 and "-12.50" gives -13; text that
    // is no number gives 0.
    return ok ? qint64(real < 0 ? real - 0.5 : real + 0.5) : 0;
}

double realOf(QByteArrayView value)
{
    return value.toDouble();
}

QDate dateOf(QByteArrayView value)
{
    return QDate::fromString(QString::fromLatin1(value), Qt::ISODate);
}

} // namespace server_sql
