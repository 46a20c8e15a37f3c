#pragma once

#include "platform/file_lock.h"
#include "storage/data_source.h"

#include <QString>
#include <QStringList>
#include <optional>

class ServerConnection;

// The files of a data folder that a piece of work reading or writing several of them locks,
// in the one order every such work takes them: Contract, Rate, Chitante, UndoRate, PenalIst,
// Inflatie, LOG, then TVLO.set. The settings file comes last because an id is drawn from it
// while a writer holds its tables. Only the files that exist are named.
QStringList DataLockOrder(const DataSource &dataDir);

// Makes the table and settings operations between its construction and commit() one piece of
// work that another workstation sees whole or not at all.
//
// On a server it is one transaction: either all of it is saved or none. A transaction opened
// while another is open joins it. Destroyed without commit() (an exception on the way), it
// rolls back.
//
// On a data folder, whose files have no transactions, it holds the seven tables under
// exclusive locks (in DataLockOrder) until it ends, so that a backup or a copy (ConsistentRead)
// never catches it half way; the operations in between share those locks. The counters of
// TVLO.set keep their own lock, taken after the tables'. What was written before a failure
// stays written.
class StorageTransaction
{
public:
    explicit StorageTransaction(const DataSource &dataSource);
    // The same on a connection the caller already holds (the server layer's own work).
    explicit StorageTransaction(ServerConnection &server);
    ~StorageTransaction();
    StorageTransaction(const StorageTransaction &) = delete;
    StorageTransaction &operator=(const StorageTransaction &) = delete;

    void commit();

private:
    ServerConnection *m_server = nullptr;
    bool m_open = false;
    FileLockSet m_locks;
};

// One moment of the whole data for a reader of several tables (a backup, a copy, an export).
// On a folder the seven tables and TVLO.set are held under shared locks, in DataLockOrder,
// until it ends: a writer's work of several tables is seen whole or not at all, and writers
// wait meanwhile. On a server it is one read-only snapshot transaction (joined when one is
// already open). Raises StorageError when a file cannot be locked.
class ConsistentRead
{
public:
    explicit ConsistentRead(const DataSource &dataSource);
    ~ConsistentRead();
    ConsistentRead(const ConsistentRead &) = delete;
    ConsistentRead &operator=(const ConsistentRead &) = delete;

    // Ends the reading before the object does: the locks go, the snapshot is left.
    void release();

private:
    std::optional<StorageTransaction> m_snapshot; // on a server; never committed when outermost
    bool m_outermost = false;
    FileLockSet m_locks;
};
