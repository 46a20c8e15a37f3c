/*
 * Walks and rewrites formula token strings (rgce) in place. tokens() sizes each token with
 * tokenSize to list their offsets, and the three rewriters (applyRowChange, translateRows and
 * unshare) then visit that list and edit the row and column fields of reference tokens. A
 * reference pushed off the sheet or into deleted rows becomes an error token through toError,
 * which changes only its code byte. Each rewriter returns false, leaving rgce unchanged, when some
 * token cannot be sized. hostCell and setHostRow read and write the cell address at the head of an
 * Exp or Tbl formula.
 */
#include "formula_tokens.h"

#include "binary.h"

#include <optional>
#include <vector>

namespace xls::formula {

namespace {

// The highest row index a reference can hold; a range from 0 to this row is treated as a whole
// column.
constexpr int MaxRow = 0xFFFF;
// This flag in a reference's column field marks its row as relative. Bit 0x4000 of the same field
// does the same for the column (see resolveRelative).
constexpr quint16 RowRelative = 0x8000;

// Token codes with their class bits cleared. Exp and Tbl carry the address of the formula's host
// cell.
enum Base : quint8 {
    Exp = 0x01,
    Tbl = 0x02,
    Ref = 0x24,
    Area = 0x25,
    MemFunc = 0x29,
    RefN = 0x2C,
    AreaN = 0x2D,
    MemAreaN = 0x2E,
    MemNoMemN = 0x2F,
    Ref3d = 0x3A,
    Area3d = 0x3B,
};

// Codes from 0x20 up keep their low five bits and fold into 0x20–0x3F, so 0x44 and 0x64 both give
// 0x24 (Ref). Lower codes come back unchanged.
quint8 baseOf(quint8 ptg)
{
    return ptg < 0x20 ? ptg : quint8((ptg & 0x1F) | 0x20);
}

// Offsets of every token, or nothing when one of them cannot be sized.
std::optional<std::vector<int>> tokens(const QByteArray &rgce)
{
    // An empty rgce gives an empty list, not nothing.
    std::vector<int> out;
    int at = 0;
    while (at < rgce.size()) {
        const int size = tokenSize(rgce, at);
        if (size <= 0)
            return std::nullopt;
        out.push_back(at);
        at += size;
    }
    return out;
}

// Where a single row lands after the change; nothing when it was deleted.
std::optional<int> movedRow(int row, const RowChange &change)
{
    // Example: deleting 3 rows at 5 sends row 4 to 4, rows 5–7 to nothing and row 9 to 6.
    // Inserting 2 rows at 5 sends row 5 to 7. The result may pass MaxRow; callers check that.
    if (row < change.at)
        return row;
    if (change.kind == RowChange::Insert)
        return row + change.count;
    if (row < change.at + change.count)
        return std::nullopt;
    return row - change.count;
}

// A range of rows after the change; nothing when all of it was deleted or pushed off.
std::optional<std::pair<int, int>> movedRange(int first, int last, const RowChange &change)
{
    if (first == 0 && last == MaxRow)
        return std::pair{first, last}; // whole columns stay whole columns
    // On insert, a range starting at or below the insertion point moves whole, and one that
    // straddles it grows at its end: 2..4 with 2 rows inserted at 3 gives 2..6. The end is clipped
    // to MaxRow.
    if (change.kind == RowChange::Insert) {
        if (first >= change.at) {
            first += change.count;
            last += change.count;
        } else if (last >= change.at) {
            last += change.count;
        }
        if (first > MaxRow)
            return std::nullopt;
        return std::pair{first, qMin(last, MaxRow)};
    }
    // Delete example: 3..10 with 3 rows deleted at 5 (end 8) gives 3..7. For 6..10 the first end
    // moves up to the deletion point, giving 5..7.
    const int end = change.at + change.count; // first row kept below the deletion
    if (first >= change.at && last < end)
        return std::nullopt;
    const int newFirst =
        first < change.at ? first : (first < end ? change.at : first - change.count);
    const int newLast =
        last < change.at ? last : (last < end ? change.at - 1 : last - change.count);
    return std::pair{newFirst, newLast};
}

void toError(QByteArray &rgce, int at, quint8 base)
{
    // Adds 6 to a 2-D code and 2 to a 3-D one, and the class bits above the base survive the
    // addition. tokenSize gives each result the same size as the token it replaces (5, 9, 7 or 11
    // bytes), so later offsets stay valid.
    const quint8 step = (base == Ref || base == Area) ? 6 : 2;
    rgce[at] = char(u8(rgce, at) + step);
}

void changeRef(QByteArray &rgce, int at, int data, quint8 base, const RowChange &change)
{
    // Only the row field at data changes; the column field after it is left alone.
    const auto row = movedRow(u16(rgce, data), change);
    if (!row || *row > MaxRow)
        toError(rgce, at, base);
    else
        put16(rgce, data, quint16(*row));
}

void changeArea(QByteArray &rgce, int at, int data, quint8 base, const RowChange &change)
{
    // Both ends are written back, or neither when the whole range is gone.
    const auto rows = movedRange(u16(rgce, data), u16(rgce, data + 2), change);
    if (!rows) {
        toError(rgce, at, base);
        return;
    }
    put16(rgce, data, quint16(rows->first));
    put16(rgce, data + 2, quint16(rows->second));
}

// Moves one row field when its column field marks it relative; false when it leaves the sheet.
bool shiftRelative(QByteArray &rgce, int rowAt, int colAt, int offset)
{
    // An absolute row stays where it is and counts as success. Example: relative row 5 with offset
    // -7 gives -2 and fails.
    if (!(u16(rgce, colAt) & RowRelative))
        return true;
    const int row = u16(rgce, rowAt) + offset;
    if (row < 0 || row > MaxRow)
        return false;
    put16(rgce, rowAt, quint16(row));
    return true;
}

// Turns a row and column held as offsets into the absolute position seen from (row, col).
void resolveRelative(QByteArray &rgce, int rowAt, int colAt, int row, int col)
{
    const quint16 colField = u16(rgce, colAt);
    if (colField & RowRelative)
        put16(rgce, rowAt, quint16((row + u16(rgce, rowAt)) & 0xFFFF));
    if (colField & 0x4000) {
        // The column is taken from the low byte modulo 256, so col 3 + 0xFE gives 1; the field's
        // two top flag bits are kept.
        const int column = (col + (colField & 0xFF)) & 0xFF;
        put16(rgce, colAt, quint16((colField & 0xC000) | column));
    }
}

} // namespace

// Returns the token's byte size, code byte included. It returns -1 when at is past the end, the
// code is unknown or the token would run past the end.
int tokenSize(const QByteArray &rgce, int at)
{
    const int n = int(rgce.size());
    if (at >= n)
        return -1;
    const quint8 ptg = u8(rgce, at);
    int size = -1;
    if (ptg < 0x20) {
        if (ptg == Exp || ptg == Tbl)
            size = 5;
        else if (ptg >= 0x03 && ptg <= 0x16)
            size = 1;
        else if (ptg == 0x17) { // ptgStr: length, flags, characters
            if (at + 2 >= n)
                return -1;
            // Example: a length of 4 with flag bit 0 set gives 3 + 8 = 11 bytes.
            size = 3 + u8(rgce, at + 1) * ((u8(rgce, at + 2) & 1) ? 2 : 1);
        } else if (ptg == 0x19) { // ptgAttr; the choose form carries a jump table
            if (at + 3 >= n)
                return -1;
            size = 4;
            // Flag 0x04 adds a table of count + 1 two-byte entries, so a count of 3 gives 4 + 8 =
            // 12.
            if (u8(rgce, at + 1) & 0x04)
                size += 2 * (u16(rgce, at + 2) + 1);
        } else if (ptg == 0x1C || ptg == 0x1D)
            size = 2;
        else if (ptg == 0x1E)
            size = 3;
        else if (ptg == 0x1F)
            size = 9;
    } else {
        // Codes from 0x20 up are sized by their base, so every class of a token has one size.
        switch (baseOf(ptg)) {
        case 0x20:
            size = 8;
            break;
        case 0x21:
            size = 3;
            break;
        case 0x22:
            size = 4;
            break;
        case 0x23:
            size = 5;
            break;
        case 0x24:
            size = 5;
            break;
        case 0x25:
            size = 9;
            break;
        case 0x26:
        case 0x27:
        case 0x28:
            size = 7;
            break;
        case 0x29:
            size = 3;
            break;
        case 0x2A:
            size = 5;
            break;
        case 0x2B:
            size = 9;
            break;
        case 0x2C:
            size = 5;
            break;
        case 0x2D:
            size = 9;
            break;
        case 0x2E:
        case 0x2F:
            size = 3;
            break;
        case 0x39:
            size = 7;
            break;
        case 0x3A:
        case 0x3C:
            size = 7;
            break;
        case 0x3B:
        case 0x3D:
            size = 11;
            break;
        default:
            break;
        }
    }
    if (size < 0 || at + size > n)
        return -1;
    return size;
}

// Ref and Area follow the change only when onSameSheet. Ref3d and Area3d follow it only when
// targetsSheet accepts the 16-bit index after the code; their row fields start at offset 3.
bool applyRowChange(QByteArray &rgce, const RowChange &change, bool onSameSheet,
                    const SheetTest &targetsSheet)
{
    const auto list = tokens(rgce);
    if (!list)
        return false;
    for (int at : *list) {
        const quint8 base = baseOf(u8(rgce, at));
        if (base == Ref && onSameSheet)
            changeRef(rgce, at, at + 1, base, change);
        else if (base == Area && onSameSheet)
            changeArea(rgce, at, at + 1, base, change);
        else if ((base == Ref3d || base == Area3d) && targetsSheet &&
                 targetsSheet(u16(rgce, at + 1))) {
            if (base == Ref3d)
                changeRef(rgce, at, at + 3, base, change);
            else
                changeArea(rgce, at, at + 3, base, change);
        } else if ((base == Exp || base == Tbl) && onSameSheet) {
            // The host cell moves with its rows; a deleted host is the caller's concern.
            if (const auto row = movedRow(u16(rgce, at + 1), change); row && *row <= MaxRow)
                put16(rgce, at + 1, quint16(*row));
        }
    }
    return true;
}

// Moves every relative row by rowOffset and leaves absolute rows alone. A reference that would
// leave 0..MaxRow becomes its error token, and the function still returns true.
bool translateRows(QByteArray &rgce, int rowOffset)
{
    const auto list = tokens(rgce);
    if (!list)
        return false;
    for (int at : *list) {
        const quint8 base = baseOf(u8(rgce, at));
        bool ok = true;
        if (base == Ref || base == Ref3d) {
            const int data = at + (base == Ref ? 1 : 3);
            ok = shiftRelative(rgce, data, data + 2, rowOffset);
        } else if (base == Area || base == Area3d) {
            const int data = at + (base == Area ? 1 : 3);
            // Both ends are shifted on a copy that is committed only when both succeed, so no
            // range is left half moved.
            QByteArray probe = rgce;
            ok = shiftRelative(probe, data, data + 4, rowOffset) &&
                 shiftRelative(probe, data + 2, data + 6, rowOffset);
            if (ok) {
                // With one end absolute the copy may come out reversed: keep it first-to-last,
                // each end keeping its own relative mark.
                const quint16 first = u16(probe, data), last = u16(probe, data + 2);
                // Example: absolute first row 10, relative last row 12, offset -5. The rows 10 and
                // 7 become 7..10, and the relative mark moves with 7 to the first end while the
                // columns stay put.
                if (first > last) {
                    const quint16 colFirst = u16(probe, data + 4), colLast = u16(probe, data + 6);
                    put16(probe, data, last);
                    put16(probe, data + 2, first);
                    put16(probe, data + 4, quint16((colFirst & 0x7FFF) | (colLast & RowRelative)));
                    put16(probe, data + 6, quint16((colLast & 0x7FFF) | (colFirst & RowRelative)));
                }
                rgce = probe;
            }
        }
        if (!ok)
            toError(rgce, at, base);
    }
    return true;
}

// Turns the cell-relative RefN and AreaN forms into Ref and Area as seen from (row, col), keeping
// their class bits: 0x4C becomes 0x44. 3-D references are resolved in place with their codes
// unchanged.
bool unshare(QByteArray &rgce, int row, int col)
{
    const auto list = tokens(rgce);
    if (!list)
        return false;
    for (int at : *list) {
        const quint8 ptg = u8(rgce, at);
        const quint8 base = baseOf(ptg);
        if (base == RefN) {
            resolveRelative(rgce, at + 1, at + 3, row, col);
            rgce[at] = char(ptg - (RefN - Ref));
        } else if (base == AreaN) {
            resolveRelative(rgce, at + 1, at + 5, row, col);
            resolveRelative(rgce, at + 3, at + 7, row, col);
            rgce[at] = char(ptg - (AreaN - Area));
        } else if (base == Ref3d) {
            resolveRelative(rgce, at + 3, at + 5, row, col);
        } else if (base == Area3d) {
            resolveRelative(rgce, at + 3, at + 7, row, col);
            resolveRelative(rgce, at + 5, at + 9, row, col);
        } else if (base == MemAreaN || base == MemNoMemN) {
            // Same layout as ptgMemFunc: a sub-expression to evaluate, no cached area.
            rgce[at] = char(ptg - (base - MemFunc));
        }
    }
    return true;
}

bool hostCell(const QByteArray &rgce, int *row, int *col)
{
    // The Exp or Tbl token must come first and all five bytes must be present.
    if (rgce.size() < 5 || (u8(rgce, 0) != Exp && u8(rgce, 0) != Tbl))
        return false;
    *row = u16(rgce, 1);
    *col = u16(rgce, 3);
    return true;
}

void setHostRow(QByteArray &rgce, int row)
{
    // A body shorter than five bytes is left unchanged; the token code is not checked here.
    if (rgce.size() >= 5)
        put16(rgce, 1, quint16(row));
}

} // namespace xls::formula
