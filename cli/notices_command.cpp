/*
 * The options are read and checked before the data folder is opened, so a wrong command line fails
 * without waiting for the folder. The clock that CommandClock makes from --date serves both the
 * calculation's day and the DbfStampClock kept for the whole run. Villages come from a comma list,
 * and the notices logic receives the day, the minimum as an Amount and that list together.
 */
#include "cli_failure.h"
#include "cli_options.h"
#include "data_folder.h"
#include "formats/dbf/dbf_header.h"
#include "reports/payment_notices.h"
#include "terminal_feedback.h"

#include <QDir>
#include <QFileInfo>
#include <QTextStream>

// The payment notices of the windows, made by the same logic from the data folder's
// ModelInstiintare.rtf as of --date (today without it) and written to --out. The count goes to
// stdout; when nobody owes enough nothing is written, and the command fails so that a timer's
// run does not send on an older --out.
int RunNotices(const QStringList &arguments)
{
    CliOptions options(QStringLiteral("notices --data DIR --min LEI [--date zz.ll.aaaa] "
                                      "[--villages \"A,B\"] --out FISIER.rtf"),
                       QStringLiteral("Instiintarile de plata ale titularilor cu restante si "
                                      "majorari de peste --min lei, o pagina de fiecare."));
    options.addDataFolderOptions();
    options.addOption(QStringLiteral("min"), QStringLiteral("LEI"),
                      QStringLiteral("instiintare doar pentru cine datoreaza mai mult (restante "
                                     "plus majorari, fara ratele curente)"));
    options.addOption(QStringLiteral("date"), QStringLiteral("zz.ll.aaaa"),
                      QStringLiteral("ziua la care se calculeaza datoriile (implicit azi)"));
    options.addOption(QStringLiteral("villages"), QStringLiteral("\"A,B\""),
                      QStringLiteral("doar contractele din aceste localitati (partea adresei "
                                     "dinaintea primei virgule, altfel LOC); implicit toate"));
    options.addOption(QStringLiteral("out"), QStringLiteral("FISIER.rtf"),
                      QStringLiteral("unde se scrie documentul (inlocuit daca exista)"));
    if (!options.parse(arguments))
        return int(ExitCode::Done);
    const QString folder = options.required(kDataOption);
    const qint64 minimum = options.number(QStringLiteral("min"), 0);
    const QString out =
        QDir::cleanPath(QFileInfo(options.required(QStringLiteral("out"))).absoluteFilePath());
    // Without --date the date stays invalid, and CommandClock is given that invalid date.
    const QDate day =
        options.isSet(QStringLiteral("date")) ? options.date(QStringLiteral("date")) : QDate();
    QStringList villages;
    // Pieces are trimmed and empty ones dropped: " A, ,B" gives A and B, and a list of commas
    // alone leaves the same empty list as no option.
    if (options.isSet(QStringLiteral("villages"))) {
        for (const QString &village :
             options.required(QStringLiteral("villages")).split(QLatin1Char(','))) {
            if (!village.trimmed().isEmpty())
                villages.append(village.trimmed());
        }
    }
    const std::unique_ptr<Clock> clock = CommandClock(day);
    const DbfStampClock stampClock(*clock);

    TerminalFeedback feedback(false);
    DataFolder data(folder, *clock, feedback, options.waitSeconds());
    // The day is read back from the folder's clock rather than from `day`, so it is a real day
    // even when --date was not given.
    const DayNumber asOf = data.state().clock().todayNumber();
    const NoticesResult result =
        MakePaymentNotices(data.state(), {asOf, Amount(minimum), villages}, out, feedback);
    // The logic's own error is checked first, so a document that could not be written is reported
    // as that and not as nobody owing.
    if (!result.error.isEmpty())
        throw WorkFailed(result.error);
    // The refusal names both the minimum and the day, since either one can explain an empty
    // result.
    if (result.count == 0)
        throw WorkFailed(QStringLiteral("Nimeni nu datoreaza mai mult de %1 lei la data de %2; "
                                        "nu s-a scris nicio instiintare.")
                             .arg(minimum)
                             .arg(DayText(asOf)));
    // The path is shown with the platform's separators, as the user would type it.
    QTextStream(stdout) << QStringLiteral("Instiintari de plata: %1, scrise in %2\n")
                               .arg(result.count)
                               .arg(QDir::toNativeSeparators(out));
    return int(ExitCode::Done);
}
