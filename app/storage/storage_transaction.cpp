#include "storage/storage_transaction.h"

#include "storage/data_source.h"
#include "storage/server_connection.h"

StorageTransaction::StorageTransaction(const QString &dataSource)
{
    if (!IsServerSource(dataSource))
        return;
    m_server = &ServerConnection::forSource(dataSource);
    m_server->begin();
    m_open = true;
}

StorageTransaction::~StorageTransaction()
{
    if (m_open)
        m_server->rollback();
}

void StorageTransaction::commit()
{
    if (!m_open)
        return;
    m_open = false;
    m_server->commit();
}
