#pragma once

#include <QDate>
#include <QLineEdit>

class Feedback;
class QCalendarWidget;

// How a typed date reads. Blanks are ignored and "/", "-" or "," stand for ".", so
// "15.03.2010", "5.3.2010", "15/03/2010" and "15032010" all name the same day.
struct TypedDate
{
    enum Reading {
        Complete,   // a day of the calendar
        Unfinished, // not yet day, month and four-digit year
        Impossible  // day, month and year, but no such day (31.02.2010)
    };
    Reading reading = Unfinished;
    QDate date;      // when Complete
    QString spelled; // when Impossible: the day as "dd.MM.yyyy", for the refusal
};

TypedDate ReadTypedDate(const QString &text);

// A date field that takes a date typed the way the clerk writes it, day, month and year in that
// order, with or without dots, whole or with one-digit day and month, typed or pasted, and has a
// calendar under its button (or F4, Alt+Down). It keeps the date it last took: a complete date is
// taken as it is typed; anything else stays as typed and is refused with a balloon that says why,
// never replaced by some other day, when Enter is pressed, when the keyboard moves on, and when
// the window asks for the date (acceptTyped). Up and Down step one day.
class DateField : public QLineEdit
{
    Q_OBJECT
public:
    explicit DateField(QWidget *parent = nullptr);
    DateField(const QDate &date, QWidget *parent = nullptr);

    QDate date() const { return m_date; }
    // Shows `date` (brought into the range) as "dd.MM.yyyy", dropping whatever was typed.
    void setDate(const QDate &date);

    QDate minimumDate() const { return m_minimum; }
    QDate maximumDate() const { return m_maximum; }
    void setMinimumDate(const QDate &date);
    void setMaximumDate(const QDate &date);
    void setDateRange(const QDate &minimum, const QDate &maximum);

    // Where the refusals go; without it the program's balloon is shown directly.
    void setFeedback(Feedback *feedback) { m_feedback = feedback; }

    // Takes what is typed when it is a date of the range and returns true; otherwise shows at
    // the field why it is refused and returns false. A window calls it before it relies on
    // date(), since a button pressed by its shortcut does not take the focus from the field.
    [[nodiscard]] bool acceptTyped();

    void showCalendar();
    QCalendarWidget *calendar() const { return m_calendar; }

    // Whether `date` lies in the field's range.
    bool inRange(const QDate &date) const;

    // "dd.MM.yyyy", as the field shows a date it holds.
    static QString shownText(const QDate &date);

Q_SIGNALS:
    void dateChanged(const QDate &date);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    void takeCompleteDate();
    void refuse(const QString &text);

    QDate m_date;
    QDate m_minimum;
    QDate m_maximum;
    Feedback *m_feedback = nullptr;
    QCalendarWidget *m_calendar = nullptr;
};
