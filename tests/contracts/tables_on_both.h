#pragma once

// The contracts tests' tables on whichever backend the run uses (test_data_source.h): a data
// folder, or on the "_server" run a schema of the test cluster.

#include "storage/server/server_connection.h"
#include "storage/server/server_rows.h"
#include "storage/server/server_schema.h"
#include "storage/settings.h"
#include "storage/tables.h"
#include "test_data_source.h"

#include <QFile>
#include <QTest>

// The data source of a test in `folder`: the folder itself, or a new schema of the cluster
// holding the program's tables, empty.
inline DataSource TablesSource(const QString &folder)
{
    const DataSource source = TestDataSource(folder);
    if (TestsOnServer())
        EnsureServerSchema(source.connectionText());
    return source;
}

// Closes the test's connection to `source`: one left open per test would use up the cluster's
// connections. Nothing on a folder.
inline void ReleaseTablesSource(const DataSource &source)
{
    ServerConnection::forget(source.connectionText());
}

// What a table holds, to tell that an operation left it alone: its file's bytes, or on a server
// the values of its rows in file order.
template <class Row> QByteArray TableState(const DataSource &source)
{
    const Table<Row> table(source);
    if (!table.isOnServer()) {
        QFile file(table.path());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    const ServerRows<Row> codec;
    QByteArray state;
    table.forEach([&](const Row &row) {
        for (const QByteArray &value : codec.values(row))
            state += (value.isNull() ? QByteArray("NULL") : value) + '\t';
        state += '\n';
    });
    return state;
}

// What the data settings hold: TVLO.set's bytes, or the settings table's entries.
inline QByteArray SettingsState(const DataSource &source)
{
    const DataSettings settings(source);
    if (!settings.isOnServer()) {
        QFile file(settings.path());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    QByteArray state;
    for (const SettingEntry &entry : settings.entries())
        state += (entry.section + QLatin1Char('\t') + entry.key + QLatin1Char('\t') + entry.value +
                  QLatin1Char('\n'))
                     .toUtf8();
    return state;
}

// Takes a table away under the program's feet: its file, or its table on the server.
template <class Row> void DropTable(const DataSource &source)
{
    const Table<Row> table(source);
    if (table.isOnServer())
        ServerConnection::forSource(source.connectionText())
            .exec("DROP TABLE " + ServerRows<Row>::name());
    else
        QVERIFY(QFile::remove(table.path()));
}
