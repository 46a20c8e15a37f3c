/*
 * Tests the history window and its model against a temporary log table. Before each test, `init`
 * fills the table with out-of-order entries and builds a fresh window. `showAndThen` drives the
 * modal `ShowHistory` call: it posts a step that runs inside the window's event loop and then
 * closes the window. The tests check the window's fixed look, the formatting of each column, row
 * order, that rows are released on close, both ways of closing, and that a missing log raises
 * `StorageError` without ever showing the window.
 */
#include "core/storage_error.h"
#include "shell/banded_header_view.h"
#include "shell/history_model.h"
#include "shell/history_window.h"
#include "storage/tables.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

// Each test gets its own folder and window from `init`, so no test sees rows or window state left
// by another.
class HistoryWindowTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this before every test function, including once per data row of a data-driven
    // test.
    void init();

    void windowLooks();
    void modelShowsColumns_data();
    void modelShowsColumns();
    void showsRowsOldestFirst();
    void closes_data();
    void closes();
    void unreadableLogIsReported();

private:
    // Runs ShowHistory and, once the window is up, `whileShown`; fails when it does not close.
    void showAndThen(const std::function<void()> &whileShown);

    // Replacing this pointer destroys the previous `QTemporaryDir`, which removes its folder and
    // log by default.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<TLogView> m_window;
};

namespace {

// Builds one log row; `user` defaults so only the entry with ID 7 has to name a second operator.
LogEntry entry(qint64 id, const QDate &date, const QString &time, const QString &action,
               const QString &user = QStringLiteral("PC1 - ana"))
{
    LogEntry e;
    e.IDLOG = id;
    e.DATAL = date;
    e.ORA = time;
    e.ACTIUNE = action;
    e.UTILIZATOR = user;
    return e;
}

} // namespace

void HistoryWindowTest::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    // Both this table and `ShowHistory` are pointed at the same folder, so the window reads
    // exactly what is written here.
    const Table<LogEntry> log(DataSource::folder(m_dir->path()));
    log.create();
    // File order is not IDLOG order: an entry can be written late by a slower workstation,
    // and one deleted row leaves a gap.
    log.insert(
        {entry(12, QDate(2025, 3, 4), QStringLiteral("09:15:00"),
               QStringLiteral("Incasare POPESCU \"ION\" : Chitanta nr.12/04.03.2025 = 300 lei.")),
         entry(3, QDate(2025, 3, 1), QStringLiteral("08:00:01"),
               QStringLiteral("Pornire Contracte Pellaro")),
         entry(7, QDate(2025, 3, 2), QStringLiteral("17:45:59"),
               QStringLiteral("Inchidere Contracte Pellaro"), QStringLiteral("PC2 - ion")),
         entry(4, QDate(2025, 3, 1), QStringLiteral("08:30:00"),
               QStringLiteral("Adaugare Contract Nr.5 / 01.03.2025, POPESCU ION."))});
    // With ID 4 gone, three rows are left (IDs 12, 3 and 7 in file order), which the window must
    // show as 3, 7, 12.
    log.remove([](const LogEntry &e) { return e.IDLOG == 4; });
    m_window = std::make_unique<TLogView>();
}

void HistoryWindowTest::windowLooks()
{
#ifdef Q_OS_WIN
    // Measured in the fonts of a Linux desktop; Wine's stand-in fonts are wider.
    QSKIP("pixel sizes measured in the Linux test machine's fonts");
#endif
    TLogView &w = *m_window;
    QCOMPARE(w.windowTitle(), QStringLiteral("Istoric modificari date"));
    // The named constants are tied to the literal size on the next line, so changing either one
    // fails here.
    QCOMPARE(w.size(), QSize(TLogView::InitialWidth, TLogView::InitialHeight));
    QCOMPARE(w.size(), QSize(757, 660));
    const Qt::WindowFlags flags = w.windowFlags();
    QVERIFY(flags & Qt::WindowMaximizeButtonHint);
    QVERIFY(flags & Qt::WindowCloseButtonHint);
    QVERIFY(!(flags & Qt::WindowMinimizeButtonHint));
    QVERIFY(!(flags & Qt::WindowContextHelpButtonHint));
    // A maximum larger than the initial size in both directions is what shows the window can be
    // resized.
    QVERIFY(w.maximumSize().width() > 757 && w.maximumSize().height() > 660); // resizable
    QCOMPARE(w.titleBand()->text(), QStringLiteral("Ultimele actiuni facute in program"));
    QCOMPARE(w.closeButton()->text(), QStringLiteral("&Inchide"));

    QTableView *grid = w.grid();
    QCOMPARE(grid->editTriggers(), QAbstractItemView::NoEditTriggers);
    QCOMPARE(grid->selectionBehavior(), QAbstractItemView::SelectRows);
    QVERIFY(grid->alternatingRowColors());
    QCOMPARE(grid->horizontalHeader(), w.header());
    // Only the action and operator widths are pinned; the date and time widths are left to the
    // header.
    QCOMPARE(grid->columnWidth(HistoryModel::ActionColumn), 496);
    QCOMPARE(grid->columnWidth(HistoryModel::UserColumn), 77);

    const QStringList titles{QStringLiteral("Data"), QStringLiteral("Ora"),
                             QStringLiteral("Actiunea"), QStringLiteral("Operator")};
    QCOMPARE(w.model()->columnCount(), int(titles.size()));
    for (int c = 0; c < titles.size(); ++c)
        QCOMPARE(w.model()->headerData(c, Qt::Horizontal).toString(), titles[c]);

    // There is exactly one band, spanning the date and time columns; `bandOf` returning -1 means
    // the other two columns sit under no band.
    QCOMPARE(w.header()->bands().size(), 1);
    const BandedHeaderView::Band band = w.header()->bands().first();
    QCOMPARE(band.title, QStringLiteral("Data si ora"));
    QCOMPARE(band.first, int(HistoryModel::DateColumn));
    QCOMPARE(band.last, int(HistoryModel::TimeColumn));
    QCOMPARE(w.header()->bandOf(HistoryModel::ActionColumn), -1);
    QCOMPARE(w.header()->bandOf(HistoryModel::UserColumn), -1);
}

void HistoryWindowTest::modelShowsColumns_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<int>("alignment");
    // Alignment flags are carried as ints so they fit a plain test-data column.
    const int centred = int(Qt::AlignCenter);
    const int left = int(Qt::AlignLeft | Qt::AlignVCenter);
    QTest::newRow("Data") << 0 << QStringLiteral("05.03.2024") << centred;
    // The time text is stored as "7:05:03" and expected back unchanged, with no zero padding,
    // while the date is formatted as dd.MM.yyyy, giving 05.03.2024.
    QTest::newRow("Ora") << 1 << QStringLiteral("7:05:03") << centred;
    QTest::newRow("Actiunea") << 2 << QStringLiteral("Stergere Contract Nr.9 / 01.02.2024, A.")
                              << left;
    QTest::newRow("Operator") << 3 << QStringLiteral("CONTAB-PC - ion") << left;
}

void HistoryWindowTest::modelShowsColumns()
{
    QFETCH(int, column);
    QFETCH(QString, shown);
    QFETCH(int, alignment);
    HistoryModel model;
    model.setEntries({entry(1, QDate(2024, 3, 5), QStringLiteral("7:05:03"),
                            QStringLiteral("Stergere Contract Nr.9 / 01.02.2024, A."),
                            QStringLiteral("CONTAB-PC - ion"))});
    const QModelIndex index = model.index(0, column);
    QCOMPARE(index.data().toString(), shown);
    QCOMPARE(index.data(Qt::TextAlignmentRole).toInt(), alignment);
    // Every column must report itself as not editable, which backs up the grid's `NoEditTriggers`
    // setting.
    QVERIFY(!(model.flags(index) & Qt::ItemIsEditable));
}

void HistoryWindowTest::showAndThen(const std::function<void()> &whileShown)
{
    bool ran = false;
    // With a zero delay and the window as context, the step runs on the first event-loop pass,
    // which the test expects to happen inside the modal `ShowHistory`.
    QTimer::singleShot(0, m_window.get(), [&] {
        ran = true;
        whileShown();
        // Whatever the step left open is closed here, so a failed check cannot hang the run.
        if (m_window->isVisible())
            m_window->reject();
    });
    m_window->ShowHistory(DataSource::folder(m_dir->path()));
    // If `ShowHistory` returned without spinning an event loop, the step never ran and this check
    // fails.
    QVERIFY(ran);
}

void HistoryWindowTest::showsRowsOldestFirst()
{
    QList<qint64> ids;
    QStringList dates;
    QStringList users;
    bool modal = false;
    bool centred = false;
    showAndThen([&] {
        modal = m_window->isVisible() && m_window->isModal();
        const QRect screen = m_window->screen()->availableGeometry();
        // A slack of 4 pixels in Manhattan distance allows for rounding when the frame is centred
        // on the screen.
        centred = (m_window->frameGeometry().center() - screen.center()).manhattanLength() <= 4;
        for (const LogEntry &e : m_window->model()->entries())
            ids.append(e.IDLOG);
        for (int row = 0; row < m_window->model()->rowCount(); ++row) {
            dates.append(m_window->model()->index(row, HistoryModel::DateColumn).data().toString());
            users.append(m_window->model()->index(row, HistoryModel::UserColumn).data().toString());
        }
    });
    QVERIFY(modal);
    QVERIFY(centred);
    // IDs 3, 7, 12 against file order 12, 3, 7 show the window sorts the rows rather than keeping
    // file order.
    QCOMPARE(ids, (QList<qint64>{3, 7, 12}));
    QCOMPARE(dates, (QStringList{QStringLiteral("01.03.2025"), QStringLiteral("02.03.2025"),
                                 QStringLiteral("04.03.2025")}));
    // Row 1 is entry 7, the only row written with a different operator.
    QCOMPARE(users.at(1), QStringLiteral("PC2 - ion"));
    // The rows are let go with the window; the next showing reads the log again.
    QCOMPARE(m_window->model()->rowCount(), 0);

    // A separate `Table` on the same folder appends a row after the first showing has closed, so
    // the second showing can only see it by reading the log again.
    Table<LogEntry>(DataSource::folder(m_dir->path()))
        .insert(entry(13, QDate(2025, 3, 5), QStringLiteral("10:00:00"), QStringLiteral("x")));
    QString lastAction;
    showAndThen([&] {
        // The new entry, ID 13, has the latest date, so the sorted order places it in the last
        // row.
        const int last = m_window->model()->rowCount() - 1;
        lastAction = m_window->model()->index(last, HistoryModel::ActionColumn).data().toString();
    });
    QCOMPARE(lastAction, QStringLiteral("x"));
}

void HistoryWindowTest::closes_data()
{
    QTest::addColumn<bool>("byButton");
    QTest::newRow("Inchide") << true;
    QTest::newRow("Escape") << false;
}

void HistoryWindowTest::closes()
{
    QFETCH(bool, byButton);
    bool closedByStep = false;
    showAndThen([&] {
        if (byButton)
            QTest::mouseClick(m_window->closeButton(), Qt::LeftButton);
        else
            QTest::keyClick(m_window->grid(), Qt::Key_Escape);
        // Visibility is read inside the step, before `showAndThen`'s own safety close, so only the
        // button or Escape can make this true.
        closedByStep = !m_window->isVisible();
    });
    QVERIFY(closedByStep);
}

void HistoryWindowTest::unreadableLogIsReported()
{
    // A fresh folder has no log table in it, so reading the log fails.
    QTemporaryDir empty;
    bool visibleMeanwhile = false;
    // This step only records a window that was shown in spite of the failure, and closes it so the
    // run cannot hang.
    QTimer::singleShot(0, m_window.get(), [&] {
        if (m_window->isVisible()) {
            visibleMeanwhile = true;
            m_window->reject();
        }
    });
    QVERIFY_THROWS_EXCEPTION(StorageError, m_window->ShowHistory(DataSource::folder(empty.path())));
    QCoreApplication::processEvents(); // the timer runs now, with no window in between
    QVERIFY(!visibleMeanwhile);
    // A failed read leaves the model without rows.
    QCOMPARE(m_window->model()->rowCount(), 0);
}

// Supplies `main`, which creates the application object and runs every slot above in order.
QTEST_MAIN(HistoryWindowTest)
#include "history_window_test.moc"
