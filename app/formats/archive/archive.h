#pragma once

#include "formats/codepage/write_filter.h"

#include <QString>
#include <QStringList>

#include <functional>

class QIODevice;

// The backup archive (.tvl): little-endian int32 N, then N members, each an int32 name length
// L, the base name in Windows-1250, an int32 size S and the file's S bytes as one zlib stream
// (default window; its header says level 9, as older releases wrote it, and readers ignore
// that). No compressed length is stored: a member ends where its stream
// ends. Functions that can fail return an empty text on success and the error text otherwise.

struct ArchiveProgress
{
    int member = 0;        // 0-based index of the member being worked on
    int memberCount = 0;   // N
    qint64 bytesDone = 0;  // input consumed: file bytes when saving, archive bytes when reading
    qint64 bytesTotal = 0; // the whole input; -1 when a sequential device hides its size
};
using ArchiveProgressFn = std::function<void(const ArchiveProgress &)>;

struct ArchiveOptions
{
    int threads = 0;            // compressing threads; 0 means one per processor core
    qint64 blockSize = 0;       // a file is deflated in pieces of this size; 0 means the default
    ArchiveProgressFn progress; // called on the calling thread between pieces and members
    WriteFilter writeFilter;    // the path variant of CompressFiles writes through it
};

// Full paths of the folder's regular files of size above 0, in name order without regard to
// case (the order a Windows folder listing gives). Empty when there are none.
QStringList IncarcaFisiere(const QString &folder);

// Deletes the folder with everything in it. Refuses an empty path and a filesystem root; a
// symbolic link in the folder's place is removed without touching its target. A cleanup:
// callers go on whatever is left, since leftover working folders are removed at the next
// start; the result says whether the folder is gone.
bool DelDir(const QString &folder);

// Writes the archive of `files` (empty files are left out). The path variant writes beside
// the target and renames into place only when complete, so a failure leaves no half archive
// and an older archive of that name stays as it was. Nothing is written when no file is left.
[[nodiscard]] QString CompressFiles(const QString &archivePath, const QStringList &files,
                                    const ArchiveOptions &options = {});
[[nodiscard]] QString CompressFiles(QIODevice &archive, const QStringList &files,
                                    const ArchiveOptions &options = {});

// What becomes of one member being extracted, decided before any of it is written: from its
// name, the size its record announces and its first bytes (kMemberHeadBytes of them, or the
// whole member when it is shorter). A skipped member is still read and checked, since the
// next one starts where its stream ends; a refusal ends the extraction with `why`.
struct MemberDecision
{
    enum Action { Extract, Skip, Refuse };
    Action action = Extract;
    QString why;
};
inline constexpr qsizetype kMemberHeadBytes = 65536;
using ArchiveMemberFilter =
    std::function<MemberDecision(const QString &name, qint64 size, const QByteArray &head)>;

// Extracts every member into `folder` (created when missing), replacing files of the same
// name. On failure the files this call wrote are removed again and nothing outside the
// folder is ever touched; members are streamed to disk, never held whole in memory. A
// `filter` decides which members are written.
[[nodiscard]] QString DecompressFiles(const QString &archivePath, const QString &folder,
                                      const ArchiveProgressFn &progress = {},
                                      const ArchiveMemberFilter &filter = {});
[[nodiscard]] QString DecompressFiles(QIODevice &archive, const QString &folder,
                                      const ArchiveProgressFn &progress = {},
                                      const ArchiveMemberFilter &filter = {});

// Reads and inflates the whole archive, checking every member as DecompressFiles would,
// without writing anything: a restore checks before it touches the data.
[[nodiscard]] QString CheckArchive(const QString &archivePath,
                                   const ArchiveProgressFn &progress = {});
[[nodiscard]] QString CheckArchive(QIODevice &archive, const ArchiveProgressFn &progress = {});

// Why a member name read from an archive (or about to be written) is refused, or empty
// when it is a plain base name: not empty, at most 255 bytes, no '/', '\\' or ':', no
// control character, not "." or "..".
[[nodiscard]] QString archiveMemberNameProblem(const QByteArray &name);
