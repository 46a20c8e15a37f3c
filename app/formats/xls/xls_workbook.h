#pragma once

#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QIODevice;

namespace xls {
struct WorkbookData;
}

// An Excel 97-2003 (BIFF8) workbook held in memory: cells can be read and written, row
// ranges copied and deleted with their formulas adjusted, and the whole saved again.
// Records it has no use for are carried through unchanged. Rows and columns are zero-based.
class XlsWorkbook
{
public:
    // Rows a sheet of an Excel 97-2003 workbook can hold.
    static constexpr int RowLimit = 65536;

    [[nodiscard]] static std::optional<XlsWorkbook> fromBytes(const QByteArray &bytes,
                                                              QString *error);
    [[nodiscard]] QByteArray toBytes(QString *error) const;
    // Writes the file into `out` as toBytes would give it, holding no second copy of the
    // workbook: the sheets go through a temporary file. False with `error` set when `out`
    // or the temporary file refuses the bytes, or a streamed row cannot be written.
    [[nodiscard]] bool write(QIODevice &out, QString *error) const;

    XlsWorkbook(const XlsWorkbook &other);
    XlsWorkbook(XlsWorkbook &&other) noexcept;
    XlsWorkbook &operator=(const XlsWorkbook &other);
    XlsWorkbook &operator=(XlsWorkbook &&other) noexcept;
    ~XlsWorkbook();

    // Drops the workbook; every later call sees an empty, closed workbook.
    void close();
    bool isOpen() const;

    int sheetCount() const;
    QString sheetName(int sheet) const;
    // Chooses the sheet the cell operations work on; it is also the one shown when the
    // saved file is opened. Only worksheets can be chosen.
    [[nodiscard]] bool setActiveSheet(int sheet);
    int activeSheet() const;

    // One past the last row and column that hold a cell or a row format.
    int usedRowCount() const;
    int usedColumnCount() const;

    QString cellText(int row, int col) const;
    [[nodiscard]] bool setCellText(int row, int col, const QString &text);
    [[nodiscard]] bool setCellNumber(int row, int col, double value);
    // Leaves an empty cell that keeps its format.
    [[nodiscard]] bool clearCellText(int row, int col);

    // Inserts `copies` copies of rows firstRow..lastRow at destRow (so destRow becomes the
    // first copy), moving what lies at and below destRow down and adjusting every formula
    // reference as a spreadsheet application does.
    [[nodiscard]] bool insertRowCopies(int firstRow, int lastRow, int destRow, int copies);
    [[nodiscard]] bool deleteRows(int firstRow, int count);

    // One value of a streamed row: a text (through the string table) or a number, in the
    // column's format unless `format` names a cell format (XF index) of its own.
    struct StreamedValue
    {
        bool isText = false;
        QString text;
        double number = 0;
        int format = -1;
    };
    // The values of copy `copy` (0-based), one per streamed column in their order; false
    // with `error` set stops the writing of the file.
    using StreamedValues =
        std::function<bool(int copy, std::vector<StreamedValue> &values, QString *error)>;
    // What insertRowCopies(templateRow, templateRow, templateRow, count), a setCellText or
    // setCellNumber on `columns` (ascending) of every copy and deleteRows(templateRow +
    // count, 1) do, with the same file as the result, except that each copy is made, asked
    // for its values and written only while the workbook is written: a sheet of tens of
    // thousands of filled rows is never held whole. Those rows read as empty here, and the
    // sheet takes no other row insertion, deletion or copy afterwards. Texts written into
    // other cells afterwards follow the copies' texts in the string table, as they would
    // have followed them had the copies been filled at once.
    [[nodiscard]] bool streamRowCopies(int templateRow, int count, const std::vector<int> &columns,
                                       StreamedValues values);

    // Puts a copy of worksheet `sheet` right after it under `name` (unique, 1 to 31
    // characters, none of []:*?/\) and returns its index, or -1. Later sheets move one
    // place on, and every reference to them follows. Pictures, shapes and comments are not
    // copied, nor names and print areas defined for the sheet.
    [[nodiscard]] int insertSheetCopy(int sheet, const QString &name);
    // The name of copy `number` of `sheet` as a spreadsheet application would choose it:
    // "Datorii (2)", shortened to fit, and free in this workbook.
    QString copyName(int sheet, int number) const;

    // Inspection for callers that need more than text.
    bool isFormula(int row, int col) const;
    QByteArray formulaTokens(int row, int col) const;
    int cellFormatIndex(int row, int col) const;
    std::optional<double> cellNumber(int row, int col) const;
    struct Range
    {
        int firstRow, lastRow, firstCol, lastCol;
    };
    std::vector<Range> mergedRanges() const;
    QString lastError() const;

private:
    XlsWorkbook();
    std::unique_ptr<xls::WorkbookData> d;
};
