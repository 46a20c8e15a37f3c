#pragma once

#include <QFile>
#include <QString>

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

    QFile m_file;
    QString m_error;
    bool m_lockRefused = false;
};

// True when another process (or another handle of ours) holds a lock on the file, that is,
// when it is in use by a program that works through locks like ours.
bool IsFileLockedElsewhere(const QString &path);
