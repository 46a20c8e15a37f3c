#pragma once

#include "core/day_number.h"

#include <QDateTime>

// Every "today" and "now" of the program comes from one clock, so that tests can stand on
// any date (penalties, schedules, weekly packing and backup names depend on it).
class Clock
{
public:
    virtual ~Clock() = default;
    virtual QDateTime now() const = 0;

    QDate today() const { return now().date(); }
    DayNumber todayNumber() const { return DayNumber::fromDate(today()); }
};

class SystemClock final : public Clock
{
public:
    QDateTime now() const override { return QDateTime::currentDateTime(); }
};

class FixedClock final : public Clock
{
public:
    explicit FixedClock(QDateTime now) : m_now(std::move(now)) {}
    QDateTime now() const override { return m_now; }
    void set(QDateTime now) { m_now = std::move(now); }

private:
    QDateTime m_now;
};
