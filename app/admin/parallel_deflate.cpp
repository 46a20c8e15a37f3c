#include "parallel_deflate.h"

#include <QtEndian>

#include <zlib.h>

namespace {

constexpr int kLevel = 9;
constexpr int kWindowBits = 15; // the default window of 32 KiB
constexpr int kMemLevel = 8;    // zlib's default, as compress2() uses
constexpr qsizetype kDictionary = qsizetype(1) << kWindowBits;

// Deflate state is a few hundred KiB to set up at level 9; each worker keeps one and resets it.
class ThreadDeflater
{
public:
    ThreadDeflater()
    {
        m_ok = deflateInit2(&m_stream, kLevel, Z_DEFLATED, -kWindowBits, kMemLevel,
                            Z_DEFAULT_STRATEGY) == Z_OK;
    }
    ~ThreadDeflater()
    {
        if (m_ok)
            deflateEnd(&m_stream);
    }
    z_stream *stream() { return m_ok ? &m_stream : nullptr; }

private:
    z_stream m_stream{};
    bool m_ok = false;
};

} // namespace

DeflatedBlock deflateBlock(const QByteArray &previous, const QByteArray &block, bool last)
{
    thread_local ThreadDeflater deflater;
    DeflatedBlock result;
    result.inputSize = block.size();
    result.adler = quint32(adler32_z(adler32_z(0, nullptr, 0),
                                     reinterpret_cast<const Bytef *>(block.constData()),
                                     size_t(block.size())));

    z_stream *z = deflater.stream();
    if (!z || deflateReset(z) != Z_OK) {
        result.error = QStringLiteral("Memorie insuficienta pentru compresie.");
        return result;
    }
    if (!previous.isEmpty()) {
        const qsizetype take = std::min(previous.size(), kDictionary);
        const auto *dict =
            reinterpret_cast<const Bytef *>(previous.constData()) + (previous.size() - take);
        if (deflateSetDictionary(z, dict, uInt(take)) != Z_OK) {
            result.error = QStringLiteral("Eroare la compresie.");
            return result;
        }
    }

    const int flush = last ? Z_FINISH : Z_SYNC_FLUSH;
    result.data.resize(qsizetype(deflateBound(z, uLong(block.size()))) + 64);
    z->next_in = reinterpret_cast<Bytef *>(const_cast<char *>(block.constData()));
    z->avail_in = uInt(block.size());
    qsizetype produced = 0;
    for (;;) {
        z->next_out = reinterpret_cast<Bytef *>(result.data.data()) + produced;
        z->avail_out = uInt(result.data.size() - produced);
        const int ret = deflate(z, flush);
        produced = result.data.size() - z->avail_out;
        if (ret == Z_STREAM_ERROR) {
            result.error = QStringLiteral("Eroare la compresie.");
            return result;
        }
        // Done when a finish reports the stream end, or a sync flush left room unused.
        if (last ? ret == Z_STREAM_END : z->avail_out != 0)
            break;
        if (z->avail_out == 0)
            result.data.resize(result.data.size() * 2);
    }
    result.data.truncate(produced);
    return result;
}

QByteArray zlibStreamHeader()
{
    // CMF 0x78: deflate with a 32 KiB window; FLG 0xDA: maximum compression, no dictionary,
    // and a check value that makes 0x78DA a multiple of 31.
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

std::future<DeflatedBlock> DeflatePool::submit(QByteArray previous, QByteArray block, bool last)
{
    std::packaged_task<DeflatedBlock()> task(
        [previous = std::move(previous), block = std::move(block), last] {
            return deflateBlock(previous, block, last);
        });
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
