#pragma once

#include <QByteArray>
#include <QString>

#include <condition_variable>
#include <deque>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

// One zlib stream (RFC 1950) can be cut into pieces that are deflated on their own and then
// joined: every piece but the last is raw deflate that ends the way a sync flush ends (not
// final, then an empty stored block, so it stops on a byte boundary), the last ends with a
// final block, and the whole carries the zlib header in front and the Adler-32 of all the data
// behind, combined from the pieces' own checks. Pieces are compressed by libdeflate, which
// only makes complete streams; the final mark of each piece but the last is cleared
// afterwards. Matches never cross a cut, so pieces are kept large enough (a MiB or more) for
// that to cost next to nothing.

struct DeflatedBlock
{
    QByteArray data;      // raw deflate bytes of the piece
    quint32 adler = 1;    // Adler-32 of the piece's input alone
    qint64 inputSize = 0; // bytes of input the piece covers
    QString error;        // not empty when compression failed (out of memory)
};

// Deflates one piece of a stream; `last` keeps its final block final.
DeflatedBlock deflateBlock(const QByteArray &block, bool last);

// Turns a whole raw deflate stream of `inputSize` bytes of data into one that can be followed
// by more blocks: the final block's mark is cleared and an empty stored block is appended, as
// zlib's sync flush ends its output. False, with `stream` unspecified, when `stream` is not
// exactly one raw deflate stream of that much data.
[[nodiscard]] bool endAsSyncFlush(QByteArray &stream, qint64 inputSize);

// The two bytes our zlib streams begin with: the default 32 KiB window, and the level-9 mark
// older releases wrote (the mark only informs; the level used is set in the .cpp).
QByteArray zlibStreamHeader();
// Adler-32 of a whole stream from the running value and one more piece.
quint32 combineAdler(quint32 before, const DeflatedBlock &piece);
// The four big-endian bytes that end a zlib stream.
QByteArray zlibStreamTrailer(quint32 adler);

// A fixed set of threads that deflate pieces in the order they are handed in. Results come
// back as futures, so the caller can write them in file order while later pieces are still
// being compressed.
class DeflatePool
{
public:
    explicit DeflatePool(int threads);
    ~DeflatePool();
    DeflatePool(const DeflatePool &) = delete;
    DeflatePool &operator=(const DeflatePool &) = delete;

    std::future<DeflatedBlock> submit(QByteArray block, bool last);
    int threadCount() const { return int(m_threads.size()); }

private:
    void work();

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::packaged_task<DeflatedBlock()>> m_jobs;
    bool m_stopping = false;
    std::vector<std::thread> m_threads;
};
