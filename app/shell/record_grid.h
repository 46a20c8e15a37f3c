#pragma once

#include <QString>

class BandedHeaderView;
class QAbstractItemModel;
class QLabel;
class QTableView;
class QWidget;

// A list of records as the program's windows show them: read only, a whole row selected at a
// time, alternating colours, no row numbers, rows one line of text high, titles under bands.
// `header` receives the grid's banded header.
QTableView *MakeRecordGrid(QWidget *parent, const QString &name, const QString &accessibleName,
                           QAbstractItemModel *model, BandedHeaderView *&header);

// The raised band with a bold centred title above a list.
QLabel *MakeTitleBand(QWidget *parent, const QString &text, int minimumHeight);
