/*
 * Feeds damaged XLS bytes to XlsWorkbook::fromBytes and checks that each input is either refused
 * with an error text or opened into a workbook that can still be read, changed and saved.
 * refused_data builds each case from the register template file given by goodFile, patching
 * compound file header fields, FAT entries, directory entries or Workbook stream records. It also
 * adds hand-made workbooks from rawWorkbook that each hold one faulty record, and refused expects
 * every such row to fail. The other two tests sweep through cut-off prefixes and random byte
 * changes, where opening is optional but a crash or a silent failure is not.
 */
#include "formats/xls/xls_workbook.h"
#include "xls_test_support.h"

#include <QFile>
#include <QRandomGenerator>
#include <QTest>

using namespace xls;
using namespace xlstest;

namespace {

// The register template written out as a complete file; every patched case starts from a fresh
// copy of these bytes.
QByteArray goodFile()
{
    XlsBuilder b = registerTemplate();
    return b.toBytes(nullptr);
}

// With 512-byte sectors the first 512 bytes hold the header, so sector n begins one sector further
// on: sector 0 at 512, sector 3 at 2048.
qsizetype sectorOffset(quint32 sector)
{
    return qsizetype(sector + 1) * 512;
}

// Position of the directory entry named `name` in a file written by our writer.
qsizetype directoryEntry(const QByteArray &file, const QString &name)
{
    // The header's first directory sector. Only the four 128-byte entries in that one sector are
    // searched, which is enough for the few streams the writer makes.
    const qsizetype dir = sectorOffset(u32(file, 0x30));
    for (int i = 0; i < 4; ++i) {
        const qsizetype at = dir + 128 * i;
        QString entry;
        // The 16-bit field at 0x40 is the name's byte length including its terminating null. For
        // "Workbook" it is 18, so c runs from 0 to 14 and reads 8 characters.
        for (int c = 0; c + 1 < u16(file, at + 0x40) - 2; c += 2)
            entry.append(QChar(u16(file, at + c)));
        if (entry == name)
            return at;
    }
    // -1 when no entry in the searched sector matches.
    return -1;
}

QByteArray withStream(const QByteArray &stream, const QString &name = QStringLiteral("Workbook"))
{
    CompoundFile file;
    file.setStream(name, stream);
    return file.toBytes();
}

// The Workbook stream cut a few bytes before its last EOF, inside the record before it.
QByteArray cutStream()
{
    // The undamaged Workbook stream, taken back out of the container.
    const QByteArray stream =
        *CompoundFile::fromBytes(goodFile(), nullptr)->stream(QStringLiteral("Workbook"));
    qsizetype lastEof = 0;
    // Walks records by their 4-byte header (type, then body size), stops at a zero type, and
    // remembers the start of the last EOF seen.
    for (qsizetype pos = 0; pos + 4 <= stream.size() && u16(stream, pos) != 0;
         pos += 4 + u16(stream, pos + 2))
        if (u16(stream, pos) == rt::Eof)
            lastEof = pos;
    // Cutting 3 bytes before that EOF drops the EOF itself and the tail of the record before it.
    return stream.left(lastEof - 3);
}

} // namespace

class XlsDamagedInputTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void refused_data();
    void refused();
    void everyTruncationIsHandled();
    void randomDamageNeverCrashes();
};

void XlsDamagedInputTest::refused_data()
{
    QTest::addColumn<QByteArray>("bytes");
    const QByteArray good = goodFile();
    // Header fields of the good file: 0x4C holds the first FAT sector and 0x30 the first directory
    // sector.
    const quint32 fatSector = u32(good, 0x4C);
    const quint32 dirSector = u32(good, 0x30);

    QTest::newRow("empty") << QByteArray();
    QTest::newRow("text") << QByteArray("Acesta nu este un registru.");
    QTest::newRow("zeros") << QByteArray(4096, '\0');
    QTest::newRow("header only") << good.left(512);
    QTest::newRow("half a file") << good.left(good.size() / 2);

    QByteArray badFat = good;
    // A FAT sector number far past the end of any test file.
    put32(badFat, 0x4C, 0x7FFFFFF0);
    QTest::newRow("FAT sector outside the file") << badFat;

    QByteArray fatCount = good;
    // 0x2C holds the number of FAT sectors.
    put32(fatCount, 0x2C, 0x00FFFFFF);
    QTest::newRow("FAT count larger than the file") << fatCount;

    QByteArray loop = good;
    // The FAT entry of the directory's first sector is made to name that same sector, so following
    // the chain never ends. This assumes that entry lies in the first FAT sector.
    put32(loop, sectorOffset(fatSector) + 4 * dirSector, dirSector);
    QTest::newRow("directory chain loops on itself") << loop;

    QByteArray freeLink = good;
    // 0xFFFFFFFF marks a free sector, which may not appear inside a chain.
    put32(freeLink, sectorOffset(fatSector) + 4 * dirSector, 0xFFFFFFFF);
    QTest::newRow("chain runs into a free sector") << freeLink;

    QByteArray size = good;
    // 0x78 in a directory entry is the stream size.
    put32(size, directoryEntry(good, QStringLiteral("Workbook")) + 0x78, 0x7FFFFFFF);
    QTest::newRow("stream larger than the file") << size;

    QByteArray longer = good;
    const qsizetype entry = directoryEntry(good, QStringLiteral("Workbook"));
    // Keeps the real chain but claims 4096 more bytes than its sectors hold.
    put32(longer, entry + 0x78, u32(good, entry + 0x78) + 4096);
    QTest::newRow("stream longer than its chain") << longer;

    QByteArray treeLoop = good;
    const qsizetype rootAt = sectorOffset(dirSector);
    // 0x44 is the entry's left sibling link. Pointing it at the root entry's child (field 0x4C)
    // lets the tree walk reach an entry it has already visited.
    put32(treeLoop, entry + 0x44, quint32(u32(good, rootAt + 0x4C)));
    QTest::newRow("directory tree loops") << treeLoop;

    QTest::newRow("no workbook stream")
        << withStream(QByteArray(5000, 'x'), QStringLiteral("Altceva"));
    // A well-formed container whose stream is named "Book" instead of "Workbook".
    QTest::newRow("Excel 95 book") << withStream(QByteArray(5000, 'x'), QStringLiteral("Book"));
    QTest::newRow("workbook cut inside a record") << withStream(cutStream());
    QTest::newRow("workbook stream of garbage") << withStream(QByteArray(6000, char(0x5A)));
    // The third argument is the BOF version word.
    QTest::newRow("BIFF5 workbook") << rawWorkbook({}, {}, 0x0500);
    QTest::newRow("password protected")
        << rawWorkbook({}, {}, 0x0600, {Record{rt::FilePass, QByteArray(54, '\0')}});

    // Keeps the row and the first column (3) of a cell body, then adds one 6-byte cell of zeros: a
    // format index and an RK value.
    QByteArray mulrk = cellRecordBody(0, 3, 15).left(4);
    mulrk += QByteArray(6, '\0');
    append16(mulrk, 9); // says column 9, holds one cell
    QTest::newRow("MULRK with wrong last column") << rawWorkbook({Record{rt::MulRk, mulrk}});
    // The 6-byte cell header plus 14 zero bytes for the cached result, flags and reserved field,
    // then a token length of 200 with no tokens after it.
    QByteArray formula = cellRecordBody(0, 0, 15) + QByteArray(14, '\0');
    append16(formula, 200);
    QTest::newRow("formula longer than its record") << rawWorkbook({Record{rt::Formula, formula}});
    // Only the 6-byte cell header, without the 8-byte value.
    QTest::newRow("number cut short")
        << rawWorkbook({Record{rt::Number, cellRecordBody(0, 0, 15)}});
    // Column 300 lies beyond the 256 columns a sheet can have.
    QTest::newRow("column past IV") << rawWorkbook({Record{rt::Blank, cellRecordBody(0, 300, 15)}});
    QTest::newRow("string result without a cell")
        << rawWorkbook({Record{rt::String, QByteArray(4, '\0')}});
    QByteArray sst;
    // Total and unique string counts, then a string that claims 50 eight-bit characters but holds
    // only 5.
    append32(sst, 1);
    append32(sst, 1);
    append16(sst, 50);
    sst.append(char(0));
    sst.append("short");
    QTest::newRow("string table cut short") << rawWorkbook({}, {}, 0x0600, {Record{rt::Sst, sst}});

    // A string whose header says more follows (rich-text runs, extended data) but whose
    // record, and the whole table, end right after its flags.
    for (const auto &[name, flags] :
         {std::pair{"string header ends with the table, runs", 0x08},
          std::pair{"string header ends with the table, extended", 0x04},
          std::pair{"string header ends with the table, both", 0x0C}}) {
        // Both counts are 1 and the string has 5 characters, but only its flags byte follows.
        QByteArray headerOnly;
        append32(headerOnly, 1);
        append32(headerOnly, 1);
        append16(headerOnly, 5);
        headerOnly.append(char(flags));
        QTest::newRow(name) << rawWorkbook({}, {}, 0x0600, {Record{rt::Sst, headerOnly}});
    }
    QByteArray headerThenShortContinue;
    append32(headerThenShortContinue, 1);
    append32(headerThenShortContinue, 1);
    append16(headerThenShortContinue, 5);
    headerThenShortContinue.append(char(0x08));
    // The same header, followed by a CONTINUE record of a single byte.
    QTest::newRow("string header runs into a short CONTINUE") << rawWorkbook(
        {}, {}, 0x0600,
        {Record{rt::Sst, headerThenShortContinue}, Record{rt::Continue, QByteArray(1, '\1')}});
    QFile kept(QStringLiteral(TARVELO_TEST_DATA "/xls/sst_header_at_record_end.xls"));
    // A QVERIFY failure in a data function stops the whole test if the kept file cannot be read.
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QTest::newRow("kept regression file") << kept.readAll();
}

void XlsDamagedInputTest::refused()
{
    QFETCH(QByteArray, bytes);
    QString error;
    const auto book = XlsWorkbook::fromBytes(bytes, &error);
    // Both a null workbook and a message are required; a null result without a message fails the
    // row.
    QVERIFY(!book);
    QVERIFY(!error.isEmpty());
}

void XlsDamagedInputTest::everyTruncationIsHandled()
{
    // A file cut anywhere gives a workbook or an error text, never a crash.
    const QByteArray good = goodFile();
    int refused = 0;
    // Tries every 61st prefix length, starting at 0, so the cuts land at many places in the
    // header, the directory and the stream sectors.
    for (qsizetype length = 0; length < good.size(); length += 61) {
        QString error;
        const auto book = XlsWorkbook::fromBytes(good.left(length), &error);
        QVERIFY(book || !error.isEmpty());
        refused += book ? 0 : 1;
    }
    // At least one prefix must be refused; length 0 is always among those tried.
    QVERIFY(refused > 0);
}

void XlsDamagedInputTest::randomDamageNeverCrashes()
{
    const QByteArray good = goodFile();
    // A fixed seed makes the 1500 rounds the same on every run, so a failure can be reproduced.
    QRandomGenerator random(20240611);
    int opened = 0;
    for (int round = 0; round < 1500; ++round) {
        QByteArray bytes = good;
        // Each round changes one to eight bytes, each set to a random value at a random position;
        // the same position may be hit twice.
        const int changes = 1 + int(random.bounded(8));
        for (int c = 0; c < changes; ++c)
            bytes[random.bounded(int(bytes.size()))] = char(random.bounded(256));
        QString error;
        auto book = XlsWorkbook::fromBytes(bytes, &error);
        QVERIFY(book || !error.isEmpty());
        if (!book)
            continue;
        ++opened;
        // Whatever opens can be used and saved.
        for (int r = 0; r < qMin(book->usedRowCount(), 20); ++r)
            for (int col = 0; col < qMin(book->usedColumnCount(), 20); ++col)
                book->cellText(r, col);
        // A damaged workbook may refuse a change; what it took must still save.
        static_cast<void>(book->insertRowCopies(6, 6, 6, 2));
        // The results of these edits are ignored because a damaged workbook may refuse them. Only
        // the save below has to succeed.
        static_cast<void>(book->deleteRows(6, 1));
        static_cast<void>(book->setCellText(0, 0, QStringLiteral("x")));
        QVERIFY(!book->toBytes(&error).isEmpty());
    }
    // At least one damaged copy has to open, so the use-and-save path above is really exercised.
    QVERIFY(opened > 0);
}

// No QApplication is created, since the tests use only non-GUI classes.
QTEST_APPLESS_MAIN(XlsDamagedInputTest)
#include "xls_damaged_input_test.moc"
