/*
 * Rewrites the row fields of parsed formula token arrays in place. applyRowChange, translateRows
 * and unshare all go through walk, which sizes every token with tokenSizeWithin before visiting
 * any, so a token it cannot size stops the call before a byte changes. The visitors fold each id
 * to its base with baseOf, move rows through movedRow and movedRange, and on failure swap the id
 * for its error form with toError. hostCell and setHostRow read and write the row and column that
 * follow a leading Exp or Tbl token.
 */
#include "formula_tokens.h"

#include "binary.h"

#include <optional>

namespace xls::formula {

namespace {

constexpr int MaxRow = 0xFFFF;
// Tested in the column field that follows each row field: when set, the row is an offset to add
// rather than an absolute row.
constexpr quint16 RowRelative = 0x8000;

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

quint8 baseOf(quint8 ptg)
{
    // Ids from 0x20 up differ only in the bits above the low five, so masking and setting 0x20
    // gives one base per token: 0x44 and 0x64 both give 0x24 (Ref). Lower ids pass through
    // unchanged.
    return ptg < 0x20 ? ptg : quint8((ptg & 0x1F) | 0x20);
}

// Checks that every token in [begin, end) can be sized, then calls `visit` with each
// token's offset; nothing is visited when one cannot be sized.
template <typename Visit> bool walk(const QByteArray &buffer, int begin, int end, Visit visit)
{
    for (int at = begin; at < end;) {
        const int size = tokenSizeWithin(buffer, at, end);
        if (size <= 0)
            return false;
        at += size;
    }
    // Sizes are taken again after each visit, so a visitor must keep every token at its length;
    // each id rewrite in this file does (Ref to 0x2A, RefN to Ref, MemAreaN to MemFunc).
    for (int at = begin; at < end; at += tokenSizeWithin(buffer, at, end))
        visit(at);
    return true;
}

// Where a single row lands after the change; nothing when it was deleted.
std::optional<int> movedRow(int row, const RowChange &change)
{
    // Insert 2 at row 5: row 7 becomes 9. Delete 2 at row 5: rows 5 and 6 are gone, row 7 becomes
    // 5.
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
    // Insert 3 at row 10: 12..20 becomes 15..23, while 8..12 spans the insertion and stretches to
    // 8..15.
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
    // Delete 3 at row 10 (end 13): 8..14 shrinks to 8..11, 11..20 becomes 10..17, and 10..12 is
    // wholly deleted.
    const int end = change.at + change.count; // first row kept below the deletion
    if (first >= change.at && last < end)
        return std::nullopt;
    const int newFirst =
        first < change.at ? first : (first < end ? change.at : first - change.count);
    const int newLast =
        last < change.at ? last : (last < end ? change.at - 1 : last - change.count);
    return std::pair{newFirst, newLast};
}

// The token id and its row fields, to tell whether a change touched the token.
quint64 rowFields(const QByteArray &rgce, int at, quint8 base)
{
    // The id sits in the high 32 bits, so a switch to the error id counts as a change even when
    // the rows are untouched.
    const quint64 id = u8(rgce, at);
    switch (base) {
    case Ref:
    case Exp:
    case Tbl:
        return id << 32 | u16(rgce, at + 1);
    case Area:
        return id << 32 | u32(rgce, at + 1);
    case Ref3d:
        return id << 32 | u16(rgce, at + 3);
    case Area3d:
        return id << 32 | u32(rgce, at + 3);
    default:
        return id << 32;
    }
}

void toError(QByteArray &rgce, int at, quint8 base)
{
    // Adding the step keeps the high id bits and lands on a base of the same size: Ref 0x24 to
    // 0x2A (5 bytes), Area 0x25 to 0x2B (9), Ref3d 0x3A to 0x3C (7), Area3d 0x3B to 0x3D (11).
    const quint8 step = (base == Ref || base == Area) ? 6 : 2;
    rgce[at] = char(u8(rgce, at) + step);
}

void changeRef(QByteArray &rgce, int at, int data, quint8 base, const RowChange &change)
{
    const auto row = movedRow(u16(rgce, data), change);
    // A row pushed past MaxRow by an insertion is treated like a deleted one.
    if (!row || *row > MaxRow)
        toError(rgce, at, base);
    else
        put16(rgce, data, quint16(*row));
}

void changeArea(QByteArray &rgce, int at, int data, quint8 base, const RowChange &change)
{
    // The first and last rows sit side by side at data and data + 2, ahead of the two column
    // fields.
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
    // Absolute rows keep their value and never fail.
    if (!(u16(rgce, colAt) & RowRelative))
        return true;
    const int row = u16(rgce, rowAt) + offset;
    // The row field is unsigned, so a negative offset that would go above row 0 fails here.
    if (row < 0 || row > MaxRow)
        return false;
    put16(rgce, rowAt, quint16(row));
    return true;
}

// Turns a row and column held as offsets into the absolute position seen from (row, col).
void resolveRelative(QByteArray &rgce, int rowAt, int colAt, int row, int col)
{
    const quint16 colField = u16(rgce, colAt);
    // Row 10 with field 0xFFFF gives (10 + 65535) & 0xFFFF = 9, so the field acts as a signed
    // offset of -1.
    if (colField & RowRelative)
        put16(rgce, rowAt, quint16((row + u16(rgce, rowAt)) & 0xFFFF));
    if (colField & 0x4000) {
        // Column 3 with low byte 0xFE gives (3 + 254) & 0xFF = 1; the top two flag bits are kept.
        const int column = (col + (colField & 0xFF)) & 0xFF;
        put16(rgce, colAt, quint16((colField & 0xC000) | column));
    }
}

} // namespace

int tokenSize(const QByteArray &rgce, int at)
{
    return tokenSizeWithin(rgce, at, int(rgce.size()));
}

int tokenSizeWithin(const QByteArray &rgce, int at, int n)
{
    // `n` may not exceed the array, so every read below stays inside it.
    if (n > rgce.size() || at < 0)
        return -1;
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
            // Length 4 with flag bit 0 set gives 3 + 4 * 2 = 11 bytes; without it, 7.
            size = 3 + u8(rgce, at + 1) * ((u8(rgce, at + 2) & 1) ? 2 : 1);
        } else if (ptg == 0x19) { // ptgAttr; the choose form carries a jump table
            if (at + 3 >= n)
                return -1;
            size = 4;
            // With bit 0x04 the 16-bit count at at + 2 gives count + 1 jump entries: a count of 2
            // gives 4 + 6 = 10 bytes.
            if (u8(rgce, at + 1) & 0x04)
                size += 2 * (u16(rgce, at + 2) + 1);
        } else if (ptg == 0x1C || ptg == 0x1D)
            size = 2;
        else if (ptg == 0x1E)
            size = 3;
        else if (ptg == 0x1F)
            size = 9;
    } else {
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
    // Unknown ids and tokens running past `n` both give -1, which walk takes as failure.
    if (size < 0 || at + size > n)
        return -1;
    return size;
}

bool applyRowChange(QByteArray &rgce, const RowChange &change, bool onSameSheet,
                    const SheetTest &targetsSheet)
{
    return applyRowChange(rgce, 0, int(rgce.size()), change, onSameSheet, targetsSheet, nullptr);
}

bool applyRowChange(QByteArray &buffer, int begin, int length, const RowChange &change,
                    bool onSameSheet, const SheetTest &targetsSheet, bool *changed)
{
    QByteArray &rgce = buffer;
    bool touched = false;
    const bool ok = walk(buffer, begin, begin + length, [&](int at) {
        const quint8 base = baseOf(u8(rgce, at));
        const bool is3d = base == Ref3d || base == Area3d;
        // The sheet index follows the id; with no targetsSheet no 3D reference moves.
        if (is3d && !(targetsSheet && targetsSheet(u16(rgce, at + 1))))
            return;
        // Plain references and the Exp or Tbl host row move only when the formula lives on the
        // changed sheet.
        if (!is3d && !onSameSheet)
            return;
        const quint64 before = rowFields(rgce, at, base);
        if (base == Ref)
            changeRef(rgce, at, at + 1, base, change);
        else if (base == Area)
            changeArea(rgce, at, at + 1, base, change);
        else if (base == Ref3d)
            changeRef(rgce, at, at + 3, base, change);
        else if (base == Area3d)
            changeArea(rgce, at, at + 3, base, change);
        else if (base == Exp || base == Tbl) {
            // The host cell moves with its rows; a deleted host is the caller's concern.
            if (const auto row = movedRow(u16(rgce, at + 1), change); row && *row <= MaxRow)
                put16(rgce, at + 1, quint16(*row));
        }
        touched = touched || rowFields(rgce, at, base) != before;
    });
    // Written even when walk fails, then as false.
    if (changed)
        *changed = touched;
    return ok;
}

bool translateRows(QByteArray &rgce, int rowOffset)
{
    return walk(rgce, 0, int(rgce.size()), [&](int at) {
        const quint8 base = baseOf(u8(rgce, at));
        bool ok = true;
        if (base == Ref || base == Ref3d) {
            // Ref3d row fields start after the id and a two-byte sheet index.
            const int data = at + (base == Ref ? 1 : 3);
            ok = shiftRelative(rgce, data, data + 2, rowOffset);
        } else if (base == Area || base == Area3d) {
            const int data = at + (base == Area ? 1 : 3);
            // Both ends are shifted on a copy, so a failure at the second end leaves the first end
            // as it was before the token becomes an error.
            QByteArray probe = rgce;
            ok = shiftRelative(probe, data, data + 4, rowOffset) &&
                 shiftRelative(probe, data + 2, data + 6, rowOffset);
            if (ok) {
                // With one end absolute the copy may come out reversed: keep it first-to-last,
                // each end keeping its own relative mark.
                const quint16 first = u16(probe, data), last = u16(probe, data + 2);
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
        // On failure the row bytes keep their old values and only the id changes.
        if (!ok)
            toError(rgce, at, base);
    });
}

bool unshare(QByteArray &rgce, int row, int col)
{
    return walk(rgce, 0, int(rgce.size()), [&](int at) {
        const quint8 ptg = u8(rgce, at);
        const quint8 base = baseOf(ptg);
        if (base == RefN) {
            resolveRelative(rgce, at + 1, at + 3, row, col);
            // RefN minus 8 is Ref with the high id bits kept, and both are 5 bytes long.
            rgce[at] = char(ptg - (RefN - Ref));
        } else if (base == AreaN) {
            resolveRelative(rgce, at + 1, at + 5, row, col);
            resolveRelative(rgce, at + 3, at + 7, row, col);
            rgce[at] = char(ptg - (AreaN - Area));
        } else if (base == Ref3d) {
            // 3D tokens keep their id; only their offsets become absolute rows and columns.
            resolveRelative(rgce, at + 3, at + 5, row, col);
        } else if (base == Area3d) {
            resolveRelative(rgce, at + 3, at + 7, row, col);
            resolveRelative(rgce, at + 5, at + 9, row, col);
        } else if (base == MemAreaN || base == MemNoMemN) {
            // Same layout as ptgMemFunc: a sub-expression to evaluate, no cached area.
            rgce[at] = char(ptg - (base - MemFunc));
        }
    });
}

bool hostCell(const QByteArray &rgce, int *row, int *col)
{
    // Only a first token of Exp or Tbl counts; its row is at byte 1 and its column at byte 3.
    if (rgce.size() < 5 || (u8(rgce, 0) != Exp && u8(rgce, 0) != Tbl))
        return false;
    *row = u16(rgce, 1);
    *col = u16(rgce, 3);
    return true;
}

void setHostRow(QByteArray &rgce, int row)
{
    // Only the length is checked, not the id, so the caller should have confirmed a host with
    // hostCell.
    if (rgce.size() >= 5)
        put16(rgce, 1, quint16(row));
}

} // namespace xls::formula
