/*
 * Makes sure a server database holds this program's tables before it is used, and creates them in
 * an empty one. EnsureServerSchema opens a transaction on the thread's connection for the source
 * and takes a transaction-level advisory lock, so concurrent checks wait for each other. It then
 * lets ensureLocked inspect the current schema: it refuses foreign tables, a different schema
 * version or data tables whose columns differ, creates whichever of ServerTableNames is missing,
 * and seeds the rate tables. CheckServer wraps this for callers that want an outcome and a message
 * instead of an exception.
 */
#include "storage/server/server_schema.h"

#include "storage/data_source.h"
#include "storage/default_rates.h"
#include "storage/server/server_rows.h"
#include "storage/server/server_settings.h"
#include "storage/storage_transaction.h"
#include "storage/tables.h"

namespace {

struct TableForm
{
    QString fileName;
    QList<DbfColumn> columns;
};

// The data tables, each with the file name and columns it is created from. ServerTableNames,
// statementsFor and the column check all read this one list, so a table added here is both created
// and checked.
QList<TableForm> dataTables()
{
    return {{Contract::definition().fileName, Contract::definition().dbfColumns()},
            {Installment::definition().fileName, Installment::definition().dbfColumns()},
            {PaymentLine::definition().fileName, PaymentLine::definition().dbfColumns()},
            {RateSnapshot::definition().fileName, RateSnapshot::definition().dbfColumns()},
            {PenaltyRate::definition().fileName, PenaltyRate::definition().dbfColumns()},
            {InflationRate::definition().fileName, InflationRate::definition().dbfColumns()},
            {LogEntry::definition().fileName, LogEntry::definition().dbfColumns()}};
}

const QString kSettingsTable = QStringLiteral("tarvelo_settings");
const QString kVersionTable = QStringLiteral("tarvelo_schema");
// The last-update dates of the dBase files a copy brought in (three header bytes as six hex
// digits), written back into the headers when the data are copied out to a folder again.
const QString kFileDatesTable = QStringLiteral("tarvelo_file_dates");

// Two workstations meeting an empty database at once must not both create the tables.
constexpr const char *kSchemaLock = "SELECT pg_advisory_xact_lock(564019)";

// Maps a server table name back to its creation statements. The version table's pair also records
// kServerSchemaVersion, which ensureLocked later compares. An unknown name yields no statements.
QByteArrayList statementsFor(const QString &table)
{
    if (table == kSettingsTable)
        return ServerSettingsTableStatements();
    if (table == kFileDatesTable)
        return {"CREATE TABLE tarvelo_file_dates (file varchar(32) PRIMARY KEY, yymmdd char(6) "
                "NOT NULL)"};
    if (table == kVersionTable)
        return {"CREATE TABLE tarvelo_schema (version integer NOT NULL)",
                "INSERT INTO tarvelo_schema (version) VALUES (" +
                    QByteArray::number(kServerSchemaVersion) + ")"};
    for (const TableForm &form : dataTables())
        if (QString::fromLatin1(server_sql::tableName(form.fileName)) == table)
            return server_sql::createStatements(form.fileName, form.columns);
    return {};
}

QStringList namesIn(const ServerResult &result)
{
    QStringList names;
    for (int i = 0; i < result.rows(); ++i)
        names.append(result.text(i, 0));
    return names;
}

// Tables of ours whose columns are not those we create.
QStringList tablesOfAnotherForm(ServerConnection &server, const QStringList &present)
{
    QStringList wrong;
    for (const TableForm &form : dataTables()) {
        const QString table = QString::fromLatin1(server_sql::tableName(form.fileName));
        if (!present.contains(table))
            continue;
        const ServerResult columns = server.exec(
            "SELECT column_name, data_type, character_maximum_length, numeric_precision, "
            "numeric_scale FROM information_schema.columns WHERE table_schema = "
            "current_schema() AND table_name = $1",
            {table.toUtf8()});
        // Each column becomes its data type, length, precision and scale, joined the way
        // `expected` is built below. So varchar(40) reads "character varying 40,", date reads
        // "date ,", and numeric(12,2) reads "numeric 12,2"; the fields a type lacks add nothing.
        QHash<QString, QString> found;
        for (int i = 0; i < columns.rows(); ++i)
            found.insert(columns.text(i, 0), columns.text(i, 1) + QLatin1Char(' ') +
                                                 columns.text(i, 2) + columns.text(i, 3) +
                                                 QLatin1Char(',') + columns.text(i, 4));
        for (const DbfColumn &column : form.columns) {
            QString expected;
            if (column.type == 'C')
                expected = QStringLiteral("character varying %1,").arg(column.length);
            else if (column.type == 'D')
                expected = QStringLiteral("date ,");
            else
                expected = QStringLiteral("numeric %1,%2").arg(column.length).arg(column.decimals);
            // Only the definition's columns are checked, so extra server columns pass. A missing
            // column finds an empty string and marks the table.
            if (found.value(QString::fromLatin1(column.name.toLower())) != expected) {
                wrong.append(table);
                break;
            }
        }
    }
    return wrong;
}

// Runs inside the transaction and advisory lock that EnsureServerSchema holds, so two callers
// cannot both find the schema empty and both create it.
ServerSchemaState ensureLocked(ServerConnection &server, const QString &source)
{
    const QString shown = ServerDisplayName(source);
    const ServerResult schema = server.exec("SELECT current_schema()");
    // current_schema() is NULL when no schema on search_path exists, and the tables would then
    // have nowhere to go.
    if (schema.rows() == 0 || schema.isNull(0, 0))
        throw ServerError(ServerError::Kind::Refused,
                          QStringLiteral("Baza de date %1 nu are o schema in care sa lucrez "
                                         "(verificati search_path).")
                              .arg(shown));
    const QStringList present = namesIn(server.exec(
        "SELECT tablename FROM pg_tables WHERE schemaname = current_schema() ORDER BY 1"));
    const QStringList ours = ServerTableNames();
    // A non-empty schema without the version table is taken as another program's and left
    // untouched; only the first eight names go into the message.
    if (!present.isEmpty() && !present.contains(kVersionTable)) {
        throw ServerError(ServerError::Kind::ForeignTables,
                          QStringLiteral("Baza de date %1 contine deja alte tabele (%2) si nu "
                                         "este a programului. Nu a fost folosita si nu a fost "
                                         "modificata; alegeti o baza de date goala.")
                              .arg(shown, present.mid(0, 8).join(QStringLiteral(", "))));
    }
    if (present.contains(kVersionTable)) {
        const ServerResult version = server.exec("SELECT max(version) FROM tarvelo_schema");
        // max() answers one row even on an empty table, and its NULL reads as version 0.
        const int found = version.rows() > 0 ? version.text(0, 0).toInt() : 0;
        if (found != kServerSchemaVersion)
            throw ServerError(ServerError::Kind::WrongVersion,
                              QStringLiteral("Baza de date %1 are tabelele versiunii %2, iar "
                                             "programul lucreaza cu versiunea %3. Nu a fost "
                                             "folosita.")
                                  .arg(shown)
                                  .arg(found)
                                  .arg(kServerSchemaVersion));
        const QStringList wrong = tablesOfAnotherForm(server, present);
        if (!wrong.isEmpty())
            throw ServerError(ServerError::Kind::ForeignTables,
                              QStringLiteral("In baza de date %1 tabelele %2 nu au coloanele "
                                             "programului. Nu a fost folosita.")
                                  .arg(shown, wrong.join(QStringLiteral(", "))));
    }
    bool created = false;
    // Creates each of our tables that is absent, in ServerTableNames order; a schema already
    // holding some of our tables only gets the rest.
    for (const QString &table : ours) {
        if (present.contains(table))
            continue;
        for (const QByteArray &statement : statementsFor(table))
            server.exec(statement);
        created = true;
    }
    // A new rate history starts with the shipped rates, as a new data folder's does; the
    // settings table holding their counters exists by now.
    if (!present.contains(
            QString::fromLatin1(server_sql::tableName(PenaltyRate::definition().fileName))))
        InsertDefaultPenaltyRates(DataSource::server(source));
    if (!present.contains(
            QString::fromLatin1(server_sql::tableName(InflationRate::definition().fileName))))
        InsertDefaultInflationRates(DataSource::server(source));
    // Created only when the schema started with no tables at all. Filling gaps in an existing set
    // reports Ready, so CheckServer's message says the tables were already there.
    return created && present.isEmpty() ? ServerSchemaState::Created : ServerSchemaState::Ready;
}

} // namespace

// Data table names come first, then the settings, file-date and version tables; ensureLocked
// creates the missing ones in this order.
QStringList ServerTableNames()
{
    QStringList names;
    for (const TableForm &form : dataTables())
        names.append(QString::fromLatin1(server_sql::tableName(form.fileName)));
    names << kSettingsTable << kFileDatesTable << kVersionTable;
    return names;
}

ServerSchemaState EnsureServerSchema(const QString &source)
{
    ServerConnection &server = ServerConnection::forSource(source);
    StorageTransaction transaction(server);
    // pg_advisory_xact_lock is held until the transaction ends. Taking it right after the
    // transaction opens keeps it over both the inspection and the creation, up to the commit.
    server.exec(kSchemaLock);
    const ServerSchemaState state = ensureLocked(server, source);
    transaction.commit();
    return state;
}

ServerCheckResult CheckServer(const QString &source)
{
    ServerCheckResult result;
    // A ServerError keeps its kind for the caller, and any other StorageError is reported as
    // Refused. Other exceptions pass through.
    try {
        const ServerSchemaState state = EnsureServerSchema(source);
        result.accepted = true;
        result.created = state == ServerSchemaState::Created;
        result.message =
            result.created
                ? QStringLiteral("Baza de date %1 era goala: tabelele programului au fost create.")
                      .arg(ServerDisplayName(source))
                : QStringLiteral("Baza de date %1 contine tabelele programului.")
                      .arg(ServerDisplayName(source));
    } catch (const ServerError &error) {
        result.failure = error.kind();
        result.message = error.message();
    } catch (const StorageError &error) {
        result.failure = ServerError::Kind::Refused;
        result.message = error.message();
    }
    return result;
}
