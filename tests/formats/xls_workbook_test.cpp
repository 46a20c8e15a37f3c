/*
 * Exercises XlsWorkbook end to end: building workbooks with XlsBuilder or reading stored and
 * hand-made files, editing cells, copying and deleting rows, copying sheets, and saving. Most
 * checks go through reload, which saves the bytes and reads them back, so they test what the
 * written file holds rather than the in-memory state. Formula effects are read from the raw tokens
 * with sumArea and addedRows, which pull row numbers out of the two token shapes the template
 * uses. The layout checks walk the saved Workbook stream record by record to follow its offsets
 * and counts.
 */
#include "formats/xls/xls_workbook.h"
#include "xls_test_support.h"

#include <QFile>
#include <QTest>

using namespace xls;
using namespace xlstest;

namespace {

// The zero-based first and last row of an area; both are -1 when the formula has another shape.
struct Area
{
    int firstRow, lastRow;
};

// Rows of the single area of a SUM over one range: ptgArea followed by the function token
// (ours) or the sum attribute (other programs'). A formula of another shape gives no rows.
Area sumArea(const QByteArray &tokens)
{
    // Requires 13 bytes: a 9-byte area token, recognised by its id with the class bits masked off
    // by 0x1F, then a 4-byte token whose first byte, at 9, must be one of the two SUM forms.
    if (tokens.size() != 13 || (u8(tokens, 0) & 0x1F) != 0x05 ||
        (u8(tokens, 9) != 0x42 && u8(tokens, 9) != 0x19))
        return {-1, -1};
    // The first-row and last-row words of the area.
    return Area{u16(tokens, 1), u16(tokens, 3)};
}

// Rows of the two plain references of "X+Y".
std::pair<int, int> addedRows(const QByteArray &tokens)
{
    // Two 5-byte references and the operator at byte 10, 11 bytes in all.
    if (tokens.size() != 11 || (u8(tokens, 0) & 0x1F) != 0x04 || u8(tokens, 10) != 0x03)
        return {-1, -1};
    // Each row sits right after its reference's token byte, at bytes 1 and 6.
    return {u16(tokens, 1), u16(tokens, 6)};
}

XlsWorkbook reload(const XlsWorkbook &book)
{
    QString error;
    // Saves and parses again so that assertions see what a file round trip keeps. A failure ends
    // the test run with the parser's message.
    const QByteArray bytes = book.toBytes(&error);
    auto again = XlsWorkbook::fromBytes(bytes, &error);
    if (!again)
        qFatal("reload failed: %s", qPrintable(error));
    return *again;
}

XlsWorkbook fixture(const QString &name)
{
    // Fixtures live under the TARVELO_TEST_DATA directory given at build time.
    QFile file(QStringLiteral(TARVELO_TEST_DATA "/xls/") + name);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", qPrintable(name));
    QString error;
    auto book = XlsWorkbook::fromBytes(file.readAll(), &error);
    if (!book)
        qFatal("fixture %s: %s", qPrintable(name), qPrintable(error));
    return *book;
}

Record record(quint16 type, const QByteArray &data)
{
    return Record{type, data};
}

QByteArray workbookStream(const QByteArray &file)
{
    // The Workbook stream taken out of saved bytes, for tests that walk its records.
    return *CompoundFile::fromBytes(file, nullptr)->stream(QStringLiteral("Workbook"));
}

} // namespace

class XlsWorkbookTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void builderRoundTrip();
    void builderFormulas_data();
    void builderFormulas();
    void writeAndReadBack_data();
    void writeAndReadBack();
    void longStringTable();
    void readsEveryCellRecordKind();
    void readsLibreOfficeFile();
    void fillingStretchesTotals_data();
    void fillingStretchesTotals();
    void insertsSeveralCopiesAtOnce();
    void copiesMultiRowRangeWithMerges();
    void deletesRowsAndBreaksReferences();
    void movesReferencesFromOtherSheets();
    void copiedSheetKeepsReferencesToItsSource();
    void sheetCopyNames_data();
    void sheetCopyNames();
    void refusesToPushCellsOffTheSheet();
    void savedOffsetsPointAtTheirRecords();
    void printLayoutSurvivesFilling();
    void activeSheetIsSaved();
    void copiesAreIndependent();
    void closeEmptiesTheWorkbook();
};

void XlsWorkbookTest::builderRoundTrip()
{
    QString error;
    // Built directly from the template, not read from a file.
    auto book = registerTemplate().build(&error);
    QVERIFY2(book, qPrintable(error));
    XlsWorkbook again = reload(*book);
    QCOMPARE(again.sheetCount(), 1);
    QCOMPARE(again.sheetName(0), QStringLiteral("Incasari"));
    // Rows 0 to 7 and columns 0 to 10 are used; the "#DBF" marker in column 10 is the rightmost
    // cell.
    QCOMPARE(again.usedRowCount(), 8);
    QCOMPARE(again.usedColumnCount(), 11);
    QCOMPARE(again.cellText(1, 4), QStringLiteral("BORDEROU INCASARI TARVELO"));
    QCOMPARE(again.cellText(6, 10), QStringLiteral("#DBF"));
    QCOMPARE(again.cellText(6, 6), QStringLiteral("#DATACHIT"));
    QVERIFY(again.isFormula(6, 9));
    // H7+I7 in row 6 refers to row 6 twice.
    QCOMPARE(addedRows(again.formulaTokens(6, 9)), std::pair(6, 6));
    // SUM(H6:H7) covers rows 5 to 6.
    QCOMPARE(sumArea(again.formulaTokens(7, 7)).firstRow, 5);
    QCOMPARE(sumArea(again.formulaTokens(7, 7)).lastRow, 6);
    QCOMPARE(again.mergedRanges().size(), size_t(1));
    // The title merge spans up to column 7.
    QCOMPARE(again.mergedRanges()[0].lastCol, 7);
    // Styled cells keep distinct formats; an empty cell reads as empty text.
    QVERIFY(again.cellFormatIndex(6, 7) != again.cellFormatIndex(6, 6));
    QVERIFY(again.cellFormatIndex(6, 7) >= 16);
    QCOMPARE(again.cellText(3, 3), QString());
}

void XlsWorkbookTest::builderFormulas_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("tokens"); // empty when the text must be refused

    // Expected tokens are in lowercase hex, as toHex gives them. The spaced strings only separate
    // the tokens and lose their spaces before use.
    QTest::newRow("row sum") << "H7+I7" << QByteArray("44060007c044060008c003");
    QTest::newRow("total") << "SUM(F6:F7)" << QByteArray("250500060005c005c042010400");
    QTest::newRow("absolute and mixed") << "$A$1*B$2" << QByteArray("4400000000440100014005");
    QTest::newRow("precedence and parentheses")
        << "(A1+2)*-3/4.5"
        << QByteArray("440000 00c01e020003151e030013051f0000000000001240 06").replace(" ", "");
    QTest::newRow("several arguments")
        << "max(A1:A2, 7)" << QByteArray("2500000100 00c000c01e0700 42020700").replace(" ", "");
    // Refused texts: an unknown function name, a missing parenthesis and a row beyond the sheet.
    QTest::newRow("unknown function") << "FOO(A1)" << QByteArray();
    QTest::newRow("unbalanced") << "SUM(A1" << QByteArray();
    QTest::newRow("row past the sheet") << "A70000" << QByteArray();
}

void XlsWorkbookTest::builderFormulas()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, tokens);
    XlsBuilder b;
    const int s = b.addSheet(QStringLiteral("Foaie"));
    QString error;
    // Each text is put at row 0, column 5 of an empty sheet.
    const bool accepted = b.setFormula(s, 0, 5, text, 0, &error);
    // An empty tokens column means the text must be refused and an error given.
    QCOMPARE(accepted, !tokens.isEmpty());
    if (!accepted) {
        QVERIFY(!error.isEmpty());
        return;
    }
    auto book = b.build(nullptr);
    QVERIFY(book);
    QCOMPARE(book->formulaTokens(0, 5).toHex(), tokens);
}

void XlsWorkbookTest::writeAndReadBack_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("col");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("expected");

    QTest::newRow("text over a placeholder") << 2 << 4 << "text"
                                             << "in perioada 01.01.2024 - 31.01.2024"
                                             << "in perioada 01.01.2024 - 31.01.2024";
    QTest::newRow("digits stay text") << 6 << 2 << "text"
                                      << "1800101123456"
                                      << "1800101123456";
    QTest::newRow("diacritics") << 6 << 1 << "text"
                                << "Ștefănescu Țiței"
                                << "Ștefănescu Țiței";
    QTest::newRow("number") << 6 << 7 << "number"
                            << "1500"
                            << "1500";
    QTest::newRow("fraction") << 6 << 8 << "number"
                              << "12.75"
                              << "12.75";
    QTest::newRow("empty text") << 6 << 10 << "clear"
                                << ""
                                << "";
    // A cell outside the template's used area, which must be created and must widen the used rows.
    QTest::newRow("new cell far out") << 300 << 200 << "text"
                                      << "departe"
                                      << "departe";
    // Writing a number over a totals formula replaces the formula, so isFormula below is false.
    QTest::newRow("number over a formula") << 7 << 7 << "number"
                                           << "3"
                                           << "3";
}

void XlsWorkbookTest::writeAndReadBack()
{
    QFETCH(int, row);
    QFETCH(int, col);
    QFETCH(QString, kind);
    QFETCH(QString, value);
    QFETCH(QString, expected);
    auto book = registerTemplate().build(nullptr);
    QVERIFY(book);
    // Taken before the write so the format can be checked after it; a negative value skips that
    // check.
    const int format = book->cellFormatIndex(row, col);
    if (kind == QStringLiteral("text"))
        QVERIFY(book->setCellText(row, col, value));
    else if (kind == QStringLiteral("number"))
        QVERIFY(book->setCellNumber(row, col, value.toDouble()));
    else
        QVERIFY(book->clearCellText(row, col));
    XlsWorkbook again = reload(*book);
    QCOMPARE(again.cellText(row, col), expected);
    QVERIFY(!again.isFormula(row, col));
    if (format >= 0)
        QCOMPARE(again.cellFormatIndex(row, col), format); // the cell keeps its format
    QVERIFY(again.usedRowCount() >= row + 1);
    QCOMPARE(again.cellText(4, 1), QStringLiteral("Titular contract")); // the rest stays
    // These refusals run on book, not on the reloaded copy. Row 70000 and column 256 lie off the
    // sheet, and a 40000-character text is refused too.
    QVERIFY(!book->setCellText(70000, 0, value));
    QVERIFY(!book->setCellNumber(0, 256, 1));
    QVERIFY(!book->setCellText(0, 0, QString(40000, QChar('x'))));
    // Each refusal leaves a message in lastError.
    QVERIFY(!book->lastError().isEmpty());
}

void XlsWorkbookTest::longStringTable()
{
    auto book = registerTemplate().build(nullptr);
    QVERIFY(book);
    // A 20000-character string with letters outside Latin-1, a 24000-character plain one and 3000
    // short strings make the string table far longer than one record.
    const QString longWide = QString(QStringLiteral("ăîșț")).repeated(5000);
    const QString longNarrow = QString(QStringLiteral("abcdefgh")).repeated(3000);
    // Three columns spread the strings over rows 10 to 3009.
    for (int i = 0; i < 3000; ++i)
        QVERIFY(book->setCellText(10 + i, i % 3, QStringLiteral("Titular %1 ș").arg(i)));
    QVERIFY(book->setCellText(9, 0, longWide));
    QVERIFY(book->setCellText(9, 1, longNarrow));
    XlsWorkbook again = reload(*book);
    QCOMPARE(again.cellText(9, 0), longWide);
    QCOMPARE(again.cellText(9, 1), longNarrow);
    // Checks a sample every 97 rows.
    for (int i = 0; i < 3000; i += 97)
        QCOMPARE(again.cellText(10 + i, i % 3), QStringLiteral("Titular %1 ș").arg(i));
    QCOMPARE(again.cellText(1, 4), QStringLiteral("BORDEROU INCASARI TARVELO"));

    // No record is longer than BIFF8 allows; the table went on in CONTINUE records and its
    // lookup table points at the start of strings inside them.
    const QByteArray stream = workbookStream(book->toBytes(nullptr));
    int continues = 0;
    bool sawExtSst = false;
    for (qsizetype pos = 0; pos + 4 <= stream.size();) {
        // Walks the globals record by record from the stream's start.
        const quint16 type = u16(stream, pos), size = u16(stream, pos + 2);
        QVERIFY(size <= MaxRecordData);
        continues += type == rt::Continue ? 1 : 0;
        if (type == rt::ExtSst) {
            sawExtSst = true;
            // More than the 2-byte header, so at least one 8-byte entry is present.
            QVERIFY(size > 10);
            for (int entry = 0; 2 + 8 * entry + 8 <= size; ++entry) {
                // Each entry holds the absolute stream position of a string, then its offset
                // within the record that holds it. Subtracting the offset gives that record's
                // start, whose type must be SST or CONTINUE.
                const quint32 at = u32(stream, pos + 4 + 2 + 8 * entry);
                const quint16 inRecord = u16(stream, pos + 4 + 2 + 8 * entry + 4);
                const qsizetype recordStart = at - inRecord;
                const quint16 holder = u16(stream, recordStart);
                QVERIFY(holder == rt::Sst || holder == rt::Continue);
            }
        }
        // The EOF after ExtSst ends the globals, so sheet records are not examined.
        if (type == rt::Eof && sawExtSst)
            break;
        pos += 4 + size;
    }
    // The two long strings and the 3000 short ones need at least three CONTINUE records.
    QVERIFY(continues >= 3);
    QVERIFY(sawExtSst);
}

void XlsWorkbookTest::readsEveryCellRecordKind()
{
    // A cell record body: the common 6-byte header followed by the kind-specific part.
    auto body = [](int row, int col, int xf, const QByteArray &rest) {
        return cellRecordBody(row, col, xf) + rest;
    };
    // A 4-byte RK value. With bit 1 set, the upper 30 bits are an integer; bit 0 divides by 100;
    // otherwise the bits are the top of a double. So (123 << 2) | 2 reads as 123, (12345 << 2) | 3
    // as 123.45, and 0x40040000 as 2.5.
    auto rk = [](quint32 v) {
        QByteArray b;
        append32(b, v);
        return b;
    };
    // The FORMULA body after the header: an 8-byte cached result, flags, 4 reserved bytes, the
    // token length and the tokens. Flag 0x0008 marks a cell that uses a shared formula.
    auto formula = [&](int row, int col, const QByteArray &value, quint16 flags,
                       const QByteArray &rgce) {
        QByteArray b = body(row, col, 15, value);
        append16(b, flags);
        append32(b, 0);
        append16(b, quint16(rgce.size()));
        return b + rgce;
    };
    QByteArray mulrk;
    // Row 1 and first column 0, then three RK cells holding 1, 2 and 3 with format 15, then last
    // column 2.
    append16(mulrk, 1);
    append16(mulrk, 0);
    for (quint32 v : {1u, 2u, 3u}) {
        append16(mulrk, 15);
        append32(mulrk, (v << 2) | 2);
    }
    append16(mulrk, 2);
    QByteArray mulblank;
    // Row 2, columns 1 to 3, blank with format 20.
    append16(mulblank, 2);
    append16(mulblank, 1);
    for (int i = 0; i < 3; ++i)
        append16(mulblank, 20);
    append16(mulblank, 3);
    // Rows 6-7, column B, used by two cells: =A(row)*2 as RefN offsets.
    QByteArray shared = QByteArray::fromHex("0500060001010002");
    append16(shared, 9);
    shared += QByteArray::fromHex("4C0000FFC01E020005");
    const QByteArray exp51 = QByteArray::fromHex("0105000100");
    // A non-number cached result: byte 0 gives its kind, byte 2 its value, and the last two bytes
    // are 0xFFFF. Kind 0 takes its text from the STRING record that follows, 1 is a boolean, and 3
    // is an empty result.
    auto cached = [](quint8 kind, quint8 value) {
        QByteArray b(8, '\0');
        b[0] = char(kind);
        b[2] = char(value);
        b[6] = char(0xFF);
        b[7] = char(0xFF);
        return b;
    };
    QByteArray stringResult;
    stringResult += encodeUnicodeString(QStringLiteral("rezultat"), false);

    // The first LabelSst takes string 0 of the table built from the list given to rawWorkbook.
    const std::vector<Record> cells{
        record(rt::LabelSst, body(0, 0, 15, rk(0))),
        record(rt::Rk, body(0, 1, 15, rk((123u << 2) | 2))),
        record(rt::Rk, body(0, 2, 15, rk((12345u << 2) | 3))),
        record(rt::Rk, body(0, 3, 15, rk(0x40040000))),
        record(rt::MulRk, mulrk),
        record(rt::MulBlank, mulblank),
        record(rt::Label, body(3, 0, 15, encodeUnicodeString(QStringLiteral("în linie"), false))),
        record(rt::BoolErr, body(3, 1, 15, QByteArray::fromHex("0100"))),
        record(rt::BoolErr, body(3, 2, 15, QByteArray::fromHex("0701"))),
        record(rt::Formula, formula(4, 0, cached(0, 0), 0, QByteArray::fromHex("1E0100"))),
        record(rt::String, stringResult),
        record(rt::Formula, formula(4, 1, cached(1, 1), 0, QByteArray::fromHex("1E0100"))),
        record(rt::Formula, formula(4, 2, cached(3, 0), 0, QByteArray::fromHex("1E0100"))),
        record(rt::Formula, formula(4, 3, QByteArray::fromHex("0000000000405940"), 0,
                                    QByteArray::fromHex("1E6400"))),
        record(rt::Number, body(5, 0, 15, QByteArray::fromHex("0000000000001440"))),
        record(rt::Formula, formula(5, 1, QByteArray::fromHex("0000000000002440"), 0x0008, exp51)),
        record(rt::ShrFmla, shared),
        record(rt::Number, body(6, 0, 15, QByteArray::fromHex("0000000000001840"))),
        record(rt::Formula, formula(6, 1, QByteArray::fromHex("0000000000002840"), 0x0008, exp51)),
    };
    QString error;
    auto book = XlsWorkbook::fromBytes(rawWorkbook(cells, {QStringLiteral("din tabela")}), &error);
    QVERIFY2(book, qPrintable(error));
    // Checks once on the parsed book and once after a save, so writing must keep every cell kind.
    for (const XlsWorkbook &b : {*book, reload(*book)}) {
        QCOMPARE(b.cellText(0, 0), QStringLiteral("din tabela"));
        QCOMPARE(b.cellText(0, 1), QStringLiteral("123"));
        QCOMPARE(b.cellText(0, 2), QStringLiteral("123.45"));
        QCOMPARE(b.cellText(0, 3), QStringLiteral("2.5"));
        // The MULRK row reads 1, 2 and 3 in columns 0 to 2.
        QCOMPARE(b.cellText(1, 0) + b.cellText(1, 1) + b.cellText(1, 2), QStringLiteral("123"));
        QCOMPARE(b.cellText(2, 2), QString());
        // The MULBLANK cells keep format 20 even though they have no text.
        QCOMPARE(b.cellFormatIndex(2, 3), 20);
        QCOMPARE(b.cellText(3, 0), QStringLiteral("în linie"));
        QCOMPARE(b.cellText(3, 1), QStringLiteral("TRUE"));
        QCOMPARE(b.cellText(3, 2), QStringLiteral("#DIV/0!"));
        QCOMPARE(b.cellText(4, 0), QStringLiteral("rezultat"));
        QCOMPARE(b.cellText(4, 1), QStringLiteral("TRUE"));
        QCOMPARE(b.cellText(4, 2), QString());
        QCOMPARE(b.cellText(4, 3), QStringLiteral("101"));
        QCOMPARE(b.cellText(6, 1), QStringLiteral("12"));
        // The shared formula became each cell's own =A(row)*2.
        QCOMPARE(b.formulaTokens(5, 1).toHex(), QByteArrayLiteral("44050000c01e020005"));
        QCOMPARE(b.formulaTokens(6, 1).toHex(), QByteArrayLiteral("44060000c01e020005"));
        // Rows 0 to 6 and columns 0 to 3 are used.
        QCOMPARE(b.usedRowCount(), 7);
        QCOMPARE(b.usedColumnCount(), 4);
    }
    // A row inserted between the two cells of the former shared formula moves only the lower.
    QVERIFY(book->insertRowCopies(0, 0, 6, 1));
    XlsWorkbook moved = reload(*book);
    QCOMPARE(moved.formulaTokens(5, 1).toHex(), QByteArrayLiteral("44050000c01e020005"));
    QCOMPARE(moved.formulaTokens(7, 1).toHex(), QByteArrayLiteral("44070000c01e020005"));
    // The copy of row 0 shows the table string, and the number 6 from row 6 now sits in row 7.
    QCOMPARE(moved.cellText(6, 0), QStringLiteral("din tabela"));
    QCOMPARE(moved.cellText(7, 0), QStringLiteral("6"));
}

void XlsWorkbookTest::readsLibreOfficeFile()
{
    // The fixture has two sheets, and cell calls act on the active sheet.
    XlsWorkbook book = fixture(QStringLiteral("libreoffice_two_sheets.xls"));
    QCOMPARE(book.sheetCount(), 2);
    QCOMPARE(book.sheetName(1), QStringLiteral("Rezumat"));
    QVERIFY(book.setActiveSheet(0));
    // The spaces around the placeholder are kept as stored.
    QCOMPARE(book.cellText(0, 0), QStringLiteral(" #perioada "));
    QCOMPARE(book.cellText(2, 0), QStringLiteral("3.5"));
    QCOMPARE(book.cellText(2, 1), QStringLiteral("7"));
    QCOMPARE(book.cellText(1, 3), QStringLiteral("FALSE"));
    QCOMPARE(book.cellText(1, 4), QStringLiteral("#DIV/0!"));
    QCOMPARE(book.cellText(5, 0), QStringLiteral("9.5"));
    // The shared formula written by LibreOffice reads as each cell's own =A(row)*2.
    QCOMPARE(book.formulaTokens(3, 1).toHex(), QByteArrayLiteral("44030000c01e020005"));
    XlsWorkbook again = reload(book);
    QVERIFY(again.setActiveSheet(1));
    QCOMPARE(again.cellText(1, 0), QStringLiteral("19"));
    QVERIFY(again.setActiveSheet(0));
    QCOMPARE(again.cellText(5, 0), QStringLiteral("9.5"));
}

void XlsWorkbookTest::fillingStretchesTotals_data()
{
    QTest::addColumn<int>("records");
    // With no records, the template row is deleted without any copies. With 40 records, the data
    // runs from row 6 to 45, across the 32-row block boundary.
    QTest::newRow("no records") << 0;
    QTest::newRow("one record") << 1;
    QTest::newRow("three records") << 3;
    QTest::newRow("forty records, past a row block") << 40;
}

void XlsWorkbookTest::fillingStretchesTotals()
{
    QFETCH(int, records);
    auto book = registerTemplate().build(nullptr);
    QVERIFY(book);
    std::vector<Payment> payments;
    for (int i = 0; i < records; ++i)
        payments.push_back({QStringLiteral("Titular %1").arg(i),
                            QStringLiteral("18001011234%1").arg(i % 10), 100.0 * (i + 1),
                            double(i)});
    QVERIFY(fillRegister(*book, payments));
    XlsWorkbook filled = reload(*book);
    // Data at the template row's place and below, numbered from 1, each with its own row sum.
    for (int i = 0; i < records; ++i) {
        // fillRegister writes the first record at the template's row 6 and each next one below it.
        const int row = 6 + i;
        QCOMPARE(filled.cellText(row, 0), QString::number(i + 1));
        QCOMPARE(filled.cellText(row, 1), payments[i].name);
        QCOMPARE(filled.cellText(row, 7), QString::number(payments[i].amount));
        QCOMPARE(addedRows(filled.formulaTokens(row, 9)), std::pair(row, row));
        QCOMPARE(filled.cellText(row, 10), QString()); // the "#DBF" marker was emptied
    }
    // The totals row sits right below the data and sums from the header row to the last record.
    const int totalRow = 6 + records;
    QCOMPARE(filled.cellText(totalRow, 5), QStringLiteral("TOTAL"));
    for (int col : {7, 8, 9}) {
        const Area total = sumArea(filled.formulaTokens(totalRow, col));
        QCOMPARE(total.firstRow, 5);
        // The template range 5..6 grows by one per insertion at row 6 and loses the template row
        // at the end. So n records give 5..5+n, and none gives 5..5.
        QCOMPARE(total.lastRow, records == 0 ? 5 : 5 + records);
    }
    // Rows up to the totals row are used and nothing is left below it.
    QCOMPARE(filled.usedRowCount(), totalRow + 1);
    // Formats travel with the copies.
    if (records > 0)
        QCOMPARE(filled.cellFormatIndex(6 + records - 1, 7), book->cellFormatIndex(totalRow, 7));
}

void XlsWorkbookTest::insertsSeveralCopiesAtOnce()
{
    // A header at row 4, the template row at row 5 and SUM(C4:C5) at row 6 (one-based).
    XlsBuilder b;
    const int s = b.addSheet(QStringLiteral("Foaie"));
    b.setText(s, 3, 2, QStringLiteral("Suma"));
    b.setNumber(s, 4, 2, 7);
    QVERIFY(b.setFormula(s, 4, 3, QStringLiteral("C5*2")));
    // SUM(C4:C5) covers rows 3..4 and ends at the template row 4.
    QVERIFY(b.setFormula(s, 5, 2, QStringLiteral("SUM(C4:C5)")));
    // This range both begins and ends at the template row.
    QVERIFY(b.setFormula(s, 5, 3, QStringLiteral("SUM(C5:C5)")));
    // Absolute row 4 and relative row 2.
    QVERIFY(b.setFormula(s, 6, 2, QStringLiteral("$C$5+C3")));
    auto book = b.build(nullptr);
    QVERIFY(book);
    // Four copies of row 4 are placed at row 4, so rows 4 to 8 hold the value and everything below
    // moves down 4.
    QVERIFY(book->insertRowCopies(4, 4, 4, 4));
    XlsWorkbook again = reload(*book);
    for (int row = 4; row <= 8; ++row) {
        QCOMPARE(again.cellText(row, 2), QStringLiteral("7"));
        // Each copy's C(row)*2 refers to its own row; the row word sits at byte 1.
        QCOMPARE(u16(again.formulaTokens(row, 3), 1), quint16(row)); // each copy's own C(row)*2
    }
    // The totals are now in row 9. 3..4 became 3..8 because only the last row sat at the
    // insertion.
    const Area spanning = sumArea(again.formulaTokens(9, 2));
    QCOMPARE(spanning.firstRow, 3);
    QCOMPARE(spanning.lastRow, 8);
    // A range that starts at the insertion row moves down whole, as in a spreadsheet program.
    const Area single = sumArea(again.formulaTokens(9, 3));
    QCOMPARE(single.firstRow, 8);
    QCOMPARE(single.lastRow, 8);
    // An absolute reference moves with the insertion, a reference above it does not.
    QCOMPARE(addedRows(again.formulaTokens(10, 2)), std::pair(8, 2));

    // Removes rows 4 to 7, leaving one data row at 4 and the totals at row 5.
    QVERIFY(again.deleteRows(4, 4));
    XlsWorkbook back = reload(again);
    // 3..8 loses rows 4 to 7 and now ends at 4.
    QCOMPARE(sumArea(back.formulaTokens(5, 2)).lastRow, 4);
    // 8..8 moves up to 4..4.
    QCOMPARE(sumArea(back.formulaTokens(5, 3)).firstRow, 4);
    QCOMPARE(addedRows(back.formulaTokens(6, 2)), std::pair(4, 2));

    // Refused: a first row after the last row, two copies at the sheet's last row, and a negative
    // row.
    QVERIFY(!back.insertRowCopies(5, 4, 0, 1));
    QVERIFY(!back.insertRowCopies(0, 0, 65535, 2));
    QVERIFY(!back.deleteRows(-1, 1));
}

void XlsWorkbookTest::copiesMultiRowRangeWithMerges()
{
    XlsBuilder b;
    const int s = b.addSheet(QStringLiteral("Foaie"));
    b.setText(s, 0, 0, QStringLiteral("sus"));
    b.setText(s, 1, 0, QStringLiteral("a"));
    b.setText(s, 2, 0, QStringLiteral("b"));
    b.setNumber(s, 1, 1, 5);
    // B2*3 in row 2 refers to row 1.
    QVERIFY(b.setFormula(s, 2, 1, QStringLiteral("B2*3")));
    b.mergeCells(s, 2, 2, 2, 4);
    // A merge over rows 5-6, columns 0-1.
    b.mergeCells(s, 5, 0, 6, 1);
    // SUM(B2:B3) in row 4 covers rows 1..2.
    QVERIFY(b.setFormula(s, 4, 1, QStringLiteral("SUM(B2:B3)")));
    auto book = b.build(nullptr);
    QVERIFY(book);
    // Two copies of rows 2-3 placed below them, at row 4 (zero-based 3).
    QVERIFY(book->insertRowCopies(1, 2, 3, 2));
    XlsWorkbook again = reload(*book);
    QCOMPARE(again.cellText(3, 0), QStringLiteral("a"));
    QCOMPARE(again.cellText(4, 0), QStringLiteral("b"));
    // Row 6 holds the second copy's "b".
    QCOMPARE(again.cellText(6, 0), QStringLiteral("b"));
    // Each copy's formula points into its own pair of rows.
    QCOMPARE(u16(again.formulaTokens(4, 1), 1), quint16(3));
    QCOMPARE(u16(again.formulaTokens(6, 1), 1), quint16(5));
    // The total below the source range does not stretch over copies inserted under it.
    QCOMPARE(sumArea(again.formulaTokens(8, 1)).lastRow, 2);
    std::vector<std::array<int, 4>> merges;
    for (const auto &m : again.mergedRanges())
        merges.push_back({m.firstRow, m.lastRow, m.firstCol, m.lastCol});
    std::sort(merges.begin(), merges.end());
    // The merge in row 2 stays and is copied into rows 4 and 6. The merge at rows 5-6 moves down 4
    // to rows 9-10.
    const std::vector<std::array<int, 4>> expected{
        {2, 2, 2, 4}, {4, 4, 2, 4}, {6, 6, 2, 4}, {9, 10, 0, 1}};
    QCOMPARE(merges, expected);
}

void XlsWorkbookTest::deletesRowsAndBreaksReferences()
{
    XlsBuilder b;
    const int s = b.addSheet(QStringLiteral("Foaie"));
    for (int r = 0; r < 6; ++r)
        b.setNumber(s, r, 0, r + 1);
    QVERIFY(b.setFormula(s, 7, 0, QStringLiteral("A3+A6")));
    QVERIFY(b.setFormula(s, 8, 0, QStringLiteral("SUM(A2:A5)")));
    QVERIFY(b.setFormula(s, 9, 0, QStringLiteral("SUM(A3:A4)")));
    // A merge over rows 2-3, columns 1-2.
    b.mergeCells(s, 2, 1, 3, 2);
    auto book = b.build(nullptr);
    QVERIFY(book);
    // Removes rows 2 and 3. Everything below moves up 2, so the formulas end up in rows 5 to 7.
    QVERIFY(book->deleteRows(2, 2));
    XlsWorkbook again = reload(*book);
    // Row 2 now holds the value that was in row 4.
    QCOMPARE(again.cellText(2, 0), QStringLiteral("5"));
    const QByteArray sumOfTwo = again.formulaTokens(5, 0);
    QCOMPARE(u8(sumOfTwo, 0), quint8(0x4A)); // A3 was deleted: #REF!
    QCOMPARE(u16(sumOfTwo, 6), quint16(3));  // A6 is now A4
    // SUM(A2:A5), covering rows 1..4, loses rows 2-3 and becomes 1..2.
    QCOMPARE(sumArea(again.formulaTokens(6, 0)).firstRow, 1);
    QCOMPARE(sumArea(again.formulaTokens(6, 0)).lastRow, 2);
    QCOMPARE(u8(again.formulaTokens(7, 0), 0) & 0x1F, 0x0B); // the whole range went
    // The merge lay wholly within the deleted rows.
    QVERIFY(again.mergedRanges().empty());
    // The last formula, now in row 7, makes 8 used rows.
    QCOMPARE(again.usedRowCount(), 8);
}

void XlsWorkbookTest::movesReferencesFromOtherSheets()
{
    XlsWorkbook book = fixture(QStringLiteral("libreoffice_two_sheets.xls"));
    QVERIFY(book.setActiveSheet(0));
    // Row 2 of sheet 0 is copied at row 2, so row 3 then holds the old row 2's contents.
    QVERIFY(book.insertRowCopies(2, 2, 2, 1));
    XlsWorkbook again = reload(book);
    QVERIFY(again.setActiveSheet(0));
    QCOMPARE(again.cellText(3, 0), QStringLiteral("3.5"));
    // The copy in row 2 refers to row 2, and the moved original in row 3 refers to row 3.
    QCOMPARE(u16(again.formulaTokens(2, 1), 1), quint16(2));
    QCOMPARE(u16(again.formulaTokens(3, 1), 1), quint16(3));
    // The total, now in row 6, ends at row 4.
    QCOMPARE(sumArea(again.formulaTokens(6, 0)).lastRow, 4);
    QVERIFY(again.setActiveSheet(1));
    // Sheet 1's formulas refer to sheet 0 through 3D tokens, whose row word sits at byte 3 after
    // the 16-bit EXTERNSHEET index.
    const QByteArray ref = again.formulaTokens(0, 0);
    QCOMPARE(u8(ref, 0) & 0x1F, 0x1A); // a 3D reference to the changed sheet ...
    QCOMPARE(u16(ref, 3), quint16(6)); // ... now at A7
    const QByteArray range = again.formulaTokens(1, 0);
    QCOMPARE(u8(range, 0) & 0x1F, 0x1B);
    QCOMPARE(u16(range, 3), quint16(1));
    QCOMPARE(u16(range, 5), quint16(4)); // B2:B5

    QVERIFY(again.setActiveSheet(0));
    // Deletes rows 1 and 2 of sheet 0.
    QVERIFY(again.deleteRows(1, 2));
    XlsWorkbook back = reload(again);
    QVERIFY(back.setActiveSheet(1));
    // A7 in row 6 moves up 2, to row 4.
    QCOMPARE(u16(back.formulaTokens(0, 0), 3), quint16(4));
    // B2:B5, covering rows 1..4, loses rows 1-2 and becomes rows 1..2.
    QCOMPARE(u16(back.formulaTokens(1, 0), 3), quint16(1));
    QCOMPARE(u16(back.formulaTokens(1, 0), 5), quint16(2));
}

void XlsWorkbookTest::copiedSheetKeepsReferencesToItsSource()
{
    // Antet!A1 = Date!A2 and Rezumat!A1 = SUM(Date!A1:A2): references to a sheet that the
    // copy pushes one place on.
    XlsWorkbook book = fixture(QStringLiteral("libreoffice_three_sheets.xls"));
    QVERIFY(book.setActiveSheet(2)); // shown on opening; must stay on the same sheet
    // The copy of sheet 0 is placed right after it, at index 1, pushing Date and Rezumat one place
    // on. The active sheet index follows Rezumat from 2 to 3.
    QCOMPARE(book.insertSheetCopy(0, QStringLiteral("Copie")), 1);
    QCOMPARE(book.activeSheet(), 3);

    XlsWorkbook again = reload(book);
    QCOMPARE(again.sheetCount(), 4);
    const QStringList names{QStringLiteral("Antet"), QStringLiteral("Copie"),
                            QStringLiteral("Date"), QStringLiteral("Rezumat")};
    for (int s = 0; s < names.size(); ++s)
        QCOMPARE(again.sheetName(s), names[s]);
    QCOMPARE(again.activeSheet(), 3);
    QVERIFY(again.setActiveSheet(1));
    // The copy shows the same value as its source.
    QCOMPARE(again.cellText(0, 0), QStringLiteral("6"));
    QVERIFY(book.setActiveSheet(0));
    // The copy's formula bytes equal the source's, so both still refer to Date.
    QCOMPARE(again.formulaTokens(0, 0), book.formulaTokens(0, 0));

    // A row added to the copy moves nothing elsewhere ...
    QVERIFY(again.insertRowCopies(0, 0, 0, 1));
    QVERIFY(again.setActiveSheet(0));
    // Antet's reference to Date keeps row 1 (A2).
    QCOMPARE(u16(again.formulaTokens(0, 0), 3), quint16(1));
    // ... while one added at the top of Date moves every reference to it.
    QVERIFY(again.setActiveSheet(2));
    // Row 0 of Date is copied at row 0, so every row of Date moves down one.
    QVERIFY(again.insertRowCopies(0, 0, 0, 1));
    XlsWorkbook back = reload(again);
    for (int sheet : {0, 1}) {
        QVERIFY(back.setActiveSheet(sheet));
        const int row = sheet == 0 ? 0 : 1; // the copy's own formula went one row down
        const QByteArray ref = back.formulaTokens(row, 0);
        QCOMPARE(u8(ref, 0) & 0x1F, 0x1A);
        // A2 becomes A3, which is row 2.
        QCOMPARE(u16(ref, 3), quint16(2));
    }
    QVERIFY(back.setActiveSheet(3));
    const QByteArray area = back.formulaTokens(0, 0);
    QCOMPARE(u8(area, 0) & 0x1F, 0x1B);
    QCOMPARE(u16(area, 3), quint16(1));
    // Date!A1:A2 began at the insertion row, so the whole range moved to rows 1..2.
    QCOMPARE(u16(area, 5), quint16(2));
}

void XlsWorkbookTest::sheetCopyNames_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expected");
    // Columns: the source sheet name, the name given to insertSheetCopy, and the expected name. An
    // empty expected name means the given name is refused.
    QTest::newRow("short") << QStringLiteral("Datorii") << QStringLiteral("Datorii (2)")
                           << QStringLiteral("Datorii (2)");
    // A 31-character source name is cut to 27, so " (2)" keeps the proposal at 31 characters. The
    // same name is then accepted when typed in.
    QTest::newRow("shortened to 31")
        << QString(31, QLatin1Char('X')) << QString(27, QLatin1Char('X')) + QStringLiteral(" (2)")
        << QString(27, QLatin1Char('X')) + QStringLiteral(" (2)");
    // The comparison ignores case, so DATORII clashes with Datorii.
    QTest::newRow("taken, any case")
        << QStringLiteral("Datorii") << QStringLiteral("DATORII") << QString();
    // 32 characters, one over the 31 the proposals keep to.
    QTest::newRow("too long") << QStringLiteral("A") << QString(32, QLatin1Char('A')) << QString();
    QTest::newRow("forbidden sign") << QStringLiteral("A") << QStringLiteral("A/B") << QString();
    QTest::newRow("empty") << QStringLiteral("A") << QString() << QString();
}

void XlsWorkbookTest::sheetCopyNames()
{
    QFETCH(QString, source);
    QFETCH(QString, name);
    QFETCH(QString, expected);
    XlsBuilder b;
    const int sheet = b.addSheet(source);
    b.setText(sheet, 0, 0, QStringLiteral("x"));
    auto book = b.build(nullptr);
    QVERIFY(book);
    if (!expected.isEmpty())
        QCOMPARE(book->copyName(0, 2), expected);
    const int copy = book->insertSheetCopy(0, name);
    // A refused copy returns -1 and adds no sheet.
    QCOMPARE(copy, expected.isEmpty() ? -1 : 1);
    QCOMPARE(book->sheetCount(), expected.isEmpty() ? 1 : 2);
    if (expected.isEmpty()) {
        QVERIFY(!book->lastError().isEmpty());
        return;
    }
    const XlsWorkbook again = reload(*book);
    QCOMPARE(again.sheetName(1), expected);
    // With "(2)" taken, the next proposal is "(3)".
    QCOMPARE(again.copyName(0, 2), QStringLiteral("%1 (3)").arg(source.left(27)));
}

void XlsWorkbookTest::refusesToPushCellsOffTheSheet()
{
    XlsBuilder b;
    const int sheet = b.addSheet(QStringLiteral("Foaie"));
    // Row 10 is the row to copy, and the cell at row 65530 is pushed down by insertions.
    b.setText(sheet, 10, 0, QStringLiteral("rand"));
    b.setText(sheet, 65530, 1, QStringLiteral("TOTAL"));
    auto book = b.build(nullptr);
    QVERIFY(book);
    // Six rows would take TOTAL from 65530 to 65536, one past the last row. The message names the
    // cell's one-based row, 65531.
    QVERIFY(!book->insertRowCopies(10, 10, 10, 6)); // TOTAL would land past row 65,536
    QVERIFY(book->lastError().contains(QStringLiteral("65531")));
    // The refused insertion changes nothing.
    QCOMPARE(book->cellText(65530, 1), QStringLiteral("TOTAL"));
    QCOMPARE(book->cellText(11, 0), QString());
    // Five rows take TOTAL to 65535.
    QVERIFY(book->insertRowCopies(10, 10, 10, 5)); // exactly to the last row
    QCOMPARE(book->cellText(65535, 1), QStringLiteral("TOTAL"));
    // Rows 0 to 65535 are now all in use.
    QCOMPARE(book->usedRowCount(), XlsWorkbook::RowLimit);
}

// A template that prints across one landscape page still does after filling and saving.
void XlsWorkbookTest::printLayoutSurvivesFilling()
{
    XlsBuilder b = registerTemplate();
    b.setPrintLayout(0, true, true);
    auto book = b.build(nullptr);
    QVERIFY(book);
    QVERIFY(fillRegister(*book, {Payment{QStringLiteral("X"), QStringLiteral("1"), 1, 0}}));
    const QByteArray stream = workbookStream(book->toBytes(nullptr));
    int setups = 0;
    bool fitToPage = false;
    // Walks every record of the stream, globals and sheet alike.
    for (qsizetype pos = 0; pos + 4 <= stream.size();) {
        const quint16 type = u16(stream, pos), size = u16(stream, pos + 2);
        // A zero type with a zero size ends the walk, as padding after the last record reads.
        if (type == 0 && size == 0)
            break;
        const qsizetype body = pos + 4;
        if (type == 0x0081) // WSBOOL
            fitToPage = u16(stream, body) & 0x0100;
        if (type == 0x00A1) { // SETUP
            ++setups;
            QCOMPARE(u16(stream, body + 6), quint16(1));       // one page wide
            QCOMPARE(u16(stream, body + 8), quint16(0));       // as many pages tall as needed
            QCOMPARE(u16(stream, body + 10) & 0x0006, 0x0000); // landscape, and valid
        }
        pos = body + size;
    }
    // Exactly one SETUP record remains after filling.
    QCOMPARE(setups, 1);
    QVERIFY(fitToPage);
}

void XlsWorkbookTest::savedOffsetsPointAtTheirRecords()
{
    auto book = registerTemplate().build(nullptr);
    QVERIFY(book);
    // 70 payments put data in rows 6 to 75 and the totals in row 76.
    std::vector<Payment> many(70, Payment{QStringLiteral("X"), QStringLiteral("1"), 1, 0});
    QVERIFY(fillRegister(*book, many));
    const QByteArray stream = workbookStream(book->toBytes(nullptr));
    std::vector<qsizetype> bofs;
    int boundSheets = 0, dbcellsChecked = 0;
    for (qsizetype pos = 0; pos + 4 <= stream.size();) {
        const quint16 type = u16(stream, pos), size = u16(stream, pos + 2);
        if (type == 0 && size == 0)
            break;
        const qsizetype body = pos + 4;
        if (type == rt::BoundSheet) {
            ++boundSheets;
            // Each BoundSheet's first 4 bytes give the stream position of its sheet's BOF.
            QCOMPARE(u16(stream, u32(stream, body)), rt::Bof);
        } else if (type == rt::Index) {
            // INDEX holds the first used row, 1, since row 0 of the template is empty. It then
            // holds one past the last row, 6 + 70 + 1 = 77, and at offset 12 the position of
            // DefColWidth.
            QCOMPARE(u32(stream, body + 4), quint32(1));
            QCOMPARE(u32(stream, body + 8), quint32(6 + 70 + 1));
            QCOMPARE(u16(stream, u32(stream, body + 12)), rt::DefColWidth);
            // The remaining 4-byte fields are DBCELL positions. Each DBCELL's first 4 bytes count
            // back to the first ROW record of its block.
            for (int i = 0; 16 + 4 * i < size; ++i) {
                const quint32 at = u32(stream, body + 16 + 4 * i);
                QCOMPARE(u16(stream, at), rt::DbCell);
                QCOMPARE(u16(stream, at - u32(stream, at + 4)), rt::Row);
                ++dbcellsChecked;
            }
        }
        pos += 4 + size;
    }
    QCOMPARE(boundSheets, 1);
    QCOMPARE(dbcellsChecked, 3); // rows 0 to 77 fill three blocks of 32
}

void XlsWorkbookTest::activeSheetIsSaved()
{
    XlsWorkbook book = fixture(QStringLiteral("libreoffice_two_sheets.xls"));
    // The fixture opens on its first sheet.
    QCOMPARE(book.activeSheet(), 0);
    QVERIFY(book.setActiveSheet(1));
    // A two-sheet workbook has no index 2.
    QVERIFY(!book.setActiveSheet(2));
    XlsWorkbook again = reload(book);
    QCOMPARE(again.activeSheet(), 1);
    QCOMPARE(again.cellText(1, 0), QStringLiteral("19"));
    QVERIFY(again.setActiveSheet(0));
    // Setting the active sheet back to 0 is saved too.
    QCOMPARE(reload(again).activeSheet(), 0);
}

void XlsWorkbookTest::copiesAreIndependent()
{
    auto book = registerTemplate().build(nullptr);
    QVERIFY(book);
    QVERIFY(fillRegister(*book, {{QStringLiteral("A"), QStringLiteral("1"), 5, 1}}));
    // A plain copy; the edits below go to each workbook separately.
    XlsWorkbook copy = *book;
    // Three copies at row 6 in the copy give data rows 6 to 9 and totals in row 10 summing 5..9.
    QVERIFY(copy.insertRowCopies(6, 6, 6, 3));
    // One copy at row 6 in the original gives totals in row 8 summing 5..7, untouched by the three
    // in the copy.
    QVERIFY(book->insertRowCopies(6, 6, 6, 1));
    QCOMPARE(sumArea(copy.formulaTokens(10, 7)).lastRow, 9);
    QCOMPARE(addedRows(copy.formulaTokens(9, 9)), std::pair(9, 9));
    QCOMPARE(addedRows(copy.formulaTokens(7, 9)), std::pair(7, 7));
    QCOMPARE(sumArea(book->formulaTokens(8, 7)).lastRow, 7);
    QCOMPARE(addedRows(book->formulaTokens(6, 9)), std::pair(6, 6));
    QCOMPARE(addedRows(book->formulaTokens(7, 9)), std::pair(7, 7));
}

void XlsWorkbookTest::closeEmptiesTheWorkbook()
{
    auto book = registerTemplate().build(nullptr);
    QVERIFY(book && book->isOpen());
    // After close no sheet is left: reads give empty text, and edits and saving are refused with a
    // message.
    book->close();
    QVERIFY(!book->isOpen());
    QCOMPARE(book->sheetCount(), 0);
    QCOMPARE(book->cellText(0, 0), QString());
    QVERIFY(!book->setCellText(0, 0, QStringLiteral("x")));
    QString error;
    QVERIFY(book->toBytes(&error).isEmpty());
    QVERIFY(!error.isEmpty());
}

QTEST_APPLESS_MAIN(XlsWorkbookTest)
#include "xls_workbook_test.moc"
