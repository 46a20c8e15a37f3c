/*
 * Builds a report test's world in a temporary folder. The constructor points every place at that
 * folder, picks the data source, creates the five tables empty and deploys the templates. The add
 * methods then insert one row each, and setToday moves the fixed clock the state was built with.
 * On a server run the constructor also makes the schema and names the server in the machine
 * settings.
 */
#include "report_fixture.h"

#include "startup/startup_steps.h"
#include "storage/server/server_schema.h"
#include "storage/settings.h"
#include "test_data_source.h"

#include <QDir>

ReportFixture::ReportFixture()
{
    // Every other place is derived from the temporary folder, so each fixture starts from nothing
    // and leaves nothing behind.
    state.places.programDir = dir.path();
    state.places.machineDir = dir.filePath(QStringLiteral("machine"));
    // The templates stay files in the folder whichever backend holds the tables.
    state.places.nonNetworkDataDir = dir.filePath(QStringLiteral("Data"));
    state.places.dataDir = TestDataSource(state.places.nonNetworkDataDir);
    QDir().mkpath(state.places.machineDir);
    if (TestsOnServer()) {
        EnsureServerSchema(state.places.dataDir.text());
        // A program started in the fixture's folder works on the same server, as the clerk's
        // does once the administration named it.
        MachineSettings(state.places.machineDir)
            .WriteMachineSetting(kDatabaseServerSetting, state.places.dataDir.text());
    }
    // The tables start empty, so a report sees only the rows a test inserted.
    Table<Contract>(state.places.dataDir).create();
    Table<Installment>(state.places.dataDir).create();
    Table<PaymentLine>(state.places.dataDir).create();
    Table<PenaltyRate>(state.places.dataDir).create();
    Table<InflationRate>(state.places.dataDir).create();
    DeployFiles(state.places);
}

void ReportFixture::setToday(int d, int m, int y)
{
    // The arguments come day, month, year, the reverse of QDate's order. Reports then run at 10:00
    // on that day.
    clock.set(QDateTime(QDate(y, m, d), QTime(10, 0)));
}

void ReportFixture::addContract(qint64 id, const QString &name, const QString &cnp,
                                const QString &rol, DayNumber stopPen)
{
    Contract c;
    c.IDCON = id;
    // The contract number equals its id, so a test names a contract by one number.
    c.NRCON = id;
    c.NUME = name;
    c.CNP = cnp;
    c.ROL = rol;
    c.StopPen = stopPen;
    // Every contract added here is active.
    c.ACTIV = QStringLiteral("DA");
    Table<Contract>(state.places.dataDir).insert(c);
}

void ReportFixture::addPenaltyRate(DayNumber from, double perDay, double perMonth)
{
    // The counter is static, so IDP keeps rising across fixtures in one process. After addCouncil
    // added two rates, the next test's first rate gets 3.
    static qint64 id = 0;
    PenaltyRate r;
    r.IDP = ++id;
    r.DATASTAB = from;
    r.PEZI = perDay;
    r.PELUNA = perMonth;
    Table<PenaltyRate>(state.places.dataDir).insert(r);
}

void ReportFixture::addInstallment(qint64 idcon, DayNumber imposed, DayNumber penaltyFrom,
                                   DayNumber last, qint64 amount, qint64 paid,
                                   qint64 penaltyLeft) const
{
    static qint64 id = 0;
    Installment r;
    r.IDCON = idcon;
    r.IDRATA = ++id;
    r.NRRATA = 1;
    r.DATARATA = imposed;
    r.DATAPEN = penaltyFrom;
    r.ULTIMA = last;
    // The initial and the calculated value are the same, so no recalculation shows in the reports.
    r.RATAINI = Amount(amount);
    r.RATACALC = Amount(amount);
    r.ACHITAT = Amount(paid);
    r.PENALREST = Amount(penaltyLeft);
    Table<Installment>(state.places.dataDir).insert(r);
}

void ReportFixture::addPayment(qint64 idchit, qint64 idcon, const QString &doc, DayNumber day,
                               qint64 number, qint64 sum, qint64 penalty) const
{
    PaymentLine p;
    p.IDCHIT = idchit;
    p.IDCON = idcon;
    // For example, payment 6 carries IDRATA 60.
    p.IDRATA = idchit * 10;
    p.DOCJUS = doc;
    p.DATACHIT = day;
    p.NRCHIT = number;
    p.SUMA = Amount(sum);
    p.PENAL = Amount(penalty);
    Table<PaymentLine>(state.places.dataDir).insert(p);
}
