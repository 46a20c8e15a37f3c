#pragma once

#include <QString>

class ServerConnection;

// Makes the table and settings operations between its construction and commit() one
// transaction when the data are on a server: either all of them are saved or none. A
// transaction opened while another is open joins it. Destroyed without commit() (an exception
// on the way), it rolls back. On a data folder it does nothing: the dBase files have no
// transactions, and each operation stands alone as before.
class StorageTransaction
{
public:
    explicit StorageTransaction(const QString &dataSource);
    ~StorageTransaction();
    StorageTransaction(const StorageTransaction &) = delete;
    StorageTransaction &operator=(const StorageTransaction &) = delete;

    void commit();

private:
    ServerConnection *m_server = nullptr;
    bool m_open = false;
};
