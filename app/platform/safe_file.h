#pragma once

#include <QFile>
#include <QIODevice>
#include <QSaveFile>
#include <QString>

#include <memory>
#include <optional>

// A file that replaces another: written aside, checked, synced to the disk and only then renamed
// over the old one. Any failure (a write, the flush, the sync, the rename) cancels it and leaves
// the old file whole.
//
// It writes through the handle itself rather than through QSaveFile's buffer: QSaveFile commits
// a file whose buffered write failed (the rename goes ahead and leaves a short or empty file),
// and the system's reason is lost by the time its error text is made. Here every write reaches
// the system at once and its error code is taken at the failing call, so a full disk is told
// apart from other failures and said so in the message.
class SafeFile : public QIODevice
{
public:
    // `heldTarget`, when given, is a handle of ours open on `path` (for its lock) while the new
    // file is written. Systems other than Windows rename over it all the same, and the handle is
    // left on the old file. Windows will not replace a file that is open: there the new bytes go
    // into the held file itself, copied from the copy aside once that is whole on the disk, and
    // the file keeps its lock.
    explicit SafeFile(const QString &path, QFileDevice *heldTarget = nullptr);
    // Cancels when not committed: the file written aside is removed, the old one kept.
    ~SafeFile() override;

    const QString &path() const { return m_path; }

    // Opens the copy aside for writing (WriteOnly; anything else is refused).
    bool open(OpenMode mode = QIODevice::WriteOnly) override;
    // Checks the flush, syncs the copy to the disk and renames it over the file. False on any
    // failure, with the old file as it was and errorString() saying why.
    [[nodiscard]] bool commit();
    void cancel();

    // The last failure came from a disk (or the user's quota) without room.
    bool isDiskFull() const { return m_diskFull; }

    // The message of a failed write: on a full disk "Discul este plin: <path>" followed by
    // `what` (what could not be written, "Nu pot scrie setarile."); otherwise `usual` with the
    // path for %1 and the reason for %2. `reason` overrides the file's own error text when the
    // failure came from a device the caller wrote through and the file itself did not fail.
    QString message(const QString &usual, const QString &what, const QString &reason = {}) const;

    // Writes `bytes` as the whole new content of `path`. Empty on success, otherwise message().
    static QString writeWhole(const QString &path, const QByteArray &bytes, const QString &usual,
                              const QString &what);

    bool isSequential() const override { return false; }
    qint64 size() const override { return m_size; }

    // Where a test makes every SafeFile of the process fail, the way a full disk or a broken
    // one would: the write that crosses `afterBytes` of a file puts its first bytes down and
    // fails, or the flush or the sync of the commit fails.
    struct Fault
    {
        enum class Stage { Write, Flush, Sync };
        Stage stage = Stage::Write;
        qint64 afterBytes = 0;
        bool diskFull = true;
    };
    static void setFault(std::optional<Fault> fault);
    // The fault set for a write of `size` bytes at `writtenBefore` bytes into a file: 0 when
    // it goes through, otherwise the system error code to fail with, `size` cut to the bytes
    // that still go down. Writers that change a file in place consult it as SafeFile does.
    static int injectedWriteFault(qint64 writtenBefore, qint64 &size);
    static int injectedFault(Fault::Stage stage);

protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *data, qint64 size) override;

private:
    void failWith(int systemError);
    // The file the bytes go into before the commit.
    QFileDevice &aside();
#ifdef Q_OS_WIN
    [[nodiscard]] int copyIntoHeldTarget();
#endif

    QString m_path;
    QFileDevice *m_heldTarget = nullptr;
    QSaveFile m_file;
    // On Windows, with a held target: the copy aside, beside the file under a name of its own.
    std::unique_ptr<QFile> m_aside;
    qint64 m_size = 0;
    qint64 m_written = 0;
    bool m_diskFull = false;
    bool m_failed = false;
};

// Writes all of `size` bytes at `offset` of an open file straight through its handle, past
// QFile's buffer and position. Returns 0, or the system's error code of the failing call.
int WriteToFile(QFileDevice &file, qint64 offset, const char *data, qint64 size);
// Writes what the system still holds of an open file to the disk (fsync, FlushFileBuffers).
// Returns 0, or the system's error code of the failing call.
int SyncToDisk(QFileDevice &file);
// The system's error code means the disk (or the quota) has no room left.
bool IsDiskFullError(int systemError);
// A failed write's message from its reason: on a full disk the reason ("Discul este plin:
// <path>") followed by `what` ("Nu pot scrie raportul."), otherwise `usual` with `path` for %1
// and the reason for %2. For writers that hand only a reason up to their callers.
QString WriteFailureMessage(const QString &reason, const QString &path, const QString &usual,
                            const QString &what);
// The system's error code and the path, as a message's reason: "Discul este plin: <path>" on a
// full disk, the system's text otherwise.
QString SystemErrorText(int systemError, const QString &path);
