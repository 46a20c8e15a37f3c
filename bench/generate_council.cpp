// generate_council <dataDir> [contracts]: writes a synthetic council into a data directory
// (25 yearly installments per contract, 15 payment lines per contract), for benchmarks and
// for trying the program on a large data set.

#include "council_generator.h"

#include "core/storage_error.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTextStream>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    const QStringList args = app.arguments();
    if (args.size() < 2 || args.size() > 3) {
        err << "usage: generate_council <dataDir> [contracts]   (default 20000)\n";
        return 2;
    }
    CouncilSize size;
    if (args.size() == 3) {
        bool ok = false;
        size.contracts = args[2].toInt(&ok);
        if (!ok || size.contracts < 1 || size.contracts > 1000000) {
            err << "contracts must be a whole number from 1 to 1000000\n";
            return 2;
        }
    }
    size.paymentLines = PaymentLinesFor(size.contracts);

    QElapsedTimer timer;
    timer.start();
    try {
        const CouncilSummary summary = GenerateCouncil(DataSource::folder(args[1]), size);
        out << summary.contracts << " contracts, " << summary.installments << " installments, "
            << summary.payments << " payments in " << summary.paymentLines
            << " payment lines written to " << args[1] << " in " << timer.elapsed() << " ms\n";
    } catch (const StorageError &error) {
        err << error.message() << '\n';
        return 1;
    }
    return 0;
}
