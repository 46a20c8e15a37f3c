/*
 * Writes a replacement file through its system handle at explicit offsets, so each failing call
 * gives the system's own error code, which failWith turns into the message and the disk-full flag.
 * SafeFile sends its bytes through aside(): the QSaveFile normally, or on Windows with a held
 * target a separate QFile that commit copies into the held handle once it is synced. commit runs
 * flush, sync and then either the QSaveFile rename (followed by a folder sync off Windows) or that
 * copy, and a failure before that point cancels. One process-wide Fault, behind one mutex, lets
 * tests make writes, flushes or syncs fail at chosen points.
 */
#include "platform/safe_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <mutex>

#ifdef Q_OS_WIN
#include <io.h>
#include <windows.h>
#else
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>
#endif

namespace {

// Every read or write of g_fault below takes this lock.
std::mutex g_faultMutex;
// Empty means no fault is set, and both injection queries then return 0.
std::optional<SafeFile::Fault> g_fault;

// The codes an injected fault fails with: IsDiskFullError accepts this one and not the other
// failure code, so Fault::diskFull decides how the message reads.
int diskFullCode()
{
#ifdef Q_OS_WIN
    return ERROR_DISK_FULL;
#else
    return ENOSPC;
#endif
}

int otherFailureCode()
{
#ifdef Q_OS_WIN
    return ERROR_WRITE_FAULT;
#else
    return EIO;
#endif
}

int codeOf(const SafeFile::Fault &fault)
{
    return fault.diskFull ? diskFullCode() : otherFailureCode();
}

#ifdef Q_OS_WIN
// The Win32 handle under the QFile's C runtime descriptor, which WriteFile and FlushFileBuffers
// need.
HANDLE nativeHandle(QFileDevice &file)
{
    return reinterpret_cast<HANDLE>(_get_osfhandle(file.handle()));
}
#endif

} // namespace

// A single call may put down fewer bytes than asked, so each pass moves data, offset and size on
// by what went down. A call that writes nothing and reports no error counts as a full disk, which
// keeps the loop from spinning.
int WriteToFile(QFileDevice &file, qint64 offset, const char *data, qint64 size)
{
    while (size > 0) {
#ifdef Q_OS_WIN
        // WriteFile takes a DWORD count, so chunks are capped at 1 GiB: 3 GiB goes as three calls
        // at offsets 0, 1 GiB and 2 GiB. The 64-bit offset is split over OVERLAPPED's two halves.
        const DWORD chunk = DWORD(qMin<qint64>(size, 1 << 30));
        OVERLAPPED at = {};
        at.Offset = DWORD(offset & 0xFFFFFFFF);
        at.OffsetHigh = DWORD(quint64(offset) >> 32);
        DWORD done = 0;
        if (!WriteFile(nativeHandle(file), data, chunk, &done, &at))
            return int(GetLastError());
        if (done == 0)
            return ERROR_DISK_FULL;
#else
        const ssize_t done = ::pwrite(file.handle(), data, size_t(size), off_t(offset));
        if (done < 0) {
            // A signal interrupted the call, so the same range is tried again.
            if (errno == EINTR)
                continue;
            return errno;
        }
        if (done == 0)
            return ENOSPC;
#endif
        data += done;
        offset += done;
        size -= done;
    }
    return 0;
}

namespace {

#ifndef Q_OS_WIN
// After a rename the directory entry too must reach the disk, or a power cut may bring back the
// old name. Failing here changes nothing: the new file is whole either way.
void syncFolder(const QString &path)
{
    const QByteArray folder = QFile::encodeName(QFileInfo(path).absolutePath());
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}
#endif

} // namespace

// fsync is retried while a signal interrupts it; any other failure returns its errno.
int SyncToDisk(QFileDevice &file)
{
#ifdef Q_OS_WIN
    if (!FlushFileBuffers(nativeHandle(file)))
        return int(GetLastError());
#else
    while (::fsync(file.handle()) != 0) {
        if (errno != EINTR)
            return errno;
    }
#endif
    return 0;
}

bool IsDiskFullError(int systemError)
{
#ifdef Q_OS_WIN
    return systemError == ERROR_DISK_FULL || systemError == ERROR_HANDLE_DISK_FULL;
#else
    return systemError == ENOSPC
#ifdef EDQUOT
           || systemError == EDQUOT
#endif
        ;
#endif
}

namespace {
// WriteFailureMessage recognises a full-disk reason by this text up to its first "%", so both uses
// must come from this one constant.
const QString kDiskFullText = QStringLiteral("Discul este plin: %1");
}

QString SystemErrorText(int systemError, const QString &path)
{
    if (IsDiskFullError(systemError))
        return kDiskFullText.arg(QDir::toNativeSeparators(path));
    return qt_error_string(systemError);
}

QString WriteFailureMessage(const QString &reason, const QString &path, const QString &usual,
                            const QString &what)
{
    // A full-disk reason already names the path, so it is followed by `what` instead of being set
    // into `usual`.
    if (reason.startsWith(kDiskFullText.left(kDiskFullText.indexOf(QLatin1Char('%')))))
        return QStringLiteral("%1. %2").arg(reason, what);
    return usual.arg(path, reason);
}

SafeFile::SafeFile(const QString &path, QFileDevice *heldTarget)
    : m_path(path), m_heldTarget(heldTarget), m_file(path)
{
}

QFileDevice &SafeFile::aside()
{
    if (m_aside)
        return *m_aside;
    return m_file;
}

SafeFile::~SafeFile()
{
    cancel();
}

// Only WriteOnly, with or without Unbuffered, is accepted. With a held target the aside file is
// truncated, so a leftover from an earlier run is overwritten. Sizes and failure flags are reset
// only once the file has opened.
bool SafeFile::open(OpenMode mode)
{
    if ((mode & ~QIODevice::Unbuffered) != QIODevice::WriteOnly) {
        setErrorString(QStringLiteral("Fisierul %1 se deschide doar pentru scriere.").arg(m_path));
        return false;
    }
#ifdef Q_OS_WIN
    if (m_heldTarget) {
        // Read back at the commit, so not a QSaveFile (which only writes).
        m_aside = std::make_unique<QFile>(m_path + QStringLiteral(".nou"));
        if (!m_aside->open(QIODevice::ReadWrite | QIODevice::Truncate)) {
            setErrorString(m_aside->errorString());
            m_aside.reset();
            return false;
        }
    }
#endif
    // The QSaveFile is opened only when no aside QFile was made, so one file alone receives the
    // bytes.
    if (!m_aside && !m_file.open(QIODevice::WriteOnly)) {
        setErrorString(m_file.errorString());
        return false;
    }
    m_size = 0;
    m_written = 0;
    m_diskFull = false;
    m_failed = false;
    // Unbuffered: every write() reaches writeData, and so the system, at once.
    return QIODevice::open(QIODevice::WriteOnly | QIODevice::Unbuffered);
}

void SafeFile::failWith(int systemError)
{
    m_failed = true;
    m_diskFull = IsDiskFullError(systemError);
    setErrorString(SystemErrorText(systemError, m_path));
}

// Writes at pos(), which QIODevice moves on by the returned count. An injected fault first cuts
// `room`, so the bytes before its point still go down; a real write failure's code then takes the
// place of the injected one. Example: afterBytes 100, 80 written before, a 50-byte write puts 20
// down and fails.
qint64 SafeFile::writeData(const char *data, qint64 size)
{
    if (m_failed)
        return -1; // nothing more goes into a file that already lost a write
    qint64 room = size;
    int error = injectedWriteFault(m_written, room);
    const qint64 offset = pos();
    if (const int written = WriteToFile(aside(), offset, data, room); written != 0)
        error = written;
    if (error != 0) {
        failWith(error);
        return -1;
    }
    m_written += size;
    // The size is the furthest byte written, so seeking back and writing again does not grow it.
    m_size = qMax(m_size, offset + size);
    return size;
}

// The new bytes are flushed and synced before the rename or copy, so the old file is changed only
// once the new one is whole on the disk.
bool SafeFile::commit()
{
    if (!isOpen())
        return false;
    int error = 0;
    if (m_failed) {
        // A write failed and the writer went on: the copy is incomplete whatever it says now.
    } else if (!aside().flush()) {
        error = otherFailureCode();
        setErrorString(aside().errorString());
        m_failed = true;
    } else if ((error = injectedFault(Fault::Stage::Flush)) != 0 ||
               (error = SyncToDisk(aside())) != 0 ||
               (error = injectedFault(Fault::Stage::Sync)) != 0) {
        failWith(error);
    }
    // Any failure up to here goes through cancel, which removes the copy aside and closes, leaving
    // the old file as it was.
    if (m_failed) {
        cancel();
        return false;
    }
    QIODevice::close();
#ifdef Q_OS_WIN
    if (m_aside) {
        const QString asidePath = QDir::toNativeSeparators(m_aside->fileName());
        if (const int failed = copyIntoHeldTarget(); failed != 0) {
            failWith(failed);
            if (!m_aside) // kept: the target may be half overwritten
                setErrorString(
                    errorString() +
                    QStringLiteral(". Fisierul nou, intreg, a ramas in %1").arg(asidePath));
            return false;
        }
        return true;
    }
#endif
    if (!m_file.commit()) {
        m_failed = true;
        setErrorString(m_file.errorString());
        return false;
    }
#ifndef Q_OS_WIN
    syncFolder(m_path);
#endif
    return true;
}

#ifdef Q_OS_WIN
// Copies the aside file into the held target in 1 MiB chunks. Example: old 5 MiB, new 8 MiB: the
// target grows to 8 MiB and is synced, then chunks at 0 to 7 MiB overwrite it; when the new file
// is shorter, the final resize cuts the old tail.
int SafeFile::copyIntoHeldTarget()
{
    QFileDevice &target = *m_heldTarget;
    const qint64 oldSize = target.size();
    const qint64 newSize = m_aside->size();
    // The target first grows to the larger of the two lengths, and that reaches the disk, so a
    // full disk fails before any old byte is overwritten.
    if (newSize > oldSize) {
        if (!target.resize(newSize)) {
            const int error = int(GetLastError());
            return error != 0 ? error : otherFailureCode();
        }
        if (const int error = SyncToDisk(target); error != 0) {
            // Takes back the growth, so a failed sync leaves the old length.
            static_cast<void>(target.resize(oldSize));
            return error;
        }
    }
    constexpr qint64 kChunk = qint64(1) << 20;
    QByteArray chunk;
    int error = 0;
    for (qint64 at = 0; at < newSize && error == 0; at += kChunk) {
        chunk.resize(qMin(kChunk, newSize - at));
        if (!m_aside->seek(at) || m_aside->read(chunk.data(), chunk.size()) != chunk.size())
            error = otherFailureCode();
        else
            error = WriteToFile(target, at, chunk.constData(), chunk.size());
    }
    if (error == 0 && !target.resize(newSize))
        error = otherFailureCode();
    if (error == 0)
        error = SyncToDisk(target);
    if (error != 0) {
        // The old bytes may be partly overwritten: the whole new file stays beside it.
        m_aside->close();
        // m_aside is reset without remove, so the new file stays on the disk; commit sees the null
        // pointer and adds its path to the message.
        m_aside.reset();
        return error;
    }
    m_aside->close();
    m_aside->remove();
    m_aside.reset();
    return 0;
}
#endif

// Each step first checks whether its file is still there or open, so the destructor's call after a
// commit or an earlier cancel does no more.
void SafeFile::cancel()
{
    if (m_aside) {
        m_aside->close();
        m_aside->remove();
        m_aside.reset();
    }
    if (m_file.isOpen()) {
        m_file.cancelWriting();
        m_file.commit(); // after cancelWriting it only removes the copy aside
    }
    if (isOpen())
        QIODevice::close();
}

// A given reason is used only while the file itself has not failed; the file's own failure always
// takes precedence.
QString SafeFile::message(const QString &usual, const QString &what, const QString &reason) const
{
    return WriteFailureMessage(m_failed || reason.isEmpty() ? errorString() : reason,
                               QDir::toNativeSeparators(m_path), usual, what);
}

// The local file's destructor cancels whatever did not commit.
QString SafeFile::writeWhole(const QString &path, const QByteArray &bytes, const QString &usual,
                             const QString &what)
{
    SafeFile file(path);
    if (!file.open() || file.write(bytes) != bytes.size() || !file.commit())
        return file.message(usual, what);
    return {};
}

void SafeFile::setFault(std::optional<Fault> fault)
{
    const std::lock_guard lock(g_faultMutex);
    g_fault = fault;
}

// Writes ending at or before afterBytes pass; the one that crosses it is cut to the bytes before
// the point, and later ones to none. Example: afterBytes 100, 120 written before, size 10: size
// becomes 0.
int SafeFile::injectedWriteFault(qint64 writtenBefore, qint64 &size)
{
    const std::lock_guard lock(g_faultMutex);
    if (!g_fault || g_fault->stage != Fault::Stage::Write ||
        writtenBefore + size <= g_fault->afterBytes)
        return 0;
    size = qMax<qint64>(0, g_fault->afterBytes - writtenBefore);
    return codeOf(*g_fault);
}

// Flush and sync faults depend on the stage alone; afterBytes plays no part.
int SafeFile::injectedFault(Fault::Stage stage)
{
    const std::lock_guard lock(g_faultMutex);
    return g_fault && g_fault->stage == stage ? codeOf(*g_fault) : 0;
}
