/*
 * Counts the bytes written through to a target device, and on the write that would pass the limit
 * writes only what still fits, marks itself failed and returns -1 with a disk-full error text.
 * Reads, seeks and size go straight to the target. One constructor wraps an open device, the other
 * a buffer of its own.
 */
#include "fail_device.h"

FailDevice::FailDevice(QIODevice &target, qint64 failAfter)
    : m_target(&target), m_failAfter(failAfter)
{
    // Unbuffered: every byte a writer hands over reaches writeData at once and is counted.
    QIODevice::open(target.openMode() | QIODevice::Unbuffered);
    // A sequential target has no position to seek to, so only a file-like target needs its
    // position matched.
    if (!target.isSequential())
        QIODevice::seek(target.pos());
}

FailDevice::FailDevice(qint64 failAfter, const QByteArray &initial)
    : m_target(&m_own), m_failAfter(failAfter)
{
    m_own.setData(initial);
    m_own.open(QIODevice::ReadWrite);
    QIODevice::open(QIODevice::ReadWrite | QIODevice::Unbuffered);
}

FailDevice::~FailDevice() = default;

bool FailDevice::seek(qint64 pos)
{
    return m_target->seek(pos) && QIODevice::seek(pos);
}

qint64 FailDevice::readData(char *data, qint64 maxSize)
{
    return m_target->read(data, maxSize);
}

qint64 FailDevice::writeData(const char *data, qint64 size)
{
    // Example: with failAfter 10 and 6 bytes written, a 7-byte write finds room 4, so it writes 4
    // bytes, reaches 10 and returns -1.
    const qint64 room = m_failed ? 0 : m_failAfter - m_written;
    if (size <= room) {
        const qint64 done = m_target->write(data, size);
        if (done > 0)
            m_written += done;
        return done;
    }
    if (room > 0 && m_target->write(data, room) == room)
        m_written += room;
    m_failed = true;
    setErrorString(kErrorText);
    return -1;
}

std::function<std::unique_ptr<QIODevice>(QIODevice &)> FailDevice::filter(qint64 failAfter)
{
    return [failAfter](QIODevice &file) -> std::unique_ptr<QIODevice> {
        return std::make_unique<FailDevice>(file, failAfter);
    };
}
