#include "admin/administration_window.h"
#include "admin/backup_window.h"
#include "contracts/contract_dialog.h"
#include "contracts/contract_list_window.h"
#include "contracts/import_window.h"
#include "local_state.h"
#include "offer_dialog.h"
#include "payments/details_window.h"
#include "payments/payment_dialog.h"
#include "program/help_window.h"
#include "program/main_window.h"
#include "program/startup_window.h"
#include "rates/rate_dialogs.h"
#include "reports/as_of_date_dialog.h"
#include "reports/charts_window.h"
#include "reports/notices_dialog.h"
#include "reports/period_dialog.h"
#include "scripted_feedback.h"
#include "shell/history_window.h"
#include "shell/window_fit.h"
#include "status_window.h"
#include "suggestions/suggestion_window.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QComboBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <functional>
#include <memory>

namespace {

// The screens every window must fit, side by side on one offscreen desktop: a window opened
// on one of them gets its size and scale. 120 dots per inch over the base 96 is a scale of
// 125 %, so 1366x768 leaves 1093x614 to the windows.
struct TestScreen
{
    const char *name;
    int width;
    int height;
    int dotsPerInch;
};

constexpr TestScreen kScreens[] = {
    {"1366x768 at 100%", 1366, 768, 96},
    {"1366x768 at 125%", 1366, 768, 120},
    {"1920x1080 at 125%", 1920, 1080, 120},
};

// The offscreen platform reads its screens from a configuration file named when it loads.
void DescribeScreens(const QString &path)
{
    QJsonArray screens;
    int left = 0;
    for (const TestScreen &screen : kScreens) {
        screens.append(QJsonObject{{QStringLiteral("name"), QLatin1String(screen.name)},
                                   {QStringLiteral("x"), left},
                                   {QStringLiteral("y"), 0},
                                   {QStringLiteral("width"), screen.width},
                                   {QStringLiteral("height"), screen.height},
                                   {QStringLiteral("logicalDpi"), screen.dotsPerInch},
                                   {QStringLiteral("logicalBaseDpi"), 96}});
        left += screen.width;
    }
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        qFatal("cannot write the screens' configuration");
    file.write(QJsonDocument(QJsonObject{{QStringLiteral("screens"), screens}}).toJson());
}

// The screen of the case: one of the offscreen desktop's, or, on a real display (a virtual
// frame buffer for pictures of the windows), the display itself when it has the case's size
// and scale. Null when there is none.
QScreen *screenFor(const TestScreen &wanted)
{
    for (QScreen *screen : QGuiApplication::screens()) {
        if (screen->name() == QLatin1String(wanted.name))
            return screen;
    }
    QScreen *display = QGuiApplication::primaryScreen();
    if (!display)
        return nullptr;
    const qreal scale = display->devicePixelRatio();
    const bool sameSize = qRound(display->geometry().width() * scale) == wanted.width &&
                          qAbs(display->geometry().height() * scale - wanted.height) < 1.5;
    return sameSize && qFuzzyCompare(scale, wanted.dotsPerInch / 96.0) ? display : nullptr;
}

// Everything the windows are made from: a program working locally in a temporary folder.
struct Program
{
    QTemporaryDir root;
    ProgramState state = LocalStateIn(root.path());
    ScriptedFeedback feedback;
};

using WindowMaker = std::function<QWidget *(Program &)>;

struct BackupDialogsNone final : BackupFileDialogs
{
    QString saveFileName(QWidget *, const QString &, const QString &, const QString &) override
    {
        return {};
    }
    QString openFileName(QWidget *, const QString &, const QString &, const QString &) override
    {
        return {};
    }
};

// Each window as the program makes it; what a window needs besides lives as its child.
const QList<QPair<const char *, WindowMaker>> &windowMakers()
{
    static const QList<QPair<const char *, WindowMaker>> makers = {
        {"command bar", [](Program &) -> QWidget * { return new TForm3; }},
        {"start-up window", [](Program &) -> QWidget * { return new TForm1; }},
        {"guide", [](Program &) -> QWidget * { return new HelpWindow; }},
        {"contract list",
         [](Program &p) -> QWidget * {
             auto *dialog = new TAddCon(p.state, p.feedback);
             auto *list = new TEvidente(p.state, p.feedback, *dialog);
             dialog->setParent(list, dialog->windowFlags());
             return list;
         }},
        {"contract dialog",
         [](Program &p) -> QWidget * { return new TAddCon(p.state, p.feedback); }},
        {"details window",
         [](Program &p) -> QWidget * {
             auto *payment = new TAddChitanta(p.feedback);
             auto *details = new TDetaliiF(p.state, p.feedback, *payment);
             payment->setParent(details, payment->windowFlags());
             return details;
         }},
        {"payment dialog", [](Program &p) -> QWidget * { return new TAddChitanta(p.feedback); }},
        {"penalty rate dialog", [](Program &p) -> QWidget * { return new TAddPenal(p.feedback); }},
        {"inflation rate dialog", [](Program &p) -> QWidget * { return new TAddInfl(p.feedback); }},
        {"administration window",
         [](Program &p) -> QWidget * { return new TForm4(p.state, p.feedback); }},
        {"backup window",
         [](Program &p) -> QWidget * {
             static BackupDialogsNone dialogs;
             return new TForm21(p.state, p.feedback, dialogs);
         }},
        {"period dialog",
         [](Program &p) -> QWidget * { return new TPerSelRap1(QDate(2024, 5, 15), p.feedback); }},
        {"as-of date dialog",
         [](Program &p) -> QWidget * {
             return new AsOfDateDialog(QStringLiteral("Datorii pe vechime"), QDate(2024, 5, 15),
                                       p.feedback);
         }},
        {"notices dialog",
         [](Program &p) -> QWidget * { return new NoticesDialog(QDate(2024, 5, 15), p.feedback); }},
        {"charts window",
         [](Program &p) -> QWidget * { return new ChartsWindow(p.state, p.feedback); }},
        {"import window",
         [](Program &p) -> QWidget * { return new ImportWindow(p.state, p.feedback); }},
        {"history window", [](Program &) -> QWidget * { return new TLogView; }},
        {"suggestion window",
         [](Program &p) -> QWidget * {
             return new TSugestii(p.feedback, [](const SuggestionFields &) { return true; });
         }},
        {"update offer", [](Program &) -> QWidget * { return new TDownload; }},
        {"update status", [](Program &) -> QWidget * { return new TViewUp; }},
    };
    return makers;
}

// Buttons in a scrolled area may lie outside the window until scrolled to; every other one
// must be where the clerk can click it.
bool isScrolled(const QWidget *widget, const QWidget *window)
{
    for (const QWidget *up = widget->parentWidget(); up && up != window; up = up->parentWidget()) {
        if (qobject_cast<const QAbstractScrollArea *>(up))
            return true;
    }
    return false;
}

QRect globalRect(const QWidget *widget)
{
    return QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size());
}

// What keeps the clerk from seeing or reaching all of `window` on a screen whose work area is
// `area`; empty when nothing does.
QString misfit(const QWidget *window, const QRect &area)
{
    const QRect frame = window->frameGeometry();
    const auto describe = [&](const char *what) {
        QString text;
        QDebug(&text) << what << "window" << frame << "minimum" << window->minimumSizeHint()
                      << "area" << area;
        return text;
    };
    if (!area.contains(frame))
        return describe("outside the work area:");
    // A window narrower or lower than its contents need cuts them off.
    const QSize needed = window->minimumSizeHint();
    if (window->width() < needed.width() || window->height() < needed.height())
        return describe("smaller than its contents:");
    const auto buttons = window->findChildren<QAbstractButton *>();
    for (const QAbstractButton *button : buttons) {
        if (!button->isVisibleTo(window) || isScrolled(button, window))
            continue;
        const QRect place = globalRect(button);
        if (!area.contains(place) || !frame.contains(place))
            return QStringLiteral("\"%1\" cannot be reached")
                .arg(button->text().isEmpty() ? button->objectName() : button->text());
    }
    return {};
}

// With TARVELO_SCREENSHOTS set to a folder, the window's picture goes there, named after the
// case, to be looked at.
void saveScreenshot(QWidget *window)
{
    if (qEnvironmentVariableIsSet("TARVELO_SCREENSHOTS"))
        window->grab().save(qEnvironmentVariable("TARVELO_SCREENSHOTS") +
                            QStringLiteral("/fit_%1.png").arg(QTest::currentDataTag()));
}

} // namespace

class WindowFitTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void everyWindowOpensWithinTheScreen_data();
    void everyWindowOpensWithinTheScreen();
    void oversizedWindowIsCutToTheWorkAreaAndCentred();
    void contractFormScrollsToTheFieldInUseOnALowScreen();
};

void WindowFitTest::everyWindowOpensWithinTheScreen_data()
{
    QTest::addColumn<int>("window");
    QTest::addColumn<int>("screen");
    for (int window = 0; window < windowMakers().size(); ++window) {
        for (int screen = 0; screen < int(std::size(kScreens)); ++screen)
            QTest::addRow("%s on %s", windowMakers()[window].first, kScreens[screen].name)
                << window << screen;
    }
}

void WindowFitTest::everyWindowOpensWithinTheScreen()
{
    QFETCH(int, window);
    QFETCH(int, screen);
    QScreen *target = screenFor(kScreens[screen]);
    if (!target)
        QSKIP("the display is not this screen");
    const QRect area = target->availableGeometry();
    Program program;
    std::unique_ptr<QWidget> shown(windowMakers()[window].second(program));
    // Onto the screen of the case: a window opens on the screen it lies on.
    shown->move(area.topLeft());
    shown->setScreen(target);
    QString problem;
    if (auto *bar = qobject_cast<TForm3 *>(shown.get())) {
        // The bar is only ever shown modally, across the screen.
        QTimer::singleShot(0, bar, [bar, area, &problem] {
            problem = misfit(bar, area);
            saveScreenshot(bar);
            bar->endAtOnce();
        });
        QVERIFY(!bar->runModal());
    } else {
        if (auto *status = qobject_cast<TViewUp *>(shown.get()))
            status->slideIn();
        else
            shown->show();
        QVERIFY(QTest::qWaitForWindowExposed(shown.get()));
        problem = misfit(shown.get(), area);
        saveScreenshot(shown.get());
    }
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
}

void WindowFitTest::oversizedWindowIsCutToTheWorkAreaAndCentred()
{
    QScreen *target = QGuiApplication::primaryScreen();
    QVERIFY(target);
    const QRect area = target->availableGeometry();
    QWidget window;
    window.setScreen(target);
    window.setMinimumSize(200, 100);
    window.resize(area.width() + 300, area.height() + 200);
    window.move(area.topLeft() + QPoint(20, 10));
    KeepOnScreen(&window);
    // Before the first show the frame is the style's guess; a display without a window
    // manager draws none, which moves the centre by half the guess.
    const QMargins guess = FrameMarginsOf(&window);
    const int offCentre = std::max(guess.left() + guess.right(), guess.top() + guess.bottom()) / 2;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY(area.contains(window.frameGeometry()));
    QVERIFY(window.width() > area.width() - 40);
    QVERIFY(window.height() > area.height() - 80);
    QVERIFY(qAbs(window.frameGeometry().center().x() - area.center().x()) <= offCentre + 1);
    QVERIFY(qAbs(window.frameGeometry().center().y() - area.center().y()) <= offCentre + 1);

    // A window that fits keeps its size and only comes back inside.
    window.hide();
    window.resize(300, 200);
    window.move(area.right() - 100, area.bottom() - 50);
    window.show();
    QCOMPARE(window.size(), QSize(300, 200));
    QVERIFY(area.contains(window.frameGeometry()));
}

void WindowFitTest::contractFormScrollsToTheFieldInUseOnALowScreen()
{
    Program program;
    TAddCon dialog(program.state, program.feedback);
    const QSize whole = dialog.size();
    QVERIFY(dialog.minimumSizeHint().height() < 300);
    dialog.resize(whole.width(), 300);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QCOMPARE(dialog.height(), 300);
    dialog.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    const auto inSight = [&dialog](const QWidget *field) {
        const QRect place(field->mapTo(&dialog, QPoint(0, 0)), field->size());
        return dialog.rect().contains(place);
    };
    QVERIFY(!inSight(dialog.remarksEdit()));
    QVERIFY(dialog.saveButton()->isVisible() && inSight(dialog.saveButton()));

    // Enter goes on field by field to the last one, which comes into sight.
    dialog.penaltyKindList()->setFocus();
    QTest::keyClick(dialog.penaltyKindList(), Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), dialog.remarksEdit());
    QVERIFY(inSight(dialog.remarksEdit()));
    dialog.numberEdit()->setFocus();
    QVERIFY(inSight(dialog.numberEdit()));
}

int main(int argc, char **argv)
{
    QTemporaryDir configuration;
    const QString screens = configuration.filePath(QStringLiteral("screens.json"));
    // Without a display the three screens are made up; on one (a virtual frame buffer) the
    // cases of its size and scale run on it.
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    if (platform.isEmpty() || platform.startsWith("offscreen")) {
        DescribeScreens(screens);
        qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + screens.toLocal8Bit());
    }
    QApplication application(argc, argv);
    WindowFitTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "window_fit_test.moc"
