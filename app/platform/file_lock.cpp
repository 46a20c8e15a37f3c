#include "platform/file_lock.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>

#include <algorithm>

#ifdef Q_OS_WIN
#include <io.h>
#include <windows.h>
#else
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

#ifndef Q_OS_WIN
#ifdef F_OFD_SETLKW
constexpr int kSetLockWait = F_OFD_SETLKW;
constexpr int kSetLock = F_OFD_SETLK;
#else
// Classic POSIX locks belong to the process; they still keep other workstations out.
constexpr int kSetLockWait = F_SETLKW;
constexpr int kSetLock = F_SETLK;
#endif

bool fcntlLock(int fd, short type, bool wait)
{
    struct flock region = {};
    region.l_type = type;
    region.l_whence = SEEK_SET;
    region.l_start = 0;
    region.l_len = 0; // to the end of the file, however it grows
    for (;;) {
        if (fcntl(fd, wait ? kSetLockWait : kSetLock, &region) == 0)
            return true;
        if (errno != EINTR)
            return false;
    }
}
#endif

// The files this thread holds in its lock sets, looked up by what file they are, so that a
// path spelled otherwise finds them too.
struct HeldLock
{
    FileIdentity identity;
    int handle = -1;
    LockKind kind = LockKind::Shared;
    bool writable = false;
    const FileLockSet *set = nullptr;
};
thread_local std::vector<HeldLock> t_heldLocks;

// Under heavy contention a waiting writer may find the file replaced several times before
// its turn comes; it keeps trying for this long.
constexpr qint64 kReplacedFileTimeoutMs = 60000;

} // namespace

LockedFile::~LockedFile()
{
    close();
}

bool LockedFile::open(const QString &path, QIODevice::OpenMode mode, LockKind kind, bool wait,
                      bool create)
{
    close();
    m_lockRefused = false;
    const QString shown = QDir::toNativeSeparators(path);
    QElapsedTimer elapsed;
    elapsed.start();
    while (elapsed.elapsed() < kReplacedFileTimeoutMs) {
        m_file.setFileName(path);
        if (!create && !m_file.exists()) {
            m_error = QStringLiteral("Fisierul %1 nu exista.").arg(shown);
            return false;
        }
        if (!m_file.open(mode)) {
            m_error =
                QStringLiteral("Nu pot deschide fisierul %1: %2").arg(shown, m_file.errorString());
            return false;
        }
        bool joined = false;
        if (!joinHeldLock(mode, kind, wait, &joined)) {
            m_file.close();
            return false;
        }
        if (joined)
            return true;
        if (!lock(kind, wait)) {
            m_lockRefused = true;
            m_error = QStringLiteral("Fisierul %1 este folosit de alt program.").arg(shown);
            m_file.close();
            return false;
        }
        if (stillAtPath())
            return true;
        m_file.close(); // replaced while we waited: lock the new file instead
    }
    m_error = QStringLiteral("Fisierul %1 este inlocuit mereu de alt program.").arg(shown);
    return false;
}

bool LockedFile::joinHeldLock(QIODevice::OpenMode mode, LockKind kind, bool wait, bool *joined)
{
    *joined = false;
    if (t_heldLocks.empty())
        return true;
    const FileIdentity opened = identity();
    const auto held =
        std::find_if(t_heldLocks.cbegin(), t_heldLocks.cend(),
                     [&opened](const HeldLock &lock) { return lock.identity == opened; });
    if (opened == FileIdentity() || held == t_heldLocks.cend())
        return true;
    const QString path = QDir::toNativeSeparators(m_file.fileName());
    // A probe or a pack asks whether the file is free: it is not, and a pack must not put a
    // new file in place of the one our set holds.
    if (!wait) {
        m_lockRefused = true;
        m_error = QStringLiteral("Fisierul %1 este folosit de alt program.").arg(path);
        return false;
    }
    // Waiting for an exclusive lock while we hold a shared one would wait for ever.
    if ((kind == LockKind::Exclusive && held->kind == LockKind::Shared) ||
        ((mode & QIODevice::WriteOnly) && !held->writable)) {
        m_error = QStringLiteral("Fisierul %1 este tinut numai pentru citire.").arg(path);
        return false;
    }
#ifdef Q_OS_WIN
    // The set's lock belongs to its handle: another handle of ours could not even read the
    // bytes it covers. A copy of that handle shares it.
    const int copy = _dup(held->handle);
    m_file.close();
    if (copy < 0 || !m_file.open(copy, mode, QFileDevice::AutoCloseHandle)) {
        if (copy >= 0)
            _close(copy);
        m_error = QStringLiteral("Nu pot deschide fisierul %1.").arg(path);
        return false;
    }
    static_cast<void>(m_file.seek(0));
#endif
    // Elsewhere locks only keep out those who ask for them, and the set's lock keeps every
    // other program out while we work through a handle of our own (its own file position
    // too, so two of them open at once do not move each other's).
    *joined = true;
    return true;
}

void LockedFile::close()
{
    // Closing the handle releases the lock.
    if (m_file.isOpen())
        m_file.close();
}

#ifdef Q_OS_WIN
bool LockedFile::lock(LockKind kind, bool wait)
{
    auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(m_file.handle()));
    DWORD flags = kind == LockKind::Exclusive ? LOCKFILE_EXCLUSIVE_LOCK : 0;
    if (!wait)
        flags |= LOCKFILE_FAIL_IMMEDIATELY;
    OVERLAPPED overlapped = {};
    return LockFileEx(handle, flags, 0, MAXDWORD, MAXDWORD, &overlapped);
}

FileIdentity LockedFile::identity() const
{
    BY_HANDLE_FILE_INFORMATION info = {};
    auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(m_file.handle()));
    if (!GetFileInformationByHandle(handle, &info))
        return {};
    return {info.dwVolumeSerialNumber,
            (quint64(info.nFileIndexHigh) << 32) | quint64(info.nFileIndexLow)};
}

bool LockedFile::stillAtPath() const
{
    // Windows refuses to replace a file that is open, so the handle is always current.
    return true;
}
#else
bool LockedFile::lock(LockKind kind, bool wait)
{
    return fcntlLock(m_file.handle(), kind == LockKind::Exclusive ? F_WRLCK : F_RDLCK, wait);
}

FileIdentity LockedFile::identity() const
{
    struct stat opened = {};
    if (fstat(m_file.handle(), &opened) != 0)
        return {};
    return {quint64(opened.st_dev), quint64(opened.st_ino)};
}

bool LockedFile::stillAtPath() const
{
    struct stat opened = {};
    struct stat atPath = {};
    if (fstat(m_file.handle(), &opened) != 0 || opened.st_nlink == 0)
        return false;
    if (stat(QFile::encodeName(m_file.fileName()).constData(), &atPath) != 0)
        return false;
    return opened.st_dev == atPath.st_dev && opened.st_ino == atPath.st_ino;
}
#endif

bool IsFileLockedElsewhere(const QString &path)
{
    LockedFile probe;
    // A write lock needs a handle open for writing.
    return !probe.open(path, QIODevice::ReadWrite, LockKind::Exclusive, false) &&
           probe.lockRefused();
}

FileLockSet::~FileLockSet()
{
    release();
}

bool FileLockSet::lock(const QStringList &paths, LockKind kind)
{
    release();
    m_error.clear();
    const QIODevice::OpenMode mode =
        kind == LockKind::Exclusive ? QIODevice::ReadWrite : QIODevice::ReadOnly;
    for (const QString &path : paths) {
        if (!QFileInfo(path).isFile())
            continue;
        auto file = std::make_unique<LockedFile>();
        if (!file->open(path, mode, kind)) {
            m_error = file->errorString();
            release();
            return false;
        }
        t_heldLocks.push_back(
            {file->identity(), file->file().handle(), kind, kind == LockKind::Exclusive, this});
        m_files.push_back(std::move(file));
    }
    return true;
}

void FileLockSet::release()
{
    std::erase_if(t_heldLocks, [this](const HeldLock &lock) { return lock.set == this; });
    m_files.clear();
}
