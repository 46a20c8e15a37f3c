#pragma once

#include "biff_records.h"
#include "binary.h"
#include "compound_file.h"

#include <QHash>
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
QByteArray writeWorkbookStream(const WorkbookData &data);

// The string table: parsing from SST and CONTINUE bodies, writing with CONTINUE and EXTSST.
[[nodiscard]] bool parseSst(const std::vector<QByteArray> &segments, std::vector<SstString> &out,
                            QString *error);
void appendSst(QByteArray &stream, const std::vector<SstString> &strings, quint32 totalUses);

} // namespace xls
