#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

namespace xls {

// One node of a compound file: a storage (folder) or a stream (file).
struct CompoundEntry
{
    QString name;
    bool isStorage = false;
    QByteArray clsid; // 16 bytes, kept for storages
    QByteArray data;  // streams only
    std::vector<CompoundEntry> children;
    bool parentIsRoot = false; // set while writing, to find a stream of the root
};

// The OLE2 compound file container that holds the Workbook stream. Reading checks every
// sector chain and size against the file, so a damaged file gives an error text.
class CompoundFile
{
public:
    [[nodiscard]] static std::optional<CompoundFile> fromBytes(const QByteArray &bytes,
                                                               QString *error);
    // Writes a version 3 file (512-byte sectors) holding the same tree.
    QByteArray toBytes() const;
    // A stream written from elsewhere rather than held: `size` bytes that `write` puts out.
    struct ExternalStream
    {
        QString name;
        quint64 size = 0;
        std::function<bool(QIODevice &)> write;
    };
    // Writes the same as toBytes into `out`, with the root's stream `external.name` taken
    // from `external` (it has no bytes of its own here). False when a write failed.
    [[nodiscard]] bool write(QIODevice &out, const ExternalStream &external) const;

    const QByteArray *stream(const QString &name) const;
    void setStream(const QString &name, const QByteArray &data);
    const CompoundEntry &root() const { return m_root; }

private:
    CompoundEntry m_root;
};

} // namespace xls
