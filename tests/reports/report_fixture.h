#pragma once

#include "core/clock.h"
#include "startup/program_state.h"
#include "storage/server/server_connection.h"
#include "storage/server/server_rows.h"
#include "storage/tables.h"
#include "test_data_source.h"

#include <QFile>

#include <QTemporaryDir>
#include <memory>

// Empty tables, in a data folder or (the test's "_server" run) a schema on the test cluster,
// with the shipped templates in the folder and a fixed clock, for the report tests. Rows are
// added by each test.
struct ReportFixture
{
    ReportFixture();
    // A connection left open per fixture would use up the cluster's connections.
    ~ReportFixture() { ServerConnection::forget(state.places.dataDir.text()); }
    ReportFixture(const ReportFixture &) = delete;
    ReportFixture &operator=(const ReportFixture &) = delete;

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

    // Makes a table unreadable under the program's feet: its file overwritten with bytes that
    // are no table, or on a server the table dropped.
    template <class Row> void breakTable() const
    {
        if (TestsOnServer()) {
            ServerConnection::forSource(state.places.dataDir.text())
                .exec("DROP TABLE " + ServerRows<Row>::name());
            return;
        }
        QFile file(Table<Row>(state.places.dataDir).path());
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
            file.write("not a table") != 11)
            qFatal("Cannot overwrite %s", qPrintable(file.fileName()));
    }

    QTemporaryDir dir;
    FixedClock clock{QDateTime(QDate(2024, 5, 15), QTime(10, 0))};
    ProgramState state{clock};
};
