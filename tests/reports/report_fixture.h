#pragma once

#include "storage/clock.h"
#include "storage/program_state.h"
#include "storage/tables.h"

#include <QTemporaryDir>
#include <memory>

// A data directory of empty tables, with the shipped templates and a fixed clock, for the
// report tests. Rows are added by each test.
struct ReportFixture
{
    ReportFixture();

    static DayNumber day(int d, int m, int y) { return DayNumber::fromDate(QDate(y, m, d)); }
    void setToday(int d, int m, int y);

    void addContract(qint64 id, const QString &name, const QString &cnp, const QString &rol,
                     DayNumber stopPen = kNoStopDate);
    void addPenaltyRate(DayNumber from, double perDay, double perMonth = 0);
    // One installment numbered 1, RATAINI = RATACALC = `amount`; IDRATA counts on per process.
    void addInstallment(qint64 idcon, DayNumber imposed, DayNumber penaltyFrom, DayNumber last,
                        qint64 amount, qint64 paid, qint64 penaltyLeft) const;
    // One payment line, its IDRATA ten times its IDCHIT.
    void addPayment(qint64 idchit, qint64 idcon, const QString &doc, DayNumber day, qint64 number,
                    qint64 sum, qint64 penalty) const;

    QTemporaryDir dir;
    FixedClock clock{QDateTime(QDate(2024, 5, 15), QTime(10, 0))};
    ProgramState state{clock};
};
