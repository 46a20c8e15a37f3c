#pragma once

#include <QString>

// Where the data live: a folder of dBase tables with TVLO.set beside them, or a PostgreSQL
// server. A server is named as libpq names one: a URI (postgresql://user@host/db?...) or a
// keyword string ("service=tarvelo", "host=srv dbname=tarvelo"). Everything that takes a data
// folder takes either.
bool IsServerSource(const QString &dataSource);

// The source as it may be shown or logged: a server's user, host, port and database, never a
// password given in it.
QString DataSourceDisplayName(const QString &dataSource);
