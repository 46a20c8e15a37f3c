/*
 * Converts between day numbers and QDate by counting days from a fixed day zero, and builds the
 * display text and the calendar-month arithmetic on that conversion.
 */
#include "core/day_number.h"

namespace {
const QDate kDayZero(1899, 12, 30);
}

DayNumber DayNumber::fromDate(const QDate &date)
{
    return DayNumber(kDayZero.daysTo(date));
}

QDate DayNumber::toDate() const
{
    return kDayZero.addDays(m_days);
}

QString DayText(DayNumber day)
{
    if (!day.isSet())
        return QStringLiteral("-");
    return day.toDate().toString(QStringLiteral("dd.MM.yyyy"));
}

DayNumber AddCalendarMonths(DayNumber day, int months)
{
    // QDate::addMonths clamps to the last day of a shorter month.
    return DayNumber::fromDate(day.toDate().addMonths(months));
}

int MonthsBetween(DayNumber later, DayNumber earlier)
{
    const QDate a = later.toDate();
    const QDate b = earlier.toDate();
    // Compares year*12+month values, so 15.01.2024 against 20.12.2023 gives 24289 - 24288 = 1.
    return (a.year() * 12 + a.month()) - (b.year() * 12 + b.month());
}
