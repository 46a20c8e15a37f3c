#pragma once

#include "file_helpers.h"
#include "storage/missing_tables.h"
#include "storage/settings.h"
#include "storage/tables.h"

#include <QDate>
#include <QTemporaryDir>

// The files of a council's data directory, written by the program's own table code: every
// table (the rate histories as shipped), `contracts` contracts from id `firstId` whose holders
// are named after `tag`, signed on `day` and paid once each that day, a change-log entry of that
// day, and the settings file with its counters past the ids used. Councils of different tags
// differ in their bytes.
inline Files CouncilFiles(const QString &tag, int contracts = 2, const QDate &day = {2026, 12, 1},
                          qint64 firstId = 1)
{
    QTemporaryDir dir;
    const DataSource data = DataSource::folder(dir.path());
    CreateMissingTables(data);
    QList<Contract> signed_;
    QList<Installment> due;
    QList<PaymentLine> paid;
    for (qint64 id = firstId; id < firstId + contracts; ++id) {
        Contract contract;
        contract.IDCON = id;
        contract.NRCON = id;
        contract.NUME = QStringLiteral("%1 %2").arg(tag).arg(id);
        contract.DATACON = DayNumber::fromDate(day);
        contract.ACTIV = QStringLiteral("DA");
        contract.NRRATE = 1; // its one installment below
        signed_.append(contract);
        Installment installment;
        installment.IDCON = id;
        installment.IDRATA = id;
        installment.NRRATA = 1;
        installment.DATARATA = DayNumber::fromDate(day);
        installment.DATAPEN = DayNumber::fromDate(day);
        installment.ULTIMA = DayNumber::fromDate(day);
        due.append(installment);
        PaymentLine payment;
        payment.IDCHIT = id;
        payment.IDCON = id;
        payment.IDRATA = id;
        payment.DOCJUS = QStringLiteral("Chitanta");
        payment.DATACHIT = DayNumber::fromDate(day);
        payment.NRCHIT = id;
        paid.append(payment);
    }
    if (!signed_.isEmpty()) {
        Table<Contract>(data).insert(signed_);
        Table<Installment>(data).insert(due);
        Table<PaymentLine>(data).insert(paid);
    }
    LogEntry entry;
    entry.IDLOG = 1;
    entry.DATAL = day;
    entry.ORA = QStringLiteral("10:00");
    entry.ACTIUNE = QStringLiteral("Pornire program ") + tag;
    Table<LogEntry>(data).insert(entry);
    const DataSettings settings(data);
    settings.SetCounter(QStringLiteral("IDCON"), QString::number(firstId + contracts));
    settings.SetCounter(QStringLiteral("IDRATA"), QString::number(firstId + contracts));
    settings.SetCounter(QStringLiteral("IDCHIT"), QString::number(firstId + contracts));
    settings.SetCounter(QStringLiteral("IDLOG"), QStringLiteral("2"));
    return filesOf(data.folderPath());
}
