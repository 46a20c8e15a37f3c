/*
 * Drives the payments-register and export paths of ReportsModule against a ReportFixture's data.
 * ScriptedFeedback stands in for message boxes and the status line, and a test opener records each
 * report path instead of opening it. PaymentsRegister does not return until the period dialog
 * closes, so the dialog tests queue their clicks with a zero-delay timer before calling it, and
 * the queued lambda runs inside the dialog's own loop. One test builds a whole Program so the
 * status text reaches the real main window.
 */
#include "program/main_window.h"
#include "program/program.h"
#include "report_fixture.h"
#include "reports/period_dialog.h"
#include "reports/reports_module.h"
#include "scripted_feedback.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QStandardItemModel>
#include <QStatusBar>
#include <QTest>
#include <QTimer>

namespace {

using F = ReportFixture;

// Inserts one payment of contract 1 straight into the payments table of the fixture's data folder.
// The number serves as its id and receipt number, and its sum is Amount(100 × number), so payment
// 3 carries Amount(300).
void addPayment(const ReportFixture &f, const QString &doc, DayNumber day, qint64 number)
{
    PaymentLine p;
    p.IDCHIT = number;
    p.IDCON = 1;
    p.DOCJUS = doc;
    p.DATACHIT = day;
    p.NRCHIT = number;
    p.SUMA = Amount(100 * number);
    Table<PaymentLine>(f.state.places.dataDir).insert(p);
}

} // namespace

class ReportsModuleTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void periodDialogStartsAroundProgramStart();
    void reversedPeriodIsRefused();
    void registerOfChosenPeriodAndType();
    void exportIsNamedInTheStatusBar();
    void mainWindowStatusBarNamesTheSavedFile();
    void screenshot();
};

// The period dialog is only built, never shown, and its defaults are read straight from the
// widgets. The expected span, 15.04.2024 to 15.05.2024, comes from the fixture's state. The type
// list holds four entries with "* indiferent *" preselected and "Ordin de plata" at index 2, which
// registerOfChosenPeriodAndType relies on.
void ReportsModuleTest::periodDialogStartsAroundProgramStart()
{
    ReportFixture f;
    ScriptedFeedback feedback;
    ReportsModule module(f.state, feedback);
    TPerSelRap1 *dialog = module.periodDialog();
    QCOMPARE(dialog->windowTitle(), QStringLiteral("Borderou incasari"));
    QCOMPARE(dialog->firstDay(), QDate(2024, 4, 15));
    QCOMPARE(dialog->lastDay(), QDate(2024, 5, 15));
    QCOMPARE(dialog->documentType(), QStringLiteral("* indiferent *"));
    QCOMPARE(dialog->DocJus->count(), 4);
    QCOMPARE(dialog->DocJus->itemText(2), QStringLiteral("Ordin de plata"));
    QCOMPARE(dialog->Data0->accessibleName(), QStringLiteral("de la"));
    QCOMPARE(dialog->Data1->accessibleName(), QStringLiteral("pana la"));
    QCOMPARE(dialog->AmAles->text(), QStringLiteral("&Am ales"));
    QCOMPARE(dialog->Renunt->text(), QStringLiteral("&Renunt"));
}

void ReportsModuleTest::reversedPeriodIsRefused()
{
    ReportFixture f;
    ScriptedFeedback feedback;
    ReportsModule module(f.state, feedback);
    QStringList opened;
    module.setOpener([&](const QString &path) { opened << path; });
    TPerSelRap1 *dialog = module.periodDialog();
    bool stayed = false;
    QWidget *focused = nullptr;
    // Runs once PaymentsRegister has the dialog open. 14.04.2024 lies one day before the default
    // first day 15.04.2024, so Am ales must be refused while the dialog stays visible. Renunt then
    // closes it so PaymentsRegister can return.
    QTimer::singleShot(0, dialog, [&] {
        focused = dialog->focusWidget();
        dialog->Data1->setDate(QDate(2024, 4, 14));
        QTest::mouseClick(dialog->AmAles, Qt::LeftButton);
        stayed = dialog->isVisible();
        QTest::mouseClick(dialog->Renunt, Qt::LeftButton);
    });
    module.PaymentsRegister();
    // Focus starts on the first date. The single problem points at Data1, the date that made the
    // period wrong, and no report was opened.
    QCOMPARE(focused, dialog->Data0);
    QVERIFY(stayed);
    QCOMPARE(feedback.problems().size(), 1);
    QCOMPARE(feedback.problems()[0].text, QStringLiteral("Perioada incorecta!"));
    QCOMPARE(feedback.problems()[0].control.data(), dialog->Data1);
    QVERIFY(opened.isEmpty());
}

void ReportsModuleTest::registerOfChosenPeriodAndType()
{
    ReportFixture f;
    f.addContract(1, QStringLiteral("Popescu Ion"), "1800101123456", "R1");
    // Only payments 2 and 3 fall on 3 May and have the type at index 2. Payment 1, a Chitanta on 2
    // May, must therefore be left out by date as well as by type.
    addPayment(f, QStringLiteral("Chitanta"), F::day(2, 5, 2024), 1);
    addPayment(f, QStringLiteral("Ordin de plata"), F::day(3, 5, 2024), 2);
    addPayment(f, QStringLiteral("Ordin de plata"), F::day(3, 5, 2024), 3);
    ScriptedFeedback feedback;
    ReportsModule module(f.state, feedback);
    QStringList opened;
    QStringList statusWhenOpened;
    module.setOpener([&](const QString &path) {
        opened << path;
        statusWhenOpened = feedback.statusLines();
    });
    TPerSelRap1 *dialog = module.periodDialog();

    // A single day is a period; the type is chosen from the list.
    QTimer::singleShot(0, dialog, [&] {
        dialog->Data0->setDate(QDate(2024, 5, 3));
        dialog->Data1->setDate(QDate(2024, 5, 3));
        dialog->DocJus->setCurrentIndex(2);
        QTest::mouseClick(dialog->AmAles, Qt::LeftButton);
    });
    module.PaymentsRegister();
    QVERIFY(feedback.problems().isEmpty());
    QCOMPARE(opened.size(), 1);
    QFile file(opened[0]);
    QVERIFY(file.open(QIODevice::ReadOnly));
    auto book = XlsWorkbook::fromBytes(file.readAll(), nullptr);
    QVERIFY(book);
    // In the register layout, row 2 column 4 holds the period text, column 5 of the data rows from
    // row 6 holds the receipt numbers, and the TOTAL label follows the two data rows at row 8.
    QCOMPARE(book->cellText(2, 4), QStringLiteral("in perioada 03.05.2024 - 03.05.2024"));
    QCOMPARE(book->cellNumber(6, 5), std::optional<double>(2));
    QCOMPARE(book->cellNumber(7, 5), std::optional<double>(3));
    QCOMPARE(book->cellText(8, 5), QStringLiteral("TOTAL"));
    // Where it was saved is said before the file opens, whatever the desktop then does.
    QCOMPARE(statusWhenOpened,
             QStringList{QStringLiteral("Raport salvat: ") + QDir::toNativeSeparators(opened[0])});

    // The dialog keeps what was chosen; cancelling makes nothing.
    QDate kept;
    QString keptType;
    // The same dialog is reused for the second call. Escape cancels it, so the opener's count
    // stays at one.
    QTimer::singleShot(0, dialog, [&] {
        kept = dialog->firstDay();
        keptType = dialog->documentType();
        QTest::keyClick(dialog, Qt::Key_Escape);
    });
    module.PaymentsRegister();
    QCOMPARE(kept, QDate(2024, 5, 3));
    QCOMPARE(keptType, QStringLiteral("Ordin de plata"));
    QCOMPARE(opened.size(), 1);
}

void ReportsModuleTest::exportIsNamedInTheStatusBar()
{
    ReportFixture f;
    ScriptedFeedback feedback;
    ReportsModule module(f.state, feedback);
    QStringList opened;
    QStringList statusWhenOpened;
    // Starts true so the check below passes only when the opener actually ran and saw the progress
    // window already closed.
    bool progressShownWhenOpened = true;
    module.setOpener([&](const QString &path) {
        opened << path;
        statusWhenOpened = feedback.statusLines();
        progressShownWhenOpened = feedback.progressShown();
    });
    QStandardItemModel grid(1, 2);
    grid.setHorizontalHeaderLabels({QStringLiteral("Nume"), QStringLiteral("Suma")});
    grid.setItem(0, 0, new QStandardItem(QStringLiteral("Popescu Ion")));
    grid.setItem(0, 1, new QStandardItem(QStringLiteral("100")));
    module.ExportModel(grid);

    QCOMPARE(opened.size(), 1);
    QVERIFY(QFileInfo(opened[0]).isFile());
    QCOMPARE(statusWhenOpened,
             QStringList{QStringLiteral("Export salvat: ") + QDir::toNativeSeparators(opened[0])});
    // A box saying the file could not be opened must not hide behind the progress window.
    QVERIFY(!progressShownWhenOpened);
    QVERIFY(feedback.questions().isEmpty());
}

void ReportsModuleTest::mainWindowStatusBarNamesTheSavedFile()
{
    ReportFixture f;
    // A whole Program is built with the fixture's clock and three folders under the fixture
    // directory. Its state is then replaced by the fixture's, so the export reads the same data as
    // the module tests.
    Program program({}, f.clock,
                    {f.dir.filePath(QStringLiteral("program")),
                     f.dir.filePath(QStringLiteral("machine")),
                     f.dir.filePath(QStringLiteral("share"))});
    program.state() = f.state;
    QStringList opened;
    program.reportsModule().setOpener([&](const QString &path) { opened << path; });
    TForm3 &main = program.mainWindow();
    main.setWorkingModeText(QStringLiteral("Lucru local."));
    QStandardItemModel grid(1, 1);
    grid.setItem(0, 0, new QStandardItem(QStringLiteral("Popescu Ion")));

    program.reportsModule().ExportModel(grid);
    QCOMPARE(opened.size(), 1);
    QCOMPARE(main.statusText(),
             QStringLiteral("Export salvat: ") + QDir::toNativeSeparators(opened[0]));
    // A second export must replace the status text with the new path rather than keep the first
    // one.
    program.reportsModule().ExportModel(grid);
    QCOMPARE(opened.size(), 2);
    QCOMPARE(main.statusText(),
             QStringLiteral("Export salvat: ") + QDir::toNativeSeparators(opened[1]));
    // The bar's own texts stay beside the line.
    QStringList texts;
    // The export line must not displace the bar's permanent labels. All QLabel children are
    // collected and searched for the exit hint and for the working-mode text set above.
    for (const QLabel *label : main.statusBar()->findChildren<QLabel *>())
        texts << label->text();
    QVERIFY(texts.contains(QStringLiteral("ESC - Iesire din program")));
    QVERIFY(texts.contains(QStringLiteral("Lucru local.")));
}

void ReportsModuleTest::screenshot()
{
    ReportFixture f;
    ScriptedFeedback feedback;
    ReportsModule module(f.state, feedback);
    // The dialog is shown before the variable is checked, so even a skipped run builds and shows
    // it. With the variable set, its picture is saved as period_dialog.png in that folder.
    module.periodDialog()->show();
    const QString target = qEnvironmentVariable("TARVELO_SCREENSHOTS");
    if (target.isEmpty())
        QSKIP("set TARVELO_SCREENSHOTS to a folder to keep the window's picture");
    QVERIFY(module.periodDialog()->grab().save(target + QStringLiteral("/period_dialog.png")));
}

QTEST_MAIN(ReportsModuleTest)
#include "reports_module_test.moc"
