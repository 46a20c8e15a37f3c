// A program that restores an archive over a data directory and stops itself, as a kill would,
// when the restore reaches the step named on its command line; "none" lets it finish.
#include "admin/backup.h"
#include "common/feedback.h"
#include "startup/program_state.h"

#include <QCoreApplication>
#include <QDateTime>

#include <csignal>
#include <cstdio>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace {

class SilentFeedback final : public CountingFeedback
{
public:
    Answer mesaj(const QString &, const QString &, Buttons, MessageKind) override
    {
        return Answer::Ok;
    }
    void showProblem(QObject *, const QString &) override {}
};

[[noreturn]] void killSelf()
{
#ifdef Q_OS_WIN
    // The exit code QProcess::kill() gives on Windows, so the test sees a killed process.
    TerminateProcess(GetCurrentProcess(), 0xf291);
#else
    std::raise(SIGKILL);
#endif
    std::_Exit(9);
}

} // namespace

// backup_restore_worker <machine directory> <program directory> <data directory> <archive> <step>
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    if (arguments.size() != 6)
        return 2;
    Places places;
    places.machineDir = arguments[1];
    places.programDir = arguments[2];
    places.dataDir = DataSource::fromText(arguments[3]);
    places.nonNetworkDataDir = places.localDataDir();
    const QByteArray stopAt = arguments[5].toLatin1();
    SilentFeedback feedback;
    QString error;
    // A step named with a count ("fill-half:3") stops at its third passage.
    int passages = stopAt.contains(':') ? stopAt.mid(stopAt.indexOf(':') + 1).toInt() : 1;
    const QByteArray stopStep =
        stopAt.left(stopAt.indexOf(':') < 0 ? stopAt.size() : stopAt.indexOf(':'));
    const RestoreResult result =
        RestoreFromArchive(places, arguments[4], QDateTime::currentDateTime(), feedback, &error,
                           [&](const char *step) {
                               if (stopStep == step && --passages == 0)
                                   killSelf();
                           });
    if (result != RestoreResult::Restored) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    return 0;
}
