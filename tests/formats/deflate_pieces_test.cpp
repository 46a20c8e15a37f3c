/*
 * Tests the piecewise deflate helpers: zlibStreamHeader, deflateBlock, combineAdler,
 * zlibStreamTrailer and endAsSyncFlush. joinedStream compresses an input piece by piece and joins
 * the pieces between a header and a trailer, keeping a running Adler-32, and inflatedByZlib checks
 * with zlib that the result is exactly one complete stream equal to the input. The cases vary
 * piece sizes and kinds of data, sweep many short lengths so the last piece ends at different bit
 * positions, and feed endAsSyncFlush streams it must refuse.
 */
#include "formats/archive/parallel_deflate.h"

#include <QRandomGenerator>
#include <QTest>

#include <zlib.h>

namespace {

QByteArray randomBytes(qsizetype size, quint32 seed)
{
    QRandomGenerator random(seed);
    QByteArray bytes(size, Qt::Uninitialized);
    for (char &c : bytes)
        c = char(random.bounded(256));
    return bytes;
}

// Rows of a dBase-like table: fixed-width text that compresses the way real tables do.
QByteArray tableRows(int rows)
{
    QByteArray bytes;
    for (int i = 0; i < rows; ++i)
        bytes += QStringLiteral(" %1POPESCU ION%2 %3")
                     .arg(i, 8)
                     .arg(i % 977, 10)
                     .arg(45000 + i % 3000, 6)
                     .toLatin1();
    return bytes;
}

// Compresses `input` in pieces of `pieceSize` bytes (the last takes what is left) and joins
// them as the archive writer does.
QByteArray joinedStream(const QByteArray &input, qsizetype pieceSize)
{
    QByteArray stream = zlibStreamHeader();
    // Adler-32 starts from 1 by its definition.
    quint32 adler = 1;
    qsizetype at = 0;
    // A do-while, so empty input still makes one last piece and the stream stays valid.
    do {
        // For 60001 bytes in pieces of 20000 the lengths are 20000, 20000, 20000 and 1, and the
        // piece is last once at + length reaches the size.
        const qsizetype length = std::min(pieceSize, input.size() - at);
        const bool last = at + length == input.size();
        const DeflatedBlock piece = deflateBlock(input.mid(at, length), last);
        if (!piece.error.isEmpty())
            qFatal("piece failed: %s", qPrintable(piece.error));
        // Each piece but the last must end as a sync flush does, so the next piece can follow on a
        // byte boundary.
        if (!last && !piece.data.endsWith(QByteArray("\x00\x00\xFF\xFF", 4)))
            qFatal("a piece before the last does not end as a sync flush does");
        stream += piece.data;
        // Folds the piece into the running checksum so the trailer covers the whole input.
        adler = combineAdler(adler, piece);
        at += length;
    } while (at < input.size());
    return stream + zlibStreamTrailer(adler);
}

// What zlib makes of the stream; empty `error` only when it is one complete stream with
// nothing after it.
QByteArray inflatedByZlib(const QByteArray &stream, qsizetype expected, QString &error)
{
    z_stream z{};
    if (inflateInit(&z) != Z_OK) {
        error = QStringLiteral("inflateInit");
        return {};
    }
    // One byte beyond the expected size lets an overlong result show in the size compare.
    QByteArray out(expected + 1, '\0');
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(stream.constData()));
    z.avail_in = uInt(stream.size());
    z.next_out = reinterpret_cast<Bytef *>(out.data());
    z.avail_out = uInt(out.size());
    // With the whole stream given at once, Z_FINISH must reach Z_STREAM_END in this single call.
    const int ret = inflate(&z, Z_FINISH);
    if (ret != Z_STREAM_END)
        error = QStringLiteral("inflate returned %1 (%2)")
                    .arg(ret)
                    .arg(QString::fromLatin1(z.msg ? z.msg : ""));
    else if (z.avail_in != 0)
        error = QStringLiteral("%1 bytes after the stream").arg(z.avail_in);
    // Keeps only what zlib actually produced.
    out.truncate(qsizetype(z.total_out));
    inflateEnd(&z);
    return out;
}

} // namespace

class DeflatePiecesTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void joinedPiecesInflateToTheInput_data();
    void joinedPiecesInflateToTheInput();
    void everyEndingBitJoins();
    void endAsSyncFlushRefusesWhatIsNotOneStream_data();
    void endAsSyncFlushRefusesWhatIsNotOneStream();
};

void DeflatePiecesTest::joinedPiecesInflateToTheInput_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<qsizetype>("pieceSize");
    const QByteArray rows = tableRows(6000);
    QTest::newRow("empty input") << QByteArray() << qsizetype(1024);
    QTest::newRow("one byte") << QByteArray("x") << qsizetype(1024);
    // Eight pieces of one byte each.
    QTest::newRow("pieces of one byte") << QByteArray("abcabcab") << qsizetype(1);
    QTest::newRow("incompressible random data")
        << randomBytes(300'000, 7) << qsizetype(100'000); // stored blocks in every piece
    QTest::newRow("runs") << QByteArray(150'000, 'a') + QByteArray(90'000, 'b') + "c"
                          << qsizetype(65'536);
    // A piece as large as the input, so the first piece is also the last.
    QTest::newRow("table rows, one piece") << rows << rows.size();
    // Four full pieces and no remainder, so the last piece is full size.
    QTest::newRow("length a multiple of the piece size")
        << rows.left(4 * 32'768) << qsizetype(32'768);
    // 60001 bytes: three full pieces and a last one of a single byte.
    QTest::newRow("last piece of one byte") << rows.left(3 * 20'000 + 1) << qsizetype(20'000);
    QTest::newRow("text, then noise, then text")
        << rows.left(50'000) + randomBytes(50'000, 8) + rows.left(50'000) << qsizetype(40'000);
}

void DeflatePiecesTest::joinedPiecesInflateToTheInput()
{
    QFETCH(QByteArray, input);
    QFETCH(qsizetype, pieceSize);
    const QByteArray stream = joinedStream(input, pieceSize);
    QString error;
    const QByteArray output = inflatedByZlib(stream, input.size(), error);
    QCOMPARE(error, QString());
    QCOMPARE(output.size(), input.size());
    QVERIFY(output == input);
}

void DeflatePiecesTest::everyEndingBitJoins()
{
    // The final block of a piece ends at any bit of its last byte; each position needs the
    // empty stored block's header placed differently. Many short pieces of varied data pass
    // through all of them.
    const QByteArray rows = tableRows(40);
    const QByteArray noise = randomBytes(400, 9);
    // The input is length + length % 37 + 3 bytes in pieces of length / 2 + 1: length 10 gives 23
    // bytes in pieces of 6, 6, 6 and 5.
    for (qsizetype length = 0; length <= 400; ++length) {
        const QByteArray input = rows.left(length) + noise.left(length % 37) + "end";
        const QByteArray stream = joinedStream(input, std::max<qsizetype>(1, length / 2 + 1));
        QString error;
        const QByteArray output = inflatedByZlib(stream, input.size(), error);
        QVERIFY2(error.isEmpty() && output == input,
                 qPrintable(QStringLiteral("length %1: %2").arg(length).arg(error)));
    }
}

void DeflatePiecesTest::endAsSyncFlushRefusesWhatIsNotOneStream_data()
{
    QTest::addColumn<QByteArray>("stream");
    QTest::addColumn<qint64>("inputSize");
    const QByteArray input = tableRows(2000);
    // A single final deflate of the whole 2000 rows.
    const QByteArray whole = deflateBlock(input, true).data;
    QTest::newRow("cut short") << whole.chopped(3) << qint64(input.size());
    QTest::newRow("a byte after the end") << whole + 'x' << qint64(input.size());
    // The stated size is off by one in either direction.
    QTest::newRow("less data than said") << whole << qint64(input.size() + 1);
    QTest::newRow("more data than said") << whole << qint64(input.size() - 1);
    // A non-final piece, which already ends as a sync flush.
    QTest::newRow("already ends as a sync flush")
        << deflateBlock(input, false).data << qint64(input.size());
    QTest::newRow("reserved block type") << QByteArray("\x07\x00", 2) << qint64(0);
    QTest::newRow("nothing") << QByteArray() << qint64(0);
}

void DeflatePiecesTest::endAsSyncFlushRefusesWhatIsNotOneStream()
{
    QFETCH(QByteArray, stream);
    QFETCH(qint64, inputSize);
    // Each row must give a result that tests false.
    QVERIFY(!endAsSyncFlush(stream, inputSize));
}

QTEST_GUILESS_MAIN(DeflatePiecesTest)
#include "deflate_pieces_test.moc"
