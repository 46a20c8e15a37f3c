#pragma once

#include "biff_records.h"
#include "binary.h"
#include "compound_file.h"
#include "formula_tokens.h"
#include "xls_workbook.h"

#include <QHash>
#include <QIODevice>
#include <map>
#include <optional>
#include <vector>

namespace xls {

// One cell record (MULRK and MULBLANK are split into single cells on reading) with the
// records that belong to it: the STRING result of a formula, an ARRAY or TABLE definition.
struct Cell
{
    quint16 type = 0;
    QByteArray body; // as in the file; row and column are rewritten on saving
    std::vector<Record> extra;
};

struct SheetRow
{
    std::optional<QByteArray> record; // body of the ROW record, when the file had one
    std::map<int, Cell> cells;
};

struct MergedRange
{
    int firstRow = 0, lastRow = 0, firstCol = 0, lastCol = 0;
};

// Addresses of a sheet's formula cells, so that a row change visits only those. Map nodes
// keep their addresses when rows are re-keyed; a copied sheet starts without the list.
struct FormulaIndex
{
    std::vector<Cell *> cells;
    bool valid = false;

    FormulaIndex() = default;
    FormulaIndex(const FormulaIndex &) {}
    FormulaIndex(FormulaIndex &&) noexcept = default;
    FormulaIndex &operator=(const FormulaIndex &) { return *this = FormulaIndex(); }
    FormulaIndex &operator=(FormulaIndex &&) noexcept = default;
    void invalidate() { *this = FormulaIndex(); }
};

// A row change made after streamed rows were laid out, kept to be applied to their formulas
// as they are written: what `sameSheet` and the 3-D references' sheets were at the time.
struct LaterRowChange
{
    formula::RowChange change;
    bool sameSheet = false;
    std::vector<bool> targetXti; // per EXTERNSHEET index: whether it pointed at the sheet
};

// Copies of a template row that are made, filled and written one at a time when the
// workbook is saved (XlsWorkbook::streamRowCopies). Rows first .. first + count - 1 of the
// sheet are theirs; no row of `Sheet::rows` lies among them.
struct StreamedRows
{
    int first = 0;
    int count = 0;
    int sourceRow = 0; // where the template row stood when the copies were inserted
    SheetRow prototype;
    std::vector<int> columns; // filled, ascending
    std::vector<quint16> formats;
    XlsWorkbook::StreamedValues values;
    std::vector<LaterRowChange> later;

    int end() const { return first + count; }
    bool holds(int row) const { return row >= first && row < end(); }
};

struct Sheet
{
    QString name;
    bool worksheet = false;
    std::vector<Record> raw;  // a chart or macro sheet, kept as it came
    std::vector<Record> head; // up to DIMENSIONS; INDEX and DIMENSIONS are rebuilt
    std::vector<Record> tail; // after the cell table, ending with EOF
    std::map<int, SheetRow> rows;
    std::vector<MergedRange> merges; // written where the first MERGEDCELLS record stood
    bool changed = false;
    mutable int usedColumns = -1; // cached; -1 when it must be counted again
    FormulaIndex formulas;
    std::optional<StreamedRows> streamed;
};

struct SstString
{
    QString text;
    QByteArray runs; // formatting runs, 4 bytes each
    QByteArray ext;  // phonetic block
};

struct WorkbookData
{
    CompoundFile file;
    std::vector<Record> globals; // an empty SST record marks where the string table goes
    std::vector<Sheet> sheets;
    std::vector<SstString> sst;
    QHash<QString, int> sstLookup; // plain strings only
    // The size of `sst` when the first rows were streamed, or -1: the strings from there on
    // were added after them and are written after the streamed rows' own.
    int sstAfterStreamed = -1;
    int active = 0;
    QString error;

    int sheetOfXti(quint16 ixti) const;
};

// A SUPBOOK record that stands for this workbook's own sheets (3-D references to them go
// through it).
inline bool isInternalSupBook(const Record &rec)
{
    return rec.type == rt::SupBook && rec.data.size() >= 4 && u16(rec.data, 2) == 0x0401;
}

// Reading and writing of the Workbook stream.
[[nodiscard]] bool parseWorkbookStream(const QByteArray &stream, WorkbookData &data,
                                       QString *error);
// The stream is the globals followed by the sheets. The sheets are written first, into
// `sheets` (from its start; positions in it are then made absolute), since the string table
// in the globals is complete only once every streamed row has been written. False with
// `error` set when a streamed row cannot be written or `sheets` refuses the bytes.
[[nodiscard]] bool writeWorkbookStream(const WorkbookData &data, QByteArray &globals,
                                       QIODevice &sheets, QString *error);

// The string table: parsing from SST and CONTINUE bodies, writing with CONTINUE and EXTSST.
[[nodiscard]] bool parseSst(const std::vector<QByteArray> &segments, std::vector<SstString> &out,
                            QString *error);
void appendSst(QByteArray &stream, const std::vector<const SstString *> &strings,
               quint32 totalUses);

} // namespace xls
