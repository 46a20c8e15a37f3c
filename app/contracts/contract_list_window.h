#pragma once

#include "contracts/contract_list_model.h"

#include <QDialog>

#include <QAbstractItemModel>
#include <functional>

class BandedHeaderView;
class Feedback;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
class TAddCon;
struct ProgramState;

// The contract list "Lista Contractelor": every contract with what is unpaid on it, the three
// filters and the search, ordering by a column title (a second click turns the order round),
// and the contract commands. Created once and reused.
class TEvidente : public QDialog
{
    Q_OBJECT
public:
    // Opens the details and payments of a contract; the list is hidden meanwhile.
    using ContractCommand = std::function<void(const Contract &)>;

    // The headings of the error boxes of each command.
    static inline const QString kListHeading = QStringLiteral("Lista Contractelor");
    static inline const QString kAddHeading = QStringLiteral("Adaugare Contract");
    static inline const QString kDetailsHeading = QStringLiteral("Detalii Contract");
    static inline const QString kNoContractChosenText =
        QStringLiteral("Nu exista nici un Contract ales!");
    static inline const QString kIndifferent = QStringLiteral("* indiferent *");
    static inline const QString kChooseContractFirstText =
        QStringLiteral("Alegeti mai intai un contract!");

    TEvidente(ProgramState &state, Feedback &feedback, TAddCon &dialog, QWidget *parent = nullptr);

    // Reads the list afresh in the default order with both filter lists at "* indiferent *" and
    // the search empty, selects the last row and shows the window modally; the rows go when it
    // closes. When the tables cannot be read the error is shown and the window stays closed.
    void OpenContractList();
    // The opening without showing: false (after the error box) when the tables cannot be read.
    [[nodiscard]] bool Open();

    // Refills the two filter lists from the last reading and applies the filter.
    void ReloadFilterLists();
    // Applies the three filters and the search to the rows read and updates the count.
    void Filtru();

    // The commands of the buttons.
    void AdaugaClick();
    void ModificaClick();
    void StergeClick();
    void DetaliiClick();
    void FisaClick();
    // A click on a column title: ascending by that column, descending when it already orders
    // the list ascending. The header's sort indicator follows the order in force.
    void orderByColumn(int column);

    void setDetailsCommand(ContractCommand command) { m_details = std::move(command); }
    // Enables "Fisa de calcul"; the reports give it.
    void setCalculationSheetCommand(ContractCommand command);
    // What "Export in Excel" does with the grid as shown; the reports give it.
    using ExportCommand = std::function<void(const QAbstractItemModel &)>;
    void setExportCommand(ExportCommand command);

    // IDCON of the selected contract, or -1.
    qint64 selectedContractId() const;
    void selectContract(qint64 contractId);

    ContractListModel *model() const { return m_model; }
    QTableView *grid() const { return m_grid; }
    BandedHeaderView *header() const { return m_header; }
    QComboBox *nameFilter() const { return m_nameFilter; }
    QComboBox *rolFilter() const { return m_rolFilter; }
    QCheckBox *activeOnlyBox() const { return m_activeOnly; }
    QLineEdit *searchField() const { return m_search; }
    QLabel *countLabel() const { return m_count; }
    QPushButton *addButton() const { return m_add; }
    QPushButton *modifyButton() const { return m_modify; }
    QPushButton *deleteButton() const { return m_delete; }
    QPushButton *detailsButton() const { return m_detailsButton; }
    QPushButton *calculationSheetButton() const { return m_sheet; }
    QPushButton *exportButton() const { return m_export; }
    QPushButton *closeButton() const { return m_close; }

    // The machine setting, in the window's own section, that says it was left maximised.
    static inline const QString kMaximisedKey = QStringLiteral("Maximizat");

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    // Keeps whether the window was left maximised, for the next opening.
    void hideEvent(QHideEvent *event) override;

private:
    // exec() result that asks OpenContractList to run the details with the window hidden.
    static constexpr int DetailsResult = 2;

    // Reads the list again (the error box when it cannot be) and selects `contractId`, or the
    // first row when it is not shown.
    void reopen(qint64 contractId);
    // After add, modify and delete: reopen, reset the filter lists, select the contract.
    void refreshAfterChange(qint64 contractId);
    void runDetails();
    void showCount();
    void showSortIndicator();
    bool leftMaximised() const;

    ProgramState &m_state;
    Feedback &m_feedback;
    TAddCon &m_dialog;
    FilterGuard m_guard;
    ContractCommand m_details;
    ContractCommand m_calculationSheet;
    ExportCommand m_exportCommand;
    std::optional<Contract> m_detailsContract;

    ContractListModel *m_model = nullptr;
    QLabel *m_title = nullptr;
    QTableView *m_grid = nullptr;
    BandedHeaderView *m_header = nullptr;
    QComboBox *m_nameFilter = nullptr;
    QComboBox *m_rolFilter = nullptr;
    QCheckBox *m_activeOnly = nullptr;
    QLineEdit *m_search = nullptr;
    QLabel *m_count = nullptr;
    QPushButton *m_add = nullptr;
    QPushButton *m_modify = nullptr;
    QPushButton *m_delete = nullptr;
    QPushButton *m_detailsButton = nullptr;
    QPushButton *m_sheet = nullptr;
    QPushButton *m_export = nullptr;
    QPushButton *m_close = nullptr;
};
