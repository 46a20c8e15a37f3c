// Runs SaveToArchive on a data directory for the interrupted-backup test, saying on its
// output when the archive has begun to be written so the test can kill it right there.
#include "admin/backup.h"
#include "common/feedback.h"
#include "startup/program_state.h"

#include <QCoreApplication>

#include <cstdio>

namespace {

class OutputFeedback final : public CountingFeedback
{
public:
    Answer mesaj(const QString &heading, const QString &text, Buttons, MessageKind) override
    {
        std::fprintf(stderr, "%s: %s\n", qPrintable(heading), qPrintable(text));
        return Answer::Ok;
    }
    void showProblem(QObject *, const QString &) override {}
    void setProgressPosition(int position) override
    {
        CountingFeedback::setProgressPosition(position);
        // The first member is in the archive file once the second one is under way.
        if (!m_told && position >= 1 && progressText() == QStringLiteral("Salvez datele...")) {
            m_told = true;
            std::fputs("writing\n", stdout);
            std::fflush(stdout);
        }
    }

private:
    bool m_told = false;
};

} // namespace

// backup_save_helper <machine directory> <data directory> <archive>
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    if (arguments.size() != 4)
        return 2;
    Places places;
    places.machineDir = arguments[1];
    places.dataDir = DataSource::fromText(arguments[2]);
    places.nonNetworkDataDir = arguments[2];
    ArchiveOptions options;
    options.threads = 1;
    OutputFeedback feedback;
    return SaveToArchive(places, arguments[3], feedback, options) ? 0 : 1;
}
