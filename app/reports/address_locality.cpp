/*
 * Derives a holder's locality from ADRESA and LOC, and gathers the distinct localities of all
 * contracts.
 */
#include "reports/address_locality.h"

#include "storage/tables.h"

#include <QSet>

#include <algorithm>

QString AddressLocality(const QString &adresa, const QString &loc)
{
    // "Bradu, str. Morii 4" gives "Bradu"; ", str. Morii" with LOC "Bradu" gives "Bradu"; "str.
    // Morii 4" with an empty LOC gives the whole trimmed text.
    const qsizetype comma = adresa.indexOf(QLatin1Char(','));
    if (comma >= 0) {
        const QString before = adresa.left(comma).trimmed();
        if (!before.isEmpty())
            return before;
    }
    const QString place = loc.trimmed();
    // With a comma present, an empty LOC yields an empty locality rather than the street part
    // after the comma.
    if (!place.isEmpty() || comma >= 0)
        return place;
    return adresa.trimmed();
}

QStringList ContractLocalities(const DataSource &dataDir)
{
    QStringList localities;
    QSet<QString> seen;
    Table<Contract>(dataDir).forEach([&](const Contract &contract) {
        const QString locality = AddressLocality(contract.ADRESA, contract.LOC);
        // The case-folded key makes "BRADU" and "Bradu" count once, keeping the spelling met
        // first.
        if (!locality.isEmpty() && !seen.contains(locality.toCaseFolded())) {
            seen.insert(locality.toCaseFolded());
            localities.append(locality);
        }
    });
    std::sort(localities.begin(), localities.end(), [](const QString &a, const QString &b) {
        return a.compare(b, Qt::CaseInsensitive) < 0;
    });
    return localities;
}

bool SameLocality(const QString &a, const QString &b)
{
    return a.trimmed().compare(b.trimmed(), Qt::CaseInsensitive) == 0;
}
