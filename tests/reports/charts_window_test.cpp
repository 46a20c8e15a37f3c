/*
 * Tests the window of debt charts, which shows four bar charts built from the fixture's tables:
 * ageing, receipts by month, localities and largest debtors. It can redraw the debts for another
 * day, save the shown chart as a PNG and print it. Expected figures come from DebtChartsAsOf and
 * ReceiptsByMonth, so the tests check that the window draws the same data in its own order rather
 * than recomputing it. The file and printer dialogs are replaced by lambdas, and ScriptedFeedback
 * records questions, progress and status lines. The last test starts the whole Program and opens
 * the window through the main window's menu.
 */
#include "program/main_window.h"
#include "program/program.h"
#include "report_fixture.h"
#include "reports/charts_window.h"
#include "reports/debt_charts.h"
#include "reports/reports_module.h"
#include "reports_menu_entries.h"
#include "scripted_feedback.h"
#include "shell/date_field.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QMenu>
#include <QPrinter>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <numeric>

namespace {

using F = ReportFixture;
using Chart = ChartsWindow::Chart;

// NRCON and CNP are derived from the id so that each holder is distinct; every contract is marked
// active with "DA".
void addContract(const ReportFixture &f, qint64 id, const QString &name, const QString &address)
{
    Contract c;
    c.IDCON = id;
    c.NRCON = id;
    c.DATACON = F::day(1, 2, 2019);
    c.NUME = name;
    c.CNP = QString::number(1000 + id);
    c.ADRESA = address;
    c.ACTIV = QStringLiteral("DA");
    Table<Contract>(f.state.places.dataDir).insert(c);
}

// Seventeen places, so that the two smallest share a bar, and two holders of one name; lines
// in arrears, current and with penalties; payments in three months of the last two years.
// Today is 15.05.2024.
void addCouncil(ReportFixture &f)
{
    // Names use i % 16, so contracts 1 and 17 are both "TITULAR 1". Addresses run from "SAT B" for
    // i = 1 to "SAT R" for i = 17, and installments grow as 100 * i, which makes SAT R the largest
    // place.
    f.addPenaltyRate(F::day(1, 1, 2010), 0.1);
    for (int i = 1; i <= 17; ++i) {
        addContract(f, i, QStringLiteral("TITULAR %1").arg(i % 16),
                    QStringLiteral("SAT %1, NR. %2").arg(QChar(u'A' + i)).arg(i));
        f.addInstallment(i, F::day(1, 3, 2023), F::day(1, 4, 2023), F::day(1, 4, 2023), 100 * i, 0,
                         i % 3);
    }
    // Contract 3's 800 is due on 01.06.2024, after today, so it is the only current amount;
    // contract 4's 250 became due on 01.05.2024.
    f.addInstallment(3, F::day(1, 3, 2024), F::day(1, 6, 2024), F::day(1, 6, 2024), 800, 0, 0);
    f.addInstallment(4, F::day(1, 4, 2024), F::day(1, 5, 2024), F::day(1, 5, 2024), 250, 0, 0);
    const QString receipt = QStringLiteral("Chitanta");
    // The three payments sum to 120 + 300 + 75 = 495, the total of receipts checked in the first
    // test.
    f.addPayment(1, 1, receipt, F::day(3, 7, 2022), 1, 120, 12);
    f.addPayment(2, 2, receipt, F::day(28, 2, 2023), 2, 300, 0);
    f.addPayment(3, 5, receipt, F::day(2, 5, 2024), 3, 75, 5);
}

// The values of the chart's series in order.
QList<QList<qreal>> barValues(const ChartsWindow &window, Chart chart)
{
    QList<QList<qreal>> values;
    // Each series of the chart becomes one inner list, in series order.
    for (const BarSeries &series : window.chart(chart).series)
        values.append(series.values);
    return values;
}

QStringList categories(const ChartsWindow &window, Chart chart)
{
    return window.chart(chart).categories;
}

// The window opened on the fixture, shown so that its charts are laid out and drawn.
struct OpenedCharts
{
    // feedback is declared before window, so it is constructed first and is alive when the window
    // takes it. qWait(0) lets the pending show and layout events run before the tests look at the
    // charts.
    explicit OpenedCharts(ReportFixture &f) : window(f.state, feedback)
    {
        opened = window.Open();
        window.show();
        QTest::qWait(0);
    }
    ScriptedFeedback feedback;
    ChartsWindow window;
    bool opened = false;
};

void keepScreenshot(ChartsWindow &window, const QString &name)
{
    // Pictures are saved only when TARVELO_SCREENSHOTS names a folder, under the given name with a
    // .png extension.
    if (qEnvironmentVariableIsSet("TARVELO_SCREENSHOTS"))
        window.grab().save(qEnvironmentVariable("TARVELO_SCREENSHOTS") + QLatin1Char('/') + name +
                           QStringLiteral(".png"));
}

} // namespace

// Registers Chart so that it can be a column of the data-driven test.
Q_DECLARE_METATYPE(ChartsWindow::Chart)

class ChartsWindowTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void fourChartsShowTheFiguresOfTheReports();
    void anotherDayRedrawsTheDebtsButNotTheReceipts();
    void savingWritesThePictureOfTheShownChart();
    void pictureIsProposedInTheDocumentsNamedAfterItsChart_data();
    void pictureIsProposedInTheDocumentsNamedAfterItsChart();
    void savingGivenUpOrRefusedLeavesNoFile();
    void printingDrawsTheShownChartOnThePage();
    void unreadableTablesShowTheErrorAndKeepTheWindowClosed();
    void menuEntryOfTheMainWindowOpensTheCharts();
};

void ChartsWindowTest::initTestCase()
{
    // Standard paths point at test locations, so the proposed Documents folder is not the user's
    // own.
    QStandardPaths::setTestModeEnabled(true);
}

void ChartsWindowTest::fourChartsShowTheFiguresOfTheReports()
{
    ReportFixture f;
    addCouncil(f);
    OpenedCharts charts(f);
    QVERIFY(charts.opened);
    ChartsWindow &window = charts.window;
    QCOMPARE(window.tabs()->count(), ChartsWindow::kChartCount);
    ScriptedFeedback feedback;
    // The reference figures are computed on their own, with a separate feedback, for the same day
    // the window opens on.
    const DebtChartData expected = DebtChartsAsOf(f.state.places, F::day(15, 5, 2024), feedback);
    QCOMPARE(window.dayField()->date(), QDate(2024, 5, 15));

    // Ageing is one series: the current amount, then each arrears band, then the penalty total.
    const QList<QList<qreal>> ageing = barValues(window, Chart::Ageing);
    QCOMPARE(ageing.size(), 1);
    QList<qreal> ageingValues{qreal(expected.ageing.CURENT.value())};
    for (const Amount band : expected.ageing.arrears)
        ageingValues.append(qreal(band.value()));
    ageingValues.append(qreal(expected.ageing.PENTOTAL.value()));
    QCOMPARE(ageing.first(), ageingValues);
    QCOMPARE(ageingValues.first(), 800.0); // contract 3's installment of 2024
    QVERIFY(window.chart(Chart::Ageing).title.contains(QStringLiteral("15.05.2024")));

    const QList<MonthReceipts> months =
        ReceiptsByMonth(f.state.places.dataDir, F::day(15, 5, 2024));
    // Receipts are two stacked series, sums and then penalties, one value per month for
    // kReceiptMonths months starting at 06.2022.
    const QList<QList<qreal>> receipts = barValues(window, Chart::Receipts);
    QCOMPARE(receipts.size(), 2);
    QVERIFY(window.chart(Chart::Receipts).stacked);
    QList<qreal> sums, penalties;
    for (const MonthReceipts &month : months) {
        sums.append(qreal(month.SUMA.value()));
        penalties.append(qreal(month.PENAL.value()));
    }
    QCOMPARE(receipts[0], sums);
    QCOMPARE(receipts[1], penalties);
    QCOMPARE(categories(window, Chart::Receipts).size(), kReceiptMonths);
    QCOMPARE(categories(window, Chart::Receipts).first(), QStringLiteral("06.2022"));
    QCOMPARE(std::accumulate(sums.begin(), sums.end(), 0.0), 495.0);

    // The fifteen largest places, the largest on top (last), and the two smallest together.
    const QList<QList<qreal>> places = barValues(window, Chart::Localities);
    QCOMPARE(places.size(), 2);
    const QStringList placeNames = categories(window, Chart::Localities);
    QCOMPARE(placeNames.size(), ChartsWindow::kShownLocalities + 1);
    QCOMPARE(placeNames.first(), QStringLiteral("Celelalte 2 localitati"));
    QCOMPARE(placeNames.last(), expected.localities.first().locality);
    QCOMPARE(placeNames.last(), QStringLiteral("SAT R"));
    const QList<qreal> &placeArrears = places[0];
    const QList<qreal> &placePenalties = places[1];
    QCOMPARE(placeArrears.first(),
             qreal((expected.localities[15].RESTANTA + expected.localities[16].RESTANTA).value()));
    for (int i = 0; i < ChartsWindow::kShownLocalities; ++i) {
        const LocalityDebt &place = expected.localities[i];
        QCOMPARE(placeNames[ChartsWindow::kShownLocalities - i], place.locality);
        QCOMPARE(placeArrears[ChartsWindow::kShownLocalities - i], qreal(place.RESTANTA.value()));
        QCOMPARE(placePenalties[ChartsWindow::kShownLocalities - i], qreal(place.PENTOTAL.value()));
    }

    // Every holder of the fixture, numbered, the largest on top; TITULAR 1 is two holders.
    const QStringList debtorNames = categories(window, Chart::Debtors);
    const QList<qreal> debtorTotals = barValues(window, Chart::Debtors).value(0);
    QCOMPARE(debtorNames.size(), expected.largestDebtors.size());
    QCOMPARE(debtorNames.size(), 17);
    QCOMPARE(debtorNames.last(), QStringLiteral("1. TITULAR 1"));
    QCOMPARE(debtorNames.first(), QStringLiteral("17. TITULAR 1"));
    // Totals are compared in reverse, so the largest debtor is the last bar.
    for (qsizetype i = 0; i < debtorTotals.size(); ++i)
        QCOMPARE(debtorTotals[debtorTotals.size() - 1 - i],
                 qreal(expected.largestDebtors[i].total().value()));

    // Every tab is shown in turn so that a screenshot can be kept of each chart.
    for (int i = 0; i < ChartsWindow::kChartCount; ++i) {
        window.tabs()->setCurrentIndex(i);
        keepScreenshot(window, QStringLiteral("charts_window_%1").arg(i + 1));
    }
}

void ChartsWindowTest::anotherDayRedrawsTheDebtsButNotTheReceipts()
{
    ReportFixture f;
    addCouncil(f);
    OpenedCharts charts(f);
    ChartsWindow &window = charts.window;
    // Receipts are read before the day changes, to show that recalculating leaves them as they
    // were.
    const QList<qreal> receiptsBefore = barValues(window, Chart::Receipts).value(0);
    // The new day only takes effect when the calculate button is pressed.
    window.dayField()->setDate(QDate(2024, 12, 31));
    QTest::mouseClick(window.calculateButton(), Qt::LeftButton);
    ScriptedFeedback feedback;
    const DebtChartData later = DebtChartsAsOf(f.state.places, F::day(31, 12, 2024), feedback);
    QCOMPARE(window.debtData().asOf, F::day(31, 12, 2024));
    QVERIFY(window.chart(Chart::Ageing).title.contains(QStringLiteral("31.12.2024")));
    // The installment of contract 3 that was current is now in arrears.
    QCOMPARE(barValues(window, Chart::Ageing).value(0).first(), 0.0);
    QCOMPARE(barValues(window, Chart::Debtors).value(0).last(),
             qreal(later.largestDebtors.first().total().value()));
    QCOMPARE(barValues(window, Chart::Receipts).value(0), receiptsBefore);
    // The progress window came and went.
    QVERIFY(!charts.feedback.progressShown());
}

void ChartsWindowTest::savingWritesThePictureOfTheShownChart()
{
    ReportFixture f;
    addCouncil(f);
    OpenedCharts charts(f);
    ChartsWindow &window = charts.window;
    QTemporaryDir out;
    QString proposed;
    // The chooser records the suggested path and returns a name without an extension, so the saved
    // file must end in .png.
    window.setImagePathChooser([&](QWidget *, const QString &suggested) {
        proposed = suggested;
        return out.filePath(QStringLiteral("datornici")); // the extension is added
    });
    window.tabs()->setCurrentIndex(int(Chart::Debtors));
    QTest::mouseClick(window.saveButton(), Qt::LeftButton);
    QCOMPARE(QFileInfo(proposed).fileName(), QStringLiteral("Grafic datornici 15.05.2024.png"));
    const QString saved = out.filePath(QStringLiteral("datornici.png"));
    QImage picture;
    QVERIFY(picture.load(saved, "PNG"));
    // The picture has the size of the shown chart view's grab.
    QCOMPARE(picture.size(), window.chartView(Chart::Debtors)->grab().size());
    // Not a blank picture: the bars and texts are drawn in more than one colour.
    const QRgb corner = picture.pixel(0, 0);
    bool drawn = false;
    for (int y = 0; y < picture.height() && !drawn; y += 7)
        for (int x = 0; x < picture.width() && !drawn; x += 7)
            drawn = picture.pixel(x, y) != corner;
    QVERIFY(drawn);
    QCOMPARE(charts.feedback.statusLines().value(0),
             QStringLiteral("Grafic salvat: ") + QDir::toNativeSeparators(saved));
}

void ChartsWindowTest::pictureIsProposedInTheDocumentsNamedAfterItsChart_data()
{
    QTest::addColumn<Chart>("chart");
    QTest::addColumn<QString>("name");
    QTest::newRow("ageing") << Chart::Ageing << QStringLiteral("Grafic vechime 15.05.2024.png");
    QTest::newRow("receipts") << Chart::Receipts << QStringLiteral("Grafic incasari 05.2024.png");
    QTest::newRow("places") << Chart::Localities
                            << QStringLiteral("Grafic localitati 15.05.2024.png");
    QTest::newRow("debtors") << Chart::Debtors << QStringLiteral("Grafic datornici 15.05.2024.png");
}

void ChartsWindowTest::pictureIsProposedInTheDocumentsNamedAfterItsChart()
{
    QFETCH(Chart, chart);
    QFETCH(QString, name);
    ReportFixture f;
    // A fixture with no contracts is enough here, since the names depend only on the chart and the
    // day.
    OpenedCharts charts(f);
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    QCOMPARE(charts.window.suggestedImagePath(chart), QDir(documents).filePath(name));
}

void ChartsWindowTest::savingGivenUpOrRefusedLeavesNoFile()
{
    ReportFixture f;
    addCouncil(f);
    OpenedCharts charts(f);
    ChartsWindow &window = charts.window;
    QTemporaryDir out;
    // An empty path from the chooser means saving was given up: no file is written and no question
    // is asked.
    window.setImagePathChooser([](QWidget *, const QString &) { return QString(); });
    QTest::mouseClick(window.saveButton(), Qt::LeftButton);
    QVERIFY(QDir(out.path()).isEmpty());
    QVERIFY(charts.feedback.questions().isEmpty());

    // A folder that does not exist makes the write fail, which shows one question under the
    // window's heading, naming the path.
    const QString unwritable = out.filePath(QStringLiteral("missing/folder/grafic.png"));
    window.setImagePathChooser([&](QWidget *, const QString &) { return unwritable; });
    QTest::mouseClick(window.saveButton(), Qt::LeftButton);
    QVERIFY(!QFile::exists(unwritable));
    QCOMPARE(charts.feedback.questions().size(), 1);
    QCOMPARE(charts.feedback.questions().first().heading, ChartsWindow::kHeading);
    QVERIFY(
        charts.feedback.questions().first().text.contains(QDir::toNativeSeparators(unwritable)));
}

void ChartsWindowTest::printingDrawsTheShownChartOnThePage()
{
    ReportFixture f;
    addCouncil(f);
    OpenedCharts charts(f);
    ChartsWindow &window = charts.window;
    QTemporaryDir out;
    const QString pdf = out.filePath(QStringLiteral("grafic.pdf"));
    bool asked = false;
    // The chooser records whether the printer came set to landscape and redirects the output to a
    // PDF file; returning true means printing goes ahead.
    window.setPrinterChooser([&](QWidget *, QPrinter &printer) {
        asked = printer.pageLayout().orientation() == QPageLayout::Landscape;
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        return true;
    });
    window.tabs()->setCurrentIndex(int(Chart::Localities));
    QTest::mouseClick(window.printButton(), Qt::LeftButton);
    QVERIFY(asked);
    QFile printed(pdf);
    QVERIFY(printed.open(QIODevice::ReadOnly));
    const QByteArray bytes = printed.readAll();
    QVERIFY(bytes.startsWith("%PDF"));
    // The chart's texts are on the page, their font embedded (Wine's stand-in fonts are not).
#ifndef Q_OS_WIN
    QVERIFY(bytes.size() > 10000);
#endif

    // Given up in the dialog: nothing printed.
    const QString second = out.filePath(QStringLiteral("renunt.pdf"));
    // Returning false from the chooser means printing was given up, so no PDF is written.
    window.setPrinterChooser([&](QWidget *, QPrinter &printer) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(second);
        return false;
    });
    QTest::mouseClick(window.printButton(), Qt::LeftButton);
    QVERIFY(!QFile::exists(second));
}

void ChartsWindowTest::unreadableTablesShowTheErrorAndKeepTheWindowClosed()
{
    ReportFixture f;
    addCouncil(f);
    // With the installments table broken, Open returns false after one question, and the progress
    // window is closed again.
    f.breakTable<Installment>();
    ScriptedFeedback feedback;
    ChartsWindow window(f.state, feedback);
    QVERIFY(!window.Open());
    QCOMPARE(feedback.questions().size(), 1);
    QCOMPARE(feedback.questions().first().heading, ChartsWindow::kHeading);
    QVERIFY(!feedback.progressShown());
}

void ChartsWindowTest::menuEntryOfTheMainWindowOpensTheCharts()
{
    ReportFixture f;
    addCouncil(f);
    // The program is given its arguments, the fixture's clock and three folders inside the fixture
    // directory.
    Program program({QStringLiteral("Tarvelo")}, f.clock,
                    {f.dir.path(), f.dir.filePath(QStringLiteral("machine")),
                     f.dir.filePath(QStringLiteral("share"))});
    ChartsWindow *charts = program.reportsModule().chartsWindow();
    QSignalSpy finished(&program, &Program::finished);
    bool entryEnabled = false;
    bool shown = false;
    qsizetype debtors = 0;
    QTimer watcher;
    watcher.setInterval(50);
    // Polls every 50 ms until the main window is visible, then works the menu entry once and
    // closes the main window, which lets the program finish.
    QObject::connect(&watcher, &QTimer::timeout, &program, [&] {
        TForm3 &main = program.mainWindow();
        if (!main.isVisible())
            return;
        watcher.stop();
        QAction *entry = ReportsMenuEntry(main, QStringLiteral("Grafice datorii"));
        entryEnabled = entry && entry->isEnabled();
        if (entryEnabled) {
            // The reading lets events through while the progress window is up, before the
            // charts show: wait for them.
            QTimer closer;
            closer.setInterval(20);
            // closer is local to this lambda, so it can fire only while trigger() is still
            // processing events; it waits for the charts, records the debtor count and closes them
            // with Escape.
            QObject::connect(&closer, &QTimer::timeout, charts, [&] {
                if (!charts->isVisible())
                    return;
                closer.stop();
                shown = true;
                debtors = charts->debtData().largestDebtors.size();
                QTest::keyClick(charts, Qt::Key_Escape);
            });
            closer.start();
            entry->trigger();
        }
        main.close();
    });
    watcher.start();
    program.start();
    // Up to 30 seconds are allowed for the whole program to start, open the charts and finish.
    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 30000);
    QVERIFY(entryEnabled);
    QVERIFY(shown);
    QCOMPARE(debtors, 17);
}

QTEST_MAIN(ChartsWindowTest)
#include "charts_window_test.moc"
