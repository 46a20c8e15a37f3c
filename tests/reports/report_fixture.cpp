#include "report_fixture.h"

#include "storage/startup_steps.h"

#include <QDir>

ReportFixture::ReportFixture()
{
    state.places.programDir = dir.path();
    state.places.machineDir = dir.filePath(QStringLiteral("machine"));
    state.places.dataDir = dir.filePath(QStringLiteral("Data"));
    state.places.nonNetworkDataDir = state.places.dataDir;
    QDir().mkpath(state.places.dataDir);
    QDir().mkpath(state.places.machineDir);
    Table<Contract>(state.places.dataDir).create();
    Table<Installment>(state.places.dataDir).create();
    Table<PaymentLine>(state.places.dataDir).create();
    Table<PenaltyRate>(state.places.dataDir).create();
    Table<InflationRate>(state.places.dataDir).create();
    DeployFiles(state.places);
}

void ReportFixture::setToday(int d, int m, int y)
{
    clock.set(QDateTime(QDate(y, m, d), QTime(10, 0)));
}

void ReportFixture::addContract(qint64 id, const QString &name, const QString &cnp,
                                const QString &rol, DayNumber stopPen)
{
    Contract c;
    c.IDCON = id;
    c.NRCON = id;
    c.NUME = name;
    c.CNP = cnp;
    c.ROL = rol;
    c.StopPen = stopPen;
    c.ACTIV = QStringLiteral("DA");
    Table<Contract>(state.places.dataDir).insert(c);
}

void ReportFixture::addPenaltyRate(DayNumber from, double perDay, double perMonth)
{
    static qint64 id = 0;
    PenaltyRate r;
    r.IDP = ++id;
    r.DATASTAB = from;
    r.PEZI = perDay;
    r.PELUNA = perMonth;
    Table<PenaltyRate>(state.places.dataDir).insert(r);
}
