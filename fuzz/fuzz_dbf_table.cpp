// A dBase table file from outside (a data folder, a restored archive): every row read through
// the typed tables, whose columns cover text, whole numbers, decimals, day numbers and dates.
#include "fuzz_support.h"

#include "storage/storage_error.h"
#include "storage/tables.h"

namespace {

template <class Row> void readAll(const QString &path)
{
    try {
        const auto table = Table<Row>::inFile(path);
        qint64 rows = 0;
        table.forEach([&](const Row &) { ++rows; });
        if (table.count() != rows)
            fuzzFailure("two reads of one file disagree");
    } catch (const StorageError &) {
        // A damaged table is refused with a message: that is the expected outcome.
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString path = writeScratchFile(QStringLiteral("Tabela.DBF"), fuzzBytes(data, size));
    readAll<Contract>(path);
    readAll<Installment>(path);
    readAll<PenaltyRate>(path);
    readAll<LogEntry>(path);
    try {
        DbfTable(path).header();
    } catch (const StorageError &) {
    }
    return 0;
}
