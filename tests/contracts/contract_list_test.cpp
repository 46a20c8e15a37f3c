/*
 * Drives the contract list window that ContractsModule owns, with a fresh temporary data folder
 * and a fixed clock for each case. store writes contracts and their installments straight into the
 * tables, then list().Open() reads them into ContractListModel. Cases read the shown order back
 * from the model's rows and the selection from selectedContractId. They cover the columns and
 * header bands, due amounts, the name, ROL, active and search filters and how these combine,
 * ordering by title clicks with its indicator, the selection kept after modify and delete, the
 * empty list, the details hand-off, storage errors, keys and tab order. Steps inside modal windows
 * are queued on zero-delay timers before the call that opens them, and ScriptedFeedback holds the
 * answers to questions beforehand.
 */
#include "amount_compare.h"
#include "contracts/contract_dialog.h"
#include "contracts/contract_list_model.h"
#include "contracts/contract_list_window.h"
#include "contracts/contracts_module.h"
#include "scripted_feedback.h"
#include "shell/banded_header_view.h"
#include "startup/program_state.h"
#include "storage/tables.h"
#include "tables_on_both.h"

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>

namespace {

// The fixed day set on m_clock in init.
const QDate kToday(2024, 3, 10);

// One installment written by store: its computed amount and what was paid of it; the list's "Suma
// restanta" sums the unpaid parts.
struct Due
{
    qint64 ratacalc;
    qint64 achitat;
};

// Shorthand for the day numbers stored in Contract and Installment rows.
DayNumber day(int y, int m, int d)
{
    return DayNumber::fromDate(QDate(y, m, d));
}

} // namespace

class ContractListTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void windowLooks();
    void listShowsDueAmounts();
    void filterGuard();
    void filters();
    void ordering();
    void orderKeptThroughReopenings();
    void searchNarrowsAsTheClerkTypes();
    void searchCombinesWithTheFilters();
    void secondClickOnATitleReversesTheOrder_data();
    void secondClickOnATitleReversesTheOrder();
    void refusedClickKeepsTheIndicator();
    void columnHeadingsAreAccessibleNames();
    void sameContractAfterModify();
    void modifyDeclined();
    void afterDelete_data();
    void afterDelete();
    void deleteDeclined();
    void emptyList();
    void detailsSeam();
    void storageErrorReported();
    void keysRunTheirCommands_data();
    void keysRunTheirCommands();
    void tabLeavesTheGridForEveryControl();

private:
    // A contract with one Rate row per entry of `dues`.
    void store(qint64 id, qint64 number, DayNumber date, const QString &name, const QString &rol,
               const QList<Due> &dues, DayNumber stopPen = kNoStopDate,
               const QString &active = QStringLiteral("DA"));
    // Four contracts: 1 (10.01.2020 no.5), 2 (10.01.2020 no.3), 3 (01.02.2019), 4 (inactive).
    void storeFour();
    // The folder set on m_state in init, the one store writes into and the window reads.
    const DataSource &data() const { return m_state.places.dataDir; }
    // The same window object across every Open within one case, so widgets fetched once stay
    // valid.
    TEvidente &list() { return m_module->listWindow(); }
    QList<qint64> shownIds();
    // Clicks the title of `column` as the user does, on its lower half (under any band).
    void clickTitle(int column);
    // Shows the list with its four contracts as the active window, with every command on.
    void showActiveList();
    // The captions of the command buttons, one entry for each click, while `guard` lives.
    QStringList *recordPresses(QObject &guard);
    // Runs "Modifica Contract" with `edit` done in the dialog before "&Memoreaza".
    void modifySelected(const std::function<void(TAddCon &)> &edit);

    std::unique_ptr<QTemporaryDir> m_dir;
    // Created before m_state, which is constructed from it; init sets its time instead of
    // replacing it, so m_state and the module keep using the same clock object.
    std::unique_ptr<FixedClock> m_clock = std::make_unique<FixedClock>(QDateTime());
    ProgramState m_state{*m_clock};
    ScriptedFeedback m_feedback;
    // Destroyed first in init and cleanup, so the window is gone before its state and folder
    // change.
    std::unique_ptr<ContractsModule> m_module;
};

void ContractListTest::init()
{
    // The previous case's module goes before its folder is replaced.
    m_module.reset();
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    const DataSource dir = TablesSource(m_dir->path());
    Table<LogEntry>(dir).create();
    Table<Contract>(dir).create();
    Table<Installment>(dir).create();
    Table<PaymentLine>(dir).create();
    Table<RateSnapshot>(dir).create();
    Table<InflationRate>(dir).create();
    m_clock->set(QDateTime(kToday, QTime(9, 30)));
    m_state = ProgramState(*m_clock);
    m_state.places.dataDir = dir;
    m_state.userIdentity = QStringLiteral("BIROU - ana");
    m_feedback = ScriptedFeedback();
    // Built last, once the state points at the new folder and the feedback is fresh.
    m_module = std::make_unique<ContractsModule>(m_state, m_feedback);
}

void ContractListTest::cleanup()
{
    // The module goes first, so nothing holds the tables when the source is released.
    m_module.reset();
    ReleaseTablesSource(data());
}

// Writes rows straight into the tables, bypassing the contract operations, so cases can set due
// and paid amounts and stop dates freely.
void ContractListTest::store(qint64 id, qint64 number, DayNumber date, const QString &name,
                             const QString &rol, const QList<Due> &dues, DayNumber stopPen,
                             const QString &active)
{
    Contract row;
    row.IDCON = id;
    row.NRCON = number;
    row.DATACON = date;
    // NRRATE is at least 1: a contract with no dues still gets a duration of 1 while having no
    // installment rows.
    row.NRRATE = qMax<qint64>(1, dues.size());
    row.ACTIV = active;
    row.NUME = name;
    row.ROL = rol;
    row.JUD = QStringLiteral("CLUJ");
    row.SUPRAFT = 100.25;
    row.RATA = Amount(1000);
    row.MONEDA = QStringLiteral("LEI");
    row.TIPRATA = QStringLiteral("AN");
    // The first installment falls 30 days and the penalty start 60 days after the contract date;
    // for contract 1 that gives the "09.02.2020" the list shows.
    row.DATARATA1 = date.plusDays(30);
    row.DATAPEN1 = date.plusDays(60);
    row.StopPen = stopPen;
    Table<Contract>(data()).insert(row);
    QList<Installment> rates;
    for (int k = 0; k < dues.size(); ++k) {
        Installment rate;
        rate.IDCON = id;
        // IDRATA is id * 100 + k, so contract 1's first installment is 100, the value the payment
        // lines of modifyDeclined and afterDelete point at.
        rate.IDRATA = id * 100 + k;
        rate.NRRATA = k + 1;
        // Installment k falls 12k months after the first, one a year.
        rate.DATARATA = AddCalendarMonths(row.DATARATA1, 12 * k);
        rate.DATAPEN = AddCalendarMonths(row.DATAPEN1, 12 * k);
        rate.ULTIMA = rate.DATAPEN;
        rate.RATAINI = Amount(dues[k].ratacalc);
        rate.RATACALC = Amount(dues[k].ratacalc);
        rate.ACHITAT = Amount(dues[k].achitat);
        rates.append(rate);
    }
    // Contract 5 of listShowsDueAmounts has no dues, so nothing is inserted.
    if (!rates.isEmpty())
        Table<Installment>(data()).insert(rates);
}

// Contracts 2 and 4 share ROL R2, contracts 1 and 3 share a name, contracts 2 and 3 have stop
// dates, and only contract 4 is inactive.
void ContractListTest::storeFour()
{
    store(1, 5, day(2020, 1, 10), QStringLiteral("POPESCU ION"), QStringLiteral("R1"),
          {{1000, 1000}, {1000, 400}, {1000, 0}});
    store(2, 3, day(2020, 1, 10), QStringLiteral("ALBU ANA"), QStringLiteral("R2"),
          {{500, 500}, {500, 500}}, day(2022, 6, 1));
    store(3, 9, day(2019, 2, 1), QStringLiteral("POPESCU ION"), QStringLiteral("R3"), {{700, 0}},
          day(2021, 1, 1));
    store(4, 1, day(2021, 5, 5), QStringLiteral("VASILE DAN"), QStringLiteral("R2"), {{300, 0}},
          kNoStopDate, QStringLiteral("NU"));
}

// The IDCON of each model row, in the order the grid shows them.
QList<qint64> ContractListTest::shownIds()
{
    QList<qint64> ids;
    for (int row = 0; row < list().model()->rowCount(); ++row)
        ids.append(list().model()->rowAt(row).contract.IDCON);
    return ids;
}

void ContractListTest::clickTitle(int column)
{
    // Shown, so that the header has its real size and the column can be scrolled to.
    if (!list().isVisible()) {
        list().show();
        QVERIFY(QTest::qWaitForWindowExposed(&list()));
    }
    QTableView *grid = list().grid();
    // Scrolled to first, so the section's viewport position lies inside the header.
    grid->scrollTo(grid->model()->index(0, column));
    const QHeaderView *header = list().header();
    // Five pixels into the section, clear of its edge; the click lands four pixels above the
    // header's bottom.
    const int x = header->sectionViewportPosition(column) + 5;
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(x, header->height() - 4));
}

void ContractListTest::modifySelected(const std::function<void(TAddCon &)> &edit)
{
    TAddCon &dialog = m_module->contractDialog();
    // click() does not return until the dialog closes, so the edit is queued first and runs inside
    // the dialog's own event loop. If saving was refused the dialog stays open, and reject()
    // closes it so the case does not hang.
    QTimer::singleShot(0, &dialog, [&dialog, edit] {
        edit(dialog);
        dialog.saveButton()->click();
        if (dialog.isVisible())
            dialog.reject();
    });
    list().modifyButton()->click();
}

void ContractListTest::windowLooks()
{
    TEvidente &window = list();
    QCOMPARE(window.windowTitle(), QStringLiteral("Tarvelo"));
    // Sixteen columns, titled in the order below.
    QCOMPARE(window.model()->columnCount(), 16);
    const QStringList titles = {QStringLiteral("Numarul"),
                                QStringLiteral("Din data"),
                                QStringLiteral("Durata (ani)"),
                                QStringLiteral("Suma restanta"),
                                QStringLiteral("Activ"),
                                QStringLiteral("Nume si prenume"),
                                QStringLiteral("ROL"),
                                QStringLiteral("CNP / CUI"),
                                QStringLiteral("Adresa"),
                                QStringLiteral("Localitatea"),
                                QStringLiteral("Judetul"),
                                QStringLiteral("Suprafata concesionata"),
                                QStringLiteral("Rata"),
                                QStringLiteral("Moneda"),
                                QStringLiteral("Data primei rate"),
                                QStringLiteral("Oprire Penalitati")};
    for (int column = 0; column < titles.size(); ++column)
        QCOMPARE(window.model()->headerData(column, Qt::Horizontal).toString(), titles[column]);
    // Two bands over the titles cover columns 0 to 4 and 5 to 10; later columns, the surface among
    // them, have none, which bandOf reports as -1.
    const QList<BandedHeaderView::Band> &bands = window.header()->bands();
    QCOMPARE(bands.size(), 2);
    QCOMPARE(bands[0].title, QStringLiteral("Contract de Concesiune"));
    QCOMPARE(bands[0].first, 0);
    QCOMPARE(bands[0].last, 4);
    QCOMPARE(bands[1].title, QStringLiteral("Titular"));
    QCOMPARE(bands[1].first, 5);
    QCOMPARE(bands[1].last, 10);
    QCOMPARE(window.header()->bandOf(ContractListModel::SurfaceColumn), -1);

    QCOMPARE(window.nameFilter()->accessibleName(), QStringLiteral("Nume Titular"));
    QCOMPARE(window.rolFilter()->accessibleName(), QStringLiteral("Numar ROL unic"));
    QCOMPARE(window.activeOnlyBox()->text(), QStringLiteral("Afiseaza doar contractele active"));
    QVERIFY(window.activeOnlyBox()->isChecked());
    const QStringList captions = {
        QStringLiteral("Adauga Contract"), QStringLiteral("Modifica Contract"),
        QStringLiteral("Sterge Contract"), QStringLiteral("Detalii / Incasari"),
        QStringLiteral("Fisa de calcul"),  QStringLiteral("Export in Excel"),
        QStringLiteral("Inchide")};
    const QList<QPushButton *> buttons = {
        window.addButton(),     window.modifyButton(),           window.deleteButton(),
        window.detailsButton(), window.calculationSheetButton(), window.exportButton(),
        window.closeButton()};
    for (int i = 0; i < captions.size(); ++i)
        QCOMPARE(buttons[i]->text(), captions[i]);
    // Both buttons stay off until their commands are set, whether through the module or the
    // window.
    QVERIFY(!window.exportButton()->isEnabled());
    QVERIFY(!window.calculationSheetButton()->isEnabled());
    m_module->SetCalculationSheetCommand([](const Contract &) {});
    QVERIFY(window.calculationSheetButton()->isEnabled());

    // The export is handed the grid as shown.
    const QAbstractItemModel *exported = nullptr;
    // The export receives the grid's model object itself, which the pointer comparison below
    // checks.
    window.setExportCommand([&exported](const QAbstractItemModel &grid) { exported = &grid; });
    QVERIFY(window.exportButton()->isEnabled());
    window.exportButton()->click();
    QCOMPARE(exported, window.grid()->model());
}

void ContractListTest::listShowsDueAmounts()
{
    storeFour();
    // Contract 5 has no installments and does not appear in the list.
    store(5, 2, day(2020, 3, 3), QStringLiteral("FARA RATE"), QStringLiteral("R5"), {});
    // Unchecked before Open, so the inactive contract 4 is shown.
    list().activeOnlyBox()->setChecked(false);
    QVERIFY(list().Open());

    // No installments, no line; default order by date, then number.
    QCOMPARE(shownIds(), (QList<qint64>{3, 2, 1, 4}));
    QCOMPARE(list().countLabel()->text(), QStringLiteral("4"));
    QCOMPARE(list().selectedContractId(), 4); // the last row

    const ContractListModel &model = *list().model();
    const auto text = [&](int row, int column) {
        return model.data(model.index(row, column)).toString();
    };
    // Contract 1's dues of 1000, 1000 and 1000, with 1000, 400 and 0 paid, leave 0 + 600 + 1000 =
    // 1600, counting installments not yet due.
    QCOMPARE(text(2, ContractListModel::RestantaColumn), QStringLiteral("1600")); // future too
    QCOMPARE(text(1, ContractListModel::RestantaColumn), QStringLiteral("0"));    // all paid
    QCOMPARE(text(0, ContractListModel::RestantaColumn), QStringLiteral("700"));
    QCOMPARE(text(2, ContractListModel::NumberColumn), QStringLiteral("5"));
    QCOMPARE(text(2, ContractListModel::DateColumn), QStringLiteral("10.01.2020"));
    QCOMPARE(text(2, ContractListModel::FirstInstallColumn), QStringLiteral("09.02.2020"));
    // Contract 1 has no stop date and shows "-".
    QCOMPARE(text(2, ContractListModel::StopColumn), QStringLiteral("-"));
    QCOMPARE(text(1, ContractListModel::StopColumn), QStringLiteral("01.06.2022"));
    QCOMPARE(text(2, ContractListModel::SurfaceColumn), QStringLiteral("100.25"));
    // The duration shows NRRATE, three for contract 1.
    QCOMPARE(text(2, ContractListModel::DurationColumn), QStringLiteral("3"));
    QCOMPARE(text(3, ContractListModel::ActiveColumn), QStringLiteral("NU"));

    // Day numbers below 100 were never set.
    Table<Contract>(data()).update([](const Contract &c) { return c.IDCON == 1; },
                                   [](Contract &c) { c.DATARATA1 = DayNumber(99); });
    // Reopened so the model reads the changed row; rowOf finds contract 1 wherever it now sits.
    QVERIFY(list().Open());
    QCOMPARE(text(list().model()->rowOf(1), ContractListModel::FirstInstallColumn),
             QStringLiteral("-"));
}

void ContractListTest::filterGuard()
{
    FilterGuard guard;
    int runs = 0;
    const std::function<void()> apply = [&] { ++runs; };

    guard.hold(); // refilling the lists
    guard.request(apply);
    guard.request(apply);
    // While the guard is held, requests do not run the action.
    QCOMPARE(runs, 0);
    guard.release();
    guard.request(apply);
    // Across the hold, two requests, the release and one more request, the action ran once in all.
    QCOMPARE(runs, 1);

    // Requests raised while the filter is being applied bring one more run, not one each.
    runs = 0;
    // On its first run the action requests itself twice; the guard folds both requests into one
    // further run.
    std::function<void()> reentrant = [&] {
        ++runs;
        if (runs == 1) {
            guard.request(reentrant);
            guard.request(reentrant);
        }
    };
    guard.request(reentrant);
    QCOMPARE(runs, 2);
    // After the runs end, the guard is no longer held.
    QVERIFY(!guard.held());
}

void ContractListTest::filters()
{
    storeFour();
    // Contract 6 has a name of blanks and no ROL; it is active and shown, but adds nothing to
    // either list.
    store(6, 7, day(2020, 5, 5), QStringLiteral("  "), QString(), {{100, 0}});
    QVERIFY(list().Open());
    QComboBox *names = list().nameFilter();
    QComboBox *rols = list().rolFilter();
    QCOMPARE(names->currentText(), QStringLiteral("* indiferent *"));
    QStringList nameItems;
    for (int i = 0; i < names->count(); ++i)
        nameItems.append(names->itemText(i));
    // Distinct, non-blank, ascending; inactive contracts' names too.
    QCOMPARE(nameItems, (QStringList{QStringLiteral("* indiferent *"), QStringLiteral("ALBU ANA"),
                                     QStringLiteral("POPESCU ION"), QStringLiteral("VASILE DAN")}));
    // R2 is listed once, though contracts 2 and 4 both hold it.
    QCOMPARE(rols->count(), 4); // R1, R2, R3 after "* indiferent *"

    // Active only: the inactive contract 4 is not shown.
    QCOMPARE(shownIds(), (QList<qint64>{3, 2, 1, 6}));
    QCOMPARE(list().countLabel()->text(), QStringLiteral("4"));

    names->setCurrentText(QStringLiteral("POPESCU ION"));
    // Both holders of that name, in the default order.
    QCOMPARE(shownIds(), (QList<qint64>{3, 1}));
    QCOMPARE(list().countLabel()->text(), QStringLiteral("2"));

    rols->setCurrentText(QStringLiteral("R2")); // another holder's ROL
    // Name and ROL must both match, so no row passes.
    QCOMPARE(shownIds(), QList<qint64>());
    QCOMPARE(list().countLabel()->text(), QStringLiteral("0"));

    // With the name back at "* indiferent *" only the ROL filter holds: contract 2, and contract 4
    // too once the box is cleared.
    names->setCurrentIndex(0);
    QCOMPARE(shownIds(), (QList<qint64>{2}));
    // Clicked at x 8, on the box's indicator, as a user does, rather than through setChecked.
    QTest::mouseClick(list().activeOnlyBox(), Qt::LeftButton, {},
                      QPoint(8, list().activeOnlyBox()->height() / 2));
    QVERIFY(!list().activeOnlyBox()->isChecked());
    QCOMPARE(shownIds(), (QList<qint64>{2, 4}));
    QCOMPARE(list().countLabel()->text(), QStringLiteral("2"));

    // A new opening puts both lists back to "* indiferent *" and keeps the box as left.
    QVERIFY(list().Open());
    QCOMPARE(rols->currentIndex(), 0);
    QVERIFY(!list().activeOnlyBox()->isChecked());
    // All five contracts show, inactive 4 included.
    QCOMPARE(shownIds().size(), 5);
}

void ContractListTest::ordering()
{
    storeFour();
    QVERIFY(list().Open());
    // Contract 1 is selected, to show that the selection survives the orderings below.
    list().selectContract(1);

    // "Suma restanta" does not order.
    list().orderByColumn(ContractListModel::RestantaColumn);
    // The active contracts stay in the default order 3, 2, 1.
    QCOMPARE(shownIds(), (QList<qint64>{3, 2, 1}));

    // Stop dates first, the contracts without one (99999) last; the selection stays.
    list().orderByColumn(ContractListModel::StopColumn);
    QCOMPARE(shownIds(), (QList<qint64>{3, 2, 1}));
    list().orderByColumn(ContractListModel::NameColumn);
    QCOMPARE(shownIds(), (QList<qint64>{2, 1, 3})); // ties keep IDCON order
    QCOMPARE(list().selectedContractId(), 1);
    list().orderByColumn(ContractListModel::StopColumn);
    QCOMPARE(shownIds(), (QList<qint64>{3, 2, 1}));

    // Through the title itself.
    const QHeaderView *header = list().header();
    // Clicking the number title orders by NRCON: 3 for contract 2, 5 for contract 1, 9 for
    // contract 3.
    const int x = header->sectionViewportPosition(ContractListModel::NumberColumn) + 5;
    QTest::mouseClick(list().header()->viewport(), Qt::LeftButton, {},
                      QPoint(x, header->height() - 4));
    QCOMPARE(shownIds(), (QList<qint64>{2, 1, 3}));

    // With one row shown a title changes nothing, not even later when more are shown.
    list().nameFilter()->setCurrentText(QStringLiteral("ALBU ANA"));
    list().orderByColumn(ContractListModel::DateColumn);
    // The refused call leaves the number column as the order column.
    QCOMPARE(list().model()->orderColumn(), int(ContractListModel::NumberColumn));
    list().nameFilter()->setCurrentIndex(0);
    // Once all rows are back, the number order still stands.
    QCOMPARE(shownIds(), (QList<qint64>{2, 1, 3}));
}

void ContractListTest::orderKeptThroughReopenings()
{
    storeFour();
    QVERIFY(list().Open());
    list().orderByColumn(ContractListModel::NameColumn);
    QCOMPARE(shownIds(), (QList<qint64>{2, 1, 3}));

    list().selectContract(2);
    // The new name still sorts first, so the order stays 2, 1, 3 after the list is refilled.
    modifySelected([](TAddCon &d) { d.nameEdit()->setText(QStringLiteral("ALBU ANA MARIA")); });
    QCOMPARE(shownIds(), (QList<qint64>{2, 1, 3}));
    QCOMPARE(list().selectedContractId(), 2);

    // The order lasts until the window is opened anew.
    QVERIFY(list().Open());
    // -1 means the default order, by date and then number.
    QCOMPARE(list().model()->orderColumn(), -1);
    QCOMPARE(shownIds(), (QList<qint64>{3, 2, 1}));
    // The selection goes to the last row of the fresh list.
    QCOMPARE(list().selectedContractId(), 1);
}

void ContractListTest::searchNarrowsAsTheClerkTypes()
{
    storeFour();
    // A name with Romanian diacritics; contract 2 also gets a CNP and an address to search.
    store(5, 12, day(2022, 2, 2), QStringLiteral("ŞERBAN ŢIGĂNUŞ"), QStringLiteral("R12"),
          {{100, 0}});
    Table<Contract>(data()).update([](const Contract &c) { return c.IDCON == 2; },
                                   [](Contract &c) {
                                       c.CNP = QStringLiteral("2900315123456");
                                       c.ADRESA = QStringLiteral("STR. PACII NR. 12");
                                   });
    QVERIFY(list().Open());
    QLineEdit *search = list().searchField();
    QCOMPARE(search->accessibleName(), QStringLiteral("Cauta"));
    QCOMPARE(shownIds(), (QList<qint64>{3, 2, 1, 5}));

    // Each letter narrows the list and the count; diacritics and case do not matter.
    search->setFocus();
    // keyClicks takes ASCII only: a Romanian keyboard sends the letter as the text of its key.
    QTest::sendKeyEvent(QTest::Click, search, Qt::Key_T, QStringLiteral("ț"), Qt::NoModifier);
    QCOMPARE(search->text(), QStringLiteral("ț"));
    // The search "țIG" finds only contract 5, whose name matches once diacritics and case are set
    // aside.
    QTest::keyClicks(search, QStringLiteral("IG"));
    QCOMPARE(shownIds(), (QList<qint64>{5}));
    QCOMPARE(list().countLabel()->text(), QStringLiteral("1"));
    // The only row left is selected.
    QCOMPARE(list().selectedContractId(), 5);
    search->clear();
    QTest::keyClicks(search, QStringLiteral("po"));
    // "po" matches the two contracts sharing that holder; contract 4 is inactive and stays hidden.
    QCOMPARE(shownIds(), (QList<qint64>{3, 1}));
    QCOMPARE(list().countLabel()->text(), QStringLiteral("2"));
    QTest::keyClicks(search, QStringLiteral("pescu ionx"));
    // One letter too many leaves no row and no selection, shown as -1.
    QCOMPARE(shownIds(), QList<qint64>());
    QCOMPARE(list().countLabel()->text(), QStringLiteral("0"));
    QCOMPARE(list().selectedContractId(), -1);
    QTest::keyClick(search, Qt::Key_Backspace);
    // Backspace widens the list again.
    QCOMPARE(shownIds(), (QList<qint64>{3, 1}));

    // The other searchable columns: CNP, ROL, contract number, address. "12" is the number of
    // contract 5 and part of the address of contract 2; the ROL "R1" is part of "R12".
    const QList<std::pair<QString, QList<qint64>>> queries = {
        {QStringLiteral("900315"), {2}},
        {QStringLiteral("r1"), {1, 5}},
        {QStringLiteral("12"), {2, 5}},
        {QStringLiteral("pacii"), {2}},
        {QStringLiteral("tiganus"), {5}},
        {QStringLiteral("cluj"), {}}, // the county is not searched
    };
    // Each query starts from an empty field, and the count follows the rows shown.
    for (const auto &[query, ids] : queries) {
        search->clear();
        QTest::keyClicks(search, query);
        QCOMPARE(shownIds(), ids);
        QCOMPARE(list().countLabel()->text(), QString::number(ids.size()));
    }

    // Screenshots are saved only when the variable names a folder.
    if (qEnvironmentVariableIsSet("TARVELO_SCREENSHOTS")) {
        search->setText(QStringLiteral("ion"));
        list().show();
        QVERIFY(QTest::qWaitForWindowExposed(&list()));
        list().grab().save(qEnvironmentVariable("TARVELO_SCREENSHOTS") +
                           QStringLiteral("/contract_list_search.png"));
        list().hide();
    }

    // Emptying the field shows every row again; a new opening starts with an empty search.
    search->clear();
    QCOMPARE(shownIds(), (QList<qint64>{3, 2, 1, 5}));
    QTest::keyClicks(search, QStringLiteral("ALBU"));
    QCOMPARE(shownIds(), (QList<qint64>{2}));
    // Open clears the search field.
    QVERIFY(list().Open());
    QVERIFY(search->text().isEmpty());
    QCOMPARE(shownIds(), (QList<qint64>{3, 2, 1, 5}));
    QCOMPARE(list().countLabel()->text(), QStringLiteral("4"));
}

void ContractListTest::searchCombinesWithTheFilters()
{
    storeFour();
    QVERIFY(list().Open());
    QLineEdit *search = list().searchField();

    // A row shows when it passes the name, the ROL, the active box and the search.
    QTest::keyClicks(search, QStringLiteral("r"));
    QCOMPARE(shownIds(), (QList<qint64>{3, 2, 1}));
    list().nameFilter()->setCurrentText(QStringLiteral("POPESCU ION"));
    QCOMPARE(shownIds(), (QList<qint64>{3, 1}));
    // The search now reads "r3", which only contract 3's ROL holds.
    QTest::keyClicks(search, QStringLiteral("3"));
    QCOMPARE(shownIds(), (QList<qint64>{3}));
    QCOMPARE(list().countLabel()->text(), QStringLiteral("1"));
    list().nameFilter()->setCurrentIndex(0);
    // Clearing the name filter does not widen the list while the search still holds "r3".
    QCOMPARE(shownIds(), (QList<qint64>{3}));

    search->clear();
    QTest::keyClicks(search, QStringLiteral("vasile"));
    // The search finds nothing while the box hides the inactive contract.
    QCOMPARE(shownIds(), QList<qint64>()); // contract 4 is not active
    QTest::mouseClick(list().activeOnlyBox(), Qt::LeftButton, {},
                      QPoint(8, list().activeOnlyBox()->height() / 2));
    // Once the box is cleared, the inactive contract 4 passes every test.
    QCOMPARE(shownIds(), (QList<qint64>{4}));
    list().rolFilter()->setCurrentText(QStringLiteral("R1"));
    // Contract 4's ROL is R2, so the R1 filter hides it.
    QCOMPARE(shownIds(), QList<qint64>());
    QCOMPARE(list().countLabel()->text(), QStringLiteral("0"));

    // The search stays through a contract operation, which refills the filter lists.
    list().rolFilter()->setCurrentIndex(0);
    search->clear();
    QTest::keyClicks(search, QStringLiteral("popescu"));
    list().selectContract(3);
    // The new name still contains the search text, so contract 3 stays shown and selected.
    modifySelected([](TAddCon &d) { d.nameEdit()->setText(QStringLiteral("POPESCU IONEL")); });
    QCOMPARE(search->text(), QStringLiteral("popescu"));
    QCOMPARE(shownIds(), (QList<qint64>{3, 1}));
    QCOMPARE(list().selectedContractId(), 3);
}

void ContractListTest::secondClickOnATitleReversesTheOrder_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<QList<qint64>>("ascending");

    // Values of the fixture, contract by contract (1, 2, 3, 4):
    //   number 5, 3, 9, 1; date 10.01.2020, 10.01.2020, 01.02.2019, 05.05.2021;
    //   value ("Rata") 900, 10000, 1000, 80.
    // Dates and amounts order by value: as text "05.05.2021" would come before "10.01.2020"
    // and "10000" before "900".
    QTest::newRow("number") << int(ContractListModel::NumberColumn) << QList<qint64>{4, 2, 1, 3};
    // Contracts 1 and 2 share a date; 1 comes first by IDCON, though by number 2 would.
    QTest::newRow("date, by day, ties by contract")
        << int(ContractListModel::DateColumn) << QList<qint64>{3, 1, 2, 4};
    // Amounts 80, 900, 1000 and 10000, in value order.
    QTest::newRow("value, by amount")
        << int(ContractListModel::ValueColumn) << QList<qint64>{4, 1, 3, 2};
    // Equal names keep IDCON order, 1 before 3.
    QTest::newRow("holder's name")
        << int(ContractListModel::NameColumn) << QList<qint64>{2, 1, 3, 4};
}

void ContractListTest::secondClickOnATitleReversesTheOrder()
{
    QFETCH(int, column);
    QFETCH(QList<qint64>, ascending);

    storeFour();
    // Each contract's RATA is replaced by an amount whose text order differs from its value order.
    const QHash<qint64, qint64> values = {{1, 900}, {2, 10000}, {3, 1000}, {4, 80}};
    Table<Contract>(data()).update([](const Contract &) { return true; },
                                   [&values](Contract &c) { c.RATA = Amount(values[c.IDCON]); });
    list().activeOnlyBox()->setChecked(false);
    QVERIFY(list().Open());
    const QHeaderView *header = list().header();
    // Opened in the list's own order, without an indicator.
    QCOMPARE(shownIds(), (QList<qint64>{3, 2, 1, 4}));
    // No section carries the indicator yet, but the indicator is enabled, so the first click shows
    // it.
    QCOMPARE(header->sortIndicatorSection(), -1);
    QVERIFY(header->isSortIndicatorShown());

    clickTitle(column);
    QCOMPARE(shownIds(), ascending);
    QCOMPARE(header->sortIndicatorSection(), column);
    QCOMPARE(header->sortIndicatorOrder(), Qt::AscendingOrder);

    // Selects the first row before reversing, to see that the selection follows the contract.
    list().selectContract(ascending.first());
    clickTitle(column);
    // The descending list is the exact mirror of the ascending one, ties included.
    QList<qint64> descending(ascending.crbegin(), ascending.crend());
    QCOMPARE(shownIds(), descending);
    QCOMPARE(header->sortIndicatorSection(), column);
    QCOMPARE(header->sortIndicatorOrder(), Qt::DescendingOrder);
    QCOMPARE(list().selectedContractId(), ascending.first()); // the selection stays

    // A third click goes back; another column starts ascending.
    clickTitle(column);
    QCOMPARE(shownIds(), ascending);
    QCOMPARE(header->sortIndicatorOrder(), Qt::AscendingOrder);
    // A fourth click leaves the column descending; the other column still starts ascending.
    clickTitle(column);
    const int other = column == ContractListModel::NumberColumn
                          ? int(ContractListModel::NameColumn)
                          : int(ContractListModel::NumberColumn);
    clickTitle(other);
    QCOMPARE(header->sortIndicatorSection(), other);
    QCOMPARE(header->sortIndicatorOrder(), Qt::AscendingOrder);
    QCOMPARE(list().model()->sortOrder(), Qt::AscendingOrder);

    // The order lasts through a reading; a new opening takes the list's own order back.
    QTest::keyClicks(list().searchField(), QStringLiteral("o"));
    clickTitle(other);
    QCOMPARE(list().model()->sortOrder(), Qt::DescendingOrder);
    // Opening again drops the order, the indicator and the descending direction.
    QVERIFY(list().Open());
    QCOMPARE(shownIds(), (QList<qint64>{3, 2, 1, 4}));
    QCOMPARE(header->sortIndicatorSection(), -1);
    QCOMPARE(list().model()->sortOrder(), Qt::AscendingOrder);
}

void ContractListTest::refusedClickKeepsTheIndicator()
{
    storeFour();
    QVERIFY(list().Open());
    const QHeaderView *header = list().header();
    clickTitle(ContractListModel::NameColumn);
    QCOMPARE(shownIds(), (QList<qint64>{2, 1, 3}));
    // A screenshot is taken only when the variable is set.
    if (qEnvironmentVariableIsSet("TARVELO_SCREENSHOTS"))
        list().grab().save(qEnvironmentVariable("TARVELO_SCREENSHOTS") +
                           QStringLiteral("/contract_list_ordered.png"));

    // "Suma restanta" does not order: the header's own flip of its indicator is undone.
    clickTitle(ContractListModel::RestantaColumn);
    QCOMPARE(shownIds(), (QList<qint64>{2, 1, 3}));
    QCOMPARE(header->sortIndicatorSection(), int(ContractListModel::NameColumn));
    QCOMPARE(header->sortIndicatorOrder(), Qt::AscendingOrder);

    // Neither does any title while one row is shown, the second click on the same one included.
    QTest::keyClicks(list().searchField(), QStringLiteral("albu"));
    clickTitle(ContractListModel::NameColumn);
    // The click on the same title would otherwise have turned the order descending.
    QCOMPARE(list().model()->sortOrder(), Qt::AscendingOrder);
    QCOMPARE(header->sortIndicatorSection(), int(ContractListModel::NameColumn));
    QCOMPARE(header->sortIndicatorOrder(), Qt::AscendingOrder);
}

void ContractListTest::columnHeadingsAreAccessibleNames()
{
    storeFour();
    QVERIFY(list().Open());
    // The grid's own model, as an assistive tool sees it.
    const QAbstractItemModel *model = list().grid()->model();
    QStringList names;
    QStringList titles;
    for (int column = 0; column < model->columnCount(); ++column) {
        titles.append(model->headerData(column, Qt::Horizontal).toString());
        names.append(model->headerData(column, Qt::Horizontal, Qt::AccessibleTextRole).toString());
    }
    // Every title doubles as its accessible name.
    QCOMPARE(names, titles);

    // What an assistive tool reads from the grid's column headers.
    list().show();
    QAccessibleInterface *grid = QAccessible::queryAccessibleInterface(list().grid());
    QVERIFY(grid);
    QStringList read;
    for (int i = 0; i < grid->childCount(); ++i) {
        QAccessibleInterface *child = grid->child(i);
        // Only the column headers count; cells and other children are skipped.
        if (child && child->role() == QAccessible::ColumnHeader)
            read.append(child->text(QAccessible::Name));
    }
    list().hide();
    QCOMPARE(read, titles);
}

void ContractListTest::sameContractAfterModify()
{
    storeFour();
    QVERIFY(list().Open());
    // Only contracts 1 and 3 are shown, and 3 is selected.
    list().nameFilter()->setCurrentText(QStringLiteral("POPESCU ION"));
    list().selectContract(3);

    modifySelected([](TAddCon &d) {
        // The dialog opens on contract 3, whose number is 9.
        QCOMPARE(d.numberEdit()->text(), QStringLiteral("9"));
        d.nameEdit()->setText(QStringLiteral("ZAHARIA ION"));
        d.valueEdit()->setText(QStringLiteral("800"));
    });
    // There is one question, the notice of success, and no problem reported.
    QVERIFY(m_feedback.problems().isEmpty());
    QCOMPARE(m_feedback.questions().size(), 1);
    QCOMPARE(m_feedback.questions().first().text,
             QStringLiteral("Contractul a fost modificat cu succes!"));

    // The filter lists are back at "* indiferent *" and hold the new name.
    QCOMPARE(list().nameFilter()->currentIndex(), 0);
    // The index is above 0, past the "* indiferent *" entry.
    QVERIFY(list().nameFilter()->findText(QStringLiteral("ZAHARIA ION")) > 0);
    QCOMPARE(list().selectedContractId(), 3);
    const ContractListRow &row = list().model()->rowAt(list().model()->rowOf(3));
    QCOMPARE(row.contract.NUME, QStringLiteral("ZAHARIA ION"));
    QCOMPARE(row.restanta, 800); // the schedule was made afresh from the new value
}

void ContractListTest::modifyDeclined()
{
    storeFour();
    // A payment on contract 1's first installment, so modifying that contract asks first.
    PaymentLine paid;
    paid.IDCHIT = 1;
    paid.IDCON = 1;
    paid.IDRATA = 100;
    paid.SUMA = Amount(1000);
    Table<PaymentLine>(data()).insert(paid);
    QVERIFY(list().Open());
    list().selectContract(1);
    const QList<Contract> before = Table<Contract>(data()).select();

    // The answer is set before the question comes; No stops the modification.
    m_feedback.answer(Answer::No, QStringLiteral("La acest Contract s-au facut incasari!"));
    modifySelected([](TAddCon &d) { d.nameEdit()->setText(QStringLiteral("ALTCINEVA")); });
    QCOMPARE(m_feedback.questions().size(), 1); // no notice of success
    const QList<Contract> after = Table<Contract>(data()).select();
    QCOMPARE(after.size(), before.size());
    for (int i = 0; i < after.size(); ++i)
        QCOMPARE(after[i].NUME, before[i].NUME);
    // The selection stays on contract 1.
    QCOMPARE(list().selectedContractId(), 1);
}

void ContractListTest::afterDelete_data()
{
    QTest::addColumn<qint64>("deleted");
    QTest::addColumn<qint64>("selected"); // -1: the list is empty
    QTest::addColumn<QString>("count");

    // The active contracts show as 3, 2, 1. Removing 2 selects the row below it, 1; removing 1,
    // the last row, selects 2 above it; removing 3, the first row, selects 2.
    QTest::newRow("a middle row: the one below") << qint64(2) << qint64(1) << QStringLiteral("2");
    QTest::newRow("the last row: the one above") << qint64(1) << qint64(2) << QStringLiteral("2");
    QTest::newRow("the first row") << qint64(3) << qint64(2) << QStringLiteral("2");
}

void ContractListTest::afterDelete()
{
    QFETCH(qint64, deleted);
    QFETCH(qint64, selected);
    QFETCH(QString, count);

    storeFour();
    // A payment on the deleted contract's first installment; the delete must remove it too.
    PaymentLine paid;
    paid.IDCHIT = 1;
    paid.IDCON = deleted;
    paid.IDRATA = deleted * 100;
    paid.SUMA = Amount(100);
    Table<PaymentLine>(data()).insert(paid);
    QVERIFY(list().Open());
    list().selectContract(deleted);

    m_feedback.answer(Answer::Yes, QStringLiteral("Doriti sa stergeti contractul selectat"));
    list().deleteButton()->click();
    QCOMPARE(list().selectedContractId(), selected);
    QCOMPARE(list().countLabel()->text(), count);
    QVERIFY(!shownIds().contains(deleted));
    const auto ofDeleted = [deleted](const auto &row) { return row.IDCON == deleted; };
    // The contract, its installments and its payment lines are all gone.
    QCOMPARE(Table<Contract>(data()).count(ofDeleted), 0);
    QCOMPARE(Table<Installment>(data()).count(ofDeleted), 0);
    QCOMPARE(Table<PaymentLine>(data()).count(ofDeleted), 0);
    // Three contracts remain, inactive 4 among them.
    QCOMPARE(Table<Contract>(data()).count(), 3);
}

void ContractListTest::deleteDeclined()
{
    store(1, 5, day(2020, 1, 10), QStringLiteral("POPESCU ION"), QStringLiteral("R1"), {{1000, 0}});
    QVERIFY(list().Open());

    // No keeps the contract and the list as they were.
    m_feedback.answer(Answer::No);
    list().deleteButton()->click();
    QCOMPARE(Table<Contract>(data()).count(), 1);
    QCOMPARE(shownIds(), QList<qint64>{1});

    // Deleting the only contract leaves the list empty.
    m_feedback.answer(Answer::Yes);
    list().deleteButton()->click();
    QCOMPARE(shownIds(), QList<qint64>());
    QCOMPARE(list().countLabel()->text(), QStringLiteral("0"));
    QCOMPARE(list().selectedContractId(), -1);
}

void ContractListTest::emptyList()
{
    QVERIFY(list().Open());
    QCOMPARE(list().countLabel()->text(), QStringLiteral("0"));
    bool detailsRan = false;
    m_module->SetDetailsCommand([&](const Contract &) { detailsRan = true; });

    // With nothing to act on, modify and delete each report a problem naming the control to focus:
    // the modify button, then the count label.
    list().modifyButton()->click();
    list().deleteButton()->click();
    QCOMPARE(m_feedback.problems().size(), 2);
    QCOMPARE(m_feedback.problems()[0].text, QStringLiteral("Nu aveti ce modifica!"));
    QCOMPARE(m_feedback.problems()[0].control.data(), list().modifyButton());
    QCOMPARE(m_feedback.problems()[1].text, QStringLiteral("Nu aveti ce sterge!"));
    QCOMPARE(m_feedback.problems()[1].control.data(), list().countLabel());

    // Details asks an error question instead, and its command does not run.
    list().detailsButton()->click();
    QCOMPARE(m_feedback.questions().size(), 1);
    QCOMPARE(m_feedback.questions()[0].heading, QStringLiteral("Detalii Contract"));
    QCOMPARE(m_feedback.questions()[0].text, QStringLiteral("Nu exista nici un Contract ales!"));
    QCOMPARE(m_feedback.questions()[0].kind, MessageKind::Error);
    QVERIFY(!detailsRan);

    // Titles do not order an empty list.
    list().orderByColumn(ContractListModel::NameColumn);
    QCOMPARE(list().model()->orderColumn(), -1);
}

void ContractListTest::detailsSeam()
{
    storeFour();
    QList<Contract> opened;
    // Starts true and turns false if the list is visible during any details call.
    bool hiddenMeanwhile = true;
    bool backWithPayment = false;
    const auto whenShownAgain = [this](const std::function<void()> &step) {
        // The list comes back once the details have returned.
        QTimer::singleShot(0, this, step);
    };
    // The details command stands in for the details window; the list must be hidden while it runs.
    m_module->SetDetailsCommand([&](const Contract &contract) {
        opened.append(contract);
        hiddenMeanwhile = hiddenMeanwhile && !list().isVisible();
        // The first call, opened by Enter on contract 1, pays every installment of contract 1. It
        // queues a check for when the list is back: visible, contract 1 still selected and owing
        // nothing, which shows the list was read again.
        if (opened.size() == 1) {
            // A payment recorded in the details window.
            Table<Installment>(data()).update([](const Installment &r) { return r.IDCON == 1; },
                                              [](Installment &r) { r.ACHITAT = r.RATACALC; });
            whenShownAgain([&] {
                const ContractListModel &model = *list().model();
                backWithPayment = list().isVisible() && list().selectedContractId() == 1 &&
                                  model.rowAt(model.rowOf(1)).restanta == Amount(0);
                // A double click on a row opens the details of that row.
                list().selectContract(3);
                // The cell of contract 3 in column 1.
                const QRect cell = list().grid()->visualRect(model.index(model.rowOf(3), 1));
                // The press, then the double click itself (offscreen, QTest's timed pair of
                // clicks is not always taken for one).
                QWidget *viewport = list().grid()->viewport();
                QTest::mousePress(viewport, Qt::LeftButton, {}, cell.center());
                QMouseEvent doubleClick(QEvent::MouseButtonDblClick, QPointF(cell.center()),
                                        viewport->mapToGlobal(QPointF(cell.center())),
                                        Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
                // sendEvent delivers the double click to the grid's viewport at once.
                QApplication::sendEvent(viewport, &doubleClick);
                if (list().isVisible()) // the double click did not reach the details
                    list().reject();
            });
        } else {
            // The second call, from the double click on contract 3, closes the list with Escape
            // once it is back.
            whenShownAgain([this] { QTest::keyClick(list().grid(), Qt::Key_Escape); });
        }
    });

    // OpenContractList does not return until the list closes, as the checks after it rely on, so
    // the first step is queued beforehand and runs inside the list's event loop.
    QTimer::singleShot(0, this, [this] {
        list().selectContract(1);
        QTest::keyClick(list().grid(), Qt::Key_Return);
        if (list().isVisible()) // Enter did not reach the details
            list().reject();
    });
    m_module->OpenContractList();
    QVERIFY(backWithPayment);
    QVERIFY(!list().isVisible());
    // Two openings: contract 1 by Enter, contract 3 by double click, each with its stored fields.
    QCOMPARE(opened.size(), 2);
    QVERIFY(hiddenMeanwhile);
    QCOMPARE(opened[0].IDCON, 1);
    QCOMPARE(opened[0].NUME, QStringLiteral("POPESCU ION"));
    QCOMPARE(opened[1].IDCON, 3);
    QCOMPARE(opened[1].StopPen, day(2021, 1, 1));
    QVERIFY(!list().model()->isOpen()); // the rows go with the window
}

void ContractListTest::storageErrorReported()
{
    storeFour();
    QVERIFY(list().Open());
    list().selectContract(2);
    // The payments table has gone: the modification cannot find out about payments.
    DropTable<PaymentLine>(data());
    // The snapshot is taken after the drop, before the attempt.
    const QList<Contract> before = Table<Contract>(data()).select();

    modifySelected([](TAddCon &d) { d.nameEdit()->setText(QStringLiteral("ALTCINEVA")); });
    // The failure comes as one error question headed "Modificare Contract".
    QCOMPARE(m_feedback.questions().size(), 1);
    QCOMPARE(m_feedback.questions()[0].heading, QStringLiteral("Modificare Contract"));
    QCOMPARE(m_feedback.questions()[0].kind, MessageKind::Error);
    // Contract 2, second in table order, keeps its name.
    QCOMPARE(Table<Contract>(data()).select().at(1).NUME, before.at(1).NUME);
    // The list was read again and keeps the contract.
    QVERIFY(list().model()->isOpen());
    QCOMPARE(list().selectedContractId(), 2);
    // The count shows the three active contracts.
    QCOMPARE(list().countLabel()->text(), QStringLiteral("3"));
}

void ContractListTest::showActiveList()
{
    storeFour();
    // Every command is set, so each button is enabled and Tab can reach it.
    list().setCalculationSheetCommand([](const Contract &) {});
    list().setExportCommand([](const QAbstractItemModel &) {});
    m_module->SetDetailsCommand([](const Contract &) {});
    QVERIFY(list().Open());
    list().show();
    list().activateWindow();
    // Key and focus events reach widgets only in the active window.
    QVERIFY(QTest::qWaitForWindowActive(&list()));
}

QStringList *ContractListTest::recordPresses(QObject &guard)
{
    // The list lives on the heap and is deleted when guard is destroyed; the click connections use
    // guard as their context, so they end with it too.
    auto *presses = new QStringList;
    connect(&guard, &QObject::destroyed, [presses] { delete presses; });
    // Every push button in the window is watched, so a key that presses an unexpected button shows
    // up.
    for (QPushButton *button : list().findChildren<QPushButton *>())
        connect(button, &QPushButton::clicked, &guard,
                [presses, button] { presses->append(button->text()); });
    return presses;
}

void ContractListTest::keysRunTheirCommands_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<bool>("inSearch");   // else on the grid
    QTest::addColumn<QString>("pressed"); // the button whose command ran; empty: none

    const QString add = QStringLiteral("Adauga Contract");
    const QString modify = QStringLiteral("Modifica Contract");
    const QString remove = QStringLiteral("Sterge Contract");
    const QString details = QStringLiteral("Detalii / Incasari");
    const QString sheet = QStringLiteral("Fisa de calcul");
    const QString excel = QStringLiteral("Export in Excel");
    QTest::newRow("Insert on the grid")
        << int(Qt::Key_Insert) << Qt::KeyboardModifiers() << false << add;
    QTest::newRow("Insert in the search")
        << int(Qt::Key_Insert) << Qt::KeyboardModifiers() << true << add;
    QTest::newRow("F2 on the grid")
        << int(Qt::Key_F2) << Qt::KeyboardModifiers() << false << modify;
    QTest::newRow("F2 in the search")
        << int(Qt::Key_F2) << Qt::KeyboardModifiers() << true << modify;
    QTest::newRow("Delete on the grid")
        << int(Qt::Key_Delete) << Qt::KeyboardModifiers() << false << remove;
    QTest::newRow("Delete in the search edits the text")
        << int(Qt::Key_Delete) << Qt::KeyboardModifiers() << true << QString();
    QTest::newRow("F5 on the grid")
        << int(Qt::Key_F5) << Qt::KeyboardModifiers() << false << details;
    QTest::newRow("F5 in the search")
        << int(Qt::Key_F5) << Qt::KeyboardModifiers() << true << details;
    QTest::newRow("F6 on the grid") << int(Qt::Key_F6) << Qt::KeyboardModifiers() << false << sheet;
    QTest::newRow("Ctrl+E on the grid")
        << int(Qt::Key_E) << Qt::KeyboardModifiers(Qt::ControlModifier) << false << excel;
    QTest::newRow("Ctrl+E in the search")
        << int(Qt::Key_E) << Qt::KeyboardModifiers(Qt::ControlModifier) << true << excel;
    QTest::newRow("E alone in the search is typed")
        << int(Qt::Key_E) << Qt::KeyboardModifiers() << true << QString();
}

void ContractListTest::keysRunTheirCommands()
{
    QFETCH(int, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(bool, inSearch);
    QFETCH(QString, pressed);

    showActiveList();
    QObject guard;
    const QStringList &presses = *recordPresses(guard);
    QLineEdit *search = list().searchField();
    if (inSearch) {
        search->setFocus();
        // "pop" is typed, then the cursor moves left, between "po" and the final "p".
        QTest::keyClicks(search, QStringLiteral("pop"));
        QTest::keyClick(search, Qt::Key_Left);
        QVERIFY(search->hasFocus());
    } else {
        // Contract 2 is selected for the grid cases.
        list().selectContract(2);
        list().grid()->setFocus();
    }
    // Add and modify open the contract dialog; it is left unsaved.
    TAddCon &dialog = m_module->contractDialog();
    bool dialogShown = false;
    // Rejects the dialog if add or modify opened it; dialogShown records whether it was open at
    // that moment.
    QTimer::singleShot(0, &dialog, [&dialog, &dialogShown] {
        dialogShown = dialog.isVisible();
        dialog.reject();
    });
    m_feedback.answer(Answer::No); // the delete question, should it come

    QTest::keyClick(inSearch ? static_cast<QWidget *>(search) : list().grid(), Qt::Key(key),
                    modifiers);

    // Exactly the expected button ran its command, or none when pressed is empty.
    QCOMPARE(presses, pressed.isEmpty() ? QStringList() : QStringList{pressed});
    QCOMPARE(dialogShown,
             pressed == list().addButton()->text() || pressed == list().modifyButton()->text());
    QCOMPARE(m_feedback.questions().size(), pressed == list().deleteButton()->text() ? 1 : 0);
    // Delete was answered No, so all four contracts remain.
    QCOMPARE(Table<Contract>(data()).count(), 4);
    if (key == Qt::Key_Delete && inSearch)
        QCOMPARE(search->text(), QStringLiteral("po")); // the letter after the cursor went
    // The E is typed at the cursor, between "po" and "p", giving "poep".
    if (key == Qt::Key_E && modifiers == Qt::NoModifier)
        QCOMPARE(search->text(), QStringLiteral("poep"));
    list().hide();
}

void ContractListTest::tabLeavesTheGridForEveryControl()
{
    showActiveList();
    // Focus starts on the grid; eleven Tab presses must visit each control below once, in this
    // order.
    list().grid()->setFocus();
    QList<QWidget *> reached;
    for (int i = 0; i < 11; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        reached.append(QApplication::focusWidget());
    }
    const QList<QWidget *> expected = {
        list().nameFilter(),    list().rolFilter(),     list().searchField(),
        list().activeOnlyBox(), list().addButton(),     list().modifyButton(),
        list().deleteButton(),  list().detailsButton(), list().calculationSheetButton(),
        list().exportButton(),  list().closeButton()};
    QCOMPARE(reached, expected);

    // A focused button answers Enter, though none is the window's default; Enter in the search
    // runs nothing.
    QObject guard;
    const QStringList &presses = *recordPresses(guard);
    list().searchField()->setFocus();
    // Enter in the search runs nothing; Enter on the focused export button presses it.
    QTest::keyClick(list().searchField(), Qt::Key_Return);
    list().exportButton()->setFocus();
    QTest::keyClick(list().exportButton(), Qt::Key_Return);
    QCOMPARE(presses, QStringList{QStringLiteral("Export in Excel")});

    // Each hint names the key of its command.
    QCOMPARE(list().addButton()->toolTip(), QStringLiteral("Adauga un contract nou (Insert)"));
    // Each of the other hints ends in a blank and its key in brackets.
    const QList<QPair<QPushButton *, QString>> keys = {
        {list().modifyButton(), QStringLiteral("(F2)")},
        {list().deleteButton(), QStringLiteral("(Delete)")},
        {list().detailsButton(), QStringLiteral("(F5)")},
        {list().calculationSheetButton(), QStringLiteral("(F6)")},
        {list().exportButton(), QStringLiteral("(Ctrl+E)")},
        {list().closeButton(), QStringLiteral("(Esc)")}};
    for (const auto &[button, name] : keys)
        QVERIFY2(button->toolTip().endsWith(QLatin1Char(' ') + name), qPrintable(button->text()));
    list().hide();
}

// The window needs widgets, so the run uses a full QApplication, unlike the GUI-less import cases.
QTEST_MAIN(ContractListTest)
#include "contract_list_test.moc"
