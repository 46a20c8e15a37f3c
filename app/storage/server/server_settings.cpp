/*
 * Keeps the data settings in the server table tarvelo_settings, matching section and key by their
 * upper-case forms, which the table's unique index also uses, so a match finds at most one row.
 * Reads and writes each run one statement, while UpdateServerSetting reads and writes inside a
 * StorageTransaction so the row stays locked until commit. A row whose value is NULL reads as
 * absent everywhere here.
 */
#include "storage/server/server_settings.h"

#include "storage/server/server_connection.h"
#include "storage/settings.h"
#include "storage/storage_transaction.h"

#include <QByteArrayList>

namespace {

// Appended to a statement whose $1 and $2 are the section and the key, so "Index" and "INDEX" name
// the same row.
const QByteArray kMatch = " WHERE upper(section) = upper($1) AND upper(key) = upper($2)";

} // namespace

QByteArrayList ServerSettingsTableStatements()
{
    return {"CREATE TABLE tarvelo_settings (pos bigserial PRIMARY KEY, section varchar(64) NOT "
            "NULL, key varchar(64) NOT NULL, value text)",
            "CREATE UNIQUE INDEX tarvelo_settings_key ON tarvelo_settings "
            "((upper(section)), (upper(key)))"};
}

std::optional<QString> ReadServerSetting(const QString &source, const QString &section,
                                         const QString &key)
{
    const ServerResult result = ServerConnection::forSource(source).exec(
        "SELECT value FROM tarvelo_settings" + kMatch, {section.toUtf8(), key.toUtf8()});
    // No row and a NULL value both read as absent.
    if (result.rows() == 0 || result.isNull(0, 0))
        return std::nullopt;
    return result.text(0, 0);
}

void WriteServerSetting(const QString &source, const QString &section, const QString &key,
                        const QString &value)
{
    // An upsert: on a case-insensitive match only the value changes, so the section and key keep
    // the case they were first written in.
    ServerConnection::forSource(source).exec(
        "INSERT INTO tarvelo_settings (section, key, value) VALUES ($1, $2, $3) "
        "ON CONFLICT ((upper(section)), (upper(key))) DO UPDATE SET value = EXCLUDED.value",
        {section.toUtf8(), key.toUtf8(), value.toUtf8()});
}

void UpdateServerSetting(const QString &source, const QString &section, const QString &key,
                         const std::function<QString(const std::optional<QString> &)> &next)
{
    ServerConnection &server = ServerConnection::forSource(source);
    StorageTransaction transaction(server);
    const ServerParams names{section.toUtf8(), key.toUtf8()};
    // One statement makes the row when absent (it reads as absent), locks it and gives its
    // value: a counter's step is two round trips to the server, not three.
    const ServerResult current =
        server.exec("INSERT INTO tarvelo_settings (section, key, value) VALUES ($1, $2, NULL) "
                    "ON CONFLICT ((upper(section)), (upper(key))) DO UPDATE SET value = "
                    "tarvelo_settings.value RETURNING value",
                    names);
    std::optional<QString> stored;
    if (current.rows() > 0 && !current.isNull(0, 0))
        stored = current.text(0, 0);
    // If next() throws, commit is never reached and the transaction's destructor rolls back,
    // taking with it any row the insert above made.
    server.exec("UPDATE tarvelo_settings SET value = $3" + kMatch,
                {section.toUtf8(), key.toUtf8(), next(stored).toUtf8()});
    transaction.commit();
}

QList<SettingEntry> ServerSettingEntries(const QString &source)
{
    // Rows holding NULL are skipped; pos, a bigserial, orders the rest by when each row was first
    // inserted.
    const ServerResult result = ServerConnection::forSource(source).exec(
        "SELECT section, key, value FROM tarvelo_settings WHERE value IS NOT NULL ORDER BY pos");
    QList<SettingEntry> entries;
    for (int i = 0; i < result.rows(); ++i)
        entries.append({result.text(i, 0), result.text(i, 1), result.text(i, 2)});
    return entries;
}
