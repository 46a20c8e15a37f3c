#pragma once

#include "formats/xls/template_filler.h"

#include <QString>

#include <functional>

class Clock;
class DataFolder;
class TerminalFeedback;

// Where a report made from the command line ends. The reports' logic saves a report in the
// temporary folder and hands it to an opener, as in the windows; here the opener only takes
// note of the file, which is then copied to --out (written aside and renamed into place, so a
// report already there survives a failure) and removed from the temporary folder.
class ReportDestination
{
public:
    explicit ReportDestination(QString out);
    ~ReportDestination();
    ReportDestination(const ReportDestination &) = delete;
    ReportDestination &operator=(const ReportDestination &) = delete;

    TExportXLSModel::Opener opener();

    // Puts the report in place; throws a CliFailure with why the report was not made (the
    // error the logic told `feedback`) or could not be written.
    void deliver(const TerminalFeedback &feedback);

private:
    QString m_out;
    QString m_produced;
};

// Runs the report's logic; a table error closes the filler and becomes the command's failure.
void RunReport(TExportXLSModel &filler, const std::function<void()> &work);

// What every report command does once its options are read: opens the data folder with its
// "today" from `clock`, runs `make` with the folder, a filler and the terminal's feedback, and
// puts the report at `out`.
using ReportMaker = std::function<void(DataFolder &, TExportXLSModel &, TerminalFeedback &)>;
void WriteReportFile(const QString &folder, const Clock &clock, int waitSeconds, const QString &out,
                     const ReportMaker &make);
