#pragma once

#include <QList>
#include <QString>
#include <functional>

class QTableView;
class QWidget;

// The narrowest a column may be and still show its whole heading (every line of it, the sort
// mark's room included).
int HeadingWidth(const QTableView *grid, int column);

// Widens every column narrower than its heading, and the last column under a band whose
// columns together are narrower than the band's title.
void KeepHeadingsReadable(QTableView *grid);

// The widths as kept in the settings: "70,80,75", one per column in the model's order.
QString ColumnWidthsText(const QTableView *grid);
// Sets the widths read from such a text; a text that is no list of widths, or a list of
// another number of columns (the grid changed since), leaves the widths as they are. The
// headings stay readable either way.
void ApplyColumnWidths(QTableView *grid, const QString &text);

// The grids' columns as the clerk sized them, kept on this computer: their headers become
// interactive; when `window` shows, each grid gets the widths kept for it (in the machine
// settings of `machineDir()`, the window's section after its object name, a key per grid's
// object name), and when it hides its widths are written there. An empty machine directory
// keeps nothing.
void RememberColumnWidths(QWidget *window, const QList<QTableView *> &grids,
                          std::function<QString()> machineDir);
