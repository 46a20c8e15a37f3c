#pragma once

#include <QByteArray>
#include <functional>

namespace xls {

// Rewriting of parsed formulas (the rgce token array of FORMULA, SHRFMLA, ARRAY and NAME
// records) when rows move, the way a spreadsheet application adjusts references.
// Every function leaves the tokens untouched and returns false when it meets a token it
// cannot size, so an unknown formula is never half rewritten.
namespace formula {

// Tells whether a 3D reference (by its EXTERNSHEET index) points at the sheet being changed.
using SheetTest = std::function<bool(quint16 ixti)>;

// What a row change does to the sheet it happens on.
struct RowChange
{
    enum Kind { Insert, Delete } kind = Insert;
    int at = 0;    // first row inserted or deleted, zero-based
    int count = 0; // rows inserted or deleted
};

// Applies an insertion or deletion of rows. `onSameSheet` says whether the formula lives on
// the changed sheet (then its plain references move too); 3D references move when
// `targetsSheet` says so. References into deleted rows become #REF! tokens; areas that
// span the change stretch or shrink.
[[nodiscard]] bool applyRowChange(QByteArray &rgce, const RowChange &change, bool onSameSheet,
                                  const SheetTest &targetsSheet);
// The same on the `length` token bytes at `begin` inside a record body, changed in place;
// `changed` tells whether any reference moved.
[[nodiscard]] bool applyRowChange(QByteArray &buffer, int begin, int length,
                                  const RowChange &change, bool onSameSheet,
                                  const SheetTest &targetsSheet, bool *changed);

// Moves the relative rows of every reference by `rowOffset`, as copying a formula does.
// References pushed off the sheet become #REF! tokens.
[[nodiscard]] bool translateRows(QByteArray &rgce, int rowOffset);

// Turns the relative tokens of a shared formula (RefN, AreaN and the 3D forms holding
// offsets) into the ordinary tokens of the cell at (row, col).
[[nodiscard]] bool unshare(QByteArray &rgce, int row, int col);

// Moves the host cell named by a leading ptgExp or ptgTbl token; false when there is none.
[[nodiscard]] bool hostCell(const QByteArray &rgce, int *row, int *col);
void setHostRow(QByteArray &rgce, int row);

// Size in bytes of the token starting at `at`, or -1 when it is unknown or truncated.
int tokenSize(const QByteArray &rgce, int at);
// The same for a token that must end by `end`.
int tokenSizeWithin(const QByteArray &rgce, int at, int end);

} // namespace formula
} // namespace xls
