#pragma once

// The tables a payment touches, in a data folder or (the test's "_server" run) a schema on the
// test cluster, a fixed clock and a contract whose installments the test lays out. The files
// that go with the data (the receipt's template) stay in the folder.

#include "amount_compare.h"
#include "core/clock.h"
#include "payments/penalty.h"
#include "startup/program_state.h"
#include "startup/startup_steps.h"
#include "storage/server/server_connection.h"
#include "storage/server/server_rows.h"
#include "storage/server/server_schema.h"
#include "storage/tables.h"
#include "test_data_source.h"

#include <QTemporaryDir>
#include <QtTest>

inline DayNumber day(const char *text)
{
    const QDate date = QDate::fromString(QString::fromLatin1(text), QStringLiteral("dd.MM.yyyy"));
    Q_ASSERT(date.isValid());
    return DayNumber::fromDate(date);
}

// One installment as laid out by a test: value, paid so far, unpaid penalty kept, dates.
struct Due
{
    const char *imposed; // DATARATA; DATAPEN and ULTIMA are the same day unless given
    qint64 value;        // RATAINI and RATACALC
    qint64 paid = 0;
    qint64 penaltyKept = 0;
    const char *penaltyFrom = nullptr;
};

class PaymentsFixture
{
public:
    explicit PaymentsFixture(const char *today = "10.05.2016")
        : m_clock(
              QDateTime(QDate::fromString(QString::fromLatin1(today), QStringLiteral("dd.MM.yyyy")),
                        QTime(9, 30)))
    {
        Q_ASSERT(m_dir.isValid());
        QDir(m_dir.path()).mkpath(QStringLiteral("Data"));
        QDir(m_dir.path()).mkpath(QStringLiteral("Machine"));
        m_state.places.programDir = m_dir.path();
        m_state.places.nonNetworkDataDir = m_dir.path() + QStringLiteral("/Data");
        m_state.places.dataDir = TestDataSource(m_state.places.nonNetworkDataDir);
        m_state.places.machineDir = m_dir.path() + QStringLiteral("/Machine");
        m_state.userIdentity = QStringLiteral("casier");
        if (TestsOnServer())
            EnsureServerSchema(dataDir().text());
        CreateMissingTables(dataDir());
        // Rates only where a test asks for them, so penalties are what the test lays out.
        Table<PenaltyRate>(dataDir()).remove({});
        Table<InflationRate>(dataDir()).remove({});
        Table<LogEntry>(dataDir()).remove({});

        m_contract.IDCON = 7;
        m_contract.NRCON = 112;
        m_contract.DATACON = day("02.03.2010");
        m_contract.NRRATE = 10;
        m_contract.NUME = QStringLiteral("Popescu Ion");
        m_contract.CNP = QStringLiteral("1800101223344");
        m_contract.ROL = QStringLiteral("R-55");
        m_contract.ADRESA = QStringLiteral("Str. Morii 4");
        m_contract.LOC = QStringLiteral("Barcanesti");
        m_contract.JUD = QStringLiteral("PRAHOVA");
        Table<Contract>(dataDir()).insert(m_contract);
    }

    // A connection left open per fixture would use up the cluster's connections.
    ~PaymentsFixture() { ServerConnection::forget(dataDir().text()); }
    PaymentsFixture(const PaymentsFixture &) = delete;
    PaymentsFixture &operator=(const PaymentsFixture &) = delete;

    // The data source: a folder, or a server's URI.
    const DataSource &dataDir() const { return m_state.places.dataDir; }
    // Where the receipt's template and the other files of the data are.
    QString filesDir() const { return m_state.places.dataFilesDir(); }
    const ProgramState &state() const { return m_state; }
    const Contract &contract() const { return m_contract; }
    Contract &contract() { return m_contract; }

    // Installments 1, 2, ... of the contract, IDRATA 100 + NRRATA.
    void setSchedule(const QList<Due> &schedule) const
    {
        Table<Installment>(dataDir()).remove({});
        QList<Installment> rows;
        qint64 number = 0;
        for (const Due &due : schedule) {
            Installment row;
            row.IDCON = m_contract.IDCON;
            row.NRRATA = ++number;
            row.IDRATA = 100 + number;
            row.DATARATA = day(due.imposed);
            row.DATAPEN = due.penaltyFrom ? day(due.penaltyFrom) : row.DATARATA;
            row.ULTIMA = row.DATAPEN;
            row.RATAINI = Amount(due.value);
            row.RATACALC = Amount(due.value);
            row.ACHITAT = Amount(due.paid);
            row.PENALREST = Amount(due.penaltyKept);
            rows.append(row);
        }
        Table<Installment>(dataDir()).insert(rows);
    }

    void setPenaltyRates(const QList<PenaltyRateTable::Row> &rates) const
    {
        Table<PenaltyRate>(dataDir()).remove({});
        QList<PenaltyRate> rows;
        qint64 id = 0;
        for (const auto &rate : rates)
            rows.append({++id, rate.DATASTAB, rate.PEZI, rate.PELUNA});
        Table<PenaltyRate>(dataDir()).insert(rows);
    }

    QList<Installment> installments() const
    {
        return Table<Installment>(dataDir()).select(
            {}, [](const Installment &a, const Installment &b) { return a.NRRATA < b.NRRATA; });
    }
    QList<PaymentLine> paymentLines() const { return Table<PaymentLine>(dataDir()).select(); }
    QList<RateSnapshot> snapshots() const { return Table<RateSnapshot>(dataDir()).select(); }
    QStringList logTexts() const
    {
        QStringList texts;
        for (const LogEntry &entry : Table<LogEntry>(dataDir()).select())
            texts.append(entry.ACTIUNE);
        return texts;
    }

    // Takes a table away under the program's feet: its file, or its table on the server.
    template <class Row> void dropTable() const
    {
        if (TestsOnServer())
            ServerConnection::forSource(dataDir().text())
                .exec("DROP TABLE " + ServerRows<Row>::name());
        else
            QVERIFY(QFile::remove(Table<Row>(dataDir()).path()));
    }

private:
    QTemporaryDir m_dir;
    FixedClock m_clock;
    ProgramState m_state{m_clock};
    Contract m_contract;
};

// Every column of two installment lists, for restores that must give back what was there.
inline bool sameInstallments(const QList<Installment> &a, const QList<Installment> &b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        const Installment &x = a[i];
        const Installment &y = b[i];
        if (x.IDCON != y.IDCON || x.IDRATA != y.IDRATA || x.NRRATA != y.NRRATA ||
            x.DATARATA != y.DATARATA || x.DATAPEN != y.DATAPEN || x.ULTIMA != y.ULTIMA ||
            x.RATAINI != y.RATAINI || x.RATACALC != y.RATACALC || x.ACHITAT != y.ACHITAT ||
            x.PENALREST != y.PENALREST)
            return false;
    }
    return true;
}
