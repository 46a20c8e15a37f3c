/*
 * RateListModel is a read-only flat table: column 0 shows a row's date, and each later column
 * shows one of its rates. RatePanel pairs such a grid for penalties or inflation with Add, Modify
 * and Delete buttons. reload reads the table, keeps the loaded records so the selected row can be
 * found by id, and feeds the model. Each button passes its edit function through run, which
 * reports errors and reloads the grid when something was stored or the edit failed. A double-click
 * acts as Modify.
 */
#include "rates/rate_panel.h"

#include "common/feedback.h"
#include "common/report_errors.h"
#include "common/text_format.h"
#include "startup/program_state.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

RateListModel::RateListModel(QStringList headings, QObject *parent)
    : QAbstractTableModel(parent), m_headings(std::move(headings))
{
}

void RateListModel::setRows(QList<Row> rows)
{
    // The reset brackets make attached views drop their indexes and selection before the rows are
    // swapped.
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
}

int RateListModel::rowOf(qint64 id) const
{
    // A linear search returns the first row with that id, or -1 when no row has it.
    for (int i = 0; i < m_rows.size(); ++i) {
        if (m_rows[i].id == id)
            return i;
    }
    return -1;
}

int RateListModel::rowCount(const QModelIndex &parent) const
{
    // A valid parent gets zero rows because the model is flat.
    return parent.isValid() ? 0 : int(m_rows.size());
}

int RateListModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_headings.size());
}

QVariant RateListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const Row &row = m_rows[index.row()];
    // Dates are centred and rates are right-aligned.
    if (role == Qt::TextAlignmentRole)
        return index.column() == 0 ? int(Qt::AlignCenter) : int(Qt::AlignRight | Qt::AlignVCenter);
    if (role != Qt::DisplayRole)
        return {};
    if (index.column() == 0)
        return DayText(row.date); // DATASTABS
    // A missing rate reads as a default value; penalty rows carry PEZI then PELUNA, matching the
    // "% pe zi" and "% pe luna" headings.
    return PercentText(row.rates.value(index.column() - 1));
}

QVariant RateListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // An out-of-range section yields an empty title.
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return m_headings.value(section);
    return QAbstractTableModel::headerData(section, orientation, role);
}

RatePanel::RatePanel(Kind kind, ProgramState &state, Feedback &feedback,
                     PenaltyEditor *penaltyEditor, InflationEditor *inflationEditor,
                     QWidget *parent)
    : QGroupBox(parent), m_kind(kind), m_state(state), m_feedback(feedback),
      m_penaltyEditor(penaltyEditor), m_inflationEditor(inflationEditor)
{
    const bool penalties = kind == Kind::Penalties;
    setTitle(penalties ? QStringLiteral("Valorile penalitatilor")
                       : QStringLiteral("Rata inflatiei"));
    setObjectName(penalties ? QStringLiteral("PenaltyPanel") : QStringLiteral("InflationPanel"));

    // The number of headings sets the column count: three for penalties, two for inflation.
    m_model = new RateListModel(
        penalties ? QStringList{QStringLiteral("Data stabilirii"), QStringLiteral("% pe zi"),
                                QStringLiteral("% pe luna")}
                  : QStringList{QStringLiteral("Data stabilirii"), QStringLiteral("Valoare Rata")},
        this);
    m_grid = new QTableView(this);
    m_grid->setObjectName(penalties ? QStringLiteral("PenaltyGrid")
                                    : QStringLiteral("InflationGrid"));
    m_grid->setAccessibleName(title());
    m_grid->setModel(m_model);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setWordWrap(false);
    m_grid->verticalHeader()->hide();
    // Rows are the font height plus 6 pixels.
    m_grid->verticalHeader()->setDefaultSectionSize(m_grid->fontMetrics().height() + 6);
    m_grid->horizontalHeader()->setStretchLastSection(true);
    // Each column as wide as its title, the last one taking what is left.
    for (int column = 0; column < m_model->columnCount(); ++column)
        m_grid->setColumnWidth(column, m_grid->fontMetrics().horizontalAdvance(
                                           m_model->headerData(column, Qt::Horizontal).toString()) +
                                           20);
    connect(m_grid, &QTableView::doubleClicked, this, [this] { modify(); });

    m_add = new QPushButton(QStringLiteral("Adauga"), this);
    m_modify = new QPushButton(QStringLiteral("Modifica"), this);
    m_delete = new QPushButton(QStringLiteral("Sterge"), this);
    m_add->setObjectName(QStringLiteral("AddButton"));
    m_modify->setObjectName(QStringLiteral("ModifyButton"));
    m_delete->setObjectName(QStringLiteral("DeleteButton"));
    auto *buttons = new QVBoxLayout;
    for (QPushButton *button : {m_add, m_modify, m_delete}) {
        button->setFixedSize(75, 25);
        // These buttons are not default buttons, so Enter in an enclosing dialog does not press
        // them.
        button->setAutoDefault(false);
        buttons->addWidget(button);
    }
    buttons->addStretch();
    connect(m_add, &QPushButton::clicked, this, &RatePanel::add);
    connect(m_modify, &QPushButton::clicked, this, &RatePanel::modify);
    connect(m_delete, &QPushButton::clicked, this, &RatePanel::remove);

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(8, 6, 8, 8);
    layout->addWidget(m_grid, 1);
    layout->addLayout(buttons);
}

void RatePanel::reload(qint64 selectId)
{
    QList<RateListModel::Row> rows;
    RunReportingErrors(
        m_feedback, QStringLiteral("Eroare"),
        [&] {
            if (m_kind == Kind::Penalties) {
                // The loaded records are kept because selectedPenalty and selectedInflation look
                // up the chosen row's record by its id.
                m_penalties = LoadPenaltyRows(m_state.places.dataDir);
                for (const PenaltyRate &rate : std::as_const(m_penalties))
                    rows.append({rate.IDP, rate.DATASTAB, {rate.PEZI, rate.PELUNA}});
            } else {
                m_inflation = LoadInflationRows(m_state.places.dataDir);
                for (const InflationRate &rate : std::as_const(m_inflation))
                    rows.append({rate.IDINF, rate.DATASTAB, {rate.VALOARE}});
            }
        },
        [&] {
            // If this function runs, the grid ends up empty and no row can be looked up.
            m_penalties.clear();
            m_inflation.clear();
            rows.clear();
        });
    m_model->setRows(rows);
    // An id of 0, or one no longer present, selects the last row: reload(0) with 5 rows selects
    // row 4. An empty table selects nothing.
    int row = selectId != 0 ? m_model->rowOf(selectId) : -1;
    if (row < 0)
        row = m_model->rowCount() - 1;
    if (row >= 0) {
        m_grid->selectRow(row);
        m_grid->scrollTo(m_model->index(row, 0));
    }
}

void RatePanel::release()
{
    m_penalties.clear();
    m_inflation.clear();
    m_model->setRows({});
}

qint64 RatePanel::selectedId() const
{
    const QModelIndex current = m_grid->currentIndex();
    // A stale current index past the end counts as no selection.
    if (!current.isValid() || current.row() >= m_model->rowCount())
        return 0;
    return m_model->rows()[current.row()].id;
}

std::optional<PenaltyRate> RatePanel::selectedPenalty() const
{
    const qint64 id = selectedId();
    for (const PenaltyRate &rate : m_penalties) {
        // Id 0 stands for "nothing selected", so it never matches a record.
        if (id != 0 && rate.IDP == id)
            return rate;
    }
    return std::nullopt;
}

std::optional<InflationRate> RatePanel::selectedInflation() const
{
    const qint64 id = selectedId();
    for (const InflationRate &rate : m_inflation) {
        if (id != 0 && rate.IDINF == id)
            return rate;
    }
    return std::nullopt;
}

void RatePanel::run(const std::function<RateEditResult()> &command)
{
    RateEditResult result;
    if (!RunReportingErrors(m_feedback, QStringLiteral("Eroare"), [&] { result = command(); })) {
        // What was written stays; the grid shows the table as it now is.
        reload(selectedId());
        return;
    }
    // Any other outcome leaves the grid as it is.
    if (result.outcome == RateEditOutcome::Stored)
        reload(result.selectId);
}

void RatePanel::add()
{
    run([this] {
        // Only the inflation add receives the feedback object.
        return m_kind == Kind::Penalties
                   ? AddPenaltyRate(m_state, *m_penaltyEditor)
                   : AddInflationRate(m_state, *m_inflationEditor, m_feedback);
    });
}

void RatePanel::modify()
{
    run([this] {
        return m_kind == Kind::Penalties
                   ? ModifyPenaltyRate(m_state, selectedPenalty(), *m_penaltyEditor, m_feedback,
                                       m_grid)
                   : ModifyInflationRate(m_state, selectedInflation(), *m_inflationEditor,
                                         m_feedback, m_grid);
    });
}

void RatePanel::remove()
{
    run([this] {
        return m_kind == Kind::Penalties
                   ? DeletePenaltyRate(m_state, selectedPenalty(), m_feedback, m_grid)
                   : DeleteInflationRate(m_state, selectedInflation(), m_feedback, m_grid);
    });
}
