/*
 * ReportDestination learns through the opener callback the path where TExportXLSModel produced its
 * file, and deliver copies that file onto --out through a SafeFile written aside and then removes
 * it. WriteReportFile sets the order: open the data folder, build the destination and the filler,
 * run the maker under RunReport, then deliver. If anything throws before deliver, the
 * destination's destructor removes the produced file, so no temporary report is left behind.
 */
#include "report_destination.h"

#include "cli_failure.h"
#include "core/storage_error.h"
#include "data_folder.h"
#include "platform/safe_file.h"
#include "terminal_feedback.h"

#include <QDir>
#include <QFile>

namespace {

// The copy goes in chunks of 1 MiB, so the report's size does not decide the memory used.
constexpr qint64 kCopyChunk = 1 << 20;

const QString kReportFailedText = QStringLiteral("Raportul nu poate fi realizat!");

// Copies `from` to `to` through a file written aside; the reason it could not, or empty.
QString copyInPlace(const QString &from, const QString &to)
{
    QFile source(from);
    if (!source.open(QIODevice::ReadOnly))
        return QStringLiteral("Nu pot citi fisierul %1: %2")
            .arg(QDir::toNativeSeparators(from), source.errorString());
    const QString usual = QStringLiteral("Nu pot scrie fisierul %1: %2");
    const QString what = QStringLiteral("Nu pot scrie raportul.");
    SafeFile target(to);
    if (!target.open())
        return target.message(usual, what);
    while (!source.atEnd()) {
        const QByteArray chunk = source.read(kCopyChunk);
        // An empty read before the end is a read error; the target is cancelled so that the part
        // written aside is not committed.
        if (chunk.isEmpty()) {
            target.cancel();
            return QStringLiteral("Nu pot citi fisierul %1: %2")
                .arg(QDir::toNativeSeparators(from), source.errorString());
        }
        if (target.write(chunk) != chunk.size())
            return target.message(usual, what);
    }
    if (!target.commit())
        return target.message(usual, what);
    return {};
}

} // namespace

ReportDestination::ReportDestination(QString out) : m_out(std::move(out))
{
}

ReportDestination::~ReportDestination()
{
    // The produced file is still recorded only when deliver never ran or stopped before its
    // removal, for example on an exception.
    if (!m_produced.isEmpty())
        QFile::remove(m_produced);
}

TExportXLSModel::Opener ReportDestination::opener()
{
    return [this](const QString &path) { m_produced = path; };
}

void ReportDestination::deliver(const TerminalFeedback &feedback)
{
    if (m_produced.isEmpty()) {
        // Without an error the logic found no free report name in the temporary folder.
        throw WorkFailed(feedback.lastError().isEmpty() ? kReportFailedText : feedback.lastError());
    }
    const QString why = copyInPlace(m_produced, m_out);
    // The temporary is removed whether or not the copy worked; clearing the path keeps the
    // destructor from removing it a second time.
    QFile::remove(m_produced);
    m_produced.clear();
    if (!why.isEmpty())
        throw WorkFailed(kReportFailedText + QLatin1Char(' ') + why);
}

void RunReport(TExportXLSModel &filler, const std::function<void()> &work)
{
    try {
        work();
    } catch (const StorageError &error) {
        // Only a StorageError is turned into a WorkFailed, after the filler is closed; any other
        // exception passes through as it is.
        filler.close();
        throw WorkFailed(error.message());
    }
}

void WriteReportFile(const QString &folder, const Clock &clock, int waitSeconds, const QString &out,
                     const ReportMaker &make)
{
    TerminalFeedback feedback(false);
    DataFolder data(folder, clock, feedback, waitSeconds);
    ReportDestination destination(out);
    TExportXLSModel filler(QString(), destination.opener());
    // The maker runs with the folder still open, and deliver runs only if it returns normally.
    RunReport(filler, [&] { make(data, filler, feedback); });
    destination.deliver(feedback);
}
