/*
 * Builds the two pieces of a record list: a read-only table view with a banded horizontal header,
 * and the raised bold title band set above it. MakeRecordGrid returns the header it creates
 * through its reference parameter, so the caller can reach it as well as the view.
 */
#include "shell/record_grid.h"

#include "shell/banded_header_view.h"

#include <QHeaderView>
#include <QLabel>
#include <QTableView>

QTableView *MakeRecordGrid(QWidget *parent, const QString &name, const QString &accessibleName,
                           QAbstractItemModel *model, BandedHeaderView *&header)
{
    auto *view = new QTableView(parent);
    view->setObjectName(name);
    view->setAccessibleName(accessibleName);
    // Installed before setModel, which hands the model to the view's headers as well.
    header = new BandedHeaderView(view);
    view->setHorizontalHeader(header);
    view->setModel(model);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setAlternatingRowColors(true);
    view->setWordWrap(false);
    view->verticalHeader()->hide();
    // Row height follows the font: a 13-pixel line gives 19-pixel rows, the 6 extra pixels leaving
    // room round the text.
    view->verticalHeader()->setDefaultSectionSize(view->fontMetrics().height() + 6);
    return view;
}

QLabel *MakeTitleBand(QWidget *parent, const QString &text, int minimumHeight)
{
    auto *title = new QLabel(text, parent);
    title->setObjectName(QStringLiteral("TitleBand"));
    title->setAlignment(Qt::AlignCenter);
    title->setFrameStyle(QFrame::Panel | QFrame::Raised);
    title->setMinimumHeight(minimumHeight);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    return title;
}
