/*
 * Reads the council's own details from section CONST of the data settings and checks that the ones
 * a receipt prints are filled in. ReadCouncilData fills a CouncilData from one DataSettings, and
 * isComplete judges that result without reading anything again.
 */
#include "common/council_data.h"

#include "common/list_helpers.h"
#include "storage/settings.h"

bool CouncilData::isComplete() const
{
    // A field of blanks only counts as missing; the county is not checked, since an unknown
    // position already reads as empty.
    for (const QString *field : {&name, &fiscalCode, &address, &receiptSeries}) {
        if (field->trimmed().isEmpty())
            return false;
    }
    return true;
}

CouncilData ReadCouncilData(const DataSource &dataDir)
{
    const DataSettings settings(dataDir);
    CouncilData council;
    // A position outside the list reads as no county, as the receipt has always printed it.
    const qint64 countyPosition =
        settings.ReadDataNumber(kConstSection, QStringLiteral("JUDET")).wholePart();
    // QList::value gives an empty string for any position outside the list, negative ones
    // included, so a missing or stray JUDET never fails the read.
    council.county = ContractCounties().value(countyPosition);
    council.name = settings.ReadDataSetting(kConstSection, QStringLiteral("COMUNA"));
    council.fiscalCode = settings.ReadDataSetting(kConstSection, kCouncilFiscalCodeKey);
    council.address = settings.ReadDataSetting(kConstSection, kCouncilAddressKey);
    council.receiptSeries = settings.ReadDataSetting(kConstSection, kReceiptSeriesKey);
    return council;
}
