#pragma once

#include <QDate>
#include <QString>
#include <compare>

// A calendar date stored as the whole number of days since 30 December 1899 (day 0).
// Tables keep dates this way in DECIMAL(6,0) columns.
class DayNumber
{
public:
    constexpr DayNumber() = default;
    constexpr explicit DayNumber(qint64 days) : m_days(days) {}

    static DayNumber fromDate(const QDate &date);
    QDate toDate() const;

    constexpr qint64 value() const { return m_days; }
    // Day numbers below 100 (days of 1899 and early 1900) were never set: the tables hold 0
    // or a small number where a date was left empty.
    constexpr bool isSet() const { return m_days >= 100; }
    constexpr DayNumber plusDays(qint64 days) const { return DayNumber(m_days + days); }
    constexpr qint64 daysSince(DayNumber earlier) const { return m_days - earlier.m_days; }

    friend constexpr auto operator<=>(DayNumber, DayNumber) = default;

private:
    qint64 m_days = 0;
};

// Contract.StopPen holds this when no stop date is set (13.10.2173).
inline constexpr DayNumber kNoStopDate{99999};

// "dd.MM.yyyy", or "-" for day numbers below 100 (dates that were never set).
QString DayText(DayNumber day);

// The same day `months` calendar months later, on the month's last day when it is shorter
// (31.01 plus one month is 28.02 or 29.02).
DayNumber AddCalendarMonths(DayNumber day, int months);

// Whole calendar months between the months of two dates; the days play no part
// (31.03 to 01.04 is one month, 01.03 to 31.03 none).
int MonthsBetween(DayNumber later, DayNumber earlier);
