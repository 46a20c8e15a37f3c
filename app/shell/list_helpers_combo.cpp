/*
 * Combo-box adapters over the shared list helpers.
 */
#include "shell/list_helpers_combo.h"

#include <QComboBox>

void FillDistinctValues(QComboBox *list, const QStringList &values)
{
    list->addItems(values);
    if (list->count() > 0)
        list->setCurrentIndex(0);
}

void SelectListText(QComboBox *list, const QString &text)
{
    QStringList entries;
    entries.reserve(list->count());
    for (int i = 0; i < list->count(); ++i)
        entries.append(list->itemText(i));
    // FindListText searches a copy of the item texts, and its index goes straight to
    // setCurrentIndex, where -1 clears the selection.
    list->setCurrentIndex(FindListText(entries, text));
}
