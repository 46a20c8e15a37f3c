// Clicks go through the window system, as a user's do, so that modality decides who gets them.
#define QTEST_QPA_MOUSE_HANDLING
#include "shell/progress_window.h"

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTest>

#include <memory>

namespace {

// Makes a shown top-level window and asks for it to be activated; activation is asynchronous, so
// callers wait with QTest::qWaitForWindowActive before relying on it, and the window is destroyed
// when the returned pointer goes out of scope.
std::unique_ptr<QWidget> activeWindow(const QString &name)
{
    auto window = std::make_unique<QWidget>();
    window->setObjectName(name);
    window->resize(200, 100);
    window->show();
    window->activateWindow();
    return window;
}

} // namespace

// Each slot builds its own progress window (TContor), so no state carries over between tests; most
// slots end with HideProgress so that no window is left disabled for the next one.
class ProgressWindowTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void looksAsDescribed();
    void stepsStopAtMaximum();
    void maximumIsKeptBetweenUses();
    void remembersDisablesAndRestores();
    void nestedShowOnlyResets();
    void hideWhileHiddenDoesNothing();
    void processesPendingEvents();
    void survivesTheRememberedWindowGoing();
    void cannotBeClosedFromOutside();
    void noOtherWindowTakesInput();
};

// Checks the fixed size, frameless and always-on-top flags, the wait cursor and the bold
// description label, then that with a maximum of 4, two steps show 50%.
void ProgressWindowTest::looksAsDescribed()
{
    TContor progress;
    QCOMPARE(progress.size(), QSize(323, 65));
    QVERIFY(progress.windowFlags().testFlag(Qt::FramelessWindowHint));
    QVERIFY(progress.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    QCOMPARE(progress.cursor().shape(), Qt::WaitCursor);
    QCOMPARE(progress.bar()->size(), QSize(300, 24));
    QCOMPARE(progress.bar()->objectName(), QStringLiteral("Bar"));
    QVERIFY(progress.descriptionLabel()->font().bold());
    QCOMPARE(progress.maximum(), 100);

    progress.setDescription(QStringLiteral("Calculez restantele..."));
    progress.setMaximum(4);
    progress.ShowProgress();
    progress.StepProgress();
    progress.StepProgress();
    QCOMPARE(progress.bar()->text(), QStringLiteral("50%"));
    QCOMPARE(progress.descriptionLabel()->text(), QStringLiteral("Calculez restantele..."));
    // The window is centred on the available area of the primary screen, with at most 2 pixels of
    // rounding allowed in total.
    const QPoint centre = QGuiApplication::primaryScreen()->availableGeometry().center();
    QVERIFY((progress.frameGeometry().center() - centre).manhattanLength() <= 2);

    // Blue-grey from the centre outwards.
    const QImage image = progress.grab().toImage();
    // Column 161 is the middle of the 323-pixel width, so this top-edge pixel is compared with the
    // top-left corner to check the gradient.
    const QColor middle = image.pixelColor(161, 3);
    const QColor corner = image.pixelColor(0, 0);
    QVERIFY2(middle.lightness() > corner.lightness(), qPrintable(middle.name() + corner.name()));
    QVERIFY(corner.blue() > corner.red());
    progress.HideProgress();
}

// A position set before ShowProgress is reset to 0, and steps past the maximum clamp there: five
// steps with a maximum of 3 stop at 3 and show 100%.
void ProgressWindowTest::stepsStopAtMaximum()
{
    TContor progress;
    progress.setMaximum(3);
    progress.setPosition(2);
    progress.ShowProgress();
    QCOMPARE(progress.position(), 0);
    for (int i = 0; i < 5; ++i)
        progress.StepProgress();
    QCOMPARE(progress.position(), 3);
    QCOMPARE(progress.bar()->value(), 3);
    QCOMPARE(progress.bar()->text(), QStringLiteral("100%"));

    // A maximum of 0 (an empty list to walk) neither moves nor turns into a busy bar.
    progress.setMaximum(0);
    progress.StepProgress();
    QCOMPARE(progress.position(), 0);
    // A QProgressBar whose minimum and maximum are both 0 shows a busy indicator, so the bar's own
    // maximum must stay above 0 even when the window's maximum is 0.
    QVERIFY(progress.bar()->maximum() > 0);
    progress.HideProgress();
}

// Hiding does not reset the maximum: after hide and show it is still 24, and 30 steps clamp at 24.
void ProgressWindowTest::maximumIsKeptBetweenUses()
{
    TContor progress;
    progress.setMaximum(24);
    progress.ShowProgress();
    progress.HideProgress();
    progress.ShowProgress();
    QCOMPARE(progress.maximum(), 24);
    for (int i = 0; i < 30; ++i)
        progress.StepProgress();
    QCOMPARE(progress.position(), 24);
    progress.HideProgress();
}

// ShowProgress remembers the window that was active, disables it and gives it a wait cursor;
// HideProgress forgets it, enables it again, restores its cursor and makes it active again.
void ProgressWindowTest::remembersDisablesAndRestores()
{
    auto window = activeWindow(QStringLiteral("lista"));
    window->setCursor(Qt::IBeamCursor);
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    auto plain = std::make_unique<QWidget>();

    TContor progress;
    progress.ShowProgress();
    QVERIFY(progress.isVisible());
    QCOMPARE(progress.rememberedWindow(), window.get());
    QVERIFY(!window->isEnabled());
    QCOMPARE(window->cursor().shape(), Qt::WaitCursor);

    progress.HideProgress();
    QVERIFY(!progress.isVisible());
    QVERIFY(!progress.rememberedWindow());
    QVERIFY(window->isEnabled());
    QCOMPARE(window->cursor().shape(), Qt::IBeamCursor);
    QCOMPARE(QApplication::activeWindow(), window.get());

    // A window without a cursor of its own goes back to the default one.
    window->unsetCursor();
    progress.ShowProgress();
    progress.HideProgress();
    QCOMPARE(window->cursor().shape(), Qt::ArrowCursor);
}

// A second ShowProgress while shown only resets the position to 0; it keeps the first remembered
// window and leaves the newly active second window enabled, and one HideProgress undoes
// everything.
void ProgressWindowTest::nestedShowOnlyResets()
{
    auto first = activeWindow(QStringLiteral("primul"));
    QVERIFY(QTest::qWaitForWindowActive(first.get()));

    TContor progress;
    progress.setMaximum(10);
    progress.ShowProgress();
    progress.StepProgress();
    progress.StepProgress();

    auto second = activeWindow(QStringLiteral("al doilea"));
    QVERIFY(QTest::qWaitForWindowActive(second.get()));
    progress.ShowProgress();
    QCOMPARE(progress.position(), 0);
    QCOMPARE(progress.rememberedWindow(), first.get());
    QVERIFY(second->isEnabled());

    progress.HideProgress();
    QVERIFY(first->isEnabled());
    QVERIFY(!progress.isVisible());
}

// HideProgress without a ShowProgress must not enable a window that some other code disabled.
void ProgressWindowTest::hideWhileHiddenDoesNothing()
{
    auto window = activeWindow(QStringLiteral("dezactivata"));
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    window->setEnabled(false); // disabled by its owner, not by the progress window

    TContor progress;
    progress.HideProgress();
    QVERIFY(!window->isEnabled());
    QVERIFY(!progress.isVisible());
    QVERIFY(!progress.shown());
}

// ShowProgress, StepProgress and HideProgress each process pending events, so a queued call posted
// just before each one has already run when it returns.
void ProgressWindowTest::processesPendingEvents()
{
    TContor progress;
    int delivered = 0;
    QObject receiver;
    auto post = [&] {
        QMetaObject::invokeMethod(
            &receiver, [&] { ++delivered; }, Qt::QueuedConnection);
    };

    post();
    progress.ShowProgress();
    QCOMPARE(delivered, 1);
    post();
    progress.StepProgress();
    QCOMPARE(delivered, 2);
    post();
    progress.HideProgress();
    QCOMPARE(delivered, 3);
}

// The remembered window is deleted while the progress window is shown; HideProgress must cope with
// it being gone and still hide.
void ProgressWindowTest::survivesTheRememberedWindowGoing()
{
    auto window = activeWindow(QStringLiteral("trecatoare"));
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    TContor progress;
    progress.ShowProgress();
    QCOMPARE(progress.rememberedWindow(), window.get());
    window.reset();
    progress.HideProgress();
    QVERIFY(!progress.isVisible());
}

// close() from outside is refused while shown; only HideProgress hides the window.
void ProgressWindowTest::cannotBeClosedFromOutside()
{
    TContor progress;
    progress.ShowProgress();
    progress.close();
    QVERIFY(progress.isVisible());
    progress.HideProgress();
    QVERIFY(!progress.isVisible());
}

// Although only the active window is disabled, the progress window must stop clicks from reaching
// any other window of the program. Because clicks go through the window system, modality decides
// whether they are delivered.
void ProgressWindowTest::noOtherWindowTakesInput()
{
    // The active window and one behind it, as the main window stays behind the backup window.
    QWidget behind;
    auto *button = new QPushButton(QStringLiteral("Iesire"), &behind);
    behind.resize(200, 100);
    behind.show();
    auto active = activeWindow(QStringLiteral("fereastra activa"));
    QVERIFY(QTest::qWaitForWindowActive(active.get()));
    int clicks = 0;
    connect(button, &QPushButton::clicked, [&] { ++clicks; });
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(clicks, 1);

    TContor progress;
    progress.ShowProgress();
    QVERIFY(behind.isEnabled()); // only the active window is disabled...
    QTest::mouseClick(button, Qt::LeftButton);
    // StepProgress processes pending events, so the click above has been handled by this point; a
    // count still at 1 means it was dropped, not merely waiting.
    progress.StepProgress();
    QCOMPARE(clicks, 1); // ...yet no window of the program takes input meanwhile

    progress.HideProgress();
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(clicks, 2);
}

// QTEST_MAIN creates a QApplication, which the widgets in these tests need.
QTEST_MAIN(ProgressWindowTest)
#include "shell_devices_progress.moc"
