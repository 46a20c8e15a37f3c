/*
 * Checks the formula token rewriters on hand-built BIFF8 token strings. applyRowChange moves
 * references when rows are inserted or deleted, translateRows shifts relative rows for a copied
 * formula, and unshare turns shared-formula offsets into plain references. The helpers in the
 * anonymous namespace encode single references and areas, plain and 3D, byte for byte. Each case
 * compares the rewritten bytes with an expected encoding in hex. An unknown token must make both
 * rewriters return false and leave the buffer as it was, and cut-short bytes must make
 * applyRowChange return false.
 */
#include "formats/xls/binary.h"
#include "formats/xls/formula_tokens.h"

#include <QTest>

using namespace xls;
using formula::RowChange;

namespace {

// High bits of a reference's column word that mark the column and the row as relative; the column
// number sits in the low bits.
constexpr quint16 ColRel = 0x4000, RowRel = 0x8000;

// A token byte, then the 16-bit row and column words. For example, ref(9, 2) encodes as 44 0900
// 02c0, where the column word is 2 | 0xC000.
QByteArray ref(int row, int col, bool relative = true, quint8 ptg = 0x44)
{
    QByteArray b(1, char(ptg));
    append16(b, quint16(row));
    append16(b, quint16(col | (relative ? ColRel | RowRel : 0)));
    return b;
}

// A one-column area: a token byte, the first row, the last row, then each end's column word with
// its own relative flags, so mixed ends can be built.
QByteArray area(int firstRow, int lastRow, int col, quint16 flagsFirst = ColRel | RowRel,
                quint16 flagsLast = ColRel | RowRel, quint8 ptg = 0x25)
{
    QByteArray b(1, char(ptg));
    append16(b, quint16(firstRow));
    append16(b, quint16(lastRow));
    append16(b, quint16(col | flagsFirst));
    append16(b, quint16(col | flagsLast));
    return b;
}

// Same as ref, with the 16-bit EXTERNSHEET index placed before the row.
QByteArray ref3d(quint16 ixti, int row, int col)
{
    QByteArray b(1, char(0x3A));
    append16(b, ixti);
    append16(b, quint16(row));
    append16(b, quint16(col | ColRel | RowRel));
    return b;
}

// Same as a one-column area, with the EXTERNSHEET index placed first.
QByteArray area3d(quint16 ixti, int firstRow, int lastRow, int col)
{
    QByteArray b(1, char(0x3B));
    append16(b, ixti);
    append16(b, quint16(firstRow));
    append16(b, quint16(lastRow));
    append16(b, quint16(col | ColRel | RowRel));
    append16(b, quint16(col | ColRel | RowRel));
    return b;
}

// The token turned into its #REF! form keeps its bytes; only the token id changes.
QByteArray asError(const QByteArray &token, quint8 ptg)
{
    // For example, asError(ref(6, 0), 0x4A) gives 4a 0600 00c0.
    return char(ptg) + token.mid(1);
}
// Appended after an area so that the area reads as a total. It holds no reference, so it must come
// through any row change unchanged.
QByteArray sum()
{
    return QByteArray::fromHex("42010400");
}
// The operator byte that follows the two references of an "X+Y" formula.
const QByteArray Add = QByteArray(1, char(0x03));

// Sheet index 0 is the changed sheet; EXTERNSHEET index 0 points at it, 1 elsewhere.
const formula::SheetTest SameSheetIsXtiZero = [](quint16 ixti) { return ixti == 0; };

} // namespace

class XlsFormulaTokensTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void rowChange_data();
    void rowChange();
    void translate_data();
    void translate();
    void unshareResolvesOffsets();
    void unknownTokenLeavesFormulaAlone();
    void variableSizeTokensAreSkipped();
};

void XlsFormulaTokensTest::rowChange_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("at");
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("sameSheet");
    QTest::addColumn<QByteArray>("after");

    // Rows are zero-based: "at" is the first row inserted or deleted and "count" is how many.
    // sameSheet decides whether plain references move; 3D references are decided by
    // SameSheetIsXtiZero instead.
    const int ins = RowChange::Insert, del = RowChange::Delete;
    // With 3 rows inserted at 5, every row from 5 down gains 3, so row 9 becomes 12.
    QTest::newRow("ref below insertion moves") << ref(9, 2) << ins << 5 << 3 << true << ref(12, 2);
    QTest::newRow("ref at insertion moves") << ref(5, 2) << ins << 5 << 3 << true << ref(8, 2);
    QTest::newRow("ref above insertion stays") << ref(4, 2) << ins << 5 << 3 << true << ref(4, 2);
    // Insertion moves absolute rows as well; only translateRows treats relative and absolute rows
    // differently.
    QTest::newRow("absolute ref moves too")
        << ref(9, 2, false) << ins << 5 << 1 << true << ref(10, 2, false);
    QTest::newRow("total over template row stretches")
        << area(5, 6, 7) + sum() << ins << 6 << 1 << true << area(5, 7, 7) + sum();
    QTest::newRow("one-row range at insertion moves whole")
        << area(4, 4, 2) << ins << 4 << 4 << true << area(8, 8, 2);
    QTest::newRow("range ending above insertion stays")
        << area(4, 4, 2) << ins << 5 << 4 << true << area(4, 4, 2);
    QTest::newRow("whole column stays")
        << area(0, 65535, 2) << ins << 3 << 2 << true << area(0, 65535, 2);
    QTest::newRow("insertion clamps at the last row")
        << area(10, 65534, 2) << ins << 20 << 5 << true << area(10, 65535, 2);
    QTest::newRow("ref pushed off the sheet")
        << ref(65534, 1) << ins << 10 << 5 << true << asError(ref(65534, 1), 0x4A);
    QTest::newRow("other sheet's plain refs stay")
        << ref(9, 2) << ins << 5 << 3 << false << ref(9, 2);
    QTest::newRow("3D ref to changed sheet")
        << ref3d(0, 9, 1) << ins << 5 << 2 << false << ref3d(0, 11, 1);
    QTest::newRow("3D ref to another sheet")
        << ref3d(1, 9, 1) << ins << 5 << 2 << true << ref3d(1, 9, 1);
    QTest::newRow("3D area stretches")
        << area3d(0, 1, 4, 0) << ins << 3 << 2 << false << area3d(0, 1, 6, 0);

    QTest::newRow("template row removed shrinks total")
        << area(5, 10, 7) + sum() << del << 10 << 1 << true << area(5, 9, 7) + sum();
    QTest::newRow("ref below deletion moves up")
        << ref(12, 0) << del << 5 << 3 << true << ref(9, 0);
    QTest::newRow("ref into deleted rows") << ref(6, 0) + ref(20, 0) + Add << del << 5 << 3 << true
                                           << asError(ref(6, 0), 0x4A) + ref(17, 0) + Add;
    // Rows 2 to 5 go: rows 4 and 5 of the area are lost, and the surviving 6..9 move up 4 to 2..5.
    QTest::newRow("area losing its top") << area(4, 9, 1) << del << 2 << 4 << true << area(2, 5, 1);
    QTest::newRow("area losing its bottom")
        << area(4, 9, 1) << del << 8 << 4 << true << area(4, 7, 1);
    // Rows 3 to 6 cover 4..5 entirely, so the area takes its error form 0x2B.
    QTest::newRow("area fully deleted")
        << area(4, 5, 1) << del << 3 << 4 << true << asError(area(4, 5, 1), 0x2B);
    QTest::newRow("empty data leaves one row")
        << area(5, 6, 7) << del << 6 << 1 << true << area(5, 5, 7);
    QTest::newRow("3D ref into deleted rows")
        << ref3d(0, 6, 1) << del << 5 << 3 << false << asError(ref3d(0, 6, 1), 0x3C);
}

void XlsFormulaTokensTest::rowChange()
{
    QFETCH(QByteArray, before);
    QFETCH(int, kind);
    QFETCH(int, at);
    QFETCH(int, count);
    QFETCH(bool, sameSheet);
    QFETCH(QByteArray, after);
    QByteArray tokens = before;
    // The kind is stored as int in the data table and cast back to the enum here. Comparing in hex
    // shows the differing bytes readably on failure.
    QVERIFY(formula::applyRowChange(tokens, {RowChange::Kind(kind), at, count}, sameSheet,
                                    SameSheetIsXtiZero));
    QCOMPARE(tokens.toHex(), after.toHex());
}

void XlsFormulaTokensTest::translate_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<int>("offset");
    QTest::addColumn<QByteArray>("after");

    // Offset -1 moves each relative row up one, so rows 7 become 6.
    QTest::newRow("row formula follows its copy")
        << ref(7, 7) + ref(7, 8) + Add << -1 << ref(6, 7) + ref(6, 8) + Add;
    // Rows without RowRel ignore the offset.
    QTest::newRow("absolute ref stays") << ref(7, 7, false) << 3 << ref(7, 7, false);
    QTest::newRow("mixed area end stays")
        << area(2, 7, 1, ColRel, ColRel | RowRel) << 2 << area(2, 9, 1, ColRel, ColRel | RowRel);
    QTest::newRow("reversed area is put in order")
        << area(5, 8, 1, ColRel | RowRel, ColRel) << 6 << area(8, 11, 1, ColRel, ColRel | RowRel);
    QTest::newRow("3D ref follows too") << ref3d(1, 4, 0) << 2 << ref3d(1, 6, 0);
    // Row 1 minus 3 would be -2, so the reference becomes its error form.
    QTest::newRow("copied above row 1") << ref(1, 0) << -3 << asError(ref(1, 0), 0x4A);
}

void XlsFormulaTokensTest::translate()
{
    QFETCH(QByteArray, before);
    QFETCH(int, offset);
    QFETCH(QByteArray, after);
    QByteArray tokens = before;
    QVERIFY(formula::translateRows(tokens, offset));
    QCOMPARE(tokens.toHex(), after.toHex());
}

void XlsFormulaTokensTest::unshareResolvesOffsets()
{
    // =A(r)*2 shared from row 1: RefN with row offset 0, column offset -1 (0xFF).
    QByteArray shared = QByteArray::fromHex("4C0000FFC01E020005");
    // Resolved at row 3, column 1: row offset 0 gives row 3 and column offset -1 gives column 0.
    // The result is the plain reference token with both flags kept.
    QVERIFY(formula::unshare(shared, 3, 1));
    QCOMPARE(shared.toHex(), (ref(3, 0) + QByteArray::fromHex("1E020005")).toHex());

    // AreaN from one row above to the cell itself, first column absolute.
    QByteArray areaN(1, char(0x2D));
    // A first row offset of -1 (0xFFFF) and a last row offset of 0.
    append16(areaN, 0xFFFF);
    append16(areaN, 0);
    // Column 2 with only RowRel set, so the column is an absolute number, not an offset.
    append16(areaN, quint16(2 | RowRel));
    append16(areaN, quint16(2 | RowRel));
    // At row 10 the rows become 9 and 10, the column stays 2, and the token becomes a plain area.
    QVERIFY(formula::unshare(areaN, 10, 5));
    QCOMPARE(areaN.toHex(), area(9, 10, 2, RowRel, RowRel).toHex());
}

void XlsFormulaTokensTest::unknownTokenLeavesFormulaAlone()
{
    // A reference followed by a token the rewriters do not handle.
    const QByteArray before = ref(9, 0) + QByteArray::fromHex("1A0000");
    QByteArray tokens = before;
    QVERIFY(!formula::applyRowChange(tokens, {RowChange::Insert, 0, 1}, true, SameSheetIsXtiZero));
    QCOMPARE(tokens, before);
    QVERIFY(!formula::translateRows(tokens, 1));
    QCOMPARE(tokens, before);
    // Only three of the reference's five bytes.
    QByteArray truncated = ref(9, 0).left(3);
    QVERIFY(
        !formula::applyRowChange(truncated, {RowChange::Insert, 0, 1}, true, SameSheetIsXtiZero));
}

void XlsFormulaTokensTest::variableSizeTokensAreSkipped()
{
    // IF(A10>0,"abc",B10): a string token, attribute jumps and a choose table in between.
    const QByteArray condition = QByteArray::fromHex("1E00000D") + QByteArray::fromHex("19020500");
    const QByteArray text = QByteArray::fromHex("1703") + QByteArray(1, '\0') + "abc";
    const QByteArray choose = QByteArray::fromHex("1904010002000400");
    const QByteArray ending = QByteArray::fromHex("1908030042030100");
    // The second reference comes after the string and attribute tokens, so its row is found only
    // if each of those tokens is stepped over by its own length.
    QByteArray tokens = ref(9, 0) + condition + text + choose + ref(9, 1) + ending;
    const QByteArray expected = ref(11, 0) + condition + text + choose + ref(11, 1) + ending;
    // Inserting 2 rows at 9 moves both references from row 9 to row 11 and leaves every byte
    // between them as it was.
    QVERIFY(formula::applyRowChange(tokens, {RowChange::Insert, 9, 2}, true, SameSheetIsXtiZero));
    QCOMPARE(tokens.toHex(), expected.toHex());
}

QTEST_APPLESS_MAIN(XlsFormulaTokensTest)
#include "xls_formula_tokens_test.moc"
