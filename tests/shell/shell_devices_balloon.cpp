/*
 * Tests the `Balloon` popup that `ShowProblem` opens beside a control. `roomiestQuarter` picks the
 * side of a point with more screen room, horizontally and vertically, and the balloon's body is
 * placed on that side of its tip, the control's centre. The later tests check that a balloon hides
 * after a five-second single-shot timer and is deleted once deferred deletes run. They also check
 * that it does not take focus or block input, that several can be up at once, and that it still
 * appears with no control.
 */
#include "shell/balloon.h"

#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QScreen>
#include <QTest>

class BalloonTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void roomiestQuarter_data();
    void roomiestQuarter();
    void pointsAtTheControl_data();
    void pointsAtTheControl();
    void livesFiveSecondsAndGoes();
    void doesNotBlockOrTakeFocus();
    void severalAtOnce();
    void withoutControl();
};

void BalloonTest::roomiestQuarter_data()
{
    QTest::addColumn<QRect>("screen");
    QTest::addColumn<QPoint>("point");
    QTest::addColumn<Balloon::Quarter>("quarter");

    // Room is measured from the point to the screen's edges; the body goes right when there is at
    // least as much room right as left, and below when there is at least as much room below as
    // above.
    const QRect screen(0, 0, 1000, 800);
    QTest::newRow("top left corner") << screen << QPoint(50, 40) << Balloon::BelowRight;
    QTest::newRow("top right corner") << screen << QPoint(950, 40) << Balloon::BelowLeft;
    QTest::newRow("bottom left corner") << screen << QPoint(50, 760) << Balloon::AboveRight;
    QTest::newRow("bottom right corner") << screen << QPoint(950, 760) << Balloon::AboveLeft;
    // On a 1001 by 801 screen, x 500 leaves 500 pixels each side and y 400 leaves 400 above and
    // below, so ties go below and right.
    QTest::newRow("exact centre goes below right")
        << QRect(0, 0, 1001, 801) << QPoint(500, 400) << Balloon::BelowRight;
    // At x 520 there are 480 pixels to the right against 520 to the left, so the body goes left.
    QTest::newRow("just right of centre") << screen << QPoint(520, 300) << Balloon::BelowLeft;
    QTest::newRow("just below centre") << screen << QPoint(300, 420) << Balloon::AboveRight;
    // Measured inside the second screen: x 3100 leaves 100 pixels to the right edge at 3200, so
    // left; y 100 leaves more room below.
    QTest::newRow("second screen")
        << QRect(1920, 0, 1280, 1024) << QPoint(3100, 100) << Balloon::BelowLeft;
    // The point is clamped to the bottom-left corner first, which leaves room above and to the
    // right.
    QTest::newRow("point off screen is pulled in")
        << screen << QPoint(-200, 2000) << Balloon::AboveRight;
}

void BalloonTest::roomiestQuarter()
{
    QFETCH(QRect, screen);
    QFETCH(QPoint, point);
    QFETCH(Balloon::Quarter, quarter);
    QCOMPARE(Balloon::roomiestQuarter(screen, point), quarter);
}

void BalloonTest::pointsAtTheControl_data()
{
    QTest::addColumn<QPoint>("windowPos");
    QTest::addColumn<Balloon::Quarter>("quarter");

    // The offscreen screen is 800 by 800; the window is 200 by 100 with the field in its middle.
    QTest::newRow("top left") << QPoint(10, 10) << Balloon::BelowRight;
    QTest::newRow("top right") << QPoint(590, 10) << Balloon::BelowLeft;
    QTest::newRow("bottom left") << QPoint(10, 490) << Balloon::AboveRight;
    QTest::newRow("bottom right") << QPoint(590, 490) << Balloon::AboveLeft;
}

void BalloonTest::pointsAtTheControl()
{
    QFETCH(QPoint, windowPos);
    QFETCH(Balloon::Quarter, quarter);

    QWidget window;
    window.setGeometry(QRect(windowPos, QSize(200, 100)));
    auto *field = new QLineEdit(&window);
    // The field's centre is the window's centre, so each window position puts the tip near a
    // different screen corner.
    field->setGeometry(50, 40, 100, 20);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    const QString text = QStringLiteral("Numarul contractului este obligatoriu, completati-l "
                                        "inainte de a memora datele contractului.");
    QPointer<Balloon> balloon = ShowProblem(text, field, &window);
    QVERIFY(balloon);
    QVERIFY(balloon->isVisible());
    QCOMPARE(balloon->title(), QStringLiteral("Problema !"));
    QCOMPARE(balloon->text(), text);
    const QPoint centre = field->mapToGlobal(field->rect().center());
    // The tip is the field's centre in global coordinates.
    QCOMPARE(balloon->tip(), centre);
    QCOMPARE(balloon->quarter(), quarter);

    const QRect body = balloon->bodyGeometry();
    // The body must fit the preferred width and lie wholly within the available screen area.
    QVERIFY(body.width() <= Balloon::PreferredWidth);
    QVERIFY(QGuiApplication::primaryScreen()->availableGeometry().contains(body));
    const bool below = quarter == Balloon::BelowLeft || quarter == Balloon::BelowRight;
    const bool right = quarter == Balloon::BelowRight || quarter == Balloon::AboveRight;
    // The body lies wholly on the chosen side of the tip: vertically by its edge, horizontally by
    // its centre.
    if (below)
        QVERIFY(body.top() > centre.y());
    else
        QVERIFY(body.bottom() < centre.y());
    if (right)
        QVERIFY(body.center().x() > centre.x());
    else
        QVERIFY(body.center().x() < centre.x());
    // The widget reaches the tip itself, so the tail ends where the control is.
    QVERIFY(balloon->geometry().adjusted(-1, -1, 1, 1).contains(centre));
    // Deleting here removes the balloon before `window` is destroyed.
    delete balloon;
}

void BalloonTest::livesFiveSecondsAndGoes()
{
    QWidget window;
    auto *field = new QLineEdit(&window);
    window.show();
    QPointer<Balloon> balloon = ShowProblem(QStringLiteral("Suma incorecta!"), field, &window);
    QTimer *life = balloon->lifeTimer();
    // The lifetime is a single-shot 5000 ms timer that is already running when `ShowProblem`
    // returns.
    QCOMPARE(life->interval(), 5000);
    QVERIFY(life->isSingleShot());
    QVERIFY(life->isActive());

    // Let the timer's own signal fire now instead of waiting five seconds.
    QMetaObject::invokeMethod(life, "timeout");
    // The balloon may already be gone; if not, it must at least be hidden.
    QVERIFY(!balloon || !balloon->isVisible());
    // Only once the deferred deletes have run is the balloon gone, which the guarded pointer shows
    // by turning null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!balloon);
}

void BalloonTest::doesNotBlockOrTakeFocus()
{
    QWidget window;
    auto *field = new QLineEdit(&window);
    auto *other = new QLineEdit(&window);
    other->move(0, 40);
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    field->setFocus();

    QPointer<Balloon> balloon = ShowProblem(QStringLiteral("Data incorecta!"), field, &window);
    QVERIFY(balloon->isVisible());
    // There is no modal widget, so the balloon does not block input to the window.
    QVERIFY(!QApplication::activeModalWidget());
    QCoreApplication::processEvents();
    // The window stays active and the field keeps focus even after pending events have run.
    QCOMPARE(QApplication::activeWindow(), &window);
    QCOMPARE(QApplication::focusWidget(), field);
    // The user carries on typing while the balloon is up.
    QTest::keyClicks(field, QStringLiteral("12"));
    QCOMPARE(field->text(), QStringLiteral("12"));
    // This attribute is how the balloon is shown without becoming the active window.
    QVERIFY(balloon->testAttribute(Qt::WA_ShowWithoutActivating));

    // A click on the balloon sends it away.
    QTest::mouseClick(balloon, Qt::LeftButton);
    QVERIFY(!balloon || !balloon->isVisible());
}

void BalloonTest::severalAtOnce()
{
    QWidget window;
    auto *first = new QLineEdit(&window);
    auto *second = new QLineEdit(&window);
    second->move(0, 40);
    window.show();
    QPointer<Balloon> a = ShowProblem(QStringLiteral("Unu"), first, &window);
    QPointer<Balloon> b = ShowProblem(QStringLiteral("Doi"), second, &window);
    // A second call opens a separate balloon instead of reusing the first one.
    QVERIFY(a && b && a != b);
    QVERIFY(a->isVisible() && b->isVisible());
    QCOMPARE(a->tip(), first->mapToGlobal(first->rect().center()));
    QCOMPARE(b->tip(), second->mapToGlobal(second->rect().center()));
    // The owner takes them along when it goes.
}

void BalloonTest::withoutControl()
{
    // There is no control to point at, so the tip has to be placed somewhere on the primary
    // screen.
    QPointer<Balloon> balloon = ShowProblem(QStringLiteral("Fara camp"), nullptr);
    QVERIFY(balloon);
    QVERIFY(balloon->isVisible());
    QVERIFY(QGuiApplication::primaryScreen()->geometry().contains(balloon->tip()));
    // Closing leads to deletion, which happens only when deferred deletes are processed.
    balloon->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!balloon);
}

QTEST_MAIN(BalloonTest)
#include "shell_devices_balloon.moc"
