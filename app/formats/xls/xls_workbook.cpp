/*
 * Holds an opened Excel 97-2003 workbook, lets callers read and edit cells of one active sheet,
 * and writes the file back. fromBytes unpacks the compound file and parses its Workbook stream
 * into WorkbookData: global records, sheets whose rows are keyed by number, and shared strings. d
 * is null before that and after close, and public methods check it. Cell writes go through
 * putCell. Row inserts and deletes first move every formula reference, defined name and merge
 * (adjustFormulas), then re-key the rows (moveRows). streamRowCopies defers rows to writing time
 * and locks that sheet against further row changes.
 */
#include "xls_workbook.h"

#include <QBuffer>
#include <QTemporaryFile>
#include <algorithm>

#include "binary.h"
#include "cells.h"
#include "formula_tokens.h"
#include "workbook_data.h"

using namespace xls;

namespace {

constexpr int RowLimit = XlsWorkbook::RowLimit;

// As in a spreadsheet application, nothing is pushed off the bottom of the sheet by `count`
// rows inserted at `fromRow`: a total below them would be lost without a word. The error text
// when a row holding cells would go, empty otherwise.
QString rowPushedOffSheet(const Sheet &sheet, int fromRow, int count)
{
    // Walks up from the bottom row while rows lie at or below fromRow. The first row that still
    // fits ends the walk, because every row above it fits too. Empty rows past the edge are let
    // go. For example, with count 3 a filled row at RowLimit - 2 would land at RowLimit + 1, so
    // its 1-based number is reported.
    for (auto it = sheet.rows.rbegin(); it != sheet.rows.rend() && it->first >= fromRow; ++it) {
        if (it->first + count < RowLimit)
            break;
        if (!it->second.cells.empty())
            return QStringLiteral("randul %1 ar iesi din foaie (o foaie are cel mult %2 de "
                                  "randuri)")
                .arg(it->first + 1)
                .arg(RowLimit);
    }
    return {};
}
constexpr int ColumnLimit = 256;
// XF 15, the default cell format a new cell gets when neither its row nor its column has a format.
constexpr quint16 DefaultCellXf = 15;
constexpr int MaxCellText = 32767; // what a cell of Excel 97-2003 can hold

bool validCell(int row, int col)
{
    return row >= 0 && row < RowLimit && col >= 0 && col < ColumnLimit;
}

// Returns where the row span first..last goes under an insert or delete, or nullopt when the span
// goes entirely. Inserting 2 rows at 7 turns 5..8 into 5..10 and 7..8 into 9..10. Deleting 2 rows
// at 6 (rows 6 and 7) turns 5..9 into 5..7 and 7..10 into 6..8, and removes 6..7.
std::optional<std::pair<int, int>> movedRange(int first, int last, const formula::RowChange &c)
{
    const int end = c.at + c.count;
    if (c.kind == formula::RowChange::Insert) {
        if (first >= c.at) {
            first += c.count;
            last += c.count;
        } else if (last >= c.at) {
            last += c.count;
        }
        // An insert that pushes the first row past the edge drops the span; a span that only
        // reaches past the edge is cut at the last row.
        if (first >= RowLimit)
            return std::nullopt;
        return std::pair{first, qMin(last, RowLimit - 1)};
    }
    if (first >= c.at && last < end)
        return std::nullopt;
    const int newFirst = first < c.at ? first : (first < end ? c.at : first - c.count);
    const int newLast = last < c.at ? last : (last < end ? c.at - 1 : last - c.count);
    return std::pair{newFirst, newLast};
}

// The formula of a NAME record starts after its fixed part and its name.
int nameFormulaStart(const QByteArray &b)
{
    // The name length is the byte at offset 3 and the formula length is the 16-bit value at offset
    // 4. The name starts at 15 and takes two bytes per character when bit 0 of the byte at 14 is
    // set, so a 5-character one-byte name gives start 20. Returns -1 when the record is too short
    // or the formula would run past its end.
    if (b.size() < 15)
        return -1;
    const int length = u8(b, 3);
    const bool wide = u8(b, 14) & 1;
    const int start = 15 + length * (wide ? 2 : 1);
    if (start + u16(b, 4) > b.size())
        return -1;
    return start;
}

} // namespace

namespace {

const QString &streamedSheetError()
{
    static const QString text =
        QStringLiteral("randurile completate ale foii nu mai pot fi mutate sau schimbate");
    return text;
}

// One past the last column a streamed row holds.
int streamedColumnCount(const StreamedRows &streamed)
{
    // Treats columns.back() as the largest column, which holds when columns is in ascending order;
    // the binary_search in streamedRowHolds needs the same order.
    int count = streamed.prototype.cells.empty() ? 0 : streamed.prototype.cells.rbegin()->first + 1;
    if (!streamed.columns.empty())
        count = qMax(count, streamed.columns.back() + 1);
    return count;
}

bool streamedRowHolds(const StreamedRows &streamed, int col)
{
    return streamed.prototype.cells.count(col) ||
           std::binary_search(streamed.columns.begin(), streamed.columns.end(), col);
}

} // namespace

XlsWorkbook::XlsWorkbook() = default;
XlsWorkbook::~XlsWorkbook() = default;
XlsWorkbook::XlsWorkbook(XlsWorkbook &&other) noexcept = default;
XlsWorkbook &XlsWorkbook::operator=(XlsWorkbook &&other) noexcept = default;

// Copying duplicates the whole WorkbookData, so the two workbooks are edited independently. A
// closed workbook copies as closed.
XlsWorkbook::XlsWorkbook(const XlsWorkbook &other)
    : d(other.d ? std::make_unique<WorkbookData>(*other.d) : nullptr)
{
}

XlsWorkbook &XlsWorkbook::operator=(const XlsWorkbook &other)
{
    if (this != &other)
        d = other.d ? std::make_unique<WorkbookData>(*other.d) : nullptr;
    return *this;
}

std::optional<XlsWorkbook> XlsWorkbook::fromBytes(const QByteArray &bytes, QString *error)
{
    QString message;
    auto file = CompoundFile::fromBytes(bytes, &message);
    if (!file) {
        if (error)
            *error = message;
        return std::nullopt;
    }
    // A file with a "Book" stream but no "Workbook" stream is reported as the older format, apart
    // from a file that holds neither.
    const QByteArray *stream = file->stream(QStringLiteral("Workbook"));
    if (!stream) {
        if (error)
            *error = file->stream(QStringLiteral("Book"))
                         ? QStringLiteral("registrul este in formatul Excel 5/95, nu 97-2003")
                         : QStringLiteral("documentul nu contine un registru Excel");
        return std::nullopt;
    }
    XlsWorkbook workbook;
    workbook.d = std::make_unique<WorkbookData>();
    if (!parseWorkbookStream(*stream, *workbook.d, &message)) {
        if (error)
            *error = message;
        return std::nullopt;
    }
    // The compound file is kept, so writing puts back its other streams and replaces only the
    // Workbook stream.
    workbook.d->file = std::move(*file);
    // The sheet shown on opening stays the active one until the caller chooses.
    for (const Record &rec : workbook.d->globals)
        if (rec.type == rt::Window1 && rec.data.size() >= 12)
            workbook.d->active = u16(rec.data, 10);
    // If the stored index is past the last sheet or names a sheet without cells, the first sheet
    // becomes active. When several WINDOW1 records exist, the last one wins.
    if (workbook.d->active >= int(workbook.d->sheets.size()) ||
        !workbook.d->sheets[workbook.d->active].worksheet)
        workbook.d->active = 0;
    return workbook;
}

namespace {

// The file around a Workbook stream made of `globals` and the bytes of `sheets`.
bool writeFile(const WorkbookData &d, const QByteArray &globals, QIODevice &sheets, QIODevice &out,
               QString *error)
{
    // With 1000 bytes of globals and 2000 bytes of sheets, 1096 zero bytes are added; once both
    // together reach 4096 bytes, none are added.
    const qint64 sheetBytes = sheets.size();
    // Short streams would go to the mini stream, where some readers do not look for a
    // workbook; padding after the last EOF is ignored by every reader.
    const qint64 padding = qMax<qint64>(0, 4096 - globals.size() - sheetBytes);
    // Works on a copy so that write can stay const. The Workbook stream is emptied here and
    // supplied instead through writeStream as an external stream of the stated size.
    CompoundFile file = d.file;
    file.setStream(QStringLiteral("Workbook"), {});
    const auto writeStream = [&](QIODevice &to) {
        if (to.write(globals) != globals.size() || !sheets.seek(0))
            return false;
        // Sheet bytes are copied in chunks of at most 1 MiB. An empty read before sheetBytes is
        // reached counts as failure, which also keeps the loop from running forever.
        for (qint64 done = 0; done < sheetBytes;) {
            const QByteArray chunk = sheets.read(qMin<qint64>(1 << 20, sheetBytes - done));
            if (chunk.isEmpty() || to.write(chunk) != chunk.size())
                return false;
            done += chunk.size();
        }
        return padding == 0 || to.write(QByteArray(padding, '\0')) == padding;
    };
    const CompoundFile::ExternalStream stream{
        QStringLiteral("Workbook"), quint64(globals.size() + sheetBytes + padding), writeStream};
    if (!file.write(out, stream)) {
        // The output device's error is preferred; when it has none, the failure came from reading
        // sheets.
        if (error)
            *error = out.errorString().isEmpty() ? sheets.errorString() : out.errorString();
        return false;
    }
    return true;
}

bool noWorkbook(QString *error)
{
    if (error)
        *error = QStringLiteral("niciun registru deschis");
    return false;
}

} // namespace

QByteArray XlsWorkbook::toBytes(QString *error) const
{
    // Writes into a memory buffer; the result is empty on failure.
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    if (!write(out, error))
        return {};
    return out.data();
}

bool XlsWorkbook::write(QIODevice &out, QString *error) const
{
    if (!d)
        return noWorkbook(error);
    // A workbook of streamed rows can take tens of megabytes: its sheets wait on disk.
    std::unique_ptr<QIODevice> sheets;
    // Uses a temporary file when any sheet has streamed rows and a memory buffer otherwise.
    // writeFile reads either one back from position 0.
    bool large = false;
    for (const Sheet &sheet : d->sheets)
        large = large || sheet.streamed.has_value();
    if (large) {
        auto file = std::make_unique<QTemporaryFile>();
        if (!file->open()) {
            if (error)
                *error = file->errorString();
            return false;
        }
        sheets = std::move(file);
    } else {
        sheets = std::make_unique<QBuffer>();
        sheets->open(QIODevice::ReadWrite);
    }
    QByteArray globals;
    QString why;
    // writeWorkbookStream puts the global records into globals and the sheet substreams into
    // sheets. A failure without its own message is taken to come from the device.
    if (!writeWorkbookStream(*d, globals, *sheets, &why)) {
        if (error)
            *error = why.isEmpty() ? sheets->errorString() : why;
        return false;
    }
    return writeFile(*d, globals, *sheets, out, error);
}

void XlsWorkbook::close()
{
    // After close, every getter returns its empty value and every change fails.
    d.reset();
}
bool XlsWorkbook::isOpen() const
{
    return d != nullptr;
}
int XlsWorkbook::sheetCount() const
{
    return d ? int(d->sheets.size()) : 0;
}
int XlsWorkbook::activeSheet() const
{
    // Returns -1 when no workbook is open.
    return d ? d->active : -1;
}
QString XlsWorkbook::lastError() const
{
    return d ? d->error : QString();
}

QString XlsWorkbook::sheetName(int sheet) const
{
    if (!d || sheet < 0 || sheet >= sheetCount())
        return {};
    return d->sheets[sheet].name;
}

bool XlsWorkbook::setActiveSheet(int sheet)
{
    // Only sheets that have cells can become active. Every read and write below goes to d->active.
    if (!d || sheet < 0 || sheet >= sheetCount() || !d->sheets[sheet].worksheet)
        return false;
    d->active = sheet;
    return true;
}

int XlsWorkbook::usedRowCount() const
{
    if (!d)
        return 0;
    const Sheet &sheet = d->sheets[d->active];
    // Counts up to the last stored row, or up to streamed->end() when that is larger. Empty rows
    // in between are counted.
    const int stored = sheet.rows.empty() ? 0 : sheet.rows.rbegin()->first + 1;
    return sheet.streamed ? qMax(stored, sheet.streamed->end()) : stored;
}

int XlsWorkbook::usedColumnCount() const
{
    if (!d)
        return 0;
    const Sheet &sheet = d->sheets[d->active];
    // -1 means the count is unknown. It is then rebuilt from every row and from the streamed rows,
    // and kept until a change that may shrink it sets -1 again.
    if (sheet.usedColumns < 0) {
        sheet.usedColumns = 0;
        for (const auto &[row, sheetRow] : sheet.rows)
            if (!sheetRow.cells.empty())
                sheet.usedColumns = qMax(sheet.usedColumns, sheetRow.cells.rbegin()->first + 1);
        if (sheet.streamed)
            sheet.usedColumns = qMax(sheet.usedColumns, streamedColumnCount(*sheet.streamed));
    }
    return sheet.usedColumns;
}

namespace {

const Cell *findCell(const WorkbookData *d, int row, int col)
{
    // Returns null for a closed workbook, a position off the sheet or a cell that is not stored.
    // The pointer points into the row map and stays valid until that cell or row is erased.
    if (!d || !validCell(row, col))
        return nullptr;
    const Sheet &sheet = d->sheets[d->active];
    const auto r = sheet.rows.find(row);
    if (r == sheet.rows.end())
        return nullptr;
    const auto c = r->second.cells.find(col);
    return c == r->second.cells.end() ? nullptr : &c->second;
}

// The format a new cell takes: the row's format when it has one, else its column's.
quint16 formatForNewCell(const Sheet &sheet, int row, int col)
{
    // Flag 0x0080 of the value at offset 12 of the row record marks a row with its own format,
    // whose XF is the low 12 bits of the value at offset 14. Otherwise the first COLINFO whose
    // span covers col gives the XF, and failing that it is XF 15. A row of -1 matches no stored
    // row, which streamRowCopies uses to ask for the column's format alone.
    const auto r = sheet.rows.find(row);
    if (r != sheet.rows.end() && r->second.record && (u16(*r->second.record, 12) & 0x0080))
        return u16(*r->second.record, 14) & 0x0FFF;
    for (const Record &rec : sheet.head)
        if (rec.type == rt::ColInfo && rec.data.size() >= 8 && u16(rec.data, 0) <= col &&
            col <= u16(rec.data, 2))
            return u16(rec.data, 6);
    return DefaultCellXf;
}

} // namespace

QString XlsWorkbook::cellText(int row, int col) const
{
    const Cell *cell = findCell(d.get(), row, col);
    return cell ? cellDisplayText(*cell, d->sst) : QString();
}

bool XlsWorkbook::isFormula(int row, int col) const
{
    const Cell *cell = findCell(d.get(), row, col);
    return cell && cell->type == rt::Formula;
}

QByteArray XlsWorkbook::formulaTokens(int row, int col) const
{
    const Cell *cell = findCell(d.get(), row, col);
    return cell ? formulaRgce(*cell) : QByteArray();
}

int XlsWorkbook::cellFormatIndex(int row, int col) const
{
    const Cell *cell = findCell(d.get(), row, col);
    return cell ? cellXf(*cell) : -1;
}

std::optional<double> XlsWorkbook::cellNumber(int row, int col) const
{
    const Cell *cell = findCell(d.get(), row, col);
    return cell ? cellNumberValue(*cell) : std::nullopt;
}

std::vector<XlsWorkbook::Range> XlsWorkbook::mergedRanges() const
{
    // Copies the active sheet's merges; the list is empty when no workbook is open.
    std::vector<Range> out;
    if (d)
        for (const MergedRange &m : d->sheets[d->active].merges)
            out.push_back({m.firstRow, m.lastRow, m.firstCol, m.lastCol});
    return out;
}

namespace {

bool putCell(WorkbookData *d, int row, int col, const std::function<Cell(quint16 xf)> &make)
{
    // This is the path every cell write takes. Errors go to d->error for lastError. Rows inside a
    // streamed block cannot be written, because those rows are made only when the file is written.
    if (!d || !validCell(row, col)) {
        if (d)
            d->error = QStringLiteral("celula %1,%2 este in afara foii").arg(row).arg(col);
        return false;
    }
    Sheet &sheet = d->sheets[d->active];
    if (!sheet.worksheet) {
        d->error = QStringLiteral("foaia activa nu are celule");
        return false;
    }
    if (sheet.streamed && sheet.streamed->holds(row)) {
        d->error = streamedSheetError();
        return false;
    }
    const Cell *old = findCell(d, row, col);
    // An existing cell keeps its XF whatever its kind, so replacing a styled blank with text keeps
    // the style; XlsBuilder::build relies on this.
    const quint16 xf = old ? cellXf(*old) : formatForNewCell(sheet, row, col);
    // The assignment replaces the cell inside its existing map node, so the cached formula list
    // still points at it. adjustFormulas skips listed cells whose type is no longer Formula.
    sheet.rows[row].cells[col] = make(xf);
    sheet.changed = true;
    // The cached count only grows here; an unknown count (-1) stays unknown.
    if (sheet.usedColumns >= 0)
        sheet.usedColumns = qMax(sheet.usedColumns, col + 1);
    return true;
}

} // namespace

bool XlsWorkbook::setCellText(int row, int col, const QString &text)
{
    if (!d)
        return false;
    // The length is counted in UTF-16 units, as QString::size counts.
    if (text.size() > MaxCellText) {
        d->error = QStringLiteral("textul are mai mult de %1 de caractere").arg(MaxCellText);
        return false;
    }
    // Equal texts share one SST entry. A new text is appended and indexed in sstLookup so that
    // later writes find it.
    auto found = d->sstLookup.constFind(text);
    int index;
    if (found != d->sstLookup.constEnd()) {
        index = found.value();
    } else {
        index = int(d->sst.size());
        d->sst.push_back({text, {}, {}});
        d->sstLookup.insert(text, index);
    }
    return putCell(d.get(), row, col,
                   [&](quint16 xf) { return makeSstCell(row, col, xf, quint32(index)); });
}

bool XlsWorkbook::setCellNumber(int row, int col, double value)
{
    return putCell(d.get(), row, col,
                   [&](quint16 xf) { return makeNumberCell(row, col, xf, value); });
}

bool XlsWorkbook::clearCellText(int row, int col)
{
    // Turns the cell into a blank that keeps its format, rather than removing it.
    return putCell(d.get(), row, col, [&](quint16 xf) { return makeBlankCell(row, col, xf); });
}

namespace {

std::vector<Cell *> &formulaCells(Sheet &sheet)
{
    // The list is rebuilt on first use after invalidate. Its pointers stay valid while rows are
    // only added or re-keyed through extract and insert; code that erases or replaces cells must
    // invalidate it.
    if (!sheet.formulas.valid) {
        sheet.formulas.cells.clear();
        for (auto &[row, sheetRow] : sheet.rows)
            for (auto &[col, cell] : sheetRow.cells)
                if (cell.type == rt::Formula)
                    sheet.formulas.cells.push_back(&cell);
        sheet.formulas.valid = true;
    }
    return sheet.formulas.cells;
}

// Streamed rows are made only on writing: the changes their formulas would have seen are
// kept for then, with the sheets their 3-D references meant at the time.
void recordForStreamedRows(WorkbookData &d, int target, const formula::RowChange &change)
{
    // One flag per EXTERNSHEET entry, telling whether that entry named target at this moment. The
    // entry count is the first 16-bit value of the record.
    std::vector<bool> targetXti;
    bool any = false;
    for (const Sheet &sheet : d.sheets)
        any = any || sheet.streamed.has_value();
    if (!any)
        return;
    for (const Record &rec : d.globals)
        if (rec.type == rt::ExternSheet && rec.data.size() >= 2)
            for (int i = 0; i < u16(rec.data, 0); ++i)
                targetXti.push_back(d.sheetOfXti(quint16(i)) == target);
    // Each streamed sheet gets the change, together with whether the change happened on that sheet
    // itself. Nothing is recorded when no sheet is streamed.
    for (size_t s = 0; s < d.sheets.size(); ++s)
        if (d.sheets[s].streamed)
            d.sheets[s].streamed->later.push_back({change, int(s) == target, targetXti});
}

// Moves every formula reference of the workbook for a row change on sheet `target`.
void adjustFormulas(WorkbookData &d, int target, const formula::RowChange &change)
{
    // Tells whether a 3-D reference's XTI entry points to the sheet whose rows change.
    const formula::SheetTest targets = [&d, target](quint16 ixti) {
        return d.sheetOfXti(ixti) == target;
    };
    // Recorded before anything moves, so streamed rows later see the changes in the order they
    // happened.
    recordForStreamedRows(d, target, change);
    for (size_t s = 0; s < d.sheets.size(); ++s) {
        Sheet &sheet = d.sheets[s];
        // Plain references in a formula mean its own sheet, so they move only in target's own
        // cells. 3-D references move wherever targets says they point at target.
        const bool same = int(s) == target;
        for (Cell *formulaCell : formulaCells(sheet)) {
            {
                Cell &cell = *formulaCell;
                // A listed cell may since have been replaced in place by text, a number or a
                // blank; such cells are skipped.
                if (cell.type != rt::Formula)
                    continue;
                // As for every other formula here: tokens that cannot be read are carried
                // through as they are, never left half moved.
                QByteArray body = cell.body;
                bool moved = false;
                // Formula tokens start at offset 22 of the cell body, with their length at offset
                // 20. The body is replaced, and the sheet marked changed, only when every token
                // was read and something moved.
                if (formula::applyRowChange(body, 22, u16(cell.body, 20), change, same, targets,
                                            &moved) &&
                    moved) {
                    cell.body = std::move(body);
                    sheet.changed = true;
                }
                for (Record &extra : cell.extra) {
                    // ARRAY records hold their tokens from offset 14, with the length at offset
                    // 12. Records too short for that are left as they are.
                    if (extra.type != rt::Array || extra.data.size() < 14)
                        continue;
                    const int cce = u16(extra.data, 12);
                    if (14 + cce > extra.data.size())
                        continue;
                    QByteArray tokens = extra.data.mid(14, cce);
                    if (formula::applyRowChange(tokens, change, same, targets))
                        extra.data.replace(14, cce, tokens);
                    // The array's own row span, at offsets 0 and 2, moves only for a change on its
                    // own sheet. A span that is deleted entirely keeps its old rows.
                    if (same) {
                        if (auto rows =
                                movedRange(u16(extra.data, 0), u16(extra.data, 2), change)) {
                            put16(extra.data, 0, quint16(rows->first));
                            put16(extra.data, 2, quint16(rows->second));
                        }
                    }
                }
            }
        }
    }
    // Defined names belong to no sheet, so same is false and only 3-D references to target move.
    for (Record &rec : d.globals) {
        if (rec.type != rt::Name)
            continue;
        const int start = nameFormulaStart(rec.data);
        if (start < 0)
            continue;
        const int cce = u16(rec.data, 4);
        QByteArray rgce = rec.data.mid(start, cce);
        if (formula::applyRowChange(rgce, change, false, targets))
            rec.data.replace(start, cce, rgce);
    }
    // Merges move only on target. A merge deleted entirely goes, and so does one cut down to a
    // single cell: a one-column merge on rows 4..5 with row 5 deleted becomes 4..4 and is dropped.
    Sheet &sheet = d.sheets[target];
    std::vector<MergedRange> merges;
    for (MergedRange m : sheet.merges) {
        if (auto rows = movedRange(m.firstRow, m.lastRow, change)) {
            m.firstRow = rows->first;
            m.lastRow = rows->second;
            if (m.firstRow < m.lastRow || m.firstCol < m.lastCol)
                merges.push_back(m);
        }
    }
    sheet.merges = merges;
}

// Moves the rows themselves: those at or below `change.at` go down (insert) or up (delete).
// Rows are re-keyed in place, so a change near the end of a long sheet costs little.
void moveRows(Sheet &sheet, const formula::RowChange &change)
{
    std::map<int, SheetRow> &rows = sheet.rows;
    // Deleted rows are erased first, so only the rows from at + count on are re-keyed.
    if (change.kind == formula::RowChange::Delete)
        rows.erase(rows.lower_bound(change.at), rows.lower_bound(change.at + change.count));
    // Inserting 2 rows at 5 moves rows 5 and 9 to 7 and 11. Deleting 2 rows at 5 erases rows 5 and
    // 6 and moves rows 7 and 9 to 5 and 7.
    const int from =
        change.kind == formula::RowChange::Insert ? change.at : change.at + change.count;
    std::vector<int> keys;
    for (auto it = rows.lower_bound(from); it != rows.end(); ++it)
        keys.push_back(it->first);
    // Going down, the bottom row moves first; going up, the top one: no row lands on one
    // that has not moved yet.
    if (change.kind == formula::RowChange::Insert)
        std::reverse(keys.begin(), keys.end());
    const int shift = change.kind == formula::RowChange::Insert ? change.count : -change.count;
    for (int key : keys) {
        // extract and insert move the node without moving its row in memory, so cached formula
        // pointers stay valid as long as no row is dropped.
        auto node = rows.extract(key);
        // A row pushed past the edge is dropped. Callers first check with rowPushedOffSheet that
        // no such row holds cells.
        if (key + shift >= RowLimit) {
            sheet.usedColumns = -1; // a row fell off the sheet
            sheet.formulas.invalidate();
            continue;
        }
        node.key() = key + shift;
        rows.insert(std::move(node));
    }
    // Erased rows may have held listed formula cells or the widest row, so both caches are reset
    // after any delete.
    if (change.kind == formula::RowChange::Delete) {
        sheet.usedColumns = -1;
        sheet.formulas.invalidate();
    }
    sheet.changed = true;
}

// Array and table formulas whose host cell is gone keep their values only.
void dropOrphanedHosts(Sheet &sheet)
{
    // A formula whose tokens name a host cell, as array and table parts do, keeps only its value
    // once that host is gone. When the host lies in streamed rows, it counts as present if the
    // streamed row has a cell in that column.
    for (auto &[row, sheetRow] : sheet.rows) {
        for (auto &[col, cell] : sheetRow.cells) {
            int hostRow = 0, hostCol = 0;
            if (cell.type != rt::Formula ||
                !formula::hostCell(formulaRgce(cell), &hostRow, &hostCol))
                continue;
            if (sheet.streamed && sheet.streamed->holds(hostRow)) {
                if (!streamedRowHolds(*sheet.streamed, hostCol))
                    formulaToValue(cell);
                continue;
            }
            const auto host = sheet.rows.find(hostRow);
            if (host == sheet.rows.end() || !host->second.cells.count(hostCol))
                formulaToValue(cell);
        }
    }
}

} // namespace

bool XlsWorkbook::insertRowCopies(int firstRow, int lastRow, int destRow, int copies)
{
    if (!d)
        return false;
    if (!d->sheets[d->active].worksheet) {
        d->error = QStringLiteral("foaia activa nu are celule");
        return false;
    }
    if (d->sheets[d->active].streamed) {
        d->error = streamedSheetError();
        return false;
    }
    const int height = lastRow - firstRow + 1;
    // The whole insertion must fit on the sheet: copying rows 3..4 (height 2) three times at row
    // 10 needs 10 + 6 ≤ RowLimit. The sum is computed in 64 bits so a large count cannot overflow.
    if (firstRow < 0 || lastRow < firstRow || lastRow >= RowLimit || destRow < 0 ||
        destRow >= RowLimit || copies < 0 || qint64(destRow) + qint64(height) * copies > RowLimit) {
        d->error = QStringLiteral("randuri in afara foii");
        return false;
    }
    if (copies == 0)
        return true;
    Sheet &sheet = d->sheets[d->active];
    // A single insertion of height * copies rows; the copies then fill the gap it leaves.
    const formula::RowChange change{formula::RowChange::Insert, destRow, height * copies};
    // Checked before anything changes, so a refused insert leaves the sheet as it was.
    if (const QString pushedOff = rowPushedOffSheet(sheet, destRow, change.count);
        !pushedOff.isEmpty()) {
        d->error = pushedOff;
        return false;
    }

    // The source rows are taken before the insertion and adjusted as if they stayed in
    // the sheet, so that a source at or below destRow copies from its moved place.
    std::map<int, SheetRow> source;
    // Source rows, and merges lying wholly inside the source, are copied out before any change.
    for (auto it = sheet.rows.lower_bound(firstRow); it != sheet.rows.end() && it->first <= lastRow;
         ++it)
        source[it->first] = it->second;
    std::vector<MergedRange> sourceMerges;
    for (const MergedRange &m : sheet.merges)
        if (m.firstRow >= firstRow && m.lastRow <= lastRow)
            sourceMerges.push_back(m);

    adjustFormulas(*d, d->active, change);
    moveRows(sheet, change);
    const formula::SheetTest targets = [this](quint16 ixti) {
        return d->sheetOfXti(ixti) == d->active;
    };
    for (auto &[row, sheetRow] : source) {
        for (auto &[col, cell] : sheetRow.cells) {
            if (cell.type != rt::Formula)
                continue;
            QByteArray rgce = formulaRgce(cell);
            if (formula::applyRowChange(rgce, change, true, targets))
                setFormulaRgce(cell, rgce);
        }
    }
    for (int copy = 0; copy < copies; ++copy) {
        for (const auto &[row, sheetRow] : source) {
            // Take source rows 3..4, destRow 5 and 2 copies, which make an insertion of 4 rows at
            // 5. Row 3 is copied to rows 5 and 7, with its relative rows shifted by 2 and 4. With
            // destRow 3 instead, row 3 itself moves to 7 (from), and its copies at rows 3 and 5
            // are shifted by -4 and -2.
            const int target = destRow + copy * height + (row - firstRow);
            const int from = row >= destRow ? row + change.count : row;
            SheetRow copied;
            copied.record = sheetRow.record;
            for (const auto &[col, original] : sheetRow.cells) {
                Cell cell = original;
                if (cell.type == rt::Formula) {
                    QByteArray rgce = formulaRgce(cell);
                    int hostRow = 0, hostCol = 0;
                    // Parts of array formulas, and formulas whose rows cannot be shifted, become
                    // plain values. Every other copy drops the ARRAY, TABLE and SHRFMLA records
                    // that came with the source cell.
                    if (formula::hostCell(rgce, &hostRow, &hostCol) ||
                        !formula::translateRows(rgce, target - from)) {
                        formulaToValue(cell); // array parts and unreadable formulas: values
                    } else {
                        setFormulaRgce(cell, rgce);
                        std::erase_if(cell.extra, [](const Record &r) {
                            return r.type == rt::Array || r.type == rt::Table ||
                                   r.type == rt::ShrFmla;
                        });
                    }
                }
                copied.cells[col] = cell;
            }
            // The cached column count grows with each copied row; an unknown count stays unknown.
            if (sheet.usedColumns >= 0 && !copied.cells.empty())
                sheet.usedColumns = qMax(sheet.usedColumns, copied.cells.rbegin()->first + 1);
            // Replacing a row that already exists frees cells the formula list may point at, so
            // the list is dropped. Otherwise the new formula cells are added to it, since their
            // addresses stay fixed once placed in the map.
            if (sheet.rows.count(target))
                sheet.formulas.invalidate(); // cells about to be replaced may be listed
            SheetRow &placed = sheet.rows[target] = std::move(copied);
            if (sheet.formulas.valid)
                for (auto &[col, cell] : placed.cells)
                    if (cell.type == rt::Formula)
                        sheet.formulas.cells.push_back(&cell);
        }
        for (MergedRange m : sourceMerges) {
            // Each copied merge moves with its block: a merge on rows 3..4 copied to destRow 5
            // lands on 5..6, then on 7..8.
            const int shift = destRow + copy * height - firstRow;
            m.firstRow += shift;
            m.lastRow += shift;
            sheet.merges.push_back(m);
        }
    }
    return true;
}

bool XlsWorkbook::deleteRows(int firstRow, int count)
{
    if (!d)
        return false;
    if (!d->sheets[d->active].worksheet) {
        d->error = QStringLiteral("foaia activa nu are celule");
        return false;
    }
    if (d->sheets[d->active].streamed) {
        d->error = streamedSheetError();
        return false;
    }
    // firstRow + count may equal RowLimit, deleting through the last row. Deleting 0 rows succeeds
    // with no change.
    if (firstRow < 0 || count < 0 || qint64(firstRow) + count > RowLimit) {
        d->error = QStringLiteral("randuri in afara foii");
        return false;
    }
    if (count == 0)
        return true;
    Sheet &sheet = d->sheets[d->active];
    const formula::RowChange change{formula::RowChange::Delete, firstRow, count};
    adjustFormulas(*d, d->active, change);
    moveRows(sheet, change);
    // Deleted rows may have held the hosts of array or table formulas lying outside them; those
    // formulas are reduced to their values.
    dropOrphanedHosts(sheet);
    return true;
}

bool XlsWorkbook::streamRowCopies(int templateRow, int count, const std::vector<int> &columns,
                                  StreamedValues values)
{
    if (!d)
        return false;
    // With no copies, the template row is simply deleted.
    if (count == 0)
        return deleteRows(templateRow, 1);
    // The same checks and the same formula moves as insertRowCopies of one row.
    if (d->sheets[d->active].streamed) {
        d->error = streamedSheetError();
        return false;
    }
    if (!d->sheets[d->active].worksheet) {
        d->error = QStringLiteral("foaia activa nu are celule");
        return false;
    }
    if (templateRow < 0 || templateRow >= RowLimit || count < 0 ||
        qint64(templateRow) + count > RowLimit) {
        d->error = QStringLiteral("randuri in afara foii");
        return false;
    }
    for (int col : columns) {
        if (!validCell(templateRow, col)) {
            d->error = QStringLiteral("celula %1,%2 este in afara foii").arg(templateRow).arg(col);
            return false;
        }
    }
    Sheet &sheet = d->sheets[d->active];
    const formula::RowChange change{formula::RowChange::Insert, templateRow, count};
    if (const QString pushedOff = rowPushedOffSheet(sheet, templateRow, change.count);
        !pushedOff.isEmpty()) {
        d->error = pushedOff;
        return false;
    }

    StreamedRows streamed;
    const auto source = sheet.rows.find(templateRow);
    // With no template row and no columns to fill, the method falls back to insertRowCopies of the
    // empty row, then deletes the template, which by then sits at templateRow + count.
    const bool hadRow = source != sheet.rows.end();
    // Copies of no row with nothing to write into them are no rows at all.
    if (!hadRow && columns.empty())
        return insertRowCopies(templateRow, templateRow, templateRow, count) &&
               deleteRows(templateRow + count, 1);
    // The prototype is copied from the template row before any move. Its formulas are then moved
    // for the insertion as if it had stayed on the sheet.
    if (hadRow)
        streamed.prototype = source->second;
    std::vector<MergedRange> sourceMerges;
    for (const MergedRange &m : sheet.merges)
        if (m.firstRow == templateRow && m.lastRow == templateRow)
            sourceMerges.push_back(m);

    // sheet.streamed is still unset here, so recordForStreamedRows does not record this insertion
    // for this sheet; the prototype's formulas are moved for it just below instead.
    adjustFormulas(*d, d->active, change);
    moveRows(sheet, change);
    const formula::SheetTest targets = [this](quint16 ixti) {
        return d->sheetOfXti(ixti) == d->active;
    };
    for (auto &[col, cell] : streamed.prototype.cells) {
        if (cell.type != rt::Formula)
            continue;
        QByteArray rgce = formulaRgce(cell);
        if (formula::applyRowChange(rgce, change, true, targets))
            setFormulaRgce(cell, rgce);
    }
    // Merges lying on the template row alone are repeated on each new row: a merge on row 8 with
    // count 3 is added on rows 8, 9 and 10.
    for (int copy = 0; copy < count; ++copy) {
        for (MergedRange m : sourceMerges) {
            m.firstRow += copy;
            m.lastRow += copy;
            sheet.merges.push_back(m);
        }
    }
    // A filled cell keeps the format of the cell it replaces; a new one takes its row's,
    // else its column's, as a cell written into the copy would.
    for (int col : columns) {
        const auto old = streamed.prototype.cells.find(col);
        quint16 format = 0;
        if (old != streamed.prototype.cells.end()) {
            format = cellXf(old->second);
        } else if (hadRow && streamed.prototype.record &&
                   (u16(*streamed.prototype.record, 12) & 0x0080)) {
            format = u16(*streamed.prototype.record, 14) & 0x0FFF;
        } else {
            // Row -1 matches no stored row, so this gives the column's format or XF 15.
            format = formatForNewCell(sheet, -1, col);
        }
        streamed.formats.push_back(format);
    }
    streamed.first = templateRow;
    streamed.count = count;
    // After the insertion the template row sits right below the copies.
    streamed.sourceRow = templateRow + count;
    streamed.columns = columns;
    streamed.values = std::move(values);
    // The SST size is kept once, when the first block is streamed; later blocks leave it alone.
    if (d->sstAfterStreamed < 0)
        d->sstAfterStreamed = int(d->sst.size());
    sheet.changed = true;
    if (sheet.usedColumns >= 0)
        sheet.usedColumns = qMax(sheet.usedColumns, streamedColumnCount(streamed));
    sheet.streamed = std::move(streamed);

    // The template row, now below the copies, goes as deleteRows would take it.
    const formula::RowChange removal{formula::RowChange::Delete, templateRow + count, 1};
    // Deleted the same way deleteRows does it. Because streamed is set by now, this removal is
    // also recorded for this sheet's streamed rows.
    adjustFormulas(*d, d->active, removal);
    moveRows(sheet, removal);
    dropOrphanedHosts(sheet);
    return true;
}
