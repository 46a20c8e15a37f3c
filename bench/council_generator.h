#pragma once

#include "storage/data_source.h"

#include <QString>
#include <vector>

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
CouncilSummary GenerateCouncil(const DataSource &dataDir, const CouncilSize &size);

// The payment lines that go with `contracts` contracts at the density of a large council.
inline int PaymentLinesFor(int contracts)
{
    return contracts * 15;
}

// The data directory a benchmark works on: "--data=DIR" among `args` (taken out of them), else
// the environment's TARVELO_BENCH_DATA, else large-council beside the program. Needs the
// application object.
QString BenchDataDir(std::vector<char *> &args);

// Generates the large council into `dataDir` unless its Rate table already holds rows.
// Raises StorageError.
void EnsureLargeCouncil(const DataSource &dataDir);

// Copies `from` to `to`, replacing it, writable by its owner even when `from` is a resource.
// Raises StorageError.
void CopyWritable(const QString &from, const QString &to);

// Copies every file of the directory `from` into the directory `to`. Raises StorageError.
void CopyTables(const QString &from, const QString &to);
