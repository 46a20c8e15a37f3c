// A second process for the concurrency tests: draws counters or appends rows one at a time,
// as a workstation sharing the data directory would.
//
// Usage: storage_worker <counters|append> <data dir> <count> <writer tag>
// The worker says "ready" on stdout once it is set up, then waits for one byte on stdin
// before it starts: the test releases both workers together, so their loops run at the
// same time instead of one finishing while the other is still starting.
#include "core/storage_error.h"
#include "storage/settings.h"
#include "storage/tables.h"

#include <QCoreApplication>
#include <QTextStream>
#include <QThread>
#include <cstdio>

namespace {

// A workstation does other work between two payments. Without that rest the process that
// has just released a lock is back for it before the waiter it woke gets to run, and the
// two take turns of dozens of steps instead of alternating.
constexpr unsigned long kRestMicroseconds = 1000;

void restBetweenSteps()
{
    QThread::usleep(kRestMicroseconds);
}

} // namespace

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
    if (mode != QStringLiteral("counters") && mode != QStringLiteral("append"))
        return 2;
    QTextStream out(stdout);
    try {
        const DataSettings settings(DataSource::fromText(dataDir));
        const Table<PaymentLine> table(DataSource::fromText(dataDir));
        out << "ready\n";
        out.flush();
        if (std::getchar() == EOF)
            return 3; // the test gave up before the start signal

        if (mode == QStringLiteral("counters")) {
            for (int i = 0; i < count; ++i) {
                out << settings.NextCounter(QStringLiteral("IDCHIT")) << '\n';
                restBetweenSteps();
            }
        } else {
            // Each row draws an id from the shared counters and is appended at once, as a
            // payment is, so the settings file's lock and the table's lock alternate.
            // IDCHIT names the writer and NRCHIT its step, so the file order shows who
            // wrote when; the drawn id goes in IDRATA.
            for (int i = 0; i < count; ++i) {
                PaymentLine line;
                line.IDCHIT = tag;
                line.IDRATA = settings.NextId(QStringLiteral("IDRATA"));
                line.NRCHIT = i;
                line.DOCJUS = QStringLiteral("Chitanta");
                line.SUMA = Amount(tag * 100000 + i);
                table.insert(line);
                restBetweenSteps();
            }
        }
    } catch (const StorageError &error) {
        QTextStream(stderr) << error.message() << '\n';
        return 1;
    }
    return 0;
}
