/*
 * Parses the ageing report's options and passes WriteReportFile a callback that fills the
 * spreadsheet with MakeAgeingReport from the opened folder's state. The clock made from --date
 * fixes the report day, while the output path and wait time are passed along unchanged.
 */
#include "cli_failure.h"
#include "cli_options.h"
#include "data_folder.h"
#include "formats/dbf/dbf_header.h"
#include "report_destination.h"
#include "reports/ageing_report.h"
#include "terminal_feedback.h"

// The arrears by age of the windows, made from the data folder's Vechime.xls by the same
// logic, as of --date (today without it), and written to --out.
int RunReportAgeing(const QStringList &arguments)
{
    CliOptions options(
        QStringLiteral("report ageing --data DIR [--date zz.ll.aaaa] --out FISIER.xls"),
        QStringLiteral("Datoriile pe vechime (Vechime.xls) la o data, ca din fereastra "
                       "programului."));
    options.addDataFolderOptions();
    options.addOption(QStringLiteral("date"), QStringLiteral("zz.ll.aaaa"),
                      QStringLiteral("ziua raportului (implicit azi)"));
    options.addOption(QStringLiteral("out"), QStringLiteral("FISIER.xls"),
                      QStringLiteral("unde se scrie raportul (inlocuit daca exista)"));
    // A false parse ends with ExitCode::Done before any data folder is opened.
    if (!options.parse(arguments))
        return int(ExitCode::Done);
    const QString folder = options.required(kDataOption);
    const QString out = options.required(QStringLiteral("out"));
    // Without --date, CommandClock gets a null QDate.
    const QDate day =
        options.isSet(QStringLiteral("date")) ? options.date(QStringLiteral("date")) : QDate();
    const std::unique_ptr<Clock> clock = CommandClock(day);
    const DbfStampClock stampClock(*clock);

    WriteReportFile(folder, *clock, options.waitSeconds(), out,
                    [](DataFolder &data, TExportXLSModel &filler, TerminalFeedback &feedback) {
                        // The day comes from the state's clock rather than from day, so it follows
                        // the clock handed to WriteReportFile.
                        MakeAgeingReport(data.state(), data.state().clock().todayNumber(), filler,
                                         feedback);
                    });
    return int(ExitCode::Done);
}
