// A second workstation for the server payment tests: records payments on one contract one
// after the other, as a clerk at the cash desk would, each accepting the document number the
// program proposes.
//
// Usage: payments_payment_worker <data source> <contract id> <count> <amount> <dd.MM.yyyy>
// The worker says "ready" on stdout once it is set up, then waits for one byte on stdin before
// its first payment: the test releases both workers together, so that their payments overlap.
// It prints each recorded payment's id on a line of its own; a box the program shows, a
// payment not recorded or a storage error ends it with a message on stderr and exit code 1.
#include "core/clock.h"
#include "core/storage_error.h"
#include "payments/payments.h"
#include "scripted_feedback.h"
#include "startup/program_state.h"
#include "storage/tables.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>
#include <cstdio>

namespace {

// A clerk does other work between two payments; without the rest, the process that has just
// committed is back for the locks before the other one wakes, and they take long turns.
constexpr unsigned long kRestMicroseconds = 2000;

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 6)
        return 2;
    const QString &source = args[1];
    const qint64 contractId = args[2].toLongLong();
    const int count = args[3].toInt();
    const Amount amount(args[4].toLongLong());
    const QDate date = QDate::fromString(args[5], QStringLiteral("dd.MM.yyyy"));
    if (!date.isValid() || count <= 0)
        return 2;

    QTextStream out(stdout);
    QTextStream err(stderr);
    QTemporaryDir machine;
    const FixedClock clock(QDateTime(date, QTime(10, 0)));
    ProgramState state(clock);
    state.places.programDir = machine.path();
    state.places.machineDir = machine.path();
    state.places.dataDir = DataSource::fromText(source);
    state.places.nonNetworkDataDir = machine.path();
    state.userIdentity = QStringLiteral("casier %1").arg(QCoreApplication::applicationPid());

    ScriptedFeedback feedback;
    feedback.setFailureHandler([&err](const QString &message) { err << message << '\n'; });
    const PaymentDialog acceptProposal = [amount](DayNumber, Amount, qint64 proposed) {
        return std::optional<PaymentInput>(
            PaymentInput{QStringLiteral("Chitanta"), proposed, amount});
    };
    try {
        const QList<Contract> found =
            Table<Contract>(DataSource::fromText(source)).selectByKey(&Contract::IDCON, contractId);
        if (found.size() != 1) {
            err << "no contract " << contractId << '\n';
            return 1;
        }
        const PenaltyRateTable rates = LoadPenaltyRates(DataSource::fromText(source));
        out << "ready\n";
        out.flush();
        if (std::getchar() == EOF)
            return 3; // the test gave up before the start signal

        for (int i = 0; i < count; ++i) {
            const qint64 paymentId = RecordPayment(
                state, found.first(), rates, DayNumber::fromDate(date), acceptProposal, feedback);
            if (paymentId <= 0 || !feedback.questions().isEmpty()) {
                err << "payment " << i << " not recorded";
                for (const ScriptedFeedback::Question &question : feedback.questions())
                    err << ": " << question.text;
                err << '\n';
                return 1;
            }
            out << paymentId << '\n';
            out.flush();
            QThread::usleep(kRestMicroseconds);
        }
    } catch (const StorageError &error) {
        err << error.message() << '\n';
        return 1;
    }
    return 0;
}
