#pragma once

#include <QString>

// How much a generated council holds. A payment line is one Chitante row; a payment may
// give one or two of them.
struct CouncilSize
{
    int contracts = 20000;
    int installmentsPerContract = 25;
    int paymentLines = 300000;
};

struct CouncilSummary
{
    qint64 contracts = 0;
    qint64 installments = 0;
    qint64 payments = 0;
    qint64 paymentLines = 0;
};

// Adds a synthetic council to the tables of `dataDir` (made first when missing), through the
// table layer the program itself uses. Identifiers come from the counters of TVLO.set, which
// are left past the last one used, so the program can go on adding contracts and payments to
// the result. The same size given to the same starting directory always gives the same rows.
// Raises StorageError.
CouncilSummary GenerateCouncil(const QString &dataDir, const CouncilSize &size);

// The payment lines that go with `contracts` contracts at the density of a large council.
inline int PaymentLinesFor(int contracts)
{
    return contracts * 15;
}
