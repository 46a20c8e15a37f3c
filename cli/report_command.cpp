/*
 * Every command follows one order: options are parsed and checked, a CommandClock is built with a
 * DbfStampClock on it, and WriteReportFile opens the folder and runs a lambda that fills the
 * spreadsheet model. documentType and findContract turn command-line text into the values the
 * payments register and the calculation sheet take. Errors in what the user typed are UsageError
 * (exit 2), while data that does not fit them is WorkFailed (exit 1).
 */
#include "cli_failure.h"
#include "cli_options.h"
#include "data_folder.h"
#include "formats/dbf/dbf_header.h"
#include "report_destination.h"
#include "reports/calculation_sheet.h"
#include "reports/debts_list.h"
#include "reports/payments_register.h"
#include "storage/tables.h"
#include "terminal_feedback.h"

#include <QStringList>

// The three reports of the windows, made from the same templates of the data folder by the
// same logic, on the day of --date (today without it), and written to --out.

namespace {

// The option shared by the debts list and the sheet, each with its own help text.
const QString kDateOption = QStringLiteral("date");

void addOutOption(CliOptions &options)
{
    options.addOption(kOutOption, QStringLiteral("FISIER.xls"),
                      QStringLiteral("unde se scrie raportul (inlocuit daca exista)"));
}

void addDateOption(CliOptions &options, const QString &help)
{
    options.addOption(kDateOption, QStringLiteral("zz.ll.aaaa"), help);
}

// An invalid date stands for "today" when it is handed to CommandClock.
QDate optionalDate(const CliOptions &options)
{
    return options.isSet(kDateOption) ? options.date(kDateOption) : QDate();
}

// The document type named on the command line: one of the period dialog's, its first word
// ("chitanta", "ordin", "nota") or "indiferent", letter case ignored.
QString documentType(const QString &text)
{
    // Each type is tried by its full text, its bare form and the first word of the bare form:
    // "ordin" gives "Ordin de plata", and kAnyDocumentType is matched by "indiferent". The first
    // type in RegisterDocumentTypes' order wins when first words coincide.
    for (const QString &type : RegisterDocumentTypes()) {
        const QString bare = type == kAnyDocumentType ? QStringLiteral("indiferent") : type;
        if (text.compare(type, Qt::CaseInsensitive) == 0 ||
            text.compare(bare, Qt::CaseInsensitive) == 0 ||
            text.compare(bare.section(QLatin1Char(' '), 0, 0), Qt::CaseInsensitive) == 0)
            return type;
    }
    // An unknown type is a wrong command line, found before the data folder is opened.
    throw UsageError(
        QStringLiteral("Mod de incasare necunoscut: %1 (Chitanta, Ordin de plata, Nota contabila "
                       "sau indiferent)")
            .arg(text));
}

// The contract of number `number`; with several of that number, the one of `signedOn`.
Contract findContract(const DataSource &dataDir, qint64 number, const QDate &signedOn)
{
    // Without --contract-date the signing day is not compared, so every contract of that number is
    // found.
    const QList<Contract> found = Table<Contract>(dataDir).select([&](const Contract &c) {
        return c.NRCON == number && (!signedOn.isValid() || c.DATACON.toDate() == signedOn);
    });
    // A missing contract is a data failure (exit 1), whereas several of one number is a usage
    // error (exit 2), since a --contract-date on the command line settles it.
    if (found.isEmpty())
        throw WorkFailed(QStringLiteral("Contractul %1 nu exista!").arg(number));
    if (found.size() > 1) {
        QStringList days;
        for (const Contract &c : found)
            days.append(DayText(c.DATACON));
        // The message lists the signing day of each match, so the user can copy one into
        // --contract-date.
        throw UsageError(QStringLiteral("Sunt %1 contracte cu numarul %2 (din %3): alegeti unul "
                                        "cu --contract-date")
                             .arg(found.size())
                             .arg(number)
                             .arg(days.join(QStringLiteral(", "))));
    }
    return found.first();
}

} // namespace

int RunReportDebts(const QStringList &arguments)
{
    CliOptions options(
        QStringLiteral("report debts --data DIR [--date zz.ll.aaaa] --out FISIER.xls"),
        QStringLiteral("Lista datoriilor (Datorii.xls) la o data, ca din fereastra programului."));
    options.addDataFolderOptions();
    addDateOption(options, QStringLiteral("ziua listei (implicit azi)"));
    addOutOption(options);
    if (!options.parse(arguments))
        return int(ExitCode::Done);
    const QString folder = options.required(kDataOption);
    const QString out = options.required(kOutOption);
    // The debts list is made on the clock's day, so --date moves the list's day through the clock
    // alone.
    const std::unique_ptr<Clock> clock = CommandClock(optionalDate(options));
    const DbfStampClock stampClock(*clock);

    WriteReportFile(folder, *clock, options.waitSeconds(), out,
                    [](DataFolder &data, TExportXLSModel &filler, TerminalFeedback &feedback) {
                        MakeDebtsList(data.state(), filler, feedback);
                    });
    return int(ExitCode::Done);
}

int RunReportPayments(const QStringList &arguments)
{
    CliOptions options(QStringLiteral("report payments --data DIR --from zz.ll.aaaa --to "
                                      "zz.ll.aaaa [--types TIP] --out FISIER.xls"),
                       QStringLiteral("Borderoul incasarilor (Incas.xls) dintr-o perioada."));
    options.addDataFolderOptions();
    options.addOption(QStringLiteral("from"), QStringLiteral("zz.ll.aaaa"),
                      QStringLiteral("prima zi a perioadei"));
    options.addOption(QStringLiteral("to"), QStringLiteral("zz.ll.aaaa"),
                      QStringLiteral("ultima zi a perioadei"));
    options.addOption(QStringLiteral("types"), QStringLiteral("TIP"),
                      QStringLiteral("modul de incasare: Chitanta, \"Ordin de plata\", \"Nota "
                                     "contabila\" sau indiferent (implicit)"));
    addOutOption(options);
    if (!options.parse(arguments))
        return int(ExitCode::Done);
    const QString folder = options.required(kDataOption);
    const QDate first = options.date(QStringLiteral("from"));
    const QDate last = options.date(QStringLiteral("to"));
    // A period of one day, with --from equal to --to, is accepted; only a reversed period is
    // refused.
    if (last < first)
        throw UsageError(QStringLiteral("Perioada incorecta!"));
    // Without --types the register takes every type, as the dialog's "indiferent" does.
    const QString type = options.isSet(QStringLiteral("types"))
                             ? documentType(options.value(QStringLiteral("types")))
                             : kAnyDocumentType;
    const QString out = options.required(kOutOption);

    // The register's own days come from the options; "today" plays no part in it.
    const std::unique_ptr<Clock> clock = CommandClock(QDate());
    const DbfStampClock stampClock(*clock);
    WriteReportFile(folder, *clock, options.waitSeconds(), out,
                    [&](DataFolder &data, TExportXLSModel &filler, TerminalFeedback &feedback) {
                        MakePaymentsRegister(data.state(), filler, feedback,
                                             DayNumber::fromDate(first), DayNumber::fromDate(last),
                                             type);
                    });
    return int(ExitCode::Done);
}

int RunReportSheet(const QStringList &arguments)
{
    CliOptions options(QStringLiteral("report sheet --data DIR --contract NR [--contract-date "
                                      "zz.ll.aaaa] [--date zz.ll.aaaa] --out FISIER.xls"),
                       QStringLiteral("Fisa de calcul (FisaCalcul.xls) a unui contract."));
    options.addDataFolderOptions();
    options.addOption(QStringLiteral("contract"), QStringLiteral("NR"),
                      QStringLiteral("numarul contractului"));
    options.addOption(QStringLiteral("contract-date"), QStringLiteral("zz.ll.aaaa"),
                      QStringLiteral("data contractului, cand mai multe au acelasi numar"));
    addDateOption(options, QStringLiteral("ziua fisei (implicit azi)"));
    addOutOption(options);
    if (!options.parse(arguments))
        return int(ExitCode::Done);
    const QString folder = options.required(kDataOption);
    // The contract number is read before the folder is opened; the contract itself is looked up
    // only inside the report's lambda.
    const qint64 number = options.number(QStringLiteral("contract"), 0);
    const QDate signedOn = options.isSet(QStringLiteral("contract-date"))
                               ? options.date(QStringLiteral("contract-date"))
                               : QDate();
    const QString out = options.required(kOutOption);
    const std::unique_ptr<Clock> clock = CommandClock(optionalDate(options));
    const DbfStampClock stampClock(*clock);

    WriteReportFile(folder, *clock, options.waitSeconds(), out,
                    [&](DataFolder &data, TExportXLSModel &filler, TerminalFeedback &feedback) {
                        // The search runs once the folder is open, and a WorkFailed or UsageError
                        // thrown here passes through RunReport unchanged.
                        const Contract contract =
                            findContract(data.places().dataDir, number, signedOn);
                        BuildCalculationSheet(data.state(), filler, feedback, contract);
                    });
    return int(ExitCode::Done);
}
