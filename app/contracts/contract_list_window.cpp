/*
 * Shows the contract list as a modal window: a grid over ContractListModel, with a bottom band of
 * filters, a search field and command buttons, and keys and signals wired to the handlers. Open
 * reloads the model, refills the filter lists and selects the last row. Every filter change goes
 * through Filtru, which applies the whole filter again and keeps the selected contract where it
 * can. Add, modify and delete call the contract operations, and refreshAfterChange then reloads
 * the rows and filter lists. Details run with the window hidden: DetaliiClick ends exec() with
 * DetailsResult, and the loop in OpenContractList runs them and shows the window again.
 */
#include "contracts/contract_list_window.h"

#include "common/feedback.h"
#include "common/report_errors.h"
#include "contracts/contract_dialog.h"
#include "contracts/contract_operations.h"
#include "core/storage_error.h"
#include "shell/banded_header_view.h"
#include "shell/column_widths.h"
#include "shell/record_grid.h"
#include "shell/window_fit.h"
#include "shell/window_settings.h"
#include "startup/program_state.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QHideEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QSignalBlocker>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// "Suma restanta" stands out in red and bold.
class DueAmountDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    // The base fills the option from the model first, so the bold font and red text set here
    // override whatever the model gives for this column. On a selected row the text takes a
    // lighter red so it still shows against the highlight.
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        option->font.setBold(true);
        option->palette.setColor(QPalette::Text, Qt::red);
        option->palette.setColor(QPalette::HighlightedText, QColor(255, 160, 160));
    }
};

// Every command button in the bottom band is made here, so all of them share one least height and
// the same Enter behaviour.
QPushButton *commandButton(const QString &caption, QWidget *parent)
{
    auto *button = new QPushButton(caption, parent);
    // No button is the window's default: Enter on the grid opens the details and Enter in a
    // filter or the search must not run a command. A focused button still answers Enter
    // (TEvidente::eventFilter) and the space bar.
    button->setAutoDefault(false);
    button->setMinimumHeight(27);
    return button;
}

// The key runs the button's command (when the button is enabled) and the button's hint names it.
void bindKey(QPushButton *button, const QKeySequence &key, const QString &keyName, QWidget *scope,
             Qt::ShortcutContext context)
{
    // The shortcut is a child of `scope`, so it lives as long as that widget. The context decides
    // whether the key works anywhere in the window or only while `scope` has focus.
    auto *shortcut = new QShortcut(key, scope);
    shortcut->setContext(context);
    QObject::connect(shortcut, &QShortcut::activated, button, [button] {
        // A disabled button ignores its key as well. Before their commands are set, F6 and Ctrl+E
        // therefore do nothing.
        if (button->isEnabled())
            button->click();
    });
    // The key name is added to the hint the button already has, so setToolTip has to come before
    // bindKey. A hint set afterwards loses the key name.
    const QString hint = button->toolTip();
    button->setToolTip(hint + QStringLiteral(" (%1)").arg(keyName));
}

// Index 0 is the kIndifferent entry that ReloadFilterLists puts first, and -1 means the list is
// empty. Both mean no filter on that field, so only a real choice yields its text.
std::optional<QString> chosen(const QComboBox *list)
{
    if (list->currentIndex() <= 0)
        return std::nullopt;
    return list->currentText();
}

} // namespace

// The flags leave the title bar with only the maximise and close buttons.
TEvidente::TEvidente(ProgramState &state, Feedback &feedback, TAddCon &dialog, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint),
      m_state(state), m_feedback(feedback), m_dialog(dialog)
{
    // The object name is the section under which hideEvent and leftMaximised keep the maximised
    // state, so renaming it loses the stored setting.
    setObjectName(QStringLiteral("Evidente"));
    setWindowTitle(QStringLiteral("Tarvelo"));
    setSizeGripEnabled(true);
    // As wide as the filters and buttons at their ease; a smaller screen cuts the window down
    // (KeepOnScreen) to the filters' least widths and the grid scrolls.
    resize(1220, 640);

    m_title = MakeTitleBand(this, kListHeading, 30);
    const QFont bold = m_title->font();

    m_model = new ContractListModel(this);
    // MakeRecordGrid also hands back the header in m_header, and the band and sort calls below
    // rely on it.
    m_grid = MakeRecordGrid(this, QStringLiteral("DBGrid1"), kListHeading, m_model, m_header);
    // Each band spans a range of columns: number through active under one title, name through
    // county under the other.
    m_header->addBand(ContractListModel::NumberColumn, ContractListModel::ActiveColumn,
                      QStringLiteral("Contract de Concesiune"));
    m_header->addBand(ContractListModel::NameColumn, ContractListModel::CountyColumn,
                      QStringLiteral("Titular"));
    m_header->setSectionsClickable(true);
    // The grid does not sort by itself (orderByColumn does, reading the list again); turning
    // its sorting off hides the indicator, which is shown again afterwards.
    m_grid->setSortingEnabled(false);
    m_header->setSortIndicatorShown(true);
    // Column -1 shows no arrow. Open sets the indicator from the model's order anyway.
    m_header->setSortIndicator(-1, Qt::AscendingOrder);
    m_grid->setItemDelegateForColumn(ContractListModel::RestantaColumn,
                                     new DueAmountDelegate(m_grid));
    // These are one width per model column, in column order. If ColumnCount grows past the listed
    // values, the extra columns are zero-filled and get width 0 here. Fewer columns than values do
    // not compile.
    const int widths[ContractListModel::ColumnCount] = {70,  80,  75,  95, 45, 200, 70, 105,
                                                        200, 110, 100, 90, 70, 55,  95, 95};
    for (int column = 0; column < ContractListModel::ColumnCount; ++column)
        m_grid->setColumnWidth(column, widths[column]);
    // The grid's key presses go to eventFilter, which turns Enter into the details command.
    m_grid->installEventFilter(this);

    auto *bottom = new QFrame(this);
    bottom->setObjectName(QStringLiteral("BottomBand"));
    bottom->setFrameStyle(QFrame::Panel | QFrame::Raised);

    auto *searchHeading = new QLabel(QStringLiteral("Cautare contracte dupa:"), bottom);
    searchHeading->setFont(bold);
    m_nameFilter = new QComboBox(bottom);
    m_nameFilter->setObjectName(QStringLiteral("NameFilter"));
    m_nameFilter->setMinimumWidth(170);
    m_nameFilter->setAccessibleName(QStringLiteral("Nume Titular"));
    m_rolFilter = new QComboBox(bottom);
    m_rolFilter->setObjectName(QStringLiteral("RolFilter"));
    m_rolFilter->setMinimumWidth(90);
    m_rolFilter->setAccessibleName(QStringLiteral("Numar ROL unic"));
    auto *nameLabel = new QLabel(QStringLiteral("Nume Titular"), bottom);
    nameLabel->setBuddy(m_nameFilter);
    auto *rolLabel = new QLabel(QStringLiteral("Numar ROL unic"), bottom);
    rolLabel->setBuddy(m_rolFilter);
    m_search = new QLineEdit(bottom);
    m_search->setObjectName(QStringLiteral("SearchField"));
    m_search->setAccessibleName(QStringLiteral("Cauta"));
    m_search->setClearButtonEnabled(true);
    m_search->setMinimumWidth(110);
    auto *searchLabel = new QLabel(QStringLiteral("Cauta"), bottom);
    searchLabel->setBuddy(m_search);
    m_activeOnly = new QCheckBox(QStringLiteral("Afiseaza doar contractele active"), bottom);
    // Open never touches this box, so the clerk's choice carries over from one opening to the
    // next.
    m_activeOnly->setChecked(true);
    auto *countCaption = new QLabel(QStringLiteral("Contracte afisate:"), bottom);
    m_count = new QLabel(QStringLiteral("0"), bottom);
    m_count->setObjectName(QStringLiteral("CountLabel"));
    m_count->setFont(bold);
    m_count->setMinimumWidth(50);
    // The count's accessible name is its caption, so a screen reader says what the number counts.
    m_count->setAccessibleName(countCaption->text());
    countCaption->setBuddy(m_count);

    m_add = commandButton(QStringLiteral("Adauga Contract"), bottom);
    m_modify = commandButton(QStringLiteral("Modifica Contract"), bottom);
    m_delete = commandButton(QStringLiteral("Sterge Contract"), bottom);
    m_detailsButton = commandButton(QStringLiteral("Detalii / Incasari"), bottom);
    m_sheet = commandButton(QStringLiteral("Fisa de calcul"), bottom);
    m_export = commandButton(QStringLiteral("Export in Excel"), bottom);
    m_close = commandButton(QStringLiteral("Inchide"), bottom);
    // Both come with the reports: setCalculationSheetCommand and setExportCommand.
    m_sheet->setEnabled(false);
    m_export->setEnabled(false);
    // The hints are set before the bindKey calls below, which append the key names to them.
    m_add->setToolTip(QStringLiteral("Adauga un contract nou"));
    m_modify->setToolTip(QStringLiteral("Modifica contractul selectat"));
    m_delete->setToolTip(QStringLiteral("Sterge contractul selectat"));
    m_detailsButton->setToolTip(QStringLiteral("Detaliile si incasarile contractului selectat"));
    m_sheet->setToolTip(QStringLiteral("Fisa de calcul a contractului selectat"));
    m_export->setToolTip(QStringLiteral("Exporta lista afisata in Excel"));
    m_close->setToolTip(QStringLiteral("Inchide lista"));
    bindKey(m_add, QKeySequence(Qt::Key_Insert), QStringLiteral("Insert"), this,
            Qt::WindowShortcut);
    bindKey(m_modify, QKeySequence(Qt::Key_F2), QStringLiteral("F2"), this, Qt::WindowShortcut);
    // Only on the grid: in the search field or a filter Delete edits the text.
    bindKey(m_delete, QKeySequence(Qt::Key_Delete), QStringLiteral("Delete"), m_grid,
            Qt::WidgetShortcut);
    bindKey(m_detailsButton, QKeySequence(Qt::Key_F5), QStringLiteral("F5"), this,
            Qt::WindowShortcut);
    bindKey(m_sheet, QKeySequence(Qt::Key_F6), QStringLiteral("F6"), this, Qt::WindowShortcut);
    bindKey(m_export, QKeySequence(Qt::CTRL | Qt::Key_E), QStringLiteral("Ctrl+E"), this,
            Qt::WindowShortcut);
    // A QDialog already closes on Esc through reject(), so only the hint needs the key.
    m_close->setToolTip(m_close->toolTip() + QStringLiteral(" (Esc)"));

    auto *filters = new QHBoxLayout;
    filters->addWidget(nameLabel);
    filters->addWidget(m_nameFilter, 2);
    filters->addSpacing(12);
    filters->addWidget(rolLabel);
    filters->addWidget(m_rolFilter, 1);
    filters->addSpacing(12);
    filters->addWidget(searchLabel);
    filters->addWidget(m_search, 1);
    filters->addSpacing(12);
    filters->addWidget(m_activeOnly);
    filters->addStretch();
    filters->addWidget(countCaption);
    filters->addWidget(m_count);

    auto *buttons = new QHBoxLayout;
    // The close button goes after the stretch, apart from the record commands.
    for (QPushButton *button : {m_add, m_modify, m_delete, m_detailsButton, m_sheet, m_export})
        buttons->addWidget(button);
    buttons->addStretch();
    buttons->addWidget(m_close);

    auto *bottomLayout = new QVBoxLayout(bottom);
    bottomLayout->setContentsMargins(8, 6, 8, 8);
    bottomLayout->addWidget(searchHeading);
    bottomLayout->addLayout(filters);
    bottomLayout->addLayout(buttons);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_title);
    layout->addWidget(m_grid, 1);
    layout->addWidget(bottom);

    // Tab leaves the grid for the filters, the search and the buttons, in the order they show.
    m_grid->setTabKeyNavigation(false);
    // Each pair links the previous widget to the next, so the chain runs grid, name filter, ROL
    // filter, search, check box, then the buttons left to right.
    QWidget *previous = m_grid;
    for (QWidget *next : std::initializer_list<QWidget *>{
             m_nameFilter, m_rolFilter, m_search, m_activeOnly, m_add, m_modify, m_delete,
             m_detailsButton, m_sheet, m_export, m_close}) {
        setTabOrder(previous, next);
        previous = next;
    }
    // The buttons are filtered so that Enter clicks the focused one.
    for (QPushButton *button :
         {m_add, m_modify, m_delete, m_detailsButton, m_sheet, m_export, m_close})
        button->installEventFilter(this);
    // The search field is filtered only for Ctrl+E; see eventFilter.
    m_search->installEventFilter(this);

    // currentIndexChanged also fires when the lists are cleared and refilled. ReloadFilterLists
    // holds m_guard around that refill.
    connect(m_nameFilter, &QComboBox::currentIndexChanged, this, &TEvidente::Filtru);
    connect(m_rolFilter, &QComboBox::currentIndexChanged, this, &TEvidente::Filtru);
    // clicked fires only on the user's action, not on setChecked from code.
    connect(m_activeOnly, &QCheckBox::clicked, this, &TEvidente::Filtru);
    // The list narrows as the clerk types: each change of the text is one filtering.
    connect(m_search, &QLineEdit::textChanged, this, &TEvidente::Filtru);
    connect(m_header, &QHeaderView::sectionClicked, this, &TEvidente::orderByColumn);
    // A double click on empty grid space gives an invalid index and is ignored.
    connect(m_grid, &QTableView::doubleClicked, this, [this](const QModelIndex &index) {
        if (index.isValid())
            DetaliiClick();
    });
    connect(m_add, &QPushButton::clicked, this, &TEvidente::AdaugaClick);
    connect(m_modify, &QPushButton::clicked, this, &TEvidente::ModificaClick);
    connect(m_delete, &QPushButton::clicked, this, &TEvidente::StergeClick);
    connect(m_detailsButton, &QPushButton::clicked, this, &TEvidente::DetaliiClick);
    connect(m_sheet, &QPushButton::clicked, this, &TEvidente::FisaClick);
    // The export receives the model the grid shows, so it exports the rows as currently filtered
    // and ordered.
    connect(m_export, &QPushButton::clicked, this, [this] {
        if (m_exportCommand)
            m_exportCommand(*m_grid->model());
    });
    // reject() makes exec() return Rejected rather than DetailsResult, which ends the loop in
    // OpenContractList.
    connect(m_close, &QPushButton::clicked, this, &QDialog::reject);

    KeepOnScreen(this);
    // The folder is read through a lambda when the widths are saved or restored, not when the
    // window is built.
    RememberColumnWidths(this, {m_grid}, [this] { return m_state.places.machineDir; });
}

// For example, F5 ends exec() with DetailsResult (2), the details run, and exec() shows the list
// again. Inchide returns Rejected and the loop stops.
void TEvidente::OpenContractList()
{
    if (!Open())
        return;
    // Focus starts on the grid so that Enter, Delete and the arrow keys act on the rows at once.
    m_grid->setFocus();
    // The details run with this window hidden: hiding a modal window ends its exec(), so the
    // details button ends it with DetailsResult and the window comes back afterwards.
    while (exec() == DetailsResult)
        runDetails();
    // The rows are dropped while the window is closed, and showCount then reads 0 because the
    // model is no longer open.
    m_model->close();
    showCount();
}

// Order comes first: the model returns to its own order and the header loses its arrow before the
// rows are read.
bool TEvidente::Open()
{
    m_model->resetOrder();
    showSortIndicator();
    {
        // The filtering after the lists are refilled takes the empty search with it.
        const QSignalBlocker quiet(m_search);
        m_search->clear();
    }
    // When reading fails, the count shows what the model still holds (0 if it is not open), and
    // the filter lists are left as they were.
    if (!RunReportingErrors(m_feedback, kListHeading,
                            [this] { m_model->reload(m_state.places.dataDir); })) {
        showCount();
        return false;
    }
    ReloadFilterLists();
    // The last row is selected. An empty list leaves no selection.
    if (m_model->rowCount() > 0)
        selectContract(m_model->rowAt(m_model->rowCount() - 1).contract.IDCON);
    // Maximising applies only before the first show. An Open on a window that is already showing
    // keeps its size.
    if (!isVisible() && leftMaximised())
        setWindowState(windowState() | Qt::WindowMaximized);
    return true;
}

// Both filters return to kIndifferent and any earlier choice is lost. The hold spans the refill,
// whose index changes would otherwise each ask for a filtering. The single Filtru after release
// applies the filter once.
void TEvidente::ReloadFilterLists()
{
    m_guard.hold();
    m_nameFilter->clear();
    m_nameFilter->addItem(kIndifferent);
    m_nameFilter->addItems(m_model->names());
    m_rolFilter->clear();
    m_rolFilter->addItem(kIndifferent);
    m_rolFilter->addItems(m_model->rols());
    m_nameFilter->setCurrentIndex(0);
    m_rolFilter->setCurrentIndex(0);
    m_guard.release();
    Filtru();
}

// The selected IDCON is taken before setFilter changes the rows and is selected again afterwards.
// If the filter hides that contract, selectContract falls back to row 0.
void TEvidente::Filtru()
{
    m_guard.request([this] {
        const qint64 selected = selectedContractId();
        ContractFilter filter;
        filter.name = chosen(m_nameFilter);
        filter.rol = chosen(m_rolFilter);
        filter.activeOnly = m_activeOnly->isChecked();
        filter.search = m_search->text();
        m_model->setFilter(filter);
        selectContract(selected);
        showCount();
    });
}

// -1 tells the dialog this is a new contract.
void TEvidente::AdaugaClick()
{
    if (!m_dialog.EditContract(-1))
        return;
    // added stays -1 when the add throws. RunReportingErrors shows the error, and the refresh then
    // selects the first row.
    qint64 added = -1;
    RunReportingErrors(m_feedback, kAddHeading,
                       [&] { added = AddContract(m_state, m_dialog.form(), m_feedback); });
    // The refresh runs even after a failure, so the list shows what the tables hold.
    refreshAfterChange(added);
}

void TEvidente::ModificaClick()
{
    // The warning is anchored to the modify button.
    if (m_model->rowCount() == 0) {
        m_feedback.showProblem(m_modify, kNothingToModifyText);
        return;
    }
    // With no current row, the first row is taken.
    const Contract contract =
        m_model->rowAt(m_grid->currentIndex().isValid() ? m_grid->currentIndex().row() : 0)
            .contract;
    m_dialog.LoadContract(contract);
    if (!m_dialog.EditContract(contract.IDCON))
        return;
    bool saved = false;
    if (!RunReportingErrors(m_feedback, kModifyHeading, [&] {
            saved = ModifyContract(m_state, contract.IDCON, m_dialog.form(), m_feedback);
        })) {
        // After an error the list is read again anyway, because part of the change may have been
        // written and left to the journal.
        refreshAfterChange(contract.IDCON);
        return;
    }
    // false means the clerk declined the change to a contract with payments. Nothing was written
    // and nothing is refreshed.
    if (!saved)
        return;
    refreshAfterChange(contract.IDCON);
    ReportContractModified(m_feedback);
}

// The neighbour to select is worked out before the deletion, while row numbers still match the
// grid.
void TEvidente::StergeClick()
{
    if (m_model->rowCount() == 0) {
        // Unlike the other commands, this message is anchored to the count label.
        m_feedback.showProblem(m_count, kNothingToDeleteText);
        return;
    }
    const int row = m_grid->currentIndex().isValid() ? m_grid->currentIndex().row() : 0;
    const qint64 contractId = m_model->rowAt(row).contract.IDCON;
    // With 5 rows, deleting row 4 gives row 3 and deleting row 1 gives row 2. A single row gives
    // -1, and refreshAfterChange then selects row 0 of whatever is left.
    const int next = RowToSelectAfterDeletion(row, m_model->rowCount());
    const qint64 nextId = next < 0 ? -1 : m_model->rowAt(next).contract.IDCON;
    bool deleted = false;
    if (!RunReportingErrors(m_feedback, kDeleteHeading,
                            [&] { deleted = DeleteContract(m_state, contractId, m_feedback); })) {
        // After an error the list is read again with the contract itself selected, since it may
        // still exist.
        refreshAfterChange(contractId);
        return;
    }
    if (!deleted)
        return;
    refreshAfterChange(nextId);
}

// The contract chosen is kept in m_detailsContract until runDetails uses it.
void TEvidente::DetaliiClick()
{
    if (m_model->rowCount() == 0) {
        m_feedback.mesaj(kDetailsHeading, kNoContractChosenText, Feedback::Ok, MessageKind::Error);
        return;
    }
    // Without a details command the button does nothing and shows no message.
    if (!m_details)
        return;
    const int row = m_grid->currentIndex().isValid() ? m_grid->currentIndex().row() : 0;
    m_detailsContract = m_model->rowAt(row).contract;
    // A modal window shown by exec() is ended with DetailsResult, and OpenContractList runs the
    // details once the window is hidden. When the window is not showing, they run here and now.
    if (isVisible())
        done(DetailsResult);
    else
        runDetails();
}

// The command is checked before the rows, so with no command set there is no message at all.
void TEvidente::FisaClick()
{
    if (!m_calculationSheet)
        return;
    if (m_model->rowCount() == 0) {
        m_feedback.showProblem(m_sheet, kChooseContractFirstText);
        return;
    }
    const int row = m_grid->currentIndex().isValid() ? m_grid->currentIndex().row() : 0;
    m_calculationSheet(m_model->rowAt(row).contract);
}

// An empty function disables the button. The export click checks the command again.
void TEvidente::setExportCommand(ExportCommand command)
{
    m_exportCommand = std::move(command);
    m_export->setEnabled(bool(m_exportCommand));
}

void TEvidente::setCalculationSheetCommand(ContractCommand command)
{
    m_calculationSheet = std::move(command);
    m_sheet->setEnabled(bool(m_calculationSheet));
}

// Suppose the list is ordered ascending by column 5. Clicking 5 asks for descending, while
// clicking 6 asks for ascending by 6.
void TEvidente::orderByColumn(int column)
{
    // The header has already turned its indicator by the time the click arrives; it is set
    // back to the order in force on every path, a refused click included.
    const Qt::SortOrder order =
        column == m_model->orderColumn() && m_model->sortOrder() == Qt::AscendingOrder
            ? Qt::DescendingOrder
            : Qt::AscendingOrder;
    // The selected contract is taken before the reload reorders the rows, so it stays selected in
    // its new place.
    const qint64 selected = selectedContractId();
    // A column the model refuses, or an ordering that fails, leaves the rows untouched. Only the
    // indicator is reset.
    if (m_model->canOrderBy(column) && m_model->orderBy(column, order))
        reopen(selected);
    showSortIndicator();
}

// The row check guards against a current index left over from a longer list.
qint64 TEvidente::selectedContractId() const
{
    const QModelIndex current = m_grid->currentIndex();
    if (!current.isValid() || current.row() >= m_model->rowCount())
        return -1;
    return m_model->rowAt(current.row()).contract.IDCON;
}

// An id of -1, or one not in the filtered rows, selects row 0. An empty list changes nothing.
void TEvidente::selectContract(qint64 contractId)
{
    if (m_model->rowCount() == 0)
        return;
    int row = contractId < 0 ? -1 : m_model->rowOf(contractId);
    if (row < 0)
        row = 0;
    const QModelIndex index = m_model->index(row, 0);
    m_grid->setCurrentIndex(index);
    m_grid->selectRow(row);
    m_grid->scrollTo(index);
}

// Every watched object shares this filter: the grid, the buttons and the search field.
bool TEvidente::eventFilter(QObject *watched, QEvent *event)
{
    // Under X11 key bindings the search field claims Ctrl+E (end of line) before any shortcut;
    // here it stays the export, as everywhere else in the window. End still moves the cursor.
    if (watched == m_search && event->type() == QEvent::ShortcutOverride &&
        static_cast<QKeyEvent *>(event)->keyCombination() == (Qt::CTRL | Qt::Key_E))
        return true;
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        // Enter on the grid opens the details of the current row instead of moving the cursor
        // down.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (watched == m_grid) {
                DetaliiClick();
                return true;
            }
            // The buttons are no default buttons, so a focused one takes Enter here.
            if (auto *button = qobject_cast<QPushButton *>(watched)) {
                if (button->isEnabled())
                    button->click();
                return true;
            }
        }
    }
    // Every other event goes on to the widget as usual.
    return QDialog::eventFilter(watched, event);
}

// Hides caused by the window system are spontaneous and are not recorded. Closing through done()
// or reject() is recorded.
void TEvidente::hideEvent(QHideEvent *event)
{
    QDialog::hideEvent(event);
    if (!event->spontaneous())
        WriteWindowSettingQuietly(m_state.places.machineDir, objectName(), kMaximisedKey,
                                  isMaximized() ? QStringLiteral("1") : QStringLiteral("0"));
}

// A missing or unreadable setting differs from "1" and means not maximised.
bool TEvidente::leftMaximised() const
{
    return ReadWindowSettingQuietly(m_state.places.machineDir, objectName(), kMaximisedKey) ==
           QStringLiteral("1");
}

// A failed reading shows the error box but still reselects and recounts, using whatever rows the
// model holds.
void TEvidente::reopen(qint64 contractId)
{
    RunReportingErrors(m_feedback, kListHeading,
                       [this] { m_model->reload(m_state.places.dataDir); });
    selectContract(contractId);
    showCount();
}

// Filtru keeps the current selection. The last select makes the chosen contract stand once the
// filter lists are reset, or row 0 if the reset filter hides it.
void TEvidente::refreshAfterChange(qint64 contractId)
{
    reopen(contractId);
    ReloadFilterLists();
    selectContract(contractId);
}

// The contract is copied and the optional cleared before the command runs. A loop pass without a
// new DetaliiClick then finds nothing and returns.
void TEvidente::runDetails()
{
    if (!m_detailsContract)
        return;
    const Contract contract = *m_detailsContract;
    m_detailsContract.reset();
    m_details(contract);
    // Payments change what is unpaid.
    reopen(contract.IDCON);
}

// A closed model counts as 0 whatever rowCount says.
void TEvidente::showCount()
{
    m_count->setText(QString::number(m_model->isOpen() ? m_model->rowCount() : 0));
}

// The model's order column may be -1, which leaves the header with no arrow.
void TEvidente::showSortIndicator()
{
    // No indicator while the list keeps its own order (by date, then number).
    m_header->setSortIndicator(m_model->orderColumn(), m_model->sortOrder());
}
