/*
 * Drives the real TErori box through Mesaj, which runs its own modal loop and returns only once
 * the box is closed. runMesaj starts a zero-delay timer that fires inside that loop, copies what
 * is on screen into a Seen record, and then runs an action that closes the box with a click, a key
 * or close(). On top of this, the tests check the answer for each way of closing, the button
 * placement formula, the title, colours, icon and beep for each kind, the default and focused
 * button, that each call restyles the reused box fully, and a second question asked while the box
 * is showing.
 */
#include "common/feedback.h"
#include "shell/message_box.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTest>
#include <QTimer>

#include <functional>

namespace {

// What the box looked like while it was up.
struct Seen
{
    // Set from isVisible() when the timer fires, so false means Mesaj returned without the box
    // being shown.
    bool shown = false;
    QString title;
    QString heading;
    QString text;
    QStringList visibleButtons; // object names in left-to-right order
    QString defaultButton;      // object name of the button Enter presses
    QString focused;            // object name of the widget that takes the keys
    // Left x of each visible button, in the same order as visibleButtons.
    QList<int> lefts;
    // geometry is the client area without the window frame; frame includes it and is used to check
    // centring.
    QRect geometry;
    QRect frame;
    bool onTop = false;
    // Gradient end colours sampled from the heading band and the button band.
    QColor headingLeft, headingRight, buttonLeft, buttonRight;
    QImage icon;
};

// Button sets shared by the data tables; kSafeYesNo adds the DefaultNo mark to Yes/No.
constexpr Feedback::Buttons kYesNo = Feedback::Yes | Feedback::No;
constexpr Feedback::Buttons kAll = Feedback::Yes | Feedback::No | Feedback::Ok | Feedback::Cancel;
constexpr Feedback::Buttons kOk = Feedback::Ok;
constexpr Feedback::Buttons kSafeYesNo = kYesNo | Feedback::DefaultNo;

// Runs Mesaj and, once the box is up, records it and lets `act` close it.
Answer runMesaj(TErori &box, const QString &heading, const QString &text, Feedback::Buttons buttons,
                MessageKind kind, Seen &seen, const std::function<void(TErori &)> &act)
{
    // With interval 0 the timer fires on the first pass of an event loop, which is Mesaj's modal
    // loop, so the snapshot sees the box already laid out and showing.
    QTimer driver;
    driver.setSingleShot(true);
    driver.setInterval(0);
    QObject::connect(&driver, &QTimer::timeout, [&] {
        seen.shown = box.isVisible();
        seen.title = box.windowTitle();
        seen.heading = box.heading()->text();
        seen.text = box.text()->text();
        seen.geometry = box.geometry();
        seen.frame = box.frameGeometry();
        seen.onTop = box.windowFlags().testFlag(Qt::WindowStaysOnTopHint);
        // button(i) for i from 0 to 3; only visible ones are recorded, so a reused box that still
        // held buttons from a wider set would show up here.
        for (int i = 0; i < 4; ++i) {
            QPushButton *button = box.button(i);
            if (button->isVisible()) {
                seen.visibleButtons << button->objectName();
                seen.lefts << button->x();
                if (button->isDefault())
                    seen.defaultButton = button->objectName();
            }
        }
        if (QWidget *focus = box.focusWidget())
            seen.focused = focus->objectName();
        // Renders each band to an image and reads its edge pixels: mid-height on the heading band
        // and row 2 on the button band.
        const QImage top = box.headingBand()->grab().toImage();
        const QImage bottom = box.buttonBand()->grab().toImage();
        seen.headingLeft = top.pixelColor(0, top.height() / 2);
        seen.headingRight = top.pixelColor(top.width() - 1, top.height() / 2);
        seen.buttonLeft = bottom.pixelColor(0, 2);
        seen.buttonRight = bottom.pixelColor(bottom.width() - 1, 2);
        seen.icon = box.findChild<QLabel *>(QStringLiteral("Icon"))->pixmap().toImage();
        // The action must close the box, otherwise Mesaj never returns.
        act(box);
    });
    driver.start();
    return box.Mesaj(heading, text, buttons, kind);
}

// Allows each channel to differ by up to 6, so a rendered gradient edge need not match the
// expected colour exactly.
bool closeColors(const QColor &a, const QColor &b)
{
    return std::abs(a.red() - b.red()) <= 6 && std::abs(a.green() - b.green()) <= 6 &&
           std::abs(a.blue() - b.blue()) <= 6;
}

void clickButton(TErori &box, const QString &name)
{
    QTest::mouseClick(box.findChild<QPushButton *>(name), Qt::LeftButton);
}

// A key as the clerk types it: to the widget that has the focus, from which the box gets
// what the widget leaves.
void typeKey(TErori &box, Qt::Key key)
{
    QWidget *focus = box.focusWidget();
    QTest::keyClick(focus ? focus : &box, key);
}

// Presses a button by name, or "Escape", "Close" (the close box) or "Enter".
void press(TErori &box, const QString &what)
{
    if (what == QLatin1String("Escape"))
        typeKey(box, Qt::Key_Escape);
    else if (what == QLatin1String("Enter"))
        typeKey(box, Qt::Key_Return);
    else if (what == QLatin1String("Close"))
        box.close();
    else
        clickButton(box, what);
}

} // namespace

// Each slot builds its own TErori with the beeper set to do nothing, except kindStyles, which
// counts beeps.
class MessageBoxTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void resultForEachAnswer_data();
    void resultForEachAnswer();
    void buttonPositions_data();
    void buttonPositions();
    void spreadFormula();
    void kindStyles_data();
    void kindStyles();
    void noButtonsShowsNothing();
    void defaultAndFocusedButton_data();
    void defaultAndFocusedButton();
    void safeMarkLastsOneQuestion();
    void layoutAndPlacement();
    void markupIsShownAsText();
    void askedAgainWhileShown();
};

// BE1 to BE4 are Da, Nu, Renunt and OK, and they answer Yes, No, Cancel and Ok.
void MessageBoxTest::resultForEachAnswer_data()
{
    QTest::addColumn<Feedback::Buttons>("buttons");
    QTest::addColumn<QString>("press"); // a button name, "Escape", "Close" or "Enter"
    QTest::addColumn<Answer>("result");

    QTest::newRow("Da of Da/Nu") << kYesNo << "BE1" << Answer::Yes;
    QTest::newRow("Nu of Da/Nu") << kYesNo << "BE2" << Answer::No;
    QTest::newRow("Escape on Da/Nu") << kYesNo << "Escape" << Answer::Cancel;
    QTest::newRow("close box on Da/Nu") << kYesNo << "Close" << Answer::Cancel;
    // Enter presses the default button, which on an unmarked box is the first one, Da.
    QTest::newRow("Enter takes the first button") << kYesNo << "Enter" << Answer::Yes;
    QTest::newRow("OK alone") << kOk << "BE4" << Answer::Ok;
    QTest::newRow("Escape on OK") << kOk << "Escape" << Answer::Cancel;
    QTest::newRow("Renunt") << Feedback::Buttons(Feedback::Cancel) << "BE3" << Answer::Cancel;
    QTest::newRow("Nu of all four") << kAll << "BE2" << Answer::No;
    QTest::newRow("OK of all four") << kAll << "BE4" << Answer::Ok;
    // Bit 64 is not a button and is ignored, leaving only Ok (4).
    QTest::newRow("stray bits ignored")
        << Feedback::Buttons::fromInt(64 | 4) << "BE4" << Answer::Ok;

    // A question whose "Da" destroys data: only a deliberate "Da" says yes.
    QTest::newRow("Da of a safe Da/Nu") << kSafeYesNo << "BE1" << Answer::Yes;
    QTest::newRow("Nu of a safe Da/Nu") << kSafeYesNo << "BE2" << Answer::No;
    // On a marked box the default is BE2, so Enter gives No.
    QTest::newRow("Enter on a safe Da/Nu") << kSafeYesNo << "Enter" << Answer::No;
    QTest::newRow("Escape on a safe Da/Nu") << kSafeYesNo << "Escape" << Answer::No;
    QTest::newRow("close box on a safe Da/Nu") << kSafeYesNo << "Close" << Answer::No;
    QTest::newRow("Renunt of a safe Da/Nu/Renunt")
        << (kSafeYesNo | Feedback::Cancel) << "BE3" << Answer::Cancel;
    // With no Nu to fall back on, the mark changes nothing: Escape gives Cancel and Enter presses
    // OK.
    QTest::newRow("safe mark without Nu, Escape")
        << (kOk | Feedback::DefaultNo) << "Escape" << Answer::Cancel;
    QTest::newRow("safe mark without Nu, Enter")
        << (kOk | Feedback::DefaultNo) << "Enter" << Answer::Ok;
}

void MessageBoxTest::resultForEachAnswer()
{
    QFETCH(Feedback::Buttons, buttons);
    QFETCH(QString, press);
    QFETCH(Answer, result);

    TErori box;
    box.setBeeper([] {});
    Seen seen;
    const Answer got =
        runMesaj(box, QStringLiteral("Titlu"), QStringLiteral("Text"), buttons,
                 MessageKind::Confirmation, seen, [&](TErori &b) { ::press(b, press); });
    QVERIFY(seen.shown);
    QCOMPARE(got, result);
    // The dialog itself ends with the answer's result code.
    QCOMPARE(box.result(), int(result));
    QVERIFY(!box.isVisible());
}

// Expected left positions follow the spread formula in spreadFormula, counting visible buttons
// only.
void MessageBoxTest::buttonPositions_data()
{
    QTest::addColumn<Feedback::Buttons>("buttons");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QList<int>>("lefts");

    // One button: gap = (342 - 73) / 2 = 134 after cutting, and left = 1 × (134 + 73) - 73 = 134.
    QTest::newRow("OK") << kOk << QStringList{"BE4"} << QList<int>{134};
    QTest::newRow("Da") << Feedback::Buttons(Feedback::Yes) << QStringList{"BE1"}
                        << QList<int>{134};
    // Two buttons: gap = 196 / 3 = 65, so lefts are 65 and 2 × 138 - 73 = 203.
    QTest::newRow("Da Nu") << kYesNo << QStringList{"BE1", "BE2"} << QList<int>{65, 203};
    // Renunt and OK take the first two slots because placement goes by visible order, not by a
    // fixed slot per button.
    QTest::newRow("Renunt OK keep BE order")
        << (Feedback::Cancel | Feedback::Ok) << QStringList{"BE3", "BE4"} << QList<int>{65, 203};
    // Three buttons: gap = 123 / 4 = 30, giving lefts 30, 133 and 236.
    QTest::newRow("Da Nu OK") << (kYesNo | Feedback::Ok) << QStringList{"BE1", "BE2", "BE4"}
                              << QList<int>{30, 133, 236};
    QTest::newRow("Da Renunt") << (Feedback::Yes | Feedback::Cancel) << QStringList{"BE1", "BE3"}
                               << QList<int>{65, 203};
    // Four buttons: gap = 50 / 5 = 10, giving lefts 10, 93, 176 and 259.
    QTest::newRow("all four") << kAll << QStringList{"BE1", "BE2", "BE3", "BE4"}
                              << QList<int>{10, 93, 176, 259};
}

void MessageBoxTest::buttonPositions()
{
    QFETCH(Feedback::Buttons, buttons);
    QFETCH(QStringList, names);
    QFETCH(QList<int>, lefts);

    TErori box;
    box.setBeeper([] {});
    // The box is reused: a wider set first must not leave buttons behind.
    Seen before;
    runMesaj(box, QString(), QString(), kAll, MessageKind::Warning, before,
             [](TErori &b) { QTest::keyClick(&b, Qt::Key_Escape); });

    Seen seen;
    runMesaj(box, QString(), QString(), buttons, MessageKind::Warning, seen,
             [](TErori &b) { QTest::keyClick(&b, Qt::Key_Escape); });
    QCOMPARE(seen.visibleButtons, names);
    QCOMPARE(seen.lefts, lefts);
    for (const QString &name : names) {
        auto *button = box.findChild<QPushButton *>(name);
        // Every shown button is 72 by 25 and ends inside TErori::ClientWidth.
        QCOMPARE(button->size(), QSize(72, 25));
        QVERIFY(button->geometry().right() < TErori::ClientWidth);
    }
}

// Each call gives the last button's left for one to four buttons, matching the last entries in
// buttonPositions.
void MessageBoxTest::spreadFormula()
{
    // gap = (342 - 73a) / (a + 1) with the fraction cut, k-th left = k (gap + 73) - 73
    QCOMPARE(TErori::buttonLeft(1, 1), 134);
    QCOMPARE(TErori::buttonLeft(2, 2), 203);
    QCOMPARE(TErori::buttonLeft(3, 3), 236);
    QCOMPARE(TErori::buttonLeft(4, 4), 259);
}

// Per kind: title, the left and right colours of both bands, the standard icon, and the number of
// beeps, which is one only for errors.
void MessageBoxTest::kindStyles_data()
{
    QTest::addColumn<MessageKind>("kind");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QColor>("left");
    QTest::addColumn<QColor>("right");
    QTest::addColumn<int>("icon");
    QTest::addColumn<int>("beeps");

    QTest::newRow("warning") << MessageKind::Warning << "Atentie !" << QColor(0xB7B18A)
                             << QColor(0x383623) << int(QStyle::SP_MessageBoxWarning) << 0;
    QTest::newRow("error") << MessageKind::Error << "Eroare" << QColor(0xFFD5D5) << QColor(0xFF0000)
                           << int(QStyle::SP_MessageBoxCritical) << 1;
    QTest::newRow("information") << MessageKind::Information << "Informatie" << QColor(0xE1DEFA)
                                 << QColor(0x0000BB) << int(QStyle::SP_MessageBoxInformation) << 0;
    QTest::newRow("confirmation") << MessageKind::Confirmation << "Confirmare" << QColor(0x81A2D3)
                                  << QColor(0x365F9C) << int(QStyle::SP_MessageBoxQuestion) << 0;
    // A number cast into a kind still shows as an error.
    QTest::newRow("kind 5 is an error")
        << MessageKind(5) << "Eroare" << QColor(0xFFD5D5) << QColor(0xFF0000)
        << int(QStyle::SP_MessageBoxCritical) << 1;
    QTest::newRow("negative kind is an error")
        << MessageKind(-1) << "Eroare" << QColor(0xFFD5D5) << QColor(0xFF0000)
        << int(QStyle::SP_MessageBoxCritical) << 1;
}

void MessageBoxTest::kindStyles()
{
    QFETCH(MessageKind, kind);
    QFETCH(QString, title);
    QFETCH(QColor, left);
    QFETCH(QColor, right);
    QFETCH(int, icon);
    QFETCH(int, beeps);

    TErori box;
    int beepCount = 0;
    box.setBeeper([&] { ++beepCount; });
    // Styled as another kind first: every call must restyle the whole box.
    Seen before;
    // The first call uses a different kind, so stale colours or a stale icon would fail the second
    // call.
    runMesaj(box, QString(), QString(), kOk,
             kind == MessageKind::Information ? MessageKind::Confirmation
                                              : MessageKind::Information,
             before, [](TErori &b) { clickButton(b, QStringLiteral("BE4")); });

    Seen seen;
    const Answer got = runMesaj(box, QStringLiteral("Antet"), QStringLiteral("Mesajul"), kOk, kind,
                                seen, [](TErori &b) { clickButton(b, QStringLiteral("BE4")); });
    QCOMPARE(got, Answer::Ok);
    QCOMPARE(seen.title, title);
    QCOMPARE(seen.heading, QStringLiteral("Antet"));
    QCOMPARE(seen.text, QStringLiteral("Mesajul"));
    QVERIFY2(closeColors(seen.headingLeft, left), qPrintable(seen.headingLeft.name()));
    QVERIFY2(closeColors(seen.headingRight, right), qPrintable(seen.headingRight.name()));
    QVERIFY2(closeColors(seen.buttonLeft, left), qPrintable(seen.buttonLeft.name()));
    QVERIFY2(closeColors(seen.buttonRight, right), qPrintable(seen.buttonRight.name()));
    // The expected icon is the current style's standard icon at 32 by 32, so the test holds under
    // any style.
    const QImage expectedIcon =
        box.style()->standardIcon(QStyle::StandardPixmap(icon)).pixmap(32, 32).toImage();
    QCOMPARE(seen.icon, expectedIcon);
    // The beep count covers both calls, but the first call is never an error, so only the second
    // can beep.
    QCOMPARE(beepCount, beeps);
}

void MessageBoxTest::noButtonsShowsNothing()
{
    TErori box;
    box.setBeeper([] {});
    int shows = 0;
    // Counts Show events on the box without consuming them.
    struct ShowCounter : QObject
    {
        int *count;
        bool eventFilter(QObject *, QEvent *event) override
        {
            if (event->type() == QEvent::Show)
                ++*count;
            return false;
        }
    } counter;
    counter.count = &shows;
    box.installEventFilter(&counter);
    // Should the box wrongly go modal, this closes it so the failure is reported, not a hang.
    QTimer rescue;
    rescue.setSingleShot(true);
    // done(99) ends any modal loop the box might enter, so that case fails the show count instead
    // of blocking.
    QObject::connect(&rescue, &QTimer::timeout, &box, [&] { box.done(99); });
    rescue.start(0);

    QCOMPARE(box.Mesaj(QStringLiteral("Antet"), QStringLiteral("Nimic"), Feedback::Buttons(),
                       MessageKind::Warning),
             Answer::Cancel);
    // The DefaultNo mark alone counts as no buttons.
    QCOMPARE(box.Mesaj(QStringLiteral("Antet"), QStringLiteral("Nimic"),
                       Feedback::Buttons(Feedback::DefaultNo), MessageKind::Error),
             Answer::Cancel);
    // No Show event was seen, and the box is hidden after both calls.
    QCOMPARE(shows, 0);
    QVERIFY(!box.isVisible());
}

void MessageBoxTest::layoutAndPlacement()
{
    TErori box;
    box.setBeeper([] {});
    // Before its first question, the heading already reads "PROBLEMA".
    QCOMPARE(box.heading()->text(), QStringLiteral("PROBLEMA"));
    Seen seen;
    runMesaj(box, QStringLiteral("Stergere"), QStringLiteral("Doriti?"), kYesNo,
             MessageKind::Confirmation, seen,
             [](TErori &b) { QTest::keyClick(&b, Qt::Key_Escape); });
    // Client area is 339 by 171, and the box stays on top.
    QCOMPARE(seen.geometry.size(), QSize(339, 171));
    QVERIFY(seen.onTop);
    const QPoint centre = QGuiApplication::primaryScreen()->availableGeometry().center();
    // Within the width of a window frame, whose size is not known before the first showing.
    QVERIFY((seen.frame.center() - centre).manhattanLength() <= 6);
    // Heading band covers rows 0 to 49; the button band starts at 129 and its 42 rows reach the
    // bottom at 171.
    QCOMPARE(box.headingBand()->geometry(), QRect(0, 0, 339, 49));
    QCOMPARE(box.buttonBand()->geometry(), QRect(0, 129, 339, 42));
    QCOMPARE(box.text()->size(), QSize(313, 65));
    QVERIFY(box.text()->wordWrap());
    QCOMPARE(box.palette().color(QPalette::Window), QColor(0xEF, 0xEF, 0xEF));
    QVERIFY(box.heading()->font().bold());
}

// Tags and the ampersand must appear literally, not as formatting, in both the heading and the
// text.
void MessageBoxTest::markupIsShownAsText()
{
    TErori box;
    box.setBeeper([] {});
    Seen seen;
    const QString name = QStringLiteral("<b>fisier</b> & <i>x</i>");
    runMesaj(box, name, name, kOk, MessageKind::Information, seen,
             [](TErori &b) { QTest::keyClick(&b, Qt::Key_Escape); });
    // PlainText format on both labels is what keeps the string unparsed.
    QCOMPARE(box.text()->textFormat(), Qt::PlainText);
    QCOMPARE(box.heading()->textFormat(), Qt::PlainText);
    QCOMPARE(seen.text, name);
}

// The default button, which Enter presses, and the focused button must always be the same one.
void MessageBoxTest::defaultAndFocusedButton_data()
{
    QTest::addColumn<Feedback::Buttons>("buttons");
    QTest::addColumn<QString>("expected");
    QTest::newRow("Da/Nu opens on Da") << kYesNo << "BE1";
    QTest::newRow("safe Da/Nu opens on Nu") << kSafeYesNo << "BE2";
    QTest::newRow("safe, all four, opens on Nu") << (kAll | Feedback::DefaultNo) << "BE2";
    QTest::newRow("safe mark without Nu opens on OK") << (kOk | Feedback::DefaultNo) << "BE4";
    // With no Da, BE2 is the first shown button and opens as the default.
    QTest::newRow("Nu/Renunt opens on Nu") << (Feedback::No | Feedback::Cancel) << "BE2";
}

void MessageBoxTest::defaultAndFocusedButton()
{
    QFETCH(Feedback::Buttons, buttons);
    QFETCH(QString, expected);
    TErori box;
    box.setBeeper([] {});
    Seen seen;
    (void)runMesaj(box, QStringLiteral("Titlu"), QStringLiteral("Text"), buttons,
                   MessageKind::Confirmation, seen, [](TErori &b) { b.close(); });
    QCOMPARE(seen.defaultButton, expected);
    QCOMPARE(seen.focused, expected);
}

// The box is one instance for the whole program: a marked question must leave nothing behind
// for the next one.
void MessageBoxTest::safeMarkLastsOneQuestion()
{
    TErori box;
    box.setBeeper([] {});
    Seen safe;
    // A marked question opens on BE2, and Escape gives No.
    QCOMPARE(runMesaj(box, QStringLiteral("Stergere"), QString(), kSafeYesNo,
                      MessageKind::Confirmation, safe,
                      [](TErori &b) { press(b, QStringLiteral("Escape")); }),
             Answer::No);
    QCOMPARE(safe.defaultButton, QStringLiteral("BE2"));

    Seen plain;
    // The next, unmarked question must open on BE1 with focus there, and Escape gives Cancel
    // again.
    QCOMPARE(runMesaj(box, QStringLiteral("Salvare"), QString(), kYesNo, MessageKind::Confirmation,
                      plain, [](TErori &b) { press(b, QStringLiteral("Escape")); }),
             Answer::Cancel);
    QCOMPARE(plain.defaultButton, QStringLiteral("BE1"));
    QCOMPARE(plain.focused, QStringLiteral("BE1"));

    Seen entered;
    // Enter gives Yes again, so the marked default did not last beyond its question.
    QCOMPARE(runMesaj(box, QStringLiteral("Salvare"), QString(), kYesNo, MessageKind::Confirmation,
                      entered, [](TErori &b) { press(b, QStringLiteral("Enter")); }),
             Answer::Yes);
}

// A second Mesaj on the same box while its first question is showing must not take over the
// visible box.
void MessageBoxTest::askedAgainWhileShown()
{
    TErori box;
    box.setBeeper([] {});
    Answer inner = Answer::Cancel;
    Seen seen;
    const Answer outer = runMesaj(
        box, QStringLiteral("Primul"), QString(), kYesNo, MessageKind::Confirmation, seen,
        [&](TErori &b) {
            // A second question arrives while the first box is up: it gets its own box.
            QTimer::singleShot(0, [] {
                auto *second = qobject_cast<TErori *>(QApplication::activeModalWidget());
                QVERIFY(second);
                QCOMPARE(second->heading()->text(), QStringLiteral("Al doilea"));
                QTest::mouseClick(second->findChild<QPushButton *>(QStringLiteral("BE4")),
                                  Qt::LeftButton);
            });
            inner = b.Mesaj(QStringLiteral("Al doilea"), QString(), kOk, MessageKind::Information);
            // After the inner question returns, the outer box still shows its own heading and can
            // be answered with BE2.
            QCOMPARE(b.heading()->text(), QStringLiteral("Primul"));
            clickButton(b, QStringLiteral("BE2"));
        });
    QCOMPARE(inner, Answer::Ok);
    QCOMPARE(outer, Answer::No);
}

// The moc include is needed because MessageBoxTest is a Q_OBJECT class declared in this .cpp.
QTEST_MAIN(MessageBoxTest)
#include "shell_devices_message_box.moc"
