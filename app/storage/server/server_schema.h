#pragma once

#include "storage/server/server_connection.h"

#include <QString>

// The version of the tables' form on a server; a database of another version is refused.
inline constexpr int kServerSchemaVersion = 1;

enum class ServerSchemaState { Ready, Created };

// Connects to the server and makes sure its current schema holds the program's tables: an
// empty schema gets them all (created in one transaction, one workstation at a time), a schema
// of ours gets any that is missing. A schema that holds tables of someone else, tables of ours
// without the expected columns, or another version is refused without being changed. Raises
// ServerError saying why in Romanian.
ServerSchemaState EnsureServerSchema(const QString &source);

// The answer of EnsureServerSchema for a window: never throws.
struct ServerCheckResult
{
    bool accepted = false;
    bool created = false;
    std::optional<ServerError::Kind> failure;
    QString message; // Romanian; for an accepted server, what was found
};
ServerCheckResult CheckServer(const QString &source);

// The names of the program's tables on a server (the seven tables, the settings, the version).
QStringList ServerTableNames();
