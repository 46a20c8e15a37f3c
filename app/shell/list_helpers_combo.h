#pragma once

#include "common/list_helpers.h"
#include "storage/data_source.h"

class QComboBox;

// Drop-down lists filled with the values core/list_helpers.h takes from a table column.

// Appends `values` (as DistinctListValues or DistinctColumnValues give them) after the
// entries the list already holds and selects its first entry. The list is not cleared, so a
// caller that put "* indiferent *" first finds that entry selected.
void FillDistinctValues(QComboBox *list, const QStringList &values);

// Fills the list from a table column, as above. StorageError when the table cannot be read.
template <class Row>
void FillDistinctValues(QComboBox *list, const DataSource &dataDir, QString Row::*column,
                        const typename Table<Row>::Filter &condition = {})
{
    FillDistinctValues(list, DistinctColumnValues<Row>(dataDir, column, condition));
}

// Selects the entry equal to `text` without regard to case; with none, no entry is selected.
void SelectListText(QComboBox *list, const QString &text);
