/*
 * Console entry point: it builds the program state from the program and machine directories, a
 * system clock and the user identity, then reports any network-work problem on stderr. Local data
 * is prepared only outside network work, with each problem printed. It then prints the working
 * mode and data directory and exits with 0, or with 1 when a StorageError is thrown.
 */
#include "platform/machine_paths.h"
#include "platform/user_identity.h"
#include "storage/startup_steps.h"
#include "storage/storage_error.h"

#include <QCoreApplication>
#include <QTextStream>

namespace {

class ConsoleObserver final : public StartupObserver
{
public:
    // Each startup status goes to stdout as its own line, flushed by Qt::endl.
    void status(const QString &text) override { QTextStream(stdout) << text << Qt::endl; }
};

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Tarvelo"));
    QTextStream out(stdout);
    QTextStream err(stderr);

    const SystemClock clock;
    try {
        ProgramState state =
            PrepareProgramState(ProgramDirectory(), MachineDirectory(), clock, UserIdentity());
        // A network-work problem is only reported; the run goes on.
        if (const QString problem = DecideNetworkWork(state.places); !problem.isEmpty())
            err << kServerErrorHeading << ": " << problem << Qt::endl;
        ConsoleObserver observer;
        if (!state.places.isNetworkWork()) {
            for (const QString &problem : PrepareLocalData(state, observer))
                err << problem << Qt::endl;
        }
        out << WorkingModeText(state.places) << Qt::endl
            << "Datele sunt pregatite in " << state.places.dataDir
            << "; ferestrele programului nu sunt inca gata, asa ca Tarvelo se inchide." << Qt::endl;
    } catch (const StorageError &error) {
        err << error.message() << Qt::endl;
        return 1;
    }
    return 0;
}
