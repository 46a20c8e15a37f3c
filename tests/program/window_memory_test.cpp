/*
 * Checks that windows remember their layout from one run to the next. The contract list gets back
 * its column widths and its maximised state from the machine settings. The history window restores
 * its widths only when it is given a machine directory. ApplyColumnWidths takes a comma-separated
 * width list only when the list has one positive integer per column, and it never leaves a column
 * narrower than its heading. The window tests build a Workstation, and a second ContractList made
 * on the same Workstation plays a later run of the program.
 */
#include "contracts/contract_dialog.h"
#include "contracts/contract_list_model.h"
#include "contracts/contract_list_window.h"
#include "local_state.h"
#include "scripted_feedback.h"
#include "shell/banded_header_view.h"
#include "shell/column_widths.h"
#include "shell/history_model.h"
#include "shell/history_window.h"
#include "storage/settings.h"
#include "storage/tables.h"

#include <QHeaderView>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// One computer's program: its tables (empty) and its machine settings, in a temporary folder.
// Each ContractList made from it is the list of a new run of the program.
class Workstation
{
public:
    // Creates the three empty tables the contract list opens, in the data folder that LocalStateIn
    // placed under the temporary root.
    Workstation()
    {
        const QString dir = state.places.dataDir.text();
        Table<Contract>(DataSource::folder(dir)).create();
        Table<Installment>(DataSource::folder(dir)).create();
        Table<PaymentLine>(DataSource::folder(dir)).create();
    }

    // Reads straight from the machine settings, so a test sees what was stored when the window
    // closed rather than what a live window holds.
    QString machineSetting(const QString &window, const QString &key) const
    {
        return MachineSettings(state.places.machineDir).ReadWindowSetting(window, key);
    }

    QTemporaryDir root;
    // Declared after root, so root already exists when state is built from its path; swapping the
    // two members would hand LocalStateIn a directory that is not yet made.
    ProgramState state = LocalStateIn(root.path());
    ScriptedFeedback feedback;
};

struct ContractList
{
    // dialog is declared before list, so it is built first and can be passed to list's
    // constructor; both share the workstation's state and feedback.
    explicit ContractList(Workstation &station)
        : dialog(station.state, station.feedback), list(station.state, station.feedback, dialog)
    {
    }
    TAddCon dialog;
    TEvidente list;
};

// A grid of three columns whose headings differ in length, under a banded header.
struct SmallGrid
{
    SmallGrid() : model(0, 3)
    {
        // The third heading is much longer than the others, so the tests can check that a width
        // narrower than its heading is widened.
        model.setHorizontalHeaderLabels({QStringLiteral("Nr"), QStringLiteral("Data"),
                                         QStringLiteral("Suprafata concesionata")});
        grid.setHorizontalHeader(header);
        grid.setModel(&model);
    }
    QStandardItemModel model;
    QTableView grid;
    BandedHeaderView *header = new BandedHeaderView(&grid);
};

} // namespace

class WindowMemoryTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void contractListComesBackAsItWasLeft_data();
    void contractListComesBackAsItWasLeft();
    void historyWindowKeepsItsWidthsPerComputer();
    void keptWidthsAreReadBack_data();
    void keptWidthsAreReadBack();
    void bandTitleStaysReadable();
};

void WindowMemoryTest::contractListComesBackAsItWasLeft_data()
{
    QTest::addColumn<bool>("maximised");
    QTest::newRow("left maximised") << true;
    QTest::newRow("left in a window") << false;
}

void WindowMemoryTest::contractListComesBackAsItWasLeft()
{
    QFETCH(bool, maximised);
    Workstation station;
    const MachineSettings machine(station.state.places.machineDir);
    // A program-wide setting written before the window runs, so the test can show that saving the
    // window's own section leaves it alone.
    machine.WriteMachineSetting(QStringLiteral("UATNUME"), QStringLiteral("Sat Nou"));
    const int name = ContractListModel::NameColumn;
    const int address = ContractListModel::AddressColumn;
    {
        ContractList first(station);
        QVERIFY(first.list.Open());
        first.list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&first.list));
        QVERIFY(!first.list.isMaximized());
        QHeaderView *header = first.list.grid()->horizontalHeader();
        QCOMPARE(header->sectionResizeMode(name), QHeaderView::Interactive);
        header->resizeSection(name, 333);
        header->resizeSection(address, 151);
        if (maximised)
            first.list.showMaximized();
        // The scope ends after this, so first is destroyed before the settings are read back
        // below.
        first.list.closeButton()->click();
        QVERIFY(!first.list.isVisible());
    }
    QCOMPARE(station.machineSetting(QStringLiteral("Evidente"), TEvidente::kMaximisedKey),
             maximised ? QStringLiteral("1") : QStringLiteral("0"));
    // The window's own section, beside the program's settings, which stay as they were.
    QFile file(machine.path());
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(file.readAll().contains("[Fereastra Evidente]"));
    QCOMPARE(machine.ReadMachineSetting(QStringLiteral("UATNUME")), QStringLiteral("Sat Nou"));

    ContractList next(station);
    // Checked before Open, so the 333 seen later is shown to be restored by opening and not set at
    // construction.
    QVERIFY(next.list.grid()->columnWidth(name) != 333);
    QVERIFY(next.list.Open());
    next.list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&next.list));
    QCOMPARE(next.list.isMaximized(), maximised);
    QCOMPARE(next.list.grid()->columnWidth(name), 333);
    QCOMPARE(next.list.grid()->columnWidth(address), 151);
}

void WindowMemoryTest::historyWindowKeepsItsWidthsPerComputer()
{
    Workstation station;
    Table<LogEntry>(station.state.places.dataDir).create();
    const QString machineDir = station.state.places.machineDir;
    {
        TLogView window;
        // The comparison after ShowHistory relies on ShowHistory running the event loop until the
        // window closes, so the work is queued on a zero timer: it runs once the window is up,
        // sets or reads the width, then closes the window.
        QTimer::singleShot(0, &window, [&window] {
            window.grid()->setColumnWidth(HistoryModel::ActionColumn, 300);
            window.closeButton()->click();
        });
        window.ShowHistory(station.state.places.dataDir, machineDir);
    }
    TLogView again;
    int shownWidth = 0;
    QTimer::singleShot(0, &again, [&again, &shownWidth] {
        shownWidth = again.grid()->columnWidth(HistoryModel::ActionColumn);
        again.closeButton()->click();
    });
    again.ShowHistory(station.state.places.dataDir, machineDir);
    QCOMPARE(shownWidth, 300);

    // Another computer (no machine directory given) keeps the widths the window is made with.
    TLogView elsewhere;
    QTimer::singleShot(0, &elsewhere, [&elsewhere, &shownWidth] {
        shownWidth = elsewhere.grid()->columnWidth(HistoryModel::ActionColumn);
        elsewhere.closeButton()->click();
    });
    // Without a machine directory the 300 kept above is not applied.
    elsewhere.ShowHistory(station.state.places.dataDir);
    QCOMPARE(shownWidth, TLogView::ActionWidth);
}

void WindowMemoryTest::keptWidthsAreReadBack_data()
{
    QTest::addColumn<QString>("kept");
    QTest::addColumn<bool>("applied");
    QTest::newRow("widths as written") << QStringLiteral("40,90,260") << true;
    QTest::newRow("spaces round the widths") << QStringLiteral(" 40, 90 ,260") << true;
    // Only exactly three positive integers are accepted, with spaces around them allowed; every
    // other row must leave the 50,100,250 set below untouched.
    QTest::newRow("one width missing") << QStringLiteral("40,90") << false;
    QTest::newRow("a column more") << QStringLiteral("40,90,260,70") << false;
    QTest::newRow("not a number") << QStringLiteral("40,lat,260") << false;
    QTest::newRow("a zero width") << QStringLiteral("40,0,260") << false;
    QTest::newRow("nothing kept") << QString() << false;
}

void WindowMemoryTest::keptWidthsAreReadBack()
{
#ifdef Q_OS_WIN
    // Measured in the fonts of a Linux desktop; Wine's stand-in fonts are wider.
    QSKIP("pixel sizes measured in the Linux test machine's fonts");
#endif
    QFETCH(QString, kept);
    QFETCH(bool, applied);
    SmallGrid small;
    small.grid.setColumnWidth(0, 50);
    small.grid.setColumnWidth(1, 100);
    small.grid.setColumnWidth(2, 250);
    // A rejected list changes no column at all, not even the ones whose numbers were valid, as the
    // "not a number" row shows.
    ApplyColumnWidths(&small.grid, kept);
    QCOMPARE(ColumnWidthsText(&small.grid),
             applied ? QStringLiteral("40,90,260") : QStringLiteral("50,100,250"));

    // A width kept narrower than its heading comes back as wide as the heading.
    ApplyColumnWidths(&small.grid, QStringLiteral("40,90,10"));
    // The 10 is raised to exactly HeadingWidth, and that is more than the bare text advance, so
    // the heading width includes some room around the text.
    QCOMPARE(small.grid.columnWidth(2), HeadingWidth(&small.grid, 2));
    QVERIFY(HeadingWidth(&small.grid, 2) >
            small.grid.fontMetrics().horizontalAdvance(QStringLiteral("Suprafata concesionata")));

    // A heading the model draws in a font of its own needs that font's room.
    QFont large = small.grid.horizontalHeader()->font();
    large.setBold(true);
    large.setPointSizeF(large.pointSizeF() * 1.5);
    // FontRole on the model's header data overrides the header's own font for that section, so the
    // minimum width must follow the bold font, which is 1.5 times larger.
    small.model.setHeaderData(2, Qt::Horizontal, large, Qt::FontRole);
    ApplyColumnWidths(&small.grid, QStringLiteral("40,90,10"));
    QVERIFY(small.grid.columnWidth(2) >
            QFontMetrics(large).horizontalAdvance(QStringLiteral("Suprafata concesionata")));
}

void WindowMemoryTest::bandTitleStaysReadable()
{
    SmallGrid small;
    QVERIFY(small.header->addBand(0, 1, QStringLiteral("Contract de Concesiune")));
    // Widths of 1 would hide the headings and the band title. The checks show that columns 0 and 1
    // are widened until together they fit the title, while column 2, whose 300 is already wide
    // enough, is kept as given.
    ApplyColumnWidths(&small.grid, QStringLiteral("1,1,300"));
    QVERIFY(small.grid.columnWidth(0) >= HeadingWidth(&small.grid, 0));
    const int band = small.grid.columnWidth(0) + small.grid.columnWidth(1);
    QVERIFY(band >=
            small.grid.fontMetrics().horizontalAdvance(QStringLiteral("Contract de Concesiune")));
    QCOMPARE(small.grid.columnWidth(2), 300);
    QVERIFY(small.header->bandRect(0).width() >= band);
}

QTEST_MAIN(WindowMemoryTest)
#include "window_memory_test.moc"
