#pragma once

#include "storage/tables.h"

#include <QDate>
#include <QString>

// An active contract numbered `id`, signed on 01.02.2019, at `adresa` (whose first part names
// its village), for the tests of what is chosen by village.
inline void AddAddressedContract(const QString &dataDir, qint64 id, const QString &name,
                                 const QString &adresa)
{
    Contract c;
    c.IDCON = id;
    c.NRCON = id;
    c.DATACON = DayNumber::fromDate(QDate(2019, 2, 1));
    c.NUME = name;
    c.CNP = QString::number(1700000000000 + id);
    c.ADRESA = adresa;
    c.ACTIV = QStringLiteral("DA");
    Table<Contract>(DataSource::fromText(dataDir)).insert(c);
}
