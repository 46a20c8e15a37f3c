#include "cli_failure.h"
#include "cli_options.h"
#include "contracts/contract_import.h"
#include "data_folder.h"
#include "formats/dbf/dbf_header.h"
#include "terminal_feedback.h"

#include <QDir>
#include <QFileInfo>
#include <QTextStream>

// The import window's work without the window: every row of a spreadsheet through the contract
// dialog's checks, one stdout line per refused row and the summary last. Refused rows write
// nothing and end with status 1 unless --skip-invalid asks for the good rows alone.

namespace {

const QString kDryRunOption = QStringLiteral("dry-run");
const QString kSkipInvalidOption = QStringLiteral("skip-invalid");
const QString kMapOption = QStringLiteral("map");

} // namespace

int RunImportContracts(const QStringList &arguments)
{
    CliOptions options(
        QStringLiteral("import contracts FISIER --data DIR [--dry-run] [--skip-invalid] "
                       "[--map \"Nume din fisier=COLOANA,...\"]"),
        QStringLiteral("Aduce contracte dintr-o foaie de calcul (.csv UTF-8 sau .xls), fiecare "
                       "rand prin verificarile ferestrei de contract."));
    options.addDataFolderOptions();
    options.addPositional(QStringLiteral("FISIER"),
                          QStringLiteral("foaia de calcul; primul rand numeste coloanele (%1)")
                              .arg(ImportColumns().join(QStringLiteral(", "))));
    options.addOption(kDryRunOption, QString(),
                      QStringLiteral("doar verifica randurile, fara sa scrie ceva"));
    options.addOption(kSkipInvalidOption, QString(),
                      QStringLiteral("adauga randurile bune chiar daca altele sunt refuzate"));
    options.addOption(kMapOption, QStringLiteral("CORESPONDENTA"),
                      QStringLiteral("alte nume de coloane, de exemplu \"Nume titular=NUME,"
                                     "Cod=CNP\""));
    if (!options.parse(arguments))
        return int(ExitCode::Done);
    const QString folder = options.required(kDataOption);
    const QString file =
        QDir::cleanPath(QFileInfo(options.positional().first()).absoluteFilePath());

    ImportOptions import;
    import.dryRun = options.isSet(kDryRunOption);
    import.skipInvalid = options.isSet(kSkipInvalidOption);
    import.mapping = options.value(kMapOption);
    // A mapping that cannot be read is a wrong command line: found before the folder is opened.
    QString mappingError;
    if (!ParseColumnMapping(import.mapping, &mappingError))
        throw UsageError(mappingError);
    if (!QFileInfo(file).isFile())
        throw WorkFailed(
            QStringLiteral("Fisierul %1 nu exista!").arg(QDir::toNativeSeparators(file)));

    const SystemClock clock;
    const DbfStampClock stampClock(clock);
    TerminalFeedback feedback(false);
    DataFolder data(folder, clock, feedback, options.waitSeconds(), DataFolder::ToBegin);
    const ImportReport report = ImportContracts(data.state(), file, import, feedback);

    QTextStream out(stdout);
    for (const RefusedRow &row : report.refused)
        out << row.line() << '\n';
    // A failure part way still says how many contracts went in before it.
    if (!report.error.isEmpty() && report.imported == 0)
        throw WorkFailed(report.error);
    out << report.summary() << '\n';
    out.flush();
    if (!report.error.isEmpty())
        throw WorkFailed(report.error);
    // The installments' indexation reports a table it could not write as an error box.
    if (!feedback.lastError().isEmpty())
        throw WorkFailed(feedback.lastError());
    return int(report.succeeded() ? ExitCode::Done : ExitCode::Failed);
}
