#include "formats/archive/archive.h"

#include "formats/archive/archive_codepage.h"
#include "formats/archive/parallel_deflate.h"
#include "platform/safe_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include <libdeflate.h>
#include <zlib.h>

#include <cstring>
#include <deque>
#include <limits>
#include <thread>

namespace {

// Pieces are deflated apart with no history from the piece before, so they stay large enough
// for that to cost under a tenth of a percent, and small enough that the handful in flight
// keeps memory to some megabytes whatever the file sizes.
constexpr qint64 kDefaultBlockSize = 1024 * 1024;
constexpr qint64 kMaxMemberSize = std::numeric_limits<qint32>::max();
constexpr int kMaxNameBytes = 255;
// L, a one-byte name, S, the zlib header, one byte of deflate data and the Adler-32: no
// member can take less, so N above (archive size - 4) / 16 cannot be true.
constexpr qint64 kMinMemberBytes = 4 + 1 + 4 + 2 + 1 + 4;
// Deflate cannot expand data by more than 1032 to 1 (a 258-byte match in two bits).
constexpr qint64 kMaxInflateRatio = 1032;
constexpr qsizetype kReadChunk = 1024 * 1024;

QString writeError(const QIODevice &out)
{
    return QStringLiteral("Nu pot scrie arhiva: %1").arg(out.errorString());
}

bool writeAll(QIODevice &out, const QByteArray &bytes)
{
    return out.write(bytes) == bytes.size();
}

QByteArray int32Bytes(qint32 value)
{
    QByteArray bytes(4, Qt::Uninitialized);
    qToLittleEndian(value, bytes.data());
    return bytes;
}

// --- writing -------------------------------------------------------------------------------

struct Member
{
    QString path;
    QByteArray name;
    qint64 size = 0;
};

QString collectMembers(const QStringList &files, QList<Member> &members)
{
    for (const QString &path : files) {
        const QFileInfo info(path);
        if (!info.isFile())
            return QStringLiteral("Fisierul %1 nu exista.").arg(QDir::toNativeSeparators(path));
        if (info.size() == 0)
            continue;
        if (info.size() > kMaxMemberSize)
            return QStringLiteral("Fisierul %1 este prea mare pentru arhiva.")
                .arg(QDir::toNativeSeparators(path));
        const auto name = archiveNameToCodePage(info.fileName());
        if (!name || !archiveMemberNameProblem(*name).isEmpty())
            return QStringLiteral("Numele fisierului %1 nu poate fi pus in arhiva.")
                .arg(QDir::toNativeSeparators(path));
        members.append({path, *name, info.size()});
    }
    if (members.isEmpty())
        return QStringLiteral("Nu exista fisiere de salvat.");
    if (members.size() > std::numeric_limits<qint32>::max())
        return QStringLiteral("Prea multe fisiere pentru arhiva.");
    return {};
}

// Pieces in archive order: record headers written as they are, deflated blocks as their
// futures complete. The queue is drained from the front, so the bytes land in file order
// while the pool works ahead.
struct Piece
{
    QByteArray bytes; // a record header; empty for a block
    std::future<DeflatedBlock> block;
    int member = 0;
    bool first = false;
    bool last = false;
};

class ArchiveWriter
{
public:
    ArchiveWriter(QIODevice &out, const QList<Member> &members, const ArchiveOptions &options);
    QString run();

private:
    QString addMember(int index);
    QString writeFront();

    QIODevice &m_out;
    const QList<Member> &m_members;
    const ArchiveOptions &m_options;
    qint64 m_blockSize;
    DeflatePool m_pool;
    std::deque<Piece> m_pending;
    size_t m_maxPending;
    quint32 m_adler = 1;
    ArchiveProgress m_progress;
};

ArchiveWriter::ArchiveWriter(QIODevice &out, const QList<Member> &members,
                             const ArchiveOptions &options)
    : m_out(out), m_members(members), m_options(options),
      m_blockSize(options.blockSize > 0 ? options.blockSize : kDefaultBlockSize),
      m_pool(options.threads > 0 ? options.threads
                                 : int(std::max(1u, std::thread::hardware_concurrency())))
{
    // Enough blocks ahead to keep every thread busy while one result is being written,
    // few enough that memory stays a handful of blocks whatever the file sizes.
    m_maxPending = size_t(m_pool.threadCount()) * 3 + 2;
    m_progress.memberCount = int(members.size());
    for (const Member &member : members)
        m_progress.bytesTotal += member.size;
}

QString ArchiveWriter::run()
{
    if (!writeAll(m_out, int32Bytes(qint32(m_members.size()))))
        return writeError(m_out);
    for (int i = 0; i < m_members.size(); ++i) {
        if (QString error = addMember(i); !error.isEmpty())
            return error;
    }
    while (!m_pending.empty()) {
        if (QString error = writeFront(); !error.isEmpty())
            return error;
    }
    return {};
}

QString ArchiveWriter::addMember(int index)
{
    const Member &member = m_members[index];
    const QString shownPath = QDir::toNativeSeparators(member.path);
    QFile file(member.path);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("Nu pot citi fisierul %1: %2").arg(shownPath, file.errorString());

    Piece header;
    header.bytes =
        int32Bytes(qint32(member.name.size())) + member.name + int32Bytes(qint32(member.size));
    header.member = index;
    m_pending.push_back(std::move(header));

    qint64 left = member.size;
    bool first = true;
    while (left > 0) {
        const qint64 want = std::min(left, m_blockSize);
        QByteArray block(qsizetype(want), Qt::Uninitialized);
        qint64 got = 0;
        while (got < want) {
            const qint64 n = file.read(block.data() + got, want - got);
            if (n < 0)
                return QStringLiteral("Nu pot citi fisierul %1: %2")
                    .arg(shownPath, file.errorString());
            if (n == 0)
                break;
            got += n;
        }
        if (got != want)
            return QStringLiteral("Fisierul %1 s-a modificat in timpul salvarii.").arg(shownPath);
        left -= want;

        while (m_pending.size() >= m_maxPending) {
            if (QString error = writeFront(); !error.isEmpty())
                return error;
        }
        Piece piece;
        piece.member = index;
        piece.first = first;
        piece.last = left == 0;
        piece.block = m_pool.submit(std::move(block), piece.last);
        m_pending.push_back(std::move(piece));
        first = false;
    }
    // The size was written before the data; a file that grew since would not match it.
    char extra;
    if (file.read(&extra, 1) != 0)
        return QStringLiteral("Fisierul %1 s-a modificat in timpul salvarii.").arg(shownPath);
    return {};
}

QString ArchiveWriter::writeFront()
{
    Piece piece = std::move(m_pending.front());
    m_pending.pop_front();
    m_progress.member = piece.member;
    if (!piece.block.valid())
        return writeAll(m_out, piece.bytes) ? QString() : writeError(m_out);

    DeflatedBlock block;
    try {
        block = piece.block.get();
    } catch (const std::exception &) { // an allocation that failed in a worker
        return QStringLiteral("Memorie insuficienta pentru compresie.");
    }
    if (!block.error.isEmpty())
        return block.error;
    if (piece.first) {
        m_adler = 1;
        if (!writeAll(m_out, zlibStreamHeader()))
            return writeError(m_out);
    }
    if (!writeAll(m_out, block.data))
        return writeError(m_out);
    m_adler = combineAdler(m_adler, block);
    if (piece.last && !writeAll(m_out, zlibStreamTrailer(m_adler)))
        return writeError(m_out);

    m_progress.bytesDone += block.inputSize;
    if (m_options.progress)
        m_options.progress(m_progress);
    return {};
}

// --- reading -------------------------------------------------------------------------------

// Buffered reading over any device, so a stream's last input chunk can run past its end and
// the next record still starts at the right byte, even on a sequential device.
class ArchiveInput
{
public:
    explicit ArchiveInput(QIODevice &device)
        : m_device(device), m_buffer(kReadChunk, Qt::Uninitialized),
          m_total(device.isSequential() ? -1 : device.size() - device.pos())
    {
    }

    // False at the end of the data or on a read error (then error() says which).
    bool fill()
    {
        if (m_begin < m_end)
            return true;
        m_begin = m_end = 0;
        const qint64 n = m_device.read(m_buffer.data(), m_buffer.size());
        if (n < 0)
            m_error = QStringLiteral("Nu pot citi arhiva: %1").arg(m_device.errorString());
        if (n <= 0)
            return false;
        m_end = qsizetype(n);
        return true;
    }

    bool readExact(char *target, qsizetype size)
    {
        while (size > 0) {
            if (!fill())
                return false;
            const qsizetype n = std::min(size, available());
            std::memcpy(target, data(), size_t(n));
            consume(n);
            target += n;
            size -= n;
        }
        return true;
    }

    const char *data() const { return m_buffer.constData() + m_begin; }
    qsizetype available() const { return m_end - m_begin; }
    void consume(qsizetype n)
    {
        m_begin += n;
        m_consumed += n;
    }
    qint64 consumed() const { return m_consumed; }
    qint64 total() const { return m_total; }
    qint64 remaining() const { return m_total < 0 ? -1 : m_total - m_consumed; }
    const QString &error() const { return m_error; }

private:
    QIODevice &m_device;
    QByteArray m_buffer;
    qsizetype m_begin = 0;
    qsizetype m_end = 0;
    qint64 m_consumed = 0;
    qint64 m_total;
    QString m_error;
};

// Receives the extracted members; rolls back what it wrote when extraction fails.
class FolderWriter
{
public:
    explicit FolderWriter(const QString &folder) : m_dir(folder) {}
    ~FolderWriter() { rollback(); }

    QString begin(const QString &name);
    QString write(const char *data, qsizetype size);
    QString finish();
    void keep() { m_written.clear(); }

private:
    void rollback();

    QDir m_dir;
    QFile m_file;
    QStringList m_written;
};

QString FolderWriter::begin(const QString &name)
{
    const QString path = m_dir.filePath(name);
    const QFileInfo info(path);
    // A leftover entry of that name is removed first and the file made anew with O_EXCL, so
    // a symbolic link planted in the folder is replaced, never followed out of it.
    if (info.exists() || info.isSymLink()) {
        if (info.isDir() && !info.isSymLink())
            return QStringLiteral("In dosarul de extragere exista un dosar numit %1.").arg(name);
        if (!QFile::remove(path))
            return QStringLiteral("Nu pot inlocui fisierul %1.")
                .arg(QDir::toNativeSeparators(path));
    }
    m_file.setFileName(path);
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered))
        return QStringLiteral("Nu pot crea fisierul %1: %2")
            .arg(QDir::toNativeSeparators(path), m_file.errorString());
    if (!m_written.contains(path))
        m_written.append(path);
    return {};
}

QString FolderWriter::write(const char *data, qsizetype size)
{
    if (m_file.write(data, size) != size)
        return QStringLiteral("Nu pot scrie fisierul %1: %2")
            .arg(QDir::toNativeSeparators(m_file.fileName()), m_file.errorString());
    return {};
}

QString FolderWriter::finish()
{
    const bool flushed = m_file.flush();
    m_file.close();
    if (!flushed || m_file.error() != QFileDevice::NoError)
        return QStringLiteral("Nu pot scrie fisierul %1: %2")
            .arg(QDir::toNativeSeparators(m_file.fileName()), m_file.errorString());
    return {};
}

void FolderWriter::rollback()
{
    m_file.close();
    for (const QString &path : std::as_const(m_written))
        QFile::remove(path);
    m_written.clear();
}

class InflateStream
{
public:
    // zlib's own Adler-32 takes about a sixth of a restore; the reader checks the stream's
    // value itself with libdeflate's, several times as fast.
    InflateStream()
    {
        m_ok = inflateInit(&m_stream) == Z_OK && inflateValidate(&m_stream, 0) == Z_OK;
    }
    ~InflateStream()
    {
        if (m_ok)
            inflateEnd(&m_stream);
    }
    z_stream *get() { return m_ok ? &m_stream : nullptr; }

private:
    z_stream m_stream{};
    bool m_ok = false;
};

class ArchiveReader
{
public:
    ArchiveReader(QIODevice &archive, FolderWriter *writer, const ArchiveProgressFn &progress,
                  const ArchiveMemberFilter &filter = {})
        : m_in(archive), m_writer(writer), m_progressFn(progress), m_filter(filter),
          m_out(kReadChunk, Qt::Uninitialized)
    {
    }
    QString run();

private:
    QString truncated() const
    {
        return m_in.error().isEmpty() ? QStringLiteral("Arhiva este trunchiata.") : m_in.error();
    }
    bool readInt32(qint32 &value);
    QString readMember();
    QString inflateMember(const QString &name, qint64 size);
    void report()
    {
        if (m_progressFn) {
            m_progress.bytesDone = m_in.consumed();
            m_progressFn(m_progress);
        }
    }

    ArchiveInput m_in;
    FolderWriter *m_writer;
    const ArchiveProgressFn &m_progressFn;
    ArchiveMemberFilter m_filter;
    ArchiveProgress m_progress;
    QByteArray m_out;
};

bool ArchiveReader::readInt32(qint32 &value)
{
    char bytes[4];
    if (!m_in.readExact(bytes, 4))
        return false;
    value = qFromLittleEndian<qint32>(bytes);
    return true;
}

QString ArchiveReader::run()
{
    qint32 count = 0;
    if (!readInt32(count))
        return truncated();
    if (count <= 0)
        return QStringLiteral("Arhiva nu contine niciun fisier.");
    if (m_in.remaining() >= 0 && count > m_in.remaining() / kMinMemberBytes)
        return QStringLiteral("Arhiva anunta %1 fisiere, mai multe decat poate cuprinde.")
            .arg(count);
    m_progress.memberCount = count;
    m_progress.bytesTotal = m_in.total();
    for (int i = 0; i < count; ++i) {
        m_progress.member = i;
        report();
        if (QString error = readMember(); !error.isEmpty())
            return error;
    }
    // Our writer never leaves bytes after the last member; a count that was damaged to a
    // smaller one would otherwise restore part of the data and call it a success.
    if (m_in.fill())
        return QStringLiteral("Arhiva are date in plus dupa ultimul fisier.");
    if (!m_in.error().isEmpty())
        return m_in.error();
    report();
    return {};
}

QString ArchiveReader::readMember()
{
    qint32 nameLength = 0;
    if (!readInt32(nameLength))
        return truncated();
    if (nameLength <= 0 || nameLength > kMaxNameBytes)
        return QStringLiteral("Arhiva contine un nume de fisier de %1 octeti.").arg(nameLength);
    QByteArray name(nameLength, Qt::Uninitialized);
    if (!m_in.readExact(name.data(), nameLength))
        return truncated();
    if (QString problem = archiveMemberNameProblem(name); !problem.isEmpty())
        return problem;
    const QString fileName = archiveNameFromCodePage(name);

    qint32 size = 0;
    if (!readInt32(size))
        return truncated();
    if (size <= 0)
        return QStringLiteral("Fisierul %1 din arhiva are dimensiunea %2.").arg(fileName).arg(size);
    if (m_in.remaining() >= 0 && size / kMaxInflateRatio > m_in.remaining())
        return QStringLiteral("Fisierul %1 din arhiva nu poate avea %2 octeti.")
            .arg(fileName)
            .arg(size);
    return inflateMember(fileName, size);
}

QString ArchiveReader::inflateMember(const QString &name, qint64 size)
{
    InflateStream inflater;
    z_stream *z = inflater.get();
    if (!z)
        return QStringLiteral("Memorie insuficienta pentru dezarhivare.");
    // Without a filter every member is written as it comes; with one, its first bytes are held
    // back until the filter has seen them, so a refused member never reaches the disk.
    bool decided = !m_filter;
    bool writing = m_writer && decided;
    const qint64 headWanted = std::min<qint64>(size, kMemberHeadBytes);
    QByteArray head;
    if (writing) {
        if (QString error = m_writer->begin(name); !error.isEmpty())
            return error;
    }
    const auto damagedBecause = [&](const QString &why) {
        return QStringLiteral("Fisierul %1 din arhiva este deteriorat (%2).").arg(name, why);
    };
    const auto damaged = [&] {
        return damagedBecause(z->msg ? QString::fromLatin1(z->msg)
                                     : QStringLiteral("date gresite"));
    };

    qint64 produced = 0;
    quint32 adler = 1;
    // The stream's Adler-32 is its last four bytes, which may come in more than one read.
    quint32 lastFourBytes = 0;
    for (;;) {
        if (!m_in.fill())
            return truncated();
        const qsizetype offered = m_in.available();
        z->next_in = reinterpret_cast<Bytef *>(const_cast<char *>(m_in.data()));
        z->avail_in = uInt(offered);
        z->next_out = reinterpret_cast<Bytef *>(m_out.data());
        z->avail_out = uInt(m_out.size());
        const int ret = inflate(z, Z_NO_FLUSH);
        const qsizetype taken = offered - qsizetype(z->avail_in);
        for (qsizetype i = std::max<qsizetype>(0, taken - 4); i < taken; ++i)
            lastFourBytes = (lastFourBytes << 8) | static_cast<unsigned char>(m_in.data()[i]);
        m_in.consume(taken);
        const qsizetype got = m_out.size() - qsizetype(z->avail_out);
        if (ret == Z_DATA_ERROR || ret == Z_NEED_DICT || ret == Z_STREAM_ERROR)
            return damaged();
        if (ret == Z_MEM_ERROR)
            return QStringLiteral("Memorie insuficienta pentru dezarhivare.");
        adler = quint32(libdeflate_adler32(adler, m_out.constData(), size_t(got)));
        // zlib's own words for a wrong check value, as when zlib checked it.
        if (ret == Z_STREAM_END && adler != lastFourBytes)
            return damagedBecause(QStringLiteral("incorrect data check"));
        produced += got;
        if (produced > size)
            return QStringLiteral("Fisierul %1 din arhiva are mai mult de %2 octeti.")
                .arg(name)
                .arg(size);
        if (!decided) {
            head.append(m_out.constData(), got);
            if (head.size() >= headWanted || ret == Z_STREAM_END) {
                decided = true;
                const MemberDecision decision = m_filter(name, size, head);
                if (decision.action == MemberDecision::Refuse)
                    return decision.why;
                writing = m_writer && decision.action == MemberDecision::Extract;
                if (writing) {
                    if (QString error = m_writer->begin(name); !error.isEmpty())
                        return error;
                    if (QString error = m_writer->write(head.constData(), head.size());
                        !error.isEmpty())
                        return error;
                }
                head = QByteArray();
            }
        } else if (writing && got > 0) {
            if (QString error = m_writer->write(m_out.constData(), got); !error.isEmpty())
                return error;
        }
        if (ret == Z_STREAM_END)
            break;
        // After every block of input or output, so that a large member keeps the caller's
        // window alive, not only the boundaries between members.
        report();
    }
    if (produced != size)
        return QStringLiteral("Fisierul %1 din arhiva are %2 octeti in loc de %3.")
            .arg(name)
            .arg(produced)
            .arg(size);
    return writing ? m_writer->finish() : QString();
}

} // namespace

QString archiveMemberNameProblem(const QByteArray &name)
{
    const QString shown = archiveNameFromCodePage(name);
    if (name.isEmpty() || name.size() > kMaxNameBytes)
        return QStringLiteral("Arhiva contine un nume de fisier de %1 octeti.").arg(name.size());
    bool onlyDots = true;
    for (const char c : name) {
        if (c == '/' || c == '\\' || c == ':' || static_cast<unsigned char>(c) < 0x20)
            return QStringLiteral("Arhiva contine numele nepermis \"%1\".").arg(shown);
        onlyDots = onlyDots && c == '.';
    }
    // "." and ".." name the folder or its parent; Windows reads longer runs of dots the same.
    if (onlyDots)
        return QStringLiteral("Arhiva contine numele nepermis \"%1\".").arg(shown);
    return {};
}

QStringList IncarcaFisiere(const QString &folder)
{
    QStringList paths;
    if (folder.isEmpty())
        return paths;
    const QFileInfoList entries =
        QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks,
                                   QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo &entry : entries) {
        if (entry.isFile() && entry.size() > 0)
            paths.append(entry.absoluteFilePath());
    }
    return paths;
}

bool DelDir(const QString &folder)
{
    // QDir("") is the current folder; a slip of the caller must not empty it or a root.
    if (folder.trimmed().isEmpty())
        return false;
    // A link standing where the folder should be goes alone; what it points to is not ours.
    if (QFileInfo(folder).isSymLink())
        return QFile::remove(folder);
    QDir dir(folder);
    if (dir.isRoot())
        return false;
    return dir.removeRecursively();
}

QString CompressFiles(QIODevice &archive, const QStringList &files, const ArchiveOptions &options)
{
    QList<Member> members;
    if (QString error = collectMembers(files, members); !error.isEmpty())
        return error;
    return ArchiveWriter(archive, members, options).run();
}

QString CompressFiles(const QString &archivePath, const QStringList &files,
                      const ArchiveOptions &options)
{
    QList<Member> members;
    if (QString error = collectMembers(files, members); !error.isEmpty())
        return error;
    const QString what = QStringLiteral("Nu pot scrie arhiva.");
    SafeFile file(archivePath);
    if (!file.open())
        return file.message(QStringLiteral("Nu pot crea arhiva %1: %2"), what);
    std::unique_ptr<QIODevice> filtered = options.writeFilter ? options.writeFilter(file) : nullptr;
    QIODevice &out = filtered ? *filtered : file;
    if (QString error = ArchiveWriter(out, members, options).run(); !error.isEmpty()) {
        // The writer names the archive and the reason; a full disk is said as such.
        if (file.isDiskFull())
            error = file.message({}, what);
        file.cancel();
        return error;
    }
    filtered.reset();
    if (!file.commit())
        return file.message(QStringLiteral("Nu pot scrie arhiva %1: %2"), what);
    return {};
}

QString DecompressFiles(QIODevice &archive, const QString &folder,
                        const ArchiveProgressFn &progress, const ArchiveMemberFilter &filter)
{
    if (folder.trimmed().isEmpty() || !QDir().mkpath(folder))
        return QStringLiteral("Nu pot crea dosarul %1.").arg(QDir::toNativeSeparators(folder));
    FolderWriter writer(folder);
    QString error = ArchiveReader(archive, &writer, progress, filter).run();
    if (error.isEmpty())
        writer.keep();
    return error;
}

QString DecompressFiles(const QString &archivePath, const QString &folder,
                        const ArchiveProgressFn &progress, const ArchiveMemberFilter &filter)
{
    QFile file(archivePath);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("Nu pot deschide arhiva %1: %2")
            .arg(QDir::toNativeSeparators(archivePath), file.errorString());
    return DecompressFiles(file, folder, progress, filter);
}

QString CheckArchive(QIODevice &archive, const ArchiveProgressFn &progress)
{
    return ArchiveReader(archive, nullptr, progress).run();
}

QString CheckArchive(const QString &archivePath, const ArchiveProgressFn &progress)
{
    QFile file(archivePath);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("Nu pot deschide arhiva %1: %2")
            .arg(QDir::toNativeSeparators(archivePath), file.errorString());
    return CheckArchive(file, progress);
}
