/*
 * Provides two scoped guards over a data source. StorageTransaction takes exclusive locks on the
 * folder's table files, or begins a server transaction that commit() ends and the destructor
 * otherwise rolls back. ConsistentRead takes shared locks on the tables and the settings file, or
 * reads inside a repeatable-read, read-only snapshot. On a folder, commit() only releases the
 * locks.
 */
#include "storage/storage_transaction.h"

#include "core/storage_error.h"
#include "platform/machine_paths.h"
#include "storage/data_source.h"
#include "storage/server/server_connection.h"
#include "storage/tables.h"

#include <QFileInfo>

namespace {

const QString kSettingsFileName = QStringLiteral("TVLO.set");

// Only files that exist are listed, always in the same fixed order.
QStringList tablePaths(const DataSource &dataDir)
{
    QStringList paths;
    for (const QString &name :
         {Contract::definition().fileName, Installment::definition().fileName,
          PaymentLine::definition().fileName, RateSnapshot::definition().fileName,
          PenaltyRate::definition().fileName, InflationRate::definition().fileName,
          LogEntry::definition().fileName}) {
        const QString path = ResolveNoCase(dataDir.folderPath(), name);
        if (QFileInfo(path).isFile())
            paths.append(path);
    }
    return paths;
}

} // namespace

QStringList DataLockOrder(const DataSource &dataDir)
{
    QStringList paths = tablePaths(dataDir);
    // StorageTransaction locks only the tables; this list, used for shared reads, adds the
    // settings file after them.
    const QString settings = ResolveNoCase(dataDir.folderPath(), kSettingsFileName);
    if (QFileInfo(settings).isFile())
        paths.append(settings);
    return paths;
}

StorageTransaction::StorageTransaction(const DataSource &dataSource)
{
    if (dataSource.isFolder()) {
        if (!m_locks.lock(tablePaths(dataSource), LockKind::Exclusive))
            throw StorageError(m_locks.errorString());
        return;
    }
    m_server = &ServerConnection::forSource(dataSource.connectionText());
    m_server->begin();
    m_open = true;
}

StorageTransaction::StorageTransaction(ServerConnection &server) : m_server(&server)
{
    m_server->begin();
    m_open = true;
}

StorageTransaction::~StorageTransaction()
{
    // m_open is set only for a server transaction and cleared by commit(), so only an uncommitted
    // server transaction is rolled back.
    if (m_open)
        m_server->rollback();
}

void StorageTransaction::commit()
{
    m_locks.release();
    if (!m_open)
        return;
    m_open = false;
    m_server->commit();
}

ConsistentRead::ConsistentRead(const DataSource &dataSource)
{
    if (dataSource.isFolder()) {
        if (!m_locks.lock(DataLockOrder(dataSource), LockKind::Shared))
            throw StorageError(m_locks.errorString());
        return;
    }
    ServerConnection &server = ServerConnection::forSource(dataSource.connectionText());
    // Tested before m_snapshot is made, since making it begins a transaction.
    m_outermost = !server.inTransaction();
    m_snapshot.emplace(server);
    // Only the first statement of a transaction may choose its snapshot; should it fail, the
    // transaction goes with m_snapshot.
    if (m_outermost)
        server.exec("SET TRANSACTION ISOLATION LEVEL REPEATABLE READ, READ ONLY");
}

ConsistentRead::~ConsistentRead()
{
    release();
}

void ConsistentRead::release()
{
    m_locks.release();
    // A rollback inside the caller's transaction would undo the caller's work too; nothing was
    // written here, so leaving it is a commit of nothing. An outermost snapshot just ends.
    if (m_snapshot && !m_outermost)
        m_snapshot->commit();
    // Resetting an outermost snapshot runs its destructor, which rolls back the read-only
    // transaction.
    m_snapshot.reset();
}
