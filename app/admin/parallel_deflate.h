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
// joined: every piece but the last is raw deflate ended with a sync flush (byte aligned, not
// final), the last ends with Z_FINISH, the whole carries the zlib header in front and the
// Adler-32 of all the data behind, combined from the pieces' own checks. Each piece is primed
// with the 32 KiB that precede it, so matches across a cut are still found and the result is
// nearly as small as one stream made in one go.

struct DeflatedBlock
{
    QByteArray data;      // raw deflate bytes of the piece
    quint32 adler = 1;    // Adler-32 of the piece's input alone
    qint64 inputSize = 0; // bytes of input the piece covers
    QString error;        // not empty when zlib failed (out of memory)
};

// `previous` is the input block just before `block` in the same file (empty for the first):
// its last 32 KiB prime the compressor.
DeflatedBlock deflateBlock(const QByteArray &previous, const QByteArray &block, bool last);

// The two bytes a level-9 zlib stream with the default 32 KiB window begins with.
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

    std::future<DeflatedBlock> submit(QByteArray previous, QByteArray block, bool last);
    int threadCount() const { return int(m_threads.size()); }

private:
    void work();

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::packaged_task<DeflatedBlock()>> m_jobs;
    bool m_stopping = false;
    std::vector<std::thread> m_threads;
};
