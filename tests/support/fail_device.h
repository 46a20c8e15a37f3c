#pragma once

#include <QBuffer>
#include <QIODevice>

#include <functional>
#include <memory>

// A device that fails like a full disk: writes pass to the device beneath until `failAfter`
// bytes have gone through; the write that crosses that count puts its first bytes down, as a
// short write does, and fails, and every write after it fails. Reads and seeks pass through
// untouched, so it can stand in front of a table file that is changed in place.
class FailDevice : public QIODevice
{
public:
    static inline const QString kErrorText = QStringLiteral("No space left on device");

    // In front of `target`, which must be open; opens itself with the target's mode at the
    // target's position.
    FailDevice(QIODevice &target, qint64 failAfter);
    // Over a buffer of its own that starts with `initial`.
    explicit FailDevice(qint64 failAfter, const QByteArray &initial = {});
    ~FailDevice() override;

    // What the own buffer holds (empty in front of another device).
    QByteArray data() const { return m_own.data(); }
    qint64 writtenBytes() const { return m_written; }
    bool hasFailed() const { return m_failed; }

    bool isSequential() const override { return m_target->isSequential(); }
    bool seek(qint64 pos) override;
    qint64 size() const override { return m_target->size(); }

    // A filter for the writers that take one: each file they write gets a FailDevice with
    // this count in front of it.
    static std::function<std::unique_ptr<QIODevice>(QIODevice &)> filter(qint64 failAfter);

protected:
    qint64 readData(char *data, qint64 maxSize) override;
    qint64 writeData(const char *data, qint64 size) override;

private:
    QBuffer m_own;
    QIODevice *m_target;
    qint64 m_failAfter;
    qint64 m_written = 0;
    bool m_failed = false;
};
