#include "shell/date_field.h"

#include "common/feedback.h"
#include "shell/balloon.h"

#include <QAction>
#include <QCalendarWidget>
#include <QKeyEvent>
#include <QLocale>
#include <QStyle>
#include <QValidator>

#include <algorithm>

namespace {

const QString kFormat = QStringLiteral("dd.MM.yyyy");

bool isSeparator(QChar c)
{
    return c == u'.' || c == u'/' || c == u'-' || c == u',';
}

// Blanks dropped, every separator written as "."; `cursor` follows the characters it stood after.
QString normalised(const QString &text, int *cursor = nullptr)
{
    QString out;
    out.reserve(text.size());
    int newCursor = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.isSpace())
            continue;
        out.append(isSeparator(c) ? QChar(u'.') : c);
        if (cursor && i < *cursor)
            ++newCursor;
    }
    if (cursor)
        *cursor = newCursor;
    return out;
}

bool allDigits(const QString &text)
{
    for (const QChar c : text)
        if (c < u'0' || c > u'9')
            return false;
    return true;
}

// Whether `text` (normalised) can still grow into a date: digits and at most two dots, no part
// longer than its place allows.
bool couldBecomeDate(const QString &text)
{
    const QStringList parts = text.split(u'.');
    if (parts.size() > 3)
        return false;
    for (const QString &part : parts)
        if (!allDigits(part))
            return false;
    if (parts.size() == 1)
        return parts[0].size() <= 8;
    return parts[0].size() <= 2 && parts[1].size() <= 2 &&
           (parts.size() < 3 || parts[2].size() <= 4);
}

// Lets in only what may become a date, so a stray letter never reaches the field; a complete
// date of the range is Acceptable, anything on the way to one Intermediate.
class DateTextValidator : public QValidator
{
public:
    explicit DateTextValidator(DateField *field) : QValidator(field), m_field(field) {}

    State validate(QString &input, int &pos) const override
    {
        input = normalised(input, &pos);
        if (!couldBecomeDate(input))
            return Invalid;
        const TypedDate typed = ReadTypedDate(input);
        return typed.reading == TypedDate::Complete && m_field->inRange(typed.date) ? Acceptable
                                                                                    : Intermediate;
    }

private:
    DateField *m_field;
};

} // namespace

TypedDate ReadTypedDate(const QString &text)
{
    const QString typed = normalised(text);
    QString day;
    QString month;
    QString year;
    if (typed.contains(u'.')) {
        const QStringList parts = typed.split(u'.');
        if (parts.size() != 3)
            return {};
        day = parts[0];
        month = parts[1];
        year = parts[2];
        if (day.isEmpty() || day.size() > 2 || month.isEmpty() || month.size() > 2)
            return {};
    } else {
        if (typed.size() != 8)
            return {};
        day = typed.left(2);
        month = typed.mid(2, 2);
        year = typed.mid(4);
    }
    if (year.size() != 4 || !allDigits(day) || !allDigits(month) || !allDigits(year))
        return {};
    const QDate date(year.toInt(), month.toInt(), day.toInt());
    if (date.isValid())
        return {TypedDate::Complete, date, {}};
    return {TypedDate::Impossible,
            {},
            day.rightJustified(2, u'0') + u'.' + month.rightJustified(2, u'0') + u'.' + year};
}

DateField::DateField(QWidget *parent) : DateField(QDate(2000, 1, 1), parent)
{
}

DateField::DateField(const QDate &date, QWidget *parent)
    : QLineEdit(parent), m_minimum(1752, 9, 14), m_maximum(9999, 12, 31)
{
    setValidator(new DateTextValidator(this));
    setMinimumWidth(fontMetrics().horizontalAdvance(QStringLiteral("00.00.00000")) + 40);
    // Typed dates are taken as they become complete, as a date editor does with the keyboard.
    connect(this, &QLineEdit::textEdited, this, &DateField::takeCompleteDate);

    m_calendar = new QCalendarWidget(this);
    m_calendar->setWindowFlags(Qt::Popup);
    // Month and day names in Romanian; the program's default locale stays C, so only the names
    // shown here change, never how a date or a number is written.
    m_calendar->setLocale(QLocale(QLocale::Romanian, QLocale::Romania));
    m_calendar->setFirstDayOfWeek(Qt::Monday);
    m_calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    m_calendar->hide();
    const auto pick = [this](const QDate &picked) {
        m_calendar->hide();
        setDate(picked);
        setFocus(Qt::PopupFocusReason);
        selectAll();
    };
    connect(m_calendar, &QCalendarWidget::clicked, this, pick);
    connect(m_calendar, &QCalendarWidget::activated, this, pick);

    QAction *open = addAction(QIcon::fromTheme(QStringLiteral("x-office-calendar"),
                                               style()->standardIcon(QStyle::SP_ArrowDown)),
                              QLineEdit::TrailingPosition);
    open->setToolTip(QStringLiteral("Calendar"));
    connect(open, &QAction::triggered, this, &DateField::showCalendar);

    setDate(date.isValid() ? date : QDate(2000, 1, 1));
}

QString DateField::shownText(const QDate &date)
{
    return date.toString(kFormat);
}

bool DateField::inRange(const QDate &date) const
{
    return date.isValid() && date >= m_minimum && date <= m_maximum;
}

void DateField::setDate(const QDate &date)
{
    if (!date.isValid())
        return;
    const QDate taken = std::clamp(date, m_minimum, m_maximum);
    setText(shownText(taken));
    if (taken == m_date)
        return;
    m_date = taken;
    Q_EMIT dateChanged(m_date);
}

void DateField::setMinimumDate(const QDate &date)
{
    setDateRange(date, std::max(date, m_maximum));
}

void DateField::setMaximumDate(const QDate &date)
{
    setDateRange(std::min(date, m_minimum), date);
}

void DateField::setDateRange(const QDate &minimum, const QDate &maximum)
{
    if (!minimum.isValid() || !maximum.isValid() || maximum < minimum)
        return;
    m_minimum = minimum;
    m_maximum = maximum;
    m_calendar->setDateRange(minimum, maximum);
    if (m_date.isValid() && !inRange(m_date))
        setDate(m_date);
}

void DateField::takeCompleteDate()
{
    const TypedDate typed = ReadTypedDate(QLineEdit::text());
    if (typed.reading != TypedDate::Complete || !inRange(typed.date) || typed.date == m_date)
        return;
    m_date = typed.date;
    Q_EMIT dateChanged(m_date);
}

bool DateField::acceptTyped()
{
    const QString typed = QLineEdit::text();
    if (typed == shownText(m_date))
        return true;
    const TypedDate reading = ReadTypedDate(typed);
    if (reading.reading == TypedDate::Impossible) {
        refuse(QStringLiteral("Data ") + reading.spelled + QStringLiteral(" nu exista!"));
        return false;
    }
    if (reading.reading == TypedDate::Unfinished) {
        refuse(
            QStringLiteral("Data incorecta! Scrieti ziua, luna si anul, de exemplu 15.03.2010."));
        return false;
    }
    if (!inRange(reading.date)) {
        refuse(QStringLiteral("Data trebuie sa fie intre ") + shownText(m_minimum) +
               QStringLiteral(" si ") + shownText(m_maximum) + u'!');
        return false;
    }
    setDate(reading.date);
    return true;
}

void DateField::refuse(const QString &text)
{
    if (m_feedback)
        m_feedback->showProblem(this, text);
    else
        ShowProblem(text, this);
}

void DateField::showCalendar()
{
    if (!isEnabled() || isReadOnly())
        return;
    const TypedDate typed = ReadTypedDate(QLineEdit::text());
    m_calendar->setSelectedDate(
        typed.reading == TypedDate::Complete && inRange(typed.date) ? typed.date : m_date);
    m_calendar->adjustSize();
    m_calendar->move(mapToGlobal(rect().bottomLeft()));
    m_calendar->show();
    m_calendar->setFocus(Qt::PopupFocusReason);
}

void DateField::keyPressEvent(QKeyEvent *event)
{
    const int key = event->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        if (!acceptTyped()) {
            event->accept();
            return;
        }
        selectAll();
        QLineEdit::keyPressEvent(event); // left unhandled, so a default button still answers
        return;
    }
    if (key == Qt::Key_F4 || (key == Qt::Key_Down && (event->modifiers() & Qt::AltModifier))) {
        showCalendar();
        return;
    }
    if ((key == Qt::Key_Up || key == Qt::Key_Down) && !isReadOnly()) {
        if (acceptTyped())
            setDate(m_date.addDays(key == Qt::Key_Up ? 1 : -1));
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void DateField::focusOutEvent(QFocusEvent *event)
{
    QLineEdit::focusOutEvent(event);
    if (!window()->isVisible()) {
        // The window closed without using what was typed: the field shows the date it holds.
        if (QLineEdit::text() != shownText(m_date))
            setText(shownText(m_date));
        return;
    }
    // Moving on with the keyboard finishes the date. A click elsewhere does not complain: it is
    // mostly a button, which checks the field itself (or cancels), and one complaint is enough;
    // the calendar, a menu or another program taking the focus leaves the text for later.
    switch (event->reason()) {
    case Qt::TabFocusReason:
    case Qt::BacktabFocusReason:
    case Qt::ShortcutFocusReason:
    case Qt::OtherFocusReason:
        // A text that is no date is refused with its own balloon; the focus moves on anyway.
        static_cast<void>(acceptTyped());
        break;
    default:
        break;
    }
}
