#pragma once

#include <QFile>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

enum class LockKind { Shared, Exclusive };

// Which file an open handle is, whatever name it has now: a file replaced by a rename at the
// same path is another file. Zero when the system could not say.
struct FileIdentity
{
    quint64 device = 0;
    quint64 file = 0;
    friend bool operator==(const FileIdentity &, const FileIdentity &) = default;
};

// An open file with an OS lock over all of its bytes, held until the object goes away.
// The lock is a byte-range lock (fcntl open-file-description locks on Linux, LockFileEx on
// Windows), so it also holds between workstations on a network share.
//
// While this thread holds the file in a FileLockSet, the lock of the set serves: the handle
// opened then shares it instead of asking for one of its own, which would wait for ourselves
// (an open-file-description lock conflicts with every other description, ours included).
//
// Files that we replace by a rename (a pack, a settings write) are reopened when the locked
// handle turns out to belong to a file no longer at the path: a writer waiting for the lock
// must not write into the replaced copy.
class LockedFile
{
public:
    LockedFile() = default;
    ~LockedFile();
    LockedFile(const LockedFile &) = delete;
    LockedFile &operator=(const LockedFile &) = delete;

    // `create` makes an empty file when there is none. Waits for the lock unless `wait`
    // is false, in which case a lock held elsewhere makes it fail.
    [[nodiscard]] bool open(const QString &path, QIODevice::OpenMode mode, LockKind kind,
                            bool wait = true, bool create = false);
    void close();

    QFile &file() { return m_file; }
    FileIdentity identity() const;
    const QString &errorString() const { return m_error; }
    // The file opened but its lock is held elsewhere (only without waiting).
    bool lockRefused() const { return m_lockRefused; }

private:
    [[nodiscard]] bool lock(LockKind kind, bool wait);
    bool stillAtPath() const;
    // Takes the lock of a set of this thread that holds the opened file, if one does. `shared`
    // tells whether it did; false when the set's lock cannot serve (m_error then says why).
    [[nodiscard]] bool joinHeldLock(QIODevice::OpenMode mode, LockKind kind, bool wait,
                                    bool *shared);

    QFile m_file;
    QString m_error;
    bool m_lockRefused = false;
};

// True when another process (or another handle of ours) holds a lock on the file, that is,
// when it is in use by a program that works through locks like ours.
bool IsFileLockedElsewhere(const QString &path);

// The locks of several files held together for one piece of work (a backup reading every
// table, a contract written with its schedule), until release() or the end of the object.
// Every such work takes its files in one order, so two of them never wait for each other; a
// file this thread already holds in another set is shared, not locked again. Shared locks
// are for reading and exclusive ones for writing; a file held shared cannot be written
// while the set lasts.
class FileLockSet
{
public:
    FileLockSet() = default;
    ~FileLockSet();
    FileLockSet(const FileLockSet &) = delete;
    FileLockSet &operator=(const FileLockSet &) = delete;

    // Locks the files of `paths` that exist, in the order given, waiting for each. False
    // with errorString() when one cannot be opened or locked; the set then holds nothing.
    [[nodiscard]] bool lock(const QStringList &paths, LockKind kind);
    void release();
    bool isEmpty() const { return m_files.empty(); }
    const QString &errorString() const { return m_error; }

private:
    std::vector<std::unique_ptr<LockedFile>> m_files;
    QString m_error;
};
