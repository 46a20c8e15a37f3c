#include "formats/archive/parallel_deflate.h"

#include <QtEndian>

#include <libdeflate.h>
#include <memory>
#include <mutex>
#include <vector>
#include <zlib.h>

namespace {

// Measured on the generated council of 20,000 contracts (78 MB, 1 MiB pieces, one core):
// level 6 takes 0.78 s to 12.51 MB, level 7 1.21 s to 12.19 MB, level 8 3.21 s to 11.88 MB;
// gzip -9 file by file takes 17.6 s to 12.94 MB, and level 5 (12.99 MB) is already larger.
// Level 7 is the last step before the time nearly triples: a whole save on two cores takes
// about 0.07 of gzip -9's time on a busy machine and stays under 0.1 even on one core, for an
// archive 6 % smaller than gzip's; level 8 would need both cores idle to stay under 0.1.
constexpr int kLevel = 7;
constexpr int kWindowBits = 15;
// Where a piece's walk puts the data it inflates; only block boundaries are wanted from it.
constexpr qsizetype kWalkBuffer = 64 * 1024;
// An empty stored block after its three header bits: LEN 0 and its complement.
constexpr char kEmptyStoredLength[] = {'\x00', '\x00', '\xFF', '\xFF'};

// Objects that are costly to make (a compressor holds about a megabyte of match-finder tables)
// and used by one worker at a time: a worker leases one and gives it back, so there are never
// more than workers at once. Not thread_local: with mingw's threads, a thread_local object's
// destructor at a worker's exit frees its memory after the thread's runtime has let it go.
template <class T> class Pool
{
public:
    class Lease
    {
    public:
        Lease(Pool &pool, std::unique_ptr<T> item) : m_pool(pool), m_item(std::move(item)) {}
        ~Lease() { m_pool.giveBack(std::move(m_item)); }
        Lease(const Lease &) = delete;
        Lease &operator=(const Lease &) = delete;
        T *operator->() { return m_item.get(); }

    private:
        Pool &m_pool;
        std::unique_ptr<T> m_item;
    };

    Lease lease()
    {
        std::unique_ptr<T> item;
        {
            const std::lock_guard<std::mutex> guard(m_mutex);
            if (!m_free.empty()) {
                item = std::move(m_free.back());
                m_free.pop_back();
            }
        }
        return Lease(*this, item ? std::move(item) : std::make_unique<T>());
    }

private:
    void giveBack(std::unique_ptr<T> item)
    {
        const std::lock_guard<std::mutex> guard(m_mutex);
        m_free.push_back(std::move(item));
    }

    std::mutex m_mutex;
    std::vector<std::unique_ptr<T>> m_free;
};

class ThreadCompressor
{
public:
    ThreadCompressor() : m_compressor(libdeflate_alloc_compressor(kLevel)) {}
    ~ThreadCompressor() { libdeflate_free_compressor(m_compressor); }
    ThreadCompressor(const ThreadCompressor &) = delete;
    ThreadCompressor &operator=(const ThreadCompressor &) = delete;
    libdeflate_compressor *get() { return m_compressor; }

private:
    libdeflate_compressor *m_compressor;
};

class ThreadInflater
{
public:
    ThreadInflater() : m_scratch(kWalkBuffer, Qt::Uninitialized)
    {
        m_ok = inflateInit2(&m_stream, -kWindowBits) == Z_OK;
    }
    ~ThreadInflater()
    {
        if (m_ok)
            inflateEnd(&m_stream);
    }
    ThreadInflater(const ThreadInflater &) = delete;
    ThreadInflater &operator=(const ThreadInflater &) = delete;
    z_stream *stream() { return m_ok && inflateReset(&m_stream) == Z_OK ? &m_stream : nullptr; }
    Bytef *scratch() { return reinterpret_cast<Bytef *>(m_scratch.data()); }

private:
    z_stream m_stream{};
    bool m_ok = false;
    QByteArray m_scratch;
};

} // namespace

bool endAsSyncFlush(QByteArray &stream, qint64 inputSize)
{
    static Pool<ThreadInflater> inflaters;
    auto inflater = inflaters.lease();
    z_stream *z = inflater->stream();
    if (!z)
        return false;
    const qsizetype size = stream.size();
    auto *bytes = reinterpret_cast<Bytef *>(stream.data());
    z->next_in = bytes;
    z->avail_in = uInt(size);

    // A raw stream's first block header starts at its first bit. Inflating with Z_BLOCK
    // stops at every later block boundary, where data_type's low bits count the unused bits of
    // the last byte taken, so the next header begins that many bits before next_in. Bit 64
    // says the block just ended was the final one: that boundary is where the data ends.
    qint64 finalHeaderBit = 0;
    qint64 endBit = -1;
    qint64 produced = 0;
    int ret = Z_OK;
    while (ret != Z_STREAM_END) {
        z->next_out = inflater->scratch();
        z->avail_out = uInt(kWalkBuffer);
        ret = inflate(z, Z_BLOCK);
        produced += kWalkBuffer - qint64(z->avail_out);
        if (ret != Z_OK && ret != Z_STREAM_END)
            return false;
        if (ret == Z_OK && (z->data_type & 128)) {
            const qint64 bitsTaken = qint64(z->next_in - bytes) * 8 - (z->data_type & 7);
            if (z->data_type & 64)
                endBit = bitsTaken;
            else
                finalHeaderBit = bitsTaken;
        }
    }
    if (endBit < 0 || z->avail_in != 0 || produced != inputSize)
        return false;

    Bytef &headerByte = bytes[finalHeaderBit / 8];
    const Bytef finalMark = Bytef(1u << (finalHeaderBit % 8));
    if (!(headerByte & finalMark))
        return false;
    headerByte = Bytef(headerByte & ~finalMark);

    // Whatever follows the final end-of-block code in its byte is padding; the empty stored
    // block takes its place. Its three header bits (not final, type 00) are zeros: they fit
    // in the free bits of the last byte when at least three are free, else they need one more
    // byte; either way the block then pads to the byte boundary.
    const int usedBits = int(endBit % 8);
    stream.truncate((endBit + 7) / 8);
    if (usedBits != 0) {
        char &lastByte = stream[stream.size() - 1];
        lastByte = char(static_cast<unsigned char>(lastByte) & ((1u << usedBits) - 1));
    }
    if (usedBits == 0 || usedBits > 5)
        stream.append('\0');
    stream.append(kEmptyStoredLength, sizeof kEmptyStoredLength);
    return true;
}

DeflatedBlock deflateBlock(const QByteArray &block, bool last)
{
    static Pool<ThreadCompressor> compressors;
    auto compressor = compressors.lease();
    DeflatedBlock result;
    result.inputSize = block.size();
    result.adler = quint32(libdeflate_adler32(1, block.constData(), size_t(block.size())));

    libdeflate_compressor *c = compressor->get();
    if (!c) {
        result.error = QStringLiteral("Memorie insuficienta pentru compresie.");
        return result;
    }
    // Room for the empty stored block a piece that is not the last gains.
    const size_t bound = libdeflate_deflate_compress_bound(c, size_t(block.size()));
    result.data.resize(qsizetype(bound) + 1 + qsizetype(sizeof kEmptyStoredLength));
    const size_t produced = libdeflate_deflate_compress(c, block.constData(), size_t(block.size()),
                                                        result.data.data(), bound);
    if (produced == 0) {
        result.error = QStringLiteral("Eroare la compresie.");
        return result;
    }
    result.data.truncate(qsizetype(produced));
    if (!last && !endAsSyncFlush(result.data, result.inputSize))
        result.error = QStringLiteral("Eroare la compresie.");
    return result;
}

QByteArray zlibStreamHeader()
{
    // CMF 0x78: deflate with a 32 KiB window; FLG 0xDA: maximum compression, no dictionary,
    // and a check value that makes 0x78DA a multiple of 31. The level field only informs, and
    // archives have always carried these two bytes.
    return QByteArray("\x78\xDA", 2);
}

quint32 combineAdler(quint32 before, const DeflatedBlock &piece)
{
    return quint32(adler32_combine(before, piece.adler, z_off_t(piece.inputSize)));
}

QByteArray zlibStreamTrailer(quint32 adler)
{
    QByteArray bytes(4, Qt::Uninitialized);
    qToBigEndian(adler, bytes.data());
    return bytes;
}

DeflatePool::DeflatePool(int threads)
{
    threads = std::max(1, threads);
    m_threads.reserve(size_t(threads));
    for (int i = 0; i < threads; ++i)
        m_threads.emplace_back([this] { work(); });
}

DeflatePool::~DeflatePool()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
        // Pieces not started are dropped: their futures report a broken promise, and only a
        // writer that gave up early leaves any behind.
        m_jobs.clear();
    }
    m_wake.notify_all();
    for (auto &thread : m_threads)
        thread.join();
}

std::future<DeflatedBlock> DeflatePool::submit(QByteArray block, bool last)
{
    std::packaged_task<DeflatedBlock()> task(
        [block = std::move(block), last] { return deflateBlock(block, last); });
    auto future = task.get_future();
    {
        std::lock_guard lock(m_mutex);
        m_jobs.push_back(std::move(task));
    }
    m_wake.notify_one();
    return future;
}

void DeflatePool::work()
{
    for (;;) {
        std::packaged_task<DeflatedBlock()> task;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return m_stopping || !m_jobs.empty(); });
            if (m_jobs.empty())
                return;
            task = std::move(m_jobs.front());
            m_jobs.pop_front();
        }
        task();
    }
}
