#pragma once

#include "storage/data_source.h"

#include <QDialog>

class BandedHeaderView;
class HistoryModel;
class QLabel;
class QPushButton;
class QTableView;

// The change history window "Istoric modificari date": the log read-only, oldest entry first.
class TLogView : public QDialog
{
    Q_OBJECT
public:
    static constexpr int InitialWidth = 757;
    static constexpr int InitialHeight = 660;
    static constexpr int DateWidth = 80;
    static constexpr int TimeWidth = 70;
    static constexpr int ActionWidth = 496;
    static constexpr int UserWidth = 77;

    explicit TLogView(QWidget *parent = nullptr);

    // The "Istoricul modificarii datelor" command: reads the log of `dataDir` ordered by IDLOG,
    // shows it modally and lets the rows go when the window closes. StorageError (the log
    // cannot be read) reaches the caller before anything is shown. The grid's column widths
    // are kept in the machine settings of `machineDir` (none when it is empty).
    void ShowHistory(const DataSource &dataDir, const QString &machineDir = QString());

    QLabel *titleBand() const { return m_title; }
    QTableView *grid() const { return m_grid; }
    BandedHeaderView *header() const { return m_header; }
    HistoryModel *model() const { return m_model; }
    QPushButton *closeButton() const { return m_close; }

private:
    QLabel *m_title = nullptr;
    QTableView *m_grid = nullptr;
    BandedHeaderView *m_header = nullptr;
    HistoryModel *m_model = nullptr;
    QPushButton *m_close = nullptr;
    QString m_machineDir;
};
