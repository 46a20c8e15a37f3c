#pragma once

#include "rates/rate_panel_flows.h"

#include <QAbstractTableModel>
#include <QGroupBox>

class Feedback;
class QPushButton;
class QTableView;
struct ProgramState;

// The rows of one rate history as its grid shows them: the date text first, then the rates.
class RateListModel : public QAbstractTableModel
{
public:
    struct Row
    {
        qint64 id = 0;
        DayNumber date;
        QList<double> rates;
    };

    RateListModel(QStringList headings, QObject *parent = nullptr);

    void setRows(QList<Row> rows);
    const QList<Row> &rows() const { return m_rows; }
    int rowOf(qint64 id) const; // -1 when no row has that id

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

private:
    QStringList m_headings;
    QList<Row> m_rows;
};

// One of the two rate panels of the administration window: "Valorile penalitatilor" over
// PenalIst or "Rata inflatiei" over Inflatie, a read-only grid ordered by DATASTAB and the
// buttons "Adauga", "Modifica" and "Sterge" (a double click on the grid is "Modifica").
class RatePanel : public QGroupBox
{
    Q_OBJECT
public:
    enum class Kind { Penalties, Inflation };

    // The panel of `kind` uses the dialog of its kind; the other may be null.
    RatePanel(Kind kind, ProgramState &state, Feedback &feedback, PenaltyEditor *penaltyEditor,
              InflationEditor *inflationEditor, QWidget *parent = nullptr);

    // Reads the history afresh and selects the row with `selectId`, or the last row when it is 0
    // or gone. A table error is shown in an error box and leaves the grid empty.
    void reload(qint64 selectId = 0);
    // Lets the rows go (the window closes).
    void release();

    void add();
    void modify();
    void remove();

    QTableView *grid() const { return m_grid; }
    RateListModel *model() const { return m_model; }
    QPushButton *addButton() const { return m_add; }
    QPushButton *modifyButton() const { return m_modify; }
    QPushButton *deleteButton() const { return m_delete; }
    // The id of the selected row; 0 when none is.
    qint64 selectedId() const;

private:
    void run(const std::function<RateEditResult()> &command);
    [[nodiscard]] std::optional<PenaltyRate> selectedPenalty() const;
    [[nodiscard]] std::optional<InflationRate> selectedInflation() const;

    Kind m_kind;
    ProgramState &m_state;
    Feedback &m_feedback;
    PenaltyEditor *m_penaltyEditor = nullptr;
    InflationEditor *m_inflationEditor = nullptr;
    QList<PenaltyRate> m_penalties;
    QList<InflationRate> m_inflation;
    RateListModel *m_model = nullptr;
    QTableView *m_grid = nullptr;
    QPushButton *m_add = nullptr;
    QPushButton *m_modify = nullptr;
    QPushButton *m_delete = nullptr;
};
