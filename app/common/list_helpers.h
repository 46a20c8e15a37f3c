#pragma once

#include "storage/data_source.h"
#include "storage/table.h"

#include <QSet>
#include <QStringList>

// The values of drop-down lists filled from a table column. The lists themselves are filled by
// shell/list_helpers_combo.h.

// What a list window says when Modifica or Sterge is pressed with no row to act on.
inline const QString kNothingToModifyText = QStringLiteral("Nu aveti ce modifica!");
inline const QString kNothingToDeleteText = QStringLiteral("Nu aveti ce sterge!");

// The values of a list built from a column: each distinct value once, in ascending order,
// leaving out values that are empty once blanks are trimmed (the rest keep their blanks).
QStringList DistinctListValues(const QStringList &values);

// The distinct non-blank values of one text column of a table, ordered by the column, taken
// from the rows `condition` accepts (all rows when it is empty). StorageError when the table
// cannot be read.
template <class Row>
QStringList DistinctColumnValues(const DataSource &dataDir, QString Row::*column,
                                 const typename Table<Row>::Filter &condition = {})
{
    QStringList values;
    Table<Row>(dataDir).forEach([&](const Row &row) {
        if (!condition || condition(row))
            values.append(row.*column);
    });
    return DistinctListValues(values);
}

// The position of the entry equal to `text` without regard to case, or -1 when none is.
int FindListText(const QStringList &entries, const QString &text);

// The counties of the "Judetul" list in their order; the administration settings keep the
// default county as a position in this same list.
const QStringList &ContractCounties();
