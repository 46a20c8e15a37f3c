// A second process for the concurrency tests: draws counters or appends rows one at a time,
// as a workstation sharing the data directory would.
#include "storage/settings.h"
#include "storage/storage_error.h"
#include "storage/tables.h"

#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() < 5)
        return 2;
    const QString &mode = args[1];
    const QString &dataDir = args[2];
    const int count = args[3].toInt();
    const qint64 tag = args[4].toLongLong();
    QTextStream out(stdout);
    try {
        if (mode == QStringLiteral("counters")) {
            const DataSettings settings(dataDir);
            for (int i = 0; i < count; ++i)
                out << settings.NextCounter(QStringLiteral("IDCHIT")) << '\n';
        } else if (mode == QStringLiteral("append")) {
            const Table<PaymentLine> table(dataDir);
            for (int i = 0; i < count; ++i) {
                PaymentLine line;
                line.IDCHIT = tag;
                line.NRCHIT = i;
                line.DOCJUS = QStringLiteral("Chitanta");
                line.SUMA = tag * 100000 + i;
                table.insert(line);
            }
        } else {
            return 2;
        }
    } catch (const StorageError &error) {
        QTextStream(stderr) << error.message() << '\n';
        return 1;
    }
    return 0;
}
