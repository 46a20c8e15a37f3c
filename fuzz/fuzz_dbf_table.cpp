// A dBase table file from outside (a data folder, a restored archive): every row read through
// the typed tables, whose columns cover text, whole numbers, decimals, day numbers and dates.
#include "fuzz_support.h"

#include "core/storage_error.h"
#include "formats/dbf/record_map.h"
#include "storage/tables.h"

#include <QHash>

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

QString described(const Installment &row)
{
    return QStringLiteral("%1 %2 %3 %4")
        .arg(row.IDCON)
        .arg(row.IDRATA)
        .arg(row.RATAINI.value())
        .arg(row.DATARATA.value());
}

// Reads through the record maps. The map kept from the previous input may be stale in ways no
// header shows (the file is rewritten in place): it may then miss rows, but every row it gives
// must be a live row of the file holding the key. A map built afresh must give every row.
void readByKey(const QString &path)
{
    try {
        const auto table = Table<Installment>::inFile(path);
        QHash<qint64, QStringList> scanned;
        table.forEach([&](const Installment &row) { scanned[row.IDCON].append(described(row)); });
        int keys = 0;
        for (auto it = scanned.cbegin(); it != scanned.cend() && keys < 8; ++it, ++keys) {
            QStringList left = it.value();
            table.forEachByKey(&Installment::IDCON, it.key(), [&](const Installment &row) {
                if (!left.removeOne(described(row)))
                    fuzzFailure("a keyed read gave a row the file does not hold for that key");
            });
        }
        ForgetRecordMaps(path);
        for (auto it = scanned.cbegin(); it != scanned.cend() && keys-- > 0; ++it) {
            QStringList found;
            table.forEachByKey(&Installment::IDCON, it.key(),
                               [&](const Installment &row) { found.append(described(row)); });
            if (found != it.value())
                fuzzFailure("a keyed read from a new map disagrees with a scan");
        }
    } catch (const StorageError &) {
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
    readByKey(path);
    try {
        DbfTable(path).header();
    } catch (const StorageError &) {
    }
    return 0;
}
