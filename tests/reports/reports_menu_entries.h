#pragma once

#include "program/main_window.h"

#include <QAction>
#include <QList>
#include <QMenu>

// The reports menu's entries that read `caption`, in menu order: a test of a menu entry
// finds its entry here and can check that it stands there once.
inline QList<QAction *> ReportsMenuEntries(TForm3 &main, const QString &caption)
{
    QList<QAction *> entries;
    for (QAction *action : main.reportsMenu()->actions())
        if (action->text() == caption)
            entries.append(action);
    return entries;
}

// The last of them, or null when the menu has none.
inline QAction *ReportsMenuEntry(TForm3 &main, const QString &caption)
{
    const QList<QAction *> entries = ReportsMenuEntries(main, caption);
    return entries.isEmpty() ? nullptr : entries.last();
}
