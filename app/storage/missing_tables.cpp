/*
 * Creates each absent table of a data source in a fixed order, using the exists and create calls
 * of Table<Row>.
 */
#include "storage/missing_tables.h"

#include "storage/default_rates.h"
#include "storage/tables.h"

namespace {

template <class Row> bool createIfMissing(const DataSource &dataDir)
{
    const Table<Row> table(dataDir);
    if (table.exists())
        return false;
    table.create();
    return true;
}

} // namespace

void CreateMissingTables(const DataSource &dataDir)
{
    createIfMissing<LogEntry>(dataDir);
    createIfMissing<Contract>(dataDir);
    createIfMissing<Installment>(dataDir);
    createIfMissing<PaymentLine>(dataDir);
    // Shipped rates go only into a table that was created just now; an existing table, even an
    // empty one, is left as it is.
    if (createIfMissing<PenaltyRate>(dataDir))
        InsertDefaultPenaltyRates(dataDir);
    if (createIfMissing<InflationRate>(dataDir))
        InsertDefaultInflationRates(dataDir);
    createIfMissing<RateSnapshot>(dataDir);
}
