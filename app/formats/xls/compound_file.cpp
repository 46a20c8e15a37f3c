/*
 * Reads an OLE2 compound document into a tree of storages and streams, and writes such a tree back
 * as a version 3 file with 512-byte sectors. Reader checks the header, gathers the FAT from the
 * header's and the DIFAT's sector lists, and reads the directory chain. It then reads the mini FAT
 * and mini stream and builds the tree from the root entry, refusing at each step any chain that
 * leaves the file or loops. Writer lays out directory, mini FAT, mini stream, large streams, FAT
 * and DIFAT as consecutive sector runs, and can take one root stream's bytes from a callback.
 */
#include "compound_file.h"

#include "binary.h"

#include <QBuffer>
#include <algorithm>

namespace xls {

namespace {

// Special FAT values mark a free sector, the end of a chain, and sectors that hold the FAT or the
// DIFAT themselves.
constexpr quint32 FreeSector = 0xFFFFFFFF;
constexpr quint32 EndOfChain = 0xFFFFFFFE;
constexpr quint32 FatSector = 0xFFFFFFFD;
constexpr quint32 DifatSector = 0xFFFFFFFC;
constexpr quint32 NoStream = 0xFFFFFFFF;
// Streams shorter than this many bytes live in the mini stream in 64-byte mini sectors; larger
// ones live in full sectors.
constexpr quint32 MiniCutoff = 4096;
constexpr int MiniSectorSize = 64;
constexpr int HeaderDifatCount = 109;
const QByteArray Signature = QByteArray::fromHex("D0CF11E0A1B11AE1");

class Reader
{
public:
    explicit Reader(const QByteArray &bytes) : m_bytes(bytes) {}

    bool read(CompoundEntry &root, QString *error);

private:
    bool fail(const QString &text)
    {
        m_error = text;
        return false;
    }
    bool readHeader();
    bool readFat();
    bool chain(quint32 start, const std::vector<quint32> &table, quint64 units,
               std::vector<quint32> &out);
    bool readBig(quint32 start, quint64 size, QByteArray &out);
    bool readMini(quint32 start, quint64 size, QByteArray &out);
    bool buildTree(quint32 id, CompoundEntry &storage, int depth);

    struct DirEntry
    {
        QString name;
        int type = 0;
        quint32 left = NoStream, right = NoStream, child = NoStream;
        QByteArray clsid;
        quint32 start = 0;
        quint64 size = 0;
    };

    const QByteArray &m_bytes;
    QString m_error;
    int m_sectorSize = 512;
    quint32 m_sectorCount = 0;
    quint32 m_fatCount = 0, m_firstDir = 0, m_firstMiniFat = 0, m_miniFatCount = 0;
    quint32 m_firstDifat = 0, m_difatCount = 0;
    int m_major = 3;
    std::vector<quint32> m_fat, m_miniFat;
    QByteArray m_miniStream;
    std::vector<DirEntry> m_dir;
    // Holds one flag per directory entry, set when the tree walk reaches it, so an entry that is
    // reached twice is reported as a loop.
    std::vector<bool> m_seenEntry;
};

bool Reader::readHeader()
{
    if (m_bytes.size() < 512)
        return fail(QStringLiteral("fisierul este prea scurt pentru un document compus"));
    if (m_bytes.left(8) != Signature)
        return fail(QStringLiteral("fisierul nu este un document compus OLE2"));
    // Version 3 must use 512-byte sectors (shift 9) and version 4 must use 4096-byte sectors
    // (shift 12); the mini sector shift must be 6, that is 64 bytes.
    m_major = u16(m_bytes, 0x1A);
    const int shift = u16(m_bytes, 0x1E);
    if (!((m_major == 3 && shift == 9) || (m_major == 4 && shift == 12)))
        return fail(QStringLiteral("versiune sau dimensiune de sector necunoscuta"));
    if (u16(m_bytes, 0x20) != 6)
        return fail(QStringLiteral("dimensiune de minisector necunoscuta"));
    // Sector n starts at (n + 1) * sector size because the header fills the first sector's space,
    // so the count covers the sectors after it. A 1512-byte file with 512-byte sectors gives (1512
    // - 512 + 511) / 512 = 2.
    m_sectorSize = 1 << shift;
    if (m_bytes.size() < m_sectorSize)
        return fail(QStringLiteral("fisierul este trunchiat"));
    // A short last sector is tolerated; reads beyond the end are refused one by one.
    m_sectorCount = quint32((m_bytes.size() - m_sectorSize + m_sectorSize - 1) / m_sectorSize);
    m_fatCount = u32(m_bytes, 0x2C);
    m_firstDir = u32(m_bytes, 0x30);
    m_firstMiniFat = u32(m_bytes, 0x3C);
    m_miniFatCount = u32(m_bytes, 0x40);
    m_firstDifat = u32(m_bytes, 0x44);
    m_difatCount = u32(m_bytes, 0x48);
    // A FAT with no sectors, or with more sectors than the file has, is refused; this check also
    // bounds the loops in readFat.
    if (m_fatCount == 0 || m_fatCount > m_sectorCount)
        return fail(QStringLiteral("numar de sectoare FAT gresit"));
    if (m_difatCount > m_sectorCount)
        return fail(QStringLiteral("numar de sectoare DIFAT gresit"));
    return true;
}

bool Reader::readFat()
{
    std::vector<quint32> fatSectors;
    for (int i = 0; i < HeaderDifatCount && fatSectors.size() < m_fatCount; ++i)
        fatSectors.push_back(u32(m_bytes, 0x4C + 4 * i));
    quint32 next = m_firstDifat;
    // Marks visited DIFAT sectors so that a chain looping back stops with an error instead of
    // running forever.
    std::vector<bool> seen(m_sectorCount, false);
    // Each DIFAT sector holds sectorSize / 4 - 1 FAT sector numbers and, in its last slot, the
    // next DIFAT sector; with 512-byte sectors that is 127 numbers.
    const int perDifat = m_sectorSize / 4 - 1;
    while (fatSectors.size() < m_fatCount) {
        if (next >= m_sectorCount)
            return fail(QStringLiteral("lant DIFAT gresit"));
        if (seen[next])
            return fail(QStringLiteral("lant DIFAT in bucla"));
        seen[next] = true;
        const qsizetype at = qsizetype(next + 1) * m_sectorSize;
        if (at + m_sectorSize > m_bytes.size())
            return fail(QStringLiteral("fisierul este trunchiat"));
        for (int i = 0; i < perDifat && fatSectors.size() < m_fatCount; ++i)
            fatSectors.push_back(u32(m_bytes, at + 4 * i));
        next = u32(m_bytes, at + 4 * perDifat);
    }
    // The FAT is the concatenation of its sectors, with sectorSize / 4 entries each, indexed by
    // sector number.
    m_fat.reserve(size_t(m_fatCount) * (m_sectorSize / 4));
    for (quint32 sector : fatSectors) {
        const qsizetype at = qsizetype(sector + 1) * m_sectorSize;
        if (sector >= m_sectorCount || at + m_sectorSize > m_bytes.size())
            return fail(QStringLiteral("sector FAT in afara fisierului"));
        for (int i = 0; i < m_sectorSize / 4; ++i)
            m_fat.push_back(u32(m_bytes, at + 4 * i));
    }
    return true;
}

// Follows a chain through a FAT or mini FAT; `units` bounds the sectors it may address.
bool Reader::chain(quint32 start, const std::vector<quint32> &table, quint64 units,
                   std::vector<quint32> &out)
{
    out.clear();
    // Each sector may appear only once, so a revisit means the chain loops. Bounding by both the
    // table size and `units` keeps every index inside the table and inside the data it addresses.
    std::vector<bool> seen(table.size(), false);
    quint32 current = start;
    while (current != EndOfChain) {
        if (current >= table.size() || current >= units)
            return fail(QStringLiteral("lant de sectoare in afara fisierului"));
        if (seen[current])
            return fail(QStringLiteral("lant de sectoare in bucla"));
        seen[current] = true;
        out.push_back(current);
        current = table[current];
        // A chain must end with EndOfChain; stepping onto a free, FAT or DIFAT marker means the
        // chain was cut off.
        if (current == FreeSector || current == FatSector || current == DifatSector)
            return fail(QStringLiteral("lant de sectoare intrerupt"));
    }
    return true;
}

bool Reader::readBig(quint32 start, quint64 size, QByteArray &out)
{
    out.clear();
    if (size == 0)
        return true;
    // Refusing any size larger than the whole file keeps the reserve below from allocating for a
    // forged size.
    if (size > quint64(m_bytes.size()))
        return fail(QStringLiteral("dimensiune de flux mai mare decat fisierul"));
    std::vector<quint32> sectors;
    if (!chain(start, m_fat, m_sectorCount, sectors))
        return false;
    // The loop stops once enough bytes are gathered, and the truncate cuts off the excess of the
    // last sector.
    if (quint64(sectors.size()) * m_sectorSize < size)
        return fail(QStringLiteral("flux mai scurt decat dimensiunea declarata"));
    out.reserve(qsizetype(size));
    for (quint32 sector : sectors) {
        if (quint64(out.size()) >= size)
            break;
        const qsizetype at = qsizetype(sector + 1) * m_sectorSize;
        QByteArray piece = m_bytes.mid(at, m_sectorSize);
        // A last sector cut short by the end of the file is filled with zeros to its full size.
        piece.resize(m_sectorSize, '\0');
        out.append(piece);
    }
    out.truncate(qsizetype(size));
    return true;
}

bool Reader::readMini(quint32 start, quint64 size, QByteArray &out)
{
    out.clear();
    if (size == 0)
        return true;
    std::vector<quint32> sectors;
    // Mini sector numbers are bounded by how many whole 64-byte mini sectors the mini stream
    // holds, so each mid() below reads inside it.
    if (!chain(start, m_miniFat, quint64(m_miniStream.size()) / MiniSectorSize, sectors))
        return false;
    if (quint64(sectors.size()) * MiniSectorSize < size)
        return fail(QStringLiteral("flux mai scurt decat dimensiunea declarata"));
    for (quint32 sector : sectors)
        out.append(m_miniStream.mid(qsizetype(sector) * MiniSectorSize, MiniSectorSize));
    out.truncate(qsizetype(size));
    return true;
}

bool Reader::buildTree(quint32 id, CompoundEntry &storage, int depth)
{
    // Nesting of storages is limited to 64 levels, so recursion on children cannot exhaust the
    // stack.
    if (depth > 64)
        return fail(QStringLiteral("arbore de directoare prea adanc"));
    // Walk the sibling tree of one storage without recursion on siblings.
    std::vector<quint32> pending{id};
    while (!pending.empty()) {
        const quint32 current = pending.back();
        pending.pop_back();
        if (current == NoStream)
            continue;
        if (current >= m_dir.size())
            return fail(QStringLiteral("intrare de director in afara tabelei"));
        if (m_seenEntry[current])
            return fail(QStringLiteral("bucla in arborele de directoare"));
        m_seenEntry[current] = true;
        const DirEntry &entry = m_dir[current];
        // Both siblings go onto the stack; because children are sorted at the end, the order of
        // the visits does not matter.
        pending.push_back(entry.right);
        pending.push_back(entry.left);
        CompoundEntry node;
        node.name = entry.name;
        // Type 1 is a storage, whose children are read recursively. Type 2 is a stream, read from
        // the mini stream when it is smaller than 4096 bytes and from full sectors otherwise.
        if (entry.type == 1) {
            node.isStorage = true;
            node.clsid = entry.clsid;
            if (!buildTree(entry.child, node, depth + 1))
                return false;
        } else if (entry.type == 2) {
            const bool ok = entry.size < MiniCutoff ? readMini(entry.start, entry.size, node.data)
                                                    : readBig(entry.start, entry.size, node.data);
            if (!ok)
                return false;
        } else {
            continue; // unused slot
        }
        storage.children.push_back(std::move(node));
    }
    // Children come out in tree order; sort them by name for a stable result.
    std::sort(storage.children.begin(), storage.children.end(),
              [](const CompoundEntry &a, const CompoundEntry &b) { return a.name < b.name; });
    return true;
}

bool Reader::read(CompoundEntry &root, QString *error)
{
    auto finish = [&](bool ok) {
        if (!ok && error)
            *error = m_error;
        return ok;
    };
    if (!readHeader() || !readFat())
        return finish(false);
    QByteArray dirBytes;
    std::vector<quint32> dirSectors;
    if (!chain(m_firstDir, m_fat, m_sectorCount, dirSectors))
        return finish(false);
    for (quint32 sector : dirSectors) {
        QByteArray piece = m_bytes.mid(qsizetype(sector + 1) * m_sectorSize, m_sectorSize);
        if (piece.size() < m_sectorSize)
            return finish(fail(QStringLiteral("fisierul este trunchiat")));
        dirBytes.append(piece);
    }
    // Each directory entry is 128 bytes, and a partial entry at the end is ignored.
    const int entryCount = int(dirBytes.size() / 128);
    if (entryCount == 0)
        return finish(fail(QStringLiteral("directorul este gol")));
    for (int i = 0; i < entryCount; ++i) {
        const qsizetype at = qsizetype(i) * 128;
        DirEntry entry;
        // The name length at 0x40 counts bytes including the terminating zero and is capped at the
        // 64-byte name field; the name is read as UTF-16 up to the first zero.
        const int nameBytes = qMin<int>(u16(dirBytes, at + 0x40), 64);
        for (int c = 0; c + 1 < nameBytes; c += 2) {
            const quint16 ch = u16(dirBytes, at + c);
            if (ch == 0)
                break;
            entry.name.append(QChar(ch));
        }
        entry.type = u8(dirBytes, at + 0x42);
        entry.left = u32(dirBytes, at + 0x44);
        entry.right = u32(dirBytes, at + 0x48);
        entry.child = u32(dirBytes, at + 0x4C);
        entry.clsid = dirBytes.mid(at + 0x50, 16);
        entry.start = u32(dirBytes, at + 0x74);
        entry.size = u32(dirBytes, at + 0x78);
        // Only version 4 uses the high 32 bits of the size; in version 3 they are not part of it.
        if (m_major == 4)
            entry.size |= quint64(u32(dirBytes, at + 0x7C)) << 32;
        m_dir.push_back(entry);
    }
    // Entry 0 must be the root (type 5), whose own stream is the mini stream, held in full sectors
    // and read through the FAT below.
    if (m_dir[0].type != 5)
        return finish(fail(QStringLiteral("lipseste intrarea radacina")));
    if (m_miniFatCount > 0) {
        std::vector<quint32> miniFatSectors;
        if (!chain(m_firstMiniFat, m_fat, m_sectorCount, miniFatSectors))
            return finish(false);
        for (quint32 sector : miniFatSectors) {
            const qsizetype at = qsizetype(sector + 1) * m_sectorSize;
            if (at + m_sectorSize > m_bytes.size())
                return finish(fail(QStringLiteral("fisierul este trunchiat")));
            for (int i = 0; i < m_sectorSize / 4; ++i)
                m_miniFat.push_back(u32(m_bytes, at + 4 * i));
        }
        if (!readBig(m_dir[0].start, m_dir[0].size, m_miniStream))
            return finish(false);
    }
    m_seenEntry.assign(m_dir.size(), false);
    // The root is marked as seen so that an entry pointing back to it is reported as a loop.
    m_seenEntry[0] = true;
    root = CompoundEntry{};
    root.name = m_dir[0].name;
    root.isStorage = true;
    root.clsid = m_dir[0].clsid;
    return finish(buildTree(m_dir[0].child, root, 0));
}

// The order of names inside one storage's red-black tree: shorter first, then by upper case.
bool cfbLess(const QString &a, const QString &b)
{
    if (a.size() != b.size())
        return a.size() < b.size();
    return a.toUpper() < b.toUpper();
}

class Writer
{
public:
    // `external`, when given, is a stream of the root whose bytes come from its writer.
    bool write(const CompoundEntry &root, QIODevice &device,
               const CompoundFile::ExternalStream *external);

private:
    // Holds one directory entry to write: its source node, its type (1 storage, 2 stream, 5 root),
    // its tree links and the sector where its data starts.
    struct Out
    {
        const CompoundEntry *node = nullptr;
        int type = 2;
        quint32 left = NoStream, right = NoStream, child = NoStream;
        quint32 start = EndOfChain;
        quint32 size = 0;
    };
    quint32 addStorageChildren(const CompoundEntry &storage);
    quint32 balance(std::vector<quint32> &ids, int from, int to);

    std::vector<Out> m_entries;
};

// Builds a balanced binary tree over ids sorted by cfbLess, taking the middle of each range as its
// root. For five ids, the third is the root, with the first and fourth as its children.
quint32 Writer::balance(std::vector<quint32> &ids, int from, int to)
{
    if (from > to)
        return NoStream;
    const int mid = (from + to) / 2;
    m_entries[ids[mid]].left = balance(ids, from, mid - 1);
    m_entries[ids[mid]].right = balance(ids, mid + 1, to);
    return ids[mid];
}

quint32 Writer::addStorageChildren(const CompoundEntry &storage)
{
    // Siblings are numbered in cfbLess order, which the tree needs. A storage's own children are
    // added only after all its siblings have numbers.
    std::vector<const CompoundEntry *> sorted;
    for (const CompoundEntry &child : storage.children)
        sorted.push_back(&child);
    std::sort(sorted.begin(), sorted.end(), [](const CompoundEntry *a, const CompoundEntry *b) {
        return cfbLess(a->name, b->name);
    });
    std::vector<quint32> ids;
    for (const CompoundEntry *child : sorted) {
        ids.push_back(quint32(m_entries.size()));
        Out out;
        out.node = child;
        out.type = child->isStorage ? 1 : 2;
        m_entries.push_back(out);
    }
    for (size_t i = 0; i < ids.size(); ++i)
        if (sorted[i]->isStorage)
            m_entries[ids[i]].child = addStorageChildren(*sorted[i]);
    return balance(ids, 0, int(ids.size()) - 1);
}

bool Writer::write(const CompoundEntry &root, QIODevice &device,
                   const CompoundFile::ExternalStream *external)
{
    constexpr int SectorSize = 512;
    m_entries.clear();
    Out rootOut;
    rootOut.node = &root;
    rootOut.type = 5;
    m_entries.push_back(rootOut);
    m_entries[0].child = addStorageChildren(root);

    // Only a direct child of the root whose name matches the external stream's, compared without
    // case, takes its bytes and size from the callback.
    const auto isExternal = [&](const Out &entry) {
        return external && entry.node->parentIsRoot &&
               entry.node->name.compare(external->name, Qt::CaseInsensitive) == 0;
    };
    const auto sizeOf = [&](const Out &entry) {
        return isExternal(entry) ? qsizetype(external->size) : entry.node->data.size();
    };

    // Mini stream and its FAT.
    QByteArray miniStream;
    std::vector<quint32> miniFat;
    std::vector<size_t> bigEntries;
    for (size_t i = 1; i < m_entries.size(); ++i) {
        Out &out = m_entries[i];
        if (out.type != 2)
            continue;
        const qsizetype size = sizeOf(out);
        out.size = quint32(size);
        if (size == 0)
            continue;
        // The external stream always goes to full sectors, whatever its size, because its bytes
        // come from its writer at write time and not from node data.
        if (quint32(size) >= MiniCutoff || isExternal(out)) {
            bigEntries.push_back(i);
            continue;
        }
        const QByteArray &data = out.node->data;
        // Each small stream takes whole 64-byte mini sectors chained in order. A 100-byte stream
        // at the start of the mini stream takes mini sectors 0 and 1, with 28 zero bytes of
        // padding.
        const quint32 first = quint32(miniStream.size() / MiniSectorSize);
        const int count = int((data.size() + MiniSectorSize - 1) / MiniSectorSize);
        for (int s = 0; s < count; ++s)
            miniFat.push_back(s + 1 < count ? first + s + 1 : EndOfChain);
        out.start = first;
        miniStream.append(data);
        miniStream.append(QByteArray(count * MiniSectorSize - data.size(), '\0'));
    }

    auto sectorsFor = [](qsizetype bytes) {
        return quint32((bytes + SectorSize - 1) / SectorSize);
    };
    const quint32 dirSectors = sectorsFor(qsizetype(m_entries.size()) * 128);
    const quint32 miniFatSectors = sectorsFor(qsizetype(miniFat.size()) * 4);
    const quint32 miniStreamSectors = sectorsFor(miniStream.size());
    quint32 content = dirSectors + miniFatSectors + miniStreamSectors;
    for (size_t i : bigEntries)
        content += sectorsFor(sizeOf(m_entries[i]));
    // Finds the smallest FAT that can describe every sector, including its own sectors and the
    // DIFAT's. Each 512-byte FAT sector holds 128 entries, and FAT sectors beyond the header's 109
    // need one DIFAT sector per 127. For 200 content sectors, one FAT sector is too few (128 <
    // 201) and two are enough (256 >= 202).
    quint32 fatCount = 1, difatCount = 0;
    for (;;) {
        difatCount =
            fatCount > quint32(HeaderDifatCount) ? (fatCount - HeaderDifatCount + 126) / 127 : 0;
        if (fatCount * 128 >= content + fatCount + difatCount)
            break;
        ++fatCount;
    }

    std::vector<quint32> fat(size_t(fatCount) * 128, FreeSector);
    quint32 next = 0;
    // Gives the next `count` sectors to one chain, each pointing to the following one and the last
    // ending the chain; zero sectors give EndOfChain as the start.
    auto place = [&](quint32 count) {
        const quint32 first = next;
        for (quint32 s = 0; s < count; ++s)
            fat[first + s] = s + 1 < count ? first + s + 1 : EndOfChain;
        next += count;
        return count ? first : EndOfChain;
    };
    const quint32 dirStart = place(dirSectors);
    const quint32 miniFatStart = place(miniFatSectors);
    m_entries[0].start = place(miniStreamSectors);
    m_entries[0].size = quint32(miniStream.size());
    for (size_t i : bigEntries)
        m_entries[i].start = place(sectorsFor(sizeOf(m_entries[i])));
    // FAT and DIFAT sectors come last and are marked with their special values instead of being
    // chained.
    const quint32 fatStart = next;
    for (quint32 s = 0; s < fatCount; ++s)
        fat[next++] = FatSector;
    const quint32 difatStart = next;
    for (quint32 s = 0; s < difatCount; ++s)
        fat[next++] = DifatSector;

    QByteArray out(SectorSize, '\0');
    out.replace(0, 8, Signature);
    // Writes a version 3 header: minor version 0x3E, byte order mark 0xFFFE, sector shift 9 (512
    // bytes) and mini sector shift 6 (64 bytes).
    put16(out, 0x18, 0x003E);
    put16(out, 0x1A, 3);
    put16(out, 0x1C, 0xFFFE);
    put16(out, 0x1E, 9);
    put16(out, 0x20, 6);
    put32(out, 0x2C, fatCount);
    put32(out, 0x30, dirStart);
    put32(out, 0x38, MiniCutoff);
    put32(out, 0x3C, miniFatSectors ? miniFatStart : EndOfChain);
    put32(out, 0x40, miniFatSectors);
    put32(out, 0x44, difatCount ? difatStart : EndOfChain);
    put32(out, 0x48, difatCount);
    for (int i = 0; i < HeaderDifatCount; ++i)
        put32(out, 0x4C + 4 * i, quint32(i) < fatCount ? fatStart + i : FreeSector);

    // Everything up to the big streams is gathered in `out` and written before them; what
    // follows them, after.
    bool ok = true;
    auto appendPadded = [&](const QByteArray &data) {
        out.append(data);
        const qsizetype rest = data.size() % SectorSize;
        if (rest)
            out.append(QByteArray(SectorSize - rest, '\0'));
    };
    auto flush = [&]() {
        // Once a write falls short, `ok` stays false and later writes are skipped.
        ok = ok && device.write(out) == out.size();
        out.clear();
    };
    QByteArray dir;
    for (const Out &entry : m_entries) {
        QByteArray raw(128, '\0');
        const QString name = entry.node->name.left(31);
        for (int c = 0; c < name.size(); ++c)
            put16(raw, 2 * c, name.at(c).unicode());
        // Names are cut to 31 characters so that the name and its terminating zero fit the 64-byte
        // field; the length counts the terminator, in bytes.
        put16(raw, 0x40, quint16((name.size() + 1) * 2));
        raw[0x42] = char(entry.type);
        raw[0x43] = 1; // black: the balanced tree keeps equal black heights when all are black
        put32(raw, 0x44, entry.left);
        put32(raw, 0x48, entry.right);
        put32(raw, 0x4C, entry.child);
        if (entry.type != 2 && entry.node->clsid.size() == 16)
            raw.replace(0x50, 16, entry.node->clsid);
        // Storages have no data, so their start is written as 0; the root's start is the first
        // sector of the mini stream.
        put32(raw, 0x74, entry.type == 1 ? 0 : entry.start);
        put32(raw, 0x78, entry.size);
        dir.append(raw);
    }
    // The directory is padded to whole sectors with empty entries whose links are NoStream.
    while (dir.size() % SectorSize) {
        QByteArray empty(128, '\0');
        put32(empty, 0x44, NoStream);
        put32(empty, 0x48, NoStream);
        put32(empty, 0x4C, NoStream);
        dir.append(empty);
    }
    appendPadded(dir);
    QByteArray miniFatBytes;
    for (quint32 v : miniFat)
        append32(miniFatBytes, v);
    while (miniFatBytes.size() % SectorSize)
        append32(miniFatBytes, FreeSector);
    appendPadded(miniFatBytes);
    appendPadded(miniStream);
    for (size_t i : bigEntries) {
        if (!isExternal(m_entries[i])) {
            appendPadded(m_entries[i].node->data);
            continue;
        }
        // The gathered bytes are written first so that the external stream lands exactly at its
        // placed sectors; its padding then begins the next gathered block.
        flush();
        ok = ok && external->write(device);
        const qsizetype rest = qsizetype(external->size % SectorSize);
        if (rest)
            out.append(QByteArray(SectorSize - rest, '\0'));
    }
    for (quint32 v : fat)
        append32(out, v);
    // Each DIFAT sector lists the next 127 FAT sectors after the header's 109 and ends with the
    // next DIFAT sector or EndOfChain.
    for (quint32 d = 0; d < difatCount; ++d) {
        QByteArray sector;
        for (int i = 0; i < 127; ++i) {
            const quint32 index = HeaderDifatCount + d * 127 + i;
            append32(sector, index < fatCount ? fatStart + index : FreeSector);
        }
        append32(sector, d + 1 < difatCount ? difatStart + d + 1 : EndOfChain);
        out.append(sector);
    }
    flush();
    return ok;
}

} // namespace

std::optional<CompoundFile> CompoundFile::fromBytes(const QByteArray &bytes, QString *error)
{
    Reader reader(bytes);
    CompoundFile file;
    if (!reader.read(file.m_root, error))
        return std::nullopt;
    return file;
}

QByteArray CompoundFile::toBytes() const
{
    CompoundEntry root = m_root;
    root.name = QStringLiteral("Root Entry");
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    // With no external stream, the tree is written to a memory buffer, and a failed write gives an
    // empty array.
    if (!Writer().write(root, out, nullptr))
        return {};
    return out.data();
}

bool CompoundFile::write(QIODevice &out, const ExternalStream &external) const
{
    CompoundEntry root = m_root;
    root.name = QStringLiteral("Root Entry");
    // Marks only the root's direct children, so the external name cannot match a stream inside a
    // nested storage.
    for (CompoundEntry &child : root.children)
        child.parentIsRoot = true;
    return Writer().write(root, out, &external);
}

const QByteArray *CompoundFile::stream(const QString &name) const
{
    // Only streams directly under the root are searched, with names compared without case.
    for (const CompoundEntry &child : m_root.children)
        if (!child.isStorage && child.name.compare(name, Qt::CaseInsensitive) == 0)
            return &child.data;
    return nullptr;
}

// Replaces the data of a root stream with that name, compared without case, or else adds a new
// stream at the end of the root's children; the Writer sorts them again when writing.
void CompoundFile::setStream(const QString &name, const QByteArray &data)
{
    for (CompoundEntry &child : m_root.children) {
        if (!child.isStorage && child.name.compare(name, Qt::CaseInsensitive) == 0) {
            child.data = data;
            return;
        }
    }
    CompoundEntry entry;
    entry.name = name;
    entry.data = data;
    m_root.children.push_back(entry);
}

} // namespace xls
