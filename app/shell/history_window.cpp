/*
 * Builds the history dialog once: a title band, a grid over a HistoryModel whose banded header
 * groups date and time, and a close strip. ShowHistory loads the rows, centres the dialog, runs it
 * modally and then empties the model. Column widths are persisted through a callback that reads
 * the machine directory set by the latest ShowHistory.
 */
#include "shell/history_window.h"

#include "shell/banded_header_view.h"
#include "shell/column_widths.h"
#include "shell/history_model.h"
#include "shell/record_grid.h"
#include "shell/window_fit.h"

#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTableView>
#include <QVBoxLayout>

TLogView::TLogView(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("LogView"));
    setWindowTitle(QStringLiteral("Istoric modificari date"));
    setSizeGripEnabled(true);
    resize(InitialWidth, InitialHeight);

    m_title = MakeTitleBand(this, QStringLiteral("Ultimele actiuni facute in program"), 28);

    m_model = new HistoryModel(this);
    // m_header is still null here and is dereferenced on the next line, so MakeRecordGrid has to
    // set it through this argument.
    m_grid = MakeRecordGrid(this, QStringLiteral("DBGrid1"), m_title->text(), m_model, m_header);
    m_header->addBand(HistoryModel::DateColumn, HistoryModel::TimeColumn,
                      QStringLiteral("Data si ora"));
    m_grid->setColumnWidth(HistoryModel::DateColumn, DateWidth);
    m_grid->setColumnWidth(HistoryModel::TimeColumn, TimeWidth);
    m_grid->setColumnWidth(HistoryModel::ActionColumn, ActionWidth);
    m_grid->setColumnWidth(HistoryModel::UserColumn, UserWidth);

    auto *bottom = new QFrame(this);
    bottom->setObjectName(QStringLiteral("BottomBand"));
    bottom->setFrameStyle(QFrame::Panel | QFrame::Raised);
    bottom->setFixedHeight(41);
    m_close = new QPushButton(QStringLiteral("&Inchide"), bottom);
    m_close->setObjectName(QStringLiteral("CloseButton"));
    m_close->setFixedSize(88, 27);
    auto *bottomLayout = new QHBoxLayout(bottom);
    bottomLayout->setContentsMargins(8, 7, 8, 7);
    bottomLayout->addStretch();
    bottomLayout->addWidget(m_close);
    // The close button goes through reject, so exec() ends the same way as with Escape.
    connect(m_close, &QPushButton::clicked, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_title);
    // Stretch factor 1 lets the grid take all the height the fixed-height bands leave over.
    layout->addWidget(m_grid, 1);
    layout->addWidget(bottom);

    // 660 pixels are more than a 768-line screen leaves at 125 %: the grid gives up the rest.
    KeepOnScreen(this);
    // The lambda reads m_machineDir when it is called, not now, so the directory passed to a later
    // ShowHistory applies.
    RememberColumnWidths(this, {m_grid}, [this] { return m_machineDir; });
}

void TLogView::ShowHistory(const DataSource &dataDir, const QString &machineDir)
{
    m_machineDir = machineDir;
    // The rows are loaded before any move or exec, so a StorageError leaves the window unshown.
    m_model->setEntries(LoadHistory(dataDir));
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        QRect frame = frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
    if (m_model->rowCount() > 0)
        m_grid->selectRow(0);
    m_grid->setFocus();
    exec();
    // The rows are dropped once the dialog closes, so none are held between calls.
    m_model->clear();
}
