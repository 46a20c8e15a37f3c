/*
 * Tests drive CompressFiles, DecompressFiles, CheckArchive, IncarcaFisiere and DelDir through real
 * files, in-memory buffers and hand-made devices. initTestCase builds a shared set of source files
 * in m_sources and a small two-member archive, m_goodArchive, which later tests reuse, damage or
 * keep as an older archive. The layout they check is a little-endian 32-bit member count, then for
 * each member a 32-bit name length, the name in Windows-1250 bytes, a 32-bit uncompressed size and
 * a zlib stream whose length is not stored. Failure cases check that an error string comes back
 * and that output folders and older archives are left as they were.
 */
#include "file_helpers.h"
#include "formats/archive/archive.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <cstring>

namespace {

// Rows of a dBase-like table: fixed-width text, repetitive the way real tables are.
QByteArray tableBytes(int records, quint32 seed)
{
    // A fixed seed gives the same table on every run, so archives made in separate calls can be
    // compared byte for byte.
    QRandomGenerator random(seed);
    // A 32-byte block leads the rows: four set bytes followed by 28 zeros.
    QByteArray bytes = QByteArray("\x03\x7A\x0C\x10", 4) + QByteArray(28, '\0');
    static const char *const names[] = {"POPESCU ION", "IONESCU MARIA", "SC AGRO SRL",
                                        "VASILE GHEORGHE", "PRIMARIA COMUNEI"};
    for (int i = 0; i < records; ++i) {
        // Each row is one space plus fields padded to 8, 30 (left-aligned by the negative width),
        // 10 and 6 characters, so every row is 55 bytes and 100000 rows come to 5,500,032 bytes
        // with the leading block.
        const QByteArray row = QStringLiteral(" %1%2%3%4")
                                   .arg(i, 8)
                                   .arg(QString::fromLatin1(names[random.bounded(5)]), -30)
                                   .arg(random.bounded(100000), 10)
                                   .arg(45000 + random.bounded(3000), 6)
                                   .toLatin1();
        bytes += row;
    }
    return bytes;
}

// Seeded bytes spread over all 256 values, which deflate can hardly shrink.
QByteArray randomBytes(int size, quint32 seed)
{
    QRandomGenerator random(seed);
    QByteArray bytes(size, Qt::Uninitialized);
    for (char &c : bytes)
        c = char(random.bounded(256));
    return bytes;
}

// Every integer field in the archive is four bytes in little-endian order.
QByteArray le32(qint32 value)
{
    QByteArray bytes(4, Qt::Uninitialized);
    qToLittleEndian(value, bytes.data());
    return bytes;
}

// A member record built by hand, with a stream from Qt's own zlib call (not our writer).
QByteArray record(const QByteArray &name, const QByteArray &content)
{
    // qCompress puts a 4-byte big-endian size ahead of its zlib stream; mid(4) drops it, so only
    // the raw stream follows the size field, as in the archive.
    return le32(qint32(name.size())) + name + le32(qint32(content.size())) +
           qCompress(content, 9).mid(4);
}

// Hidden and system entries are listed too, sorted by name, so any leftover of any kind makes a
// comparison fail; a missing folder gives an empty list.
QStringList entriesOf(const QString &folder)
{
    return QDir(folder).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

QString unicodeName()
{
    // "Încasări ţ.xls" in Windows-1250 letters
    return QStringLiteral("\u00CEncas\u0103ri \u0163.xls");
}

} // namespace

// QTest runs each private slot as a test case in declaration order, and a slot with a _data twin
// runs once for each row the twin adds.
class ArchiveTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void roundTrip_data();
    void roundTrip();
    void sameBytesWhateverTheThreads();
    void oneEmptyFileAndOneTable();
    void recordLayout();
    void readByPythonZlib();
    void readsPlainZlibArchive();
    void badArchive_data();
    void badArchive();
    void failedMemberRemovesEarlierOnes();
    void plantedLinkIsNotFollowed();
    void readsFromTrickleDevice();
    void failedSaveKeepsOlderArchive_data();
    void failedSaveKeepsOlderArchive();
    void failureHalfWayKeepsOlderArchive();
    void writeErrorIsReported();
    void namesOutsideTheCodePage();
    void listingAndDeleting();

private:
    // Holds the source files for the whole run and is removed when the test object goes away.
    QTemporaryDir m_sources;
    QStringList m_files; // the source files, the empty one among them
    // Two-member archive of TVLO.set and Contract.dbf, made in initTestCase; the known-good input
    // and the older archive that failed saves must leave alone.
    QByteArray m_goodArchive;
};

void ArchiveTest::initTestCase()
{
    QVERIFY(m_sources.isValid());
    const QString dir = m_sources.path();
    // Six sources cover a small table, a multi-block table, an empty file, a name needing
    // Windows-1250 letters, random data and a tiny text file.
    writeFile(dir + "/Contract.dbf", tableBytes(300, 1));
    writeFile(dir + "/Rate.dbf", tableBytes(100000, 2)); // about 5.5 MB: many blocks
    writeFile(dir + "/empty.txt", {});
    writeFile(dir + "/" + unicodeName(), tableBytes(50, 3));
    writeFile(dir + "/noise.bin", randomBytes(200000, 4)); // incompressible
    writeFile(dir + "/TVLO.set", "[CONTOR]\r\nIDCON=12\r\n");
    // Listed sorted by name, then prefixed with the folder to give full paths.
    m_files = QDir(dir).entryList(QDir::Files, QDir::Name);
    for (QString &name : m_files)
        name = dir + "/" + name;
    // 100000 rows of 55 bytes plus the 32-byte lead give 5,500,032 bytes, enough to span many
    // blocks.
    QVERIFY(QFileInfo(dir + "/Rate.dbf").size() > 5'000'000);

    // The buffer writes straight into m_goodArchive, so it holds the archive once CompressFiles
    // returns.
    QBuffer buffer(&m_goodArchive);
    buffer.open(QIODevice::WriteOnly);
    // An empty QString from CompressFiles means success in every test here.
    QCOMPARE(CompressFiles(buffer, {dir + "/TVLO.set", dir + "/Contract.dbf"}), QString());
}

void ArchiveTest::roundTrip_data()
{
    QTest::addColumn<int>("threads");
    QTest::addColumn<qint64>("blockSize");
    QTest::newRow("default") << 0 << qint64(0);
    QTest::newRow("one thread") << 1 << qint64(0);
    // 10007 is prime, so block edges fall on no power of two.
    QTest::newRow("small odd blocks") << 2 << qint64(10007);
    QTest::newRow("64 KiB blocks, three threads") << 3 << qint64(65536);
}

void ArchiveTest::roundTrip()
{
    QFETCH(int, threads);
    QFETCH(qint64, blockSize);
    QTemporaryDir work;
    const QString archive = work.filePath("copie.tvl");

    QList<ArchiveProgress> steps;
    // The fields are threads, block size and a progress callback, in that order; the callback
    // keeps every report for the checks below.
    ArchiveOptions options{threads, blockSize, [&](const ArchiveProgress &p) { steps << p; }};
    QCOMPARE(CompressFiles(archive, m_files, options), QString());
    // The first four bytes are the member count: six sources minus empty.txt give 5.
    QCOMPARE(qFromLittleEndian<qint32>(readFile(archive).constData()), 5); // empty.txt left out

    QVERIFY(!steps.isEmpty());
    // Progress must never go backwards, in bytes or in member index.
    for (qsizetype i = 1; i < steps.size(); ++i) {
        QVERIFY(steps[i].bytesDone >= steps[i - 1].bytesDone);
        QVERIFY(steps[i].member >= steps[i - 1].member);
    }
    // The last report has all bytes done and member 4, the fifth of five counted from zero.
    QCOMPARE(steps.last().bytesDone, steps.last().bytesTotal);
    QCOMPARE(steps.last().member, 4);

    QCOMPARE(CheckArchive(archive), QString());
    const QString out = work.filePath("out");
    int reports = 0;
    // The test does not create out first; DecompressFiles makes it.
    QCOMPARE(DecompressFiles(archive, out, [&](const ArchiveProgress &) { ++reports; }), QString());
    QVERIFY(reports > 0);
    QStringList expected;
    // Each non-empty source must come back byte for byte, and the folder must hold nothing else.
    for (const QString &source : std::as_const(m_files)) {
        const QFileInfo info(source);
        if (info.size() == 0)
            continue;
        expected << info.fileName();
        QVERIFY2(readFile(out + "/" + info.fileName()) == readFile(source),
                 qPrintable(info.fileName()));
    }
    expected.sort();
    QCOMPARE(entriesOf(out), expected);
}

void ArchiveTest::sameBytesWhateverTheThreads()
{
    QByteArray one, two;
    QBuffer first(&one), second(&two);
    first.open(QIODevice::WriteOnly);
    second.open(QIODevice::WriteOnly);
    // One and two threads must give identical archives, so how blocks are cut cannot depend on
    // scheduling.
    QCOMPARE(CompressFiles(first, m_files, {1, 0, {}}), QString());
    QCOMPARE(CompressFiles(second, m_files, {2, 0, {}}), QString());
    QVERIFY(one == two);
    // Cutting into blocks must cost next to nothing against one stream of the whole table.
    const QByteArray table = readFile(m_sources.filePath("Rate.dbf"));
    QByteArray whole;
    QBuffer single(&whole);
    single.open(QIODevice::WriteOnly);
    // A block size of 1 << 30 is far above the 5.5 MB table, so the table goes into a single
    // stream.
    QCOMPARE(CompressFiles(single, {m_sources.filePath("Rate.dbf")}, {1, 1 << 30, {}}), QString());
    QByteArray pieces;
    QBuffer cut(&pieces);
    cut.open(QIODevice::WriteOnly);
    QCOMPARE(CompressFiles(cut, {m_sources.filePath("Rate.dbf")}), QString());
    // Default blocks may cost under 1% more: against a 1,000,000-byte single stream the blocked
    // archive must stay below 1,010,000 bytes.
    QVERIFY2(pieces.size() < whole.size() * 1.01,
             qPrintable(QStringLiteral("%1 vs %2").arg(pieces.size()).arg(whole.size())));
}

void ArchiveTest::oneEmptyFileAndOneTable()
{
    QTemporaryDir work;
    writeFile(work.filePath("gol.txt"), {});
    writeFile(work.filePath("Contract.dbf"), tableBytes(3, 9));
    // The empty file is not listed; only the table comes back.
    const QStringList listed = IncarcaFisiere(work.path());
    QCOMPARE(listed, QStringList{work.filePath("Contract.dbf")});

    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // Even when named explicitly, the empty file is skipped, so the count is 1.
    QCOMPARE(CompressFiles(buffer, {work.filePath("gol.txt"), work.filePath("Contract.dbf")}),
             QString());
    QCOMPARE(qFromLittleEndian<qint32>(bytes.constData()), 1);
}

void ArchiveTest::recordLayout()
{
    QTemporaryDir work;
    const QByteArray content = "abcabcabcabcabc";
    writeFile(work.filePath(unicodeName()), content);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QCOMPARE(CompressFiles(buffer, {work.filePath(unicodeName())}), QString());

    const QByteArray name = "\xCE"
                            "ncas\xE3ri \xFE.xls"; // Windows-1250 bytes
    // Offsets follow the layout: count at 0, name length at 4, name at 8, size at 8 + L, stream at
    // 12 + L; the 14-byte name puts the stream at 26.
    QCOMPARE(bytes.left(4), le32(1));
    QCOMPARE(bytes.mid(4, 4), le32(qint32(name.size())));
    QCOMPARE(bytes.mid(8, name.size()), name);
    QCOMPARE(bytes.mid(8 + name.size(), 4), le32(qint32(content.size())));
    const QByteArray stream = bytes.mid(12 + name.size());
    QCOMPARE(stream.left(2), QByteArray("\x78\xDA"));
    // qUncompress wants the expected size in front; the stream must end exactly at the end.
    QByteArray sized(4, Qt::Uninitialized);
    // qUncompress reads its size prefix big-endian; here it is 15, the length of the content.
    qToBigEndian(quint32(content.size()), sized.data());
    QCOMPARE(qUncompress(sized + stream), content);
}

void ArchiveTest::readByPythonZlib()
{
    SKIP_WITHOUT_PYTHON();
    QTemporaryDir work;
    const QString archive = work.filePath("copie.tvl");
    // Two threads and 100000-byte blocks make the large members from many joined pieces.
    QCOMPARE(CompressFiles(archive, m_files, {2, 100000, {}}), QString());

    // Walks the members with Python's zlib: the stream length is not stored, so each member
    // ends where the decompressor says its stream ended.
    const QString script = QStringLiteral(R"(
import hashlib, struct, sys, zlib
data = open(sys.argv[1], 'rb').read()
n, = struct.unpack_from('<i', data, 0)
pos = 4
for _ in range(n):
    l, = struct.unpack_from('<i', data, pos); pos += 4
    name = data[pos:pos + l].decode('cp1250'); pos += l
    s, = struct.unpack_from('<i', data, pos); pos += 4
    d = zlib.decompressobj()
    out = d.decompress(data[pos:])
    assert d.eof and len(out) == s, name
    pos = len(data) - len(d.unused_data)
    sys.stdout.buffer.write(('%s %d %s\n' % (name, s, hashlib.sha256(out).hexdigest())).encode('utf-8'))
assert pos == len(data)
)");
    QProcess python;
    // The script goes in with -c, and the archive path becomes sys.argv[1].
    python.start(QStringLiteral("python3"), {QStringLiteral("-c"), script, archive});
    QVERIFY(python.waitForFinished(60000));
    // A failed assert in the script gives a nonzero exit code, and its stderr becomes the failure
    // message.
    QVERIFY2(python.exitCode() == 0, python.readAllStandardError().constData());

    QStringList expected;
    // One line per non-empty source with name, size and SHA-256 hex; the comparison needs the
    // archive to keep the members in the order of m_files.
    for (const QString &source : std::as_const(m_files)) {
        const QByteArray content = readFile(source);
        if (content.isEmpty())
            continue;
        expected << QStringLiteral("%1 %2 %3")
                        .arg(QFileInfo(source).fileName())
                        .arg(content.size())
                        .arg(QString::fromLatin1(
                            QCryptographicHash::hash(content, QCryptographicHash::Sha256).toHex()));
    }
    QCOMPARE(QString::fromUtf8(python.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts),
             expected);
}

void ArchiveTest::readsPlainZlibArchive()
{
    // Written by make_plain_zlib.py beside it: one zlib.compress() stream per member.
    const QString fixture = QStringLiteral(TARVELO_TEST_DATA "/archive/plain_zlib.tvl");
    QTemporaryDir work;
    // The fixture comes from outside this writer, so reading must not depend on how our pieces are
    // joined.
    QCOMPARE(DecompressFiles(fixture, work.path()), QString());
    QCOMPARE(entriesOf(work.path()),
             (QStringList{"Contract.dbf", "TVLO.set", QStringLiteral("\u0162ar\u0103.txt")}));
    QByteArray contract;
    // Rebuilds the expected Contract.dbf: 2000 lines, each a 6-wide number, fixed text and CRLF.
    for (int i = 0; i < 2000; ++i)
        contract += QStringLiteral("%1 CONTRACT CONCESIUNE\r\n").arg(i, 6).toLatin1();
    QCOMPARE(readFile(work.filePath("Contract.dbf")), contract);
    QCOMPARE(readFile(work.filePath("TVLO.set")), QByteArray("[CONTOR]\r\nIDCON=7\r\n"));
    QCOMPARE(readFile(work.filePath(QStringLiteral("\u0162ar\u0103.txt"))), QByteArray("x"));
}

void ArchiveTest::badArchive_data()
{
    QTest::addColumn<QByteArray>("archive");
    const QByteArray good = m_goodArchive;
    const QByteArray hello = "hello hello hello";
    const QByteArray one = record("a.txt", hello);
    const QByteArray stream = qCompress(hello, 9).mid(4);
    // One member a.txt over the stream of the 17-byte hello text, with only the size field
    // varying.
    const auto withSize = [&](qint32 size) {
        return le32(1) + le32(5) + "a.txt" + le32(size) + stream;
    };

    // Every row is an archive that both CheckArchive and DecompressFiles must refuse.
    QTest::newRow("empty file") << QByteArray();
    QTest::newRow("half a count") << QByteArray("\x01\x00", 2);
    // One member with a long name, so the cuts below pass the count check and end inside.
    const QByteArray longName = "Contract_concesiune_2026.dbf";
    const QByteArray single = le32(1) + record(longName, hello);
    // The name is 28 bytes, so cutting at 4 + 4 + 20 leaves 8 of them missing; the next row leaves
    // 2 of the 4 size bytes.
    QTest::newRow("cut in a name") << single.left(4 + 4 + 20);
    QTest::newRow("cut in a size") << single.left(4 + 4 + longName.size() + 2);
    QTest::newRow("cut in a stream") << good.left(good.size() / 2);
    // chopped(1) drops the last byte of the stream's closing checksum.
    QTest::newRow("last check byte missing") << good.chopped(1);
    // Counts of zero, negative, huge, one over and one under the members present; the last leaves
    // a whole extra member after the counted ones.
    QTest::newRow("N = 0") << le32(0) + one;
    QTest::newRow("N = -1") << le32(-1) + one;
    QTest::newRow("N more than the file holds") << le32(1000000) + one;
    QTest::newRow("N one more than present") << le32(2) + one;
    QTest::newRow("N one less than present") << le32(1) + one + one;
    QTest::newRow("L = 0") << le32(1) + le32(0) + le32(5) + stream;
    QTest::newRow("L negative") << le32(1) + le32(-4) + one;
    QTest::newRow("L = 256") << le32(1) + record(QByteArray(256, 'a'), hello);
    // The name length points far past the end of the data.
    QTest::newRow("L of 2 GB") << le32(1) + le32(0x7FFFFFFF) + "a.txt" + le32(17) + stream;
    // Names with a path separator, a drive colon, dot entries or a control byte are all refused.
    QTest::newRow("slash") << le32(1) + record("../evil.txt", hello);
    QTest::newRow("inner slash") << le32(1) + record("sub/evil.txt", hello);
    QTest::newRow("backslash") << le32(1) + record("..\\evil.txt", hello);
    QTest::newRow("drive colon") << le32(1) + record("C:evil.txt", hello);
    QTest::newRow("dot") << le32(1) + record(".", hello);
    QTest::newRow("dot dot") << le32(1) + record("..", hello);
    QTest::newRow("control byte") << le32(1) + record(QByteArray("a\0b", 3), hello);
    QTest::newRow("S = 0") << withSize(0);
    QTest::newRow("S negative") << withSize(-17);
    QTest::newRow("S of gigabytes") << withSize(2000000000);
    // 16 and 18 are one off the 17 bytes the stream inflates to.
    QTest::newRow("S one short") << withSize(16);
    QTest::newRow("S one over") << withSize(18);
    QByteArray damaged = withSize(17);
    // Index 19 is the first byte after the two-byte zlib header.
    damaged[4 + 4 + 5 + 4 + 2] = char(0xFF); // first deflate block of the reserved type
    QTest::newRow("damaged stream") << damaged;
    QByteArray badCheck = good;
    // Flipping the low bit of the last byte breaks the checksum at the stream's end.
    badCheck[badCheck.size() - 1] = char(badCheck[badCheck.size() - 1] ^ 0x01);
    QTest::newRow("wrong Adler-32") << badCheck;
    QByteArray header = withSize(17);
    header[4 + 4 + 5 + 4 + 1] = char(0xDB); // header check no longer a multiple of 31
    QTest::newRow("bad zlib header") << header;
    QTest::newRow("preset dictionary")
        << le32(1) + le32(5) + "a.txt" + le32(17) + QByteArray("\x78\xF9\0\0\0\x01", 6) + stream;
    QTest::newRow("garbage") << randomBytes(5000, 77);
    // A count of 3 is small enough to pass a plausibility check, so the refusal has to come from
    // the random bytes.
    QTest::newRow("garbage after a small count") << le32(3) + randomBytes(5000, 78);
}

void ArchiveTest::badArchive()
{
    QFETCH(QByteArray, archive);
    // keep.txt is a sibling that must survive; after the failure out may exist but must be empty.
    QTemporaryDir parent;
    writeFile(parent.filePath("keep.txt"), "keep");
    const QString folder = parent.filePath("out");

    // Separate buffers, so that each reader starts at offset zero.
    QBuffer check(&archive);
    check.open(QIODevice::ReadOnly);
    QVERIFY(!CheckArchive(check).isEmpty());

    QBuffer buffer(&archive);
    buffer.open(QIODevice::ReadOnly);
    const QString error = DecompressFiles(buffer, folder);
    QVERIFY(!error.isEmpty());
    QCOMPARE(entriesOf(parent.path()), (QStringList{"keep.txt", "out"}));
    QCOMPARE(readFile(parent.filePath("keep.txt")), QByteArray("keep"));
    QCOMPARE(entriesOf(folder), QStringList());
}

void ArchiveTest::failedMemberRemovesEarlierOnes()
{
    // The first member is whole; the second loses two bytes inside its stream.
    const QByteArray archive =
        le32(2) + record("a.txt", "first") + record("b.txt", "second").chopped(2);
    QTemporaryDir parent;
    writeFile(parent.filePath("old.txt"), "old");
    const QString path = parent.filePath("bad.tvl");
    writeFile(path, archive);
    QVERIFY(!DecompressFiles(path, parent.path()).isEmpty());
    // a.txt, written before the failure, must be gone, while files already in the folder stay.
    QCOMPARE(entriesOf(parent.path()), (QStringList{"bad.tvl", "old.txt"}));
}

void ArchiveTest::plantedLinkIsNotFollowed()
{
#ifndef Q_OS_UNIX
    // QSKIP returns from the test, so what follows runs only on Unix.
    QSKIP("QFile::link makes shortcuts here, not symbolic links");
#endif
    QTemporaryDir parent;
    const QString outside = parent.filePath("outside.txt");
    writeFile(outside, "untouched");
    const QString folder = parent.filePath("out");
    QVERIFY(QDir().mkpath(folder));
    // A symbolic link sits under the name the archive is about to write.
    QVERIFY(QFile::link(outside, folder + "/a.txt"));

    QByteArray archive = le32(1) + record("a.txt", "new content");
    QBuffer buffer(&archive);
    buffer.open(QIODevice::ReadOnly);
    // Writing replaces the link with a regular file, and the link's target keeps its old content.
    QCOMPARE(DecompressFiles(buffer, folder), QString());
    QCOMPARE(readFile(outside), QByteArray("untouched"));
    QVERIFY(!QFileInfo(folder + "/a.txt").isSymLink());
    QCOMPARE(readFile(folder + "/a.txt"), QByteArray("new content"));
}

// A sequential device that hands out a few bytes per read, so record fields and streams
// straddle every read boundary and the archive's size is unknown in advance.
class TrickleDevice : public QIODevice
{
public:
    // The device opens itself read-only on construction.
    explicit TrickleDevice(QByteArray bytes) : m_bytes(std::move(bytes))
    {
        open(QIODevice::ReadOnly);
    }
    // Sequential, so callers cannot seek or learn the total size.
    bool isSequential() const override { return true; }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        // At most 7 bytes per read, which never lines up with 4-byte fields: a 30-byte archive
        // comes as 7, 7, 7, 7, 2, then 0 at the end.
        const qint64 n = std::min({maxSize, qint64(7), qint64(m_bytes.size() - m_at)});
        std::memcpy(data, m_bytes.constData() + m_at, size_t(n));
        m_at += n;
        return n;
    }
    // Writing is refused with -1.
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    QByteArray m_bytes;
    qsizetype m_at = 0;
};

void ArchiveTest::readsFromTrickleDevice()
{
    QTemporaryDir out;
    TrickleDevice good(m_goodArchive);
    QCOMPARE(DecompressFiles(good, out.path()), QString());
    QCOMPARE(entriesOf(out.path()), (QStringList{"Contract.dbf", "TVLO.set"}));
    QCOMPARE(readFile(out.filePath("Contract.dbf")), readFile(m_sources.filePath("Contract.dbf")));
    QCOMPARE(readFile(out.filePath("TVLO.set")), readFile(m_sources.filePath("TVLO.set")));

    TrickleDevice cut(m_goodArchive.chopped(3));
    QVERIFY(!CheckArchive(cut).isEmpty());
    // The count says 3, but only two members follow.
    TrickleDevice tooMany(le32(3) + m_goodArchive.mid(4));
    QVERIFY(!DecompressFiles(tooMany, out.filePath("second")).isEmpty());
    // The failed read leaves the second folder empty or absent.
    QCOMPARE(entriesOf(out.filePath("second")), QStringList());
}

void ArchiveTest::failedSaveKeepsOlderArchive_data()
{
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QString>("error");
    // %1 is filled below with the second path in native separators.
    QTest::newRow("a missing file")
        << QStringList{"Contract.dbf", "lipsa.dbf"} << QStringLiteral("Fisierul %1 nu exista.");
    QTest::newRow("nothing but an empty file")
        << QStringList{"empty.txt"} << QStringLiteral("Nu exista fisiere de salvat.");
    QTest::newRow("no file") << QStringList{} << QStringLiteral("Nu exista fisiere de salvat.");
}

void ArchiveTest::failedSaveKeepsOlderArchive()
{
    QFETCH(QStringList, files);
    QFETCH(QString, error);
    QTemporaryDir work;
    const QString archive = work.filePath("14122026_0.TVL");
    // An older archive already sits at the target path and must come through each failure
    // unchanged.
    writeFile(archive, m_goodArchive);
    for (QString &file : files)
        file = m_sources.filePath(file);
    const QString result = CompressFiles(archive, files);
    QCOMPARE(result,
             error.contains("%1") ? error.arg(QDir::toNativeSeparators(files.value(1))) : error);
    QCOMPARE(readFile(archive), m_goodArchive);
    // No temporary or partial file may remain beside the archive.
    QCOMPARE(entriesOf(work.path()), QStringList{"14122026_0.TVL"});

    // The archive's parent folder does not exist: the save fails, and the folder is not created.
    QVERIFY(!CompressFiles(work.filePath("lipsa/copie.tvl"), m_files).isEmpty());
    QVERIFY(!QFileInfo::exists(work.filePath("lipsa")));
}

void ArchiveTest::failureHalfWayKeepsOlderArchive()
{
    QTemporaryDir work;
    const QString big = work.filePath("a.dbf");
    const QString small = work.filePath("b.dbf");
    // A copy of the big table, so compressing it gives several progress reports.
    QVERIFY(QFile::copy(m_sources.filePath("Rate.dbf"), big));
    writeFile(small, QByteArray(1000, 'b'));
    const QString archive = work.filePath("copie.tvl");
    writeFile(archive, m_goodArchive);

    // The second file shrinks while the first is being compressed: the save stops half way.
    ArchiveOptions options;
    options.threads = 1;
    int calls = 0;
    // The first report shrinks b.dbf from 1000 to 10 bytes while a.dbf is still being written.
    options.progress = [&](const ArchiveProgress &) {
        if (calls++ == 0)
            QFile::resize(small, 10);
    };
    QCOMPARE(CompressFiles(archive, {big, small}, options),
             QStringLiteral("Fisierul %1 s-a modificat in timpul salvarii.")
                 .arg(QDir::toNativeSeparators(small)));
    QVERIFY(calls > 0);
    // The older archive is intact and nothing else was left in the folder.
    QCOMPARE(readFile(archive), m_goodArchive);
    QCOMPARE(entriesOf(work.path()), (QStringList{"a.dbf", "b.dbf", "copie.tvl"}));
}

// Accepts a set number of bytes, then fails like a full disk.
class FailDevice : public QIODevice
{
public:
    // room is the total number of bytes accepted before writes start failing.
    explicit FailDevice(qint64 room) : m_room(room) { open(QIODevice::WriteOnly); }

protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *, qint64 size) override
    {
        // A write larger than what is left is refused whole: with room 100, a 60-byte write leaves
        // 40, and a following 50-byte write fails.
        if (size > m_room) {
            setErrorString(QStringLiteral("disc plin"));
            return -1;
        }
        m_room -= size;
        return size;
    }

private:
    qint64 m_room;
};

void ArchiveTest::writeErrorIsReported()
{
    // Room 0 fails on the very first write; larger rooms move the failure later into the output.
    for (const qint64 room : {qint64(0), qint64(3), qint64(100), qint64(400000)}) {
        FailDevice device(room);
        // A fixed prefix followed by the device's error string.
        QCOMPARE(CompressFiles(device, m_files), QStringLiteral("Nu pot scrie arhiva: disc plin"));
    }
}

void ArchiveTest::namesOutsideTheCodePage()
{
    QTemporaryDir work;
    // Comma-below letters travel as the cedilla letters Windows-1250 has.
    writeFile(work.filePath(QStringLiteral("Pia\u021Ba \u0218.txt")), "x");
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QCOMPARE(CompressFiles(buffer, IncarcaFisiere(work.path())), QString());
    buffer.close();
    buffer.open(QIODevice::ReadOnly);
    QTemporaryDir out;
    QCOMPARE(DecompressFiles(buffer, out.path()), QString());
    // The restored name differs from the saved one in those two letters.
    QCOMPARE(entriesOf(out.path()), QStringList{QStringLiteral("Pia\u0163a \u015E.txt")});

    const QString foreign = work.filePath(QStringLiteral("\u6587\u4EF6.txt"));
    writeFile(foreign, "x");
    QByteArray unused;
    QBuffer second(&unused);
    second.open(QIODevice::WriteOnly);
    // A name with no Windows-1250 form stops the whole save with this message.
    QCOMPARE(CompressFiles(second, {foreign}),
             QStringLiteral("Numele fisierului %1 nu poate fi pus in arhiva.")
                 .arg(QDir::toNativeSeparators(foreign)));
}

void ArchiveTest::listingAndDeleting()
{
    QTemporaryDir work;
    const QString dir = work.filePath("Data");
    QVERIFY(QDir().mkpath(dir + "/sub/deeper"));
    writeFile(dir + "/rate.dbf", "r");
    writeFile(dir + "/Contract.dbf", "c");
    writeFile(dir + "/gol.txt", {});
    writeFile(dir + "/.ascuns", "h");
    writeFile(dir + "/sub/deeper/x.txt", "x");
#ifdef Q_OS_UNIX
    // On Unix a link to rate.dbf is added, and the listing must leave it out.
    QVERIFY(QFile::link(dir + "/rate.dbf", dir + "/link.dbf")); // links are not regular files
#endif
    // Only regular, non-empty files at the top level, hidden ones included, sorted by name;
    // subfolders are not entered.
    QCOMPARE(IncarcaFisiere(dir),
             (QStringList{dir + "/.ascuns", dir + "/Contract.dbf", dir + "/rate.dbf"}));
    // A missing folder and an empty path both give an empty list.
    QCOMPARE(IncarcaFisiere(work.filePath("lipsa")), QStringList());
    QCOMPARE(IncarcaFisiere(QString()), QStringList());

    // Empty, blank and root paths are refused with false, and the data folder stays.
    QVERIFY(!DelDir(QString()));
    QVERIFY(!DelDir(QStringLiteral("  ")));
    QVERIFY(!DelDir(QStringLiteral("/")));
    QVERIFY(QFileInfo::exists(dir));
#ifdef Q_OS_UNIX
    QVERIFY(QFile::link(dir, work.filePath("legatura")));
    // Deleting a link to the folder removes only the link; the folder's files keep their content.
    QVERIFY(DelDir(work.filePath("legatura")));
    QVERIFY(!QFileInfo(work.filePath("legatura")).isSymLink());
    QCOMPARE(readFile(dir + "/Contract.dbf"), QByteArray("c"));
#endif
    // The real folder goes with its subfolders and hidden file, leaving work empty.
    QVERIFY(DelDir(dir));
    QVERIFY(!QFileInfo::exists(dir));
    QCOMPARE(entriesOf(work.path()), QStringList());
}

QTEST_GUILESS_MAIN(ArchiveTest)
#include "archive_test.moc"
