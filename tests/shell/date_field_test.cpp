/*
 * Drives DateField, a line edit holding a date, with simulated typing, pasting, arrow keys and its
 * calendar popup. The tests check which texts it takes, when it emits dateChanged, and what it
 * reports through a ScriptedFeedback when it refuses text. Each test builds a fresh Form whose
 * field starts at 2020-01-01 within 1900–2099, waits until the window is active so key events
 * reach it, and then uses typeInto to replace the whole text. The last test runs the period
 * dialog's choosePeriod, whose modal loop is driven from zero-delay timers.
 */
#include "reports/period_dialog.h"
#include "scripted_feedback.h"
#include "shell/date_field.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QClipboard>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

namespace {

const QDate kHeld(2020, 1, 1);

// A window with the field and a plain field after it, up and active.
struct Form
{
    // Declared before the widgets, so it exists when their initializers name it as parent. It
    // deletes them when the Form goes away.
    QWidget window;
    DateField *field = new DateField(kHeld, &window);
    QLineEdit *next = new QLineEdit(&window);
    // Collects each reported problem, with its control and text, so the tests can inspect it.
    ScriptedFeedback feedback;

    Form()
    {
        auto *layout = new QVBoxLayout(&window);
        layout->addWidget(field);
        layout->addWidget(next);
        field->setFeedback(&feedback);
        // The 'before the range' row and the clamping in dateTakenOnceWhileTyping depend on this
        // range.
        field->setDateRange(QDate(1900, 1, 1), QDate(2099, 12, 31));
        window.show();
        // Key clicks only reach an active window, which is why every test waits for
        // qWaitForWindowActive before typing.
        window.activateWindow();
    }
};

// As a clerk does it: the field focused, everything in it selected, then the keys.
void typeInto(QWidget *field, const QString &keys)
{
    field->setFocus();
    // Ctrl+A selects the whole text, so the keys replace the held date's text instead of being
    // added to it.
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(field, keys);
}

} // namespace

class DateFieldTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void typedDates_data();
    void typedDates();
    void dateTakenOnceWhileTyping();
    void arrowsAndCalendar();
    void periodDialogTakesTypedDates();
};

void DateFieldTest::typedDates_data()
{
    QTest::addColumn<QString>("keys");
    QTest::addColumn<bool>("pasted");
    QTest::addColumn<int>("leaveBy");
    QTest::addColumn<QDate>("taken"); // invalid: refused
    QTest::addColumn<QString>("balloon");

    const QDate ides(2010, 3, 15);
    const QString unfinished =
        QStringLiteral("Data incorecta! Scrieti ziua, luna si anul, de exemplu 15.03.2010.");
    // Each row gives the keys, whether they come by paste, the key that leaves the field (Tab or
    // Return), the date expected, and the balloon text expected when the text is refused.
    QTest::newRow("dots") << "15.03.2010" << false << int(Qt::Key_Tab) << ides << QString();
    QTest::newRow("digits only") << "15032010" << false << int(Qt::Key_Tab) << ides << QString();
    QTest::newRow("one-digit day and month")
        << "5.3.2010" << false << int(Qt::Key_Return) << QDate(2010, 3, 5) << QString();
    QTest::newRow("slashes") << "15/03/2010" << false << int(Qt::Key_Tab) << ides << QString();
    QTest::newRow("pasted") << "15.03.2010" << true << int(Qt::Key_Tab) << ides << QString();
    QTest::newRow("pasted with blanks")
        << " 15.03.2010 " << true << int(Qt::Key_Return) << ides << QString();
    // The x keystroke is expected to be dropped, leaving 15.03.2010 and the same date as the
    // 'dots' row.
    QTest::newRow("a letter is not taken")
        << "15.0x3.2010" << false << int(Qt::Key_Tab) << ides << QString();
    QTest::newRow("29 February of a leap year")
        << "29.2.2012" << false << int(Qt::Key_Tab) << QDate(2012, 2, 29) << QString();
    // A whole but impossible date is named in the message, padded to dd.MM.yyyy (1.13.2010 becomes
    // 01.13.2010). Unfinished text, such as a missing or two-digit year, gets the general hint
    // instead.
    QTest::newRow("31 February") << "31.02.2010" << false << int(Qt::Key_Tab) << QDate()
                                 << QStringLiteral("Data 31.02.2010 nu exista!");
    QTest::newRow("29 February of a common year")
        << "29022011" << false << int(Qt::Key_Return) << QDate()
        << QStringLiteral("Data 29.02.2011 nu exista!");
    QTest::newRow("month 13") << "1.13.2010" << false << int(Qt::Key_Tab) << QDate()
                              << QStringLiteral("Data 01.13.2010 nu exista!");
    QTest::newRow("no year") << "15.03" << false << int(Qt::Key_Tab) << QDate() << unfinished;
    QTest::newRow("two-digit year")
        << "15.03.10" << false << int(Qt::Key_Return) << QDate() << unfinished;
    // 31.12.1899 is one day before the range's first day.
    QTest::newRow("before the range")
        << "31.12.1899" << false << int(Qt::Key_Tab) << QDate()
        << QStringLiteral("Data trebuie sa fie intre 01.01.1900 si 31.12.2099!");
}

void DateFieldTest::typedDates()
{
    QFETCH(QString, keys);
    QFETCH(bool, pasted);
    QFETCH(int, leaveBy);
    QFETCH(QDate, taken);
    QFETCH(QString, balloon);
    Form form;
    QVERIFY(QTest::qWaitForWindowActive(&form.window));

    // A paste goes through the clipboard: typeInto with no keys only focuses and selects
    // everything, and Ctrl+V then replaces the selection.
    if (pasted) {
        QGuiApplication::clipboard()->setText(keys);
        typeInto(form.field, QString());
        QTest::keyClick(form.field, Qt::Key_V, Qt::ControlModifier);
    } else {
        typeInto(form.field, keys);
    }
    // Kept from before the leaving key, because a refusal must leave exactly this text in the
    // field.
    const QString typed = form.field->text();
    QTest::keyClick(form.field, Qt::Key(leaveBy));

    if (taken.isValid()) {
        QCOMPARE(form.field->date(), taken);
        // A taken date is shown again as dd.MM.yyyy, so 5.3.2010 reads 05.03.2010.
        QCOMPARE(form.field->text(), taken.toString(QStringLiteral("dd.MM.yyyy")));
        QVERIFY(form.feedback.problems().isEmpty());
    } else {
        // Refused: the field keeps its date and what was typed, and says why.
        QCOMPARE(form.field->date(), kHeld);
        QCOMPARE(form.field->text(), typed);
        QCOMPARE(form.feedback.problems().size(), 1);
        QCOMPARE(form.feedback.problems()[0].control.data(), form.field);
        QCOMPARE(form.feedback.problems()[0].text, balloon);
        // acceptTyped on the still-refused text returns false and leaves the date alone.
        QVERIFY(!form.field->acceptTyped());
        QCOMPARE(form.field->date(), kHeld);
    }
}

void DateFieldTest::dateTakenOnceWhileTyping()
{
    Form form;
    QVERIFY(QTest::qWaitForWindowActive(&form.window));
    // The spy records every dateChanged, with the new date as its first argument.
    QSignalSpy changes(form.field, &DateField::dateChanged);
    typeInto(form.field, QStringLiteral("15.03.2010"));
    // Taken as soon as it is whole, before the field is left; nothing on the way to it.
    QCOMPARE(changes.size(), 1);
    QCOMPARE(changes[0][0].toDate(), QDate(2010, 3, 15));
    QCOMPARE(form.field->date(), QDate(2010, 3, 15));
    QTest::keyClick(form.field, Qt::Key_Tab);
    QCOMPARE(changes.size(), 1);
    // Tab moves focus on to the next field without emitting a second dateChanged.
    QCOMPARE(QApplication::focusWidget(), form.next);

    // A date set from outside drops an unfinished text.
    typeInto(form.field, QStringLiteral("1.4"));
    // '1.4' is unfinished; setDate replaces it with the new date's text.
    form.field->setDate(QDate(2011, 5, 6));
    QCOMPARE(form.field->text(), QStringLiteral("06.05.2011"));
    // A date before the range is clamped to 01.01.1900, and no problem is reported.
    form.field->setDate(QDate(1800, 1, 1));
    QCOMPARE(form.field->date(), QDate(1900, 1, 1));
    QVERIFY(form.feedback.problems().isEmpty());
}

void DateFieldTest::arrowsAndCalendar()
{
    Form form;
    QVERIFY(QTest::qWaitForWindowActive(&form.window));
    form.field->setFocus();
    // Up and Down step one day at a time: 2020-01-01 becomes 2020-01-02, then two steps back cross
    // the year to 2019-12-31.
    QTest::keyClick(form.field, Qt::Key_Up);
    QCOMPARE(form.field->date(), QDate(2020, 1, 2));
    QTest::keyClick(form.field, Qt::Key_Down);
    QTest::keyClick(form.field, Qt::Key_Down);
    QCOMPARE(form.field->date(), QDate(2019, 12, 31));

    // F4 opens the calendar on the held date, limited to the field's range.
    QTest::keyClick(form.field, Qt::Key_F4);
    QCalendarWidget *calendar = form.field->calendar();
    QVERIFY(calendar->isVisible());
    QCOMPARE(calendar->selectedDate(), QDate(2019, 12, 31));
    QCOMPARE(calendar->maximumDate(), QDate(2099, 12, 31));
    calendar->setSelectedDate(QDate(2010, 3, 15));
    // Return goes to the calendar's focus proxy when it has one, since that inner widget holds the
    // keyboard focus.
    QWidget *days = calendar->focusProxy() ? calendar->focusProxy() : calendar;
    QTest::keyClick(days, Qt::Key_Return);
    QVERIFY(!calendar->isVisible());
    QCOMPARE(form.field->date(), QDate(2010, 3, 15));
    QCOMPARE(form.field->text(), QStringLiteral("15.03.2010"));
}

void DateFieldTest::periodDialogTakesTypedDates()
{
    ScriptedFeedback feedback;
    // choosePeriod shows the dialog modally, so its input is scripted through zero-delay timers
    // that fire inside that loop.
    TPerSelRap1 dialog(QDate(2024, 5, 15), feedback);
    QVERIFY(qobject_cast<DateField *>(dialog.Data0));
    QVERIFY(qobject_cast<DateField *>(dialog.Data1));
    QList<QDate> chosen;
    QTimer::singleShot(0, &dialog, [&] {
        typeInto(dialog.Data0, QStringLiteral("1.3.2024"));
        typeInto(dialog.Data1, QStringLiteral("15032024"));
        QTest::mouseClick(dialog.AmAles, Qt::LeftButton);
        // If AmAles did not close the dialog, reject ends the modal loop, so the test fails
        // instead of hanging.
        if (dialog.isVisible())
            dialog.reject();
    });
    QVERIFY(dialog.choosePeriod());
    QCOMPARE(dialog.firstDay(), QDate(2024, 3, 1));
    QCOMPARE(dialog.lastDay(), QDate(2024, 3, 15));

    // An impossible day keeps the dialog open, pointing at it.
    bool stayed = false;
    QTimer::singleShot(0, &dialog, [&] {
        // 2024 is a leap year, but February still has no 30th. The dialog stays up, reports on
        // Data1 and keeps the last day it had.
        typeInto(dialog.Data1, QStringLiteral("30.02.2024"));
        dialog.AmAles->click();
        stayed = dialog.isVisible();
        dialog.reject();
    });
    QVERIFY(!dialog.choosePeriod());
    QVERIFY(stayed);
    QCOMPARE(feedback.problems().size(), 1);
    QCOMPARE(feedback.problems()[0].control.data(), dialog.Data1);
    QCOMPARE(feedback.problems()[0].text, QStringLiteral("Data 30.02.2024 nu exista!"));
    QCOMPARE(dialog.lastDay(), QDate(2024, 3, 15));
}

QTEST_MAIN(DateFieldTest)
#include "date_field_test.moc"
