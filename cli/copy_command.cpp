#include "admin/data_copy.h"
#include "cli_failure.h"
#include "cli_options.h"
#include "data_folder.h"
#include "storage/data_source.h"
#include "terminal_feedback.h"

#include <QTextStream>

#include <cstdio>

// A council moved whole from one data source to another: a data folder to a database server
// to start working on the server, a server back to a folder, or either to one of its kind. The
// target must hold no data; a copy that fails leaves it as it was.

namespace {

const QString kFromOption = QStringLiteral("from");
const QString kToOption = QStringLiteral("to");

} // namespace

int RunCopy(const QStringList &arguments)
{
    CliOptions options(QStringLiteral("copy --from SURSA --to DESTINATIE [--wait SECUNDE]"),
                       QStringLiteral("Copiaza toate datele (tabelele si setarile) dintr-un "
                                      "director de date sau o baza de date PostgreSQL in alta, "
                                      "goala."));
    options.addOption(kFromOption, QStringLiteral("SURSA"),
                      QStringLiteral("directorul de date sau baza de date de copiat "
                                     "(postgresql://utilizator@server/baza sau \"host=... "
                                     "dbname=...\")"));
    options.addOption(kToOption, QStringLiteral("DESTINATIE"),
                      QStringLiteral("un director fara tabele (creat daca lipseste) sau o baza "
                                     "de date goala"));
    options.addOption(kWaitOption, QStringLiteral("SECUNDE"),
                      QStringLiteral("cat se asteapta o tabela a directorului sursa tinuta de "
                                     "alt program (implicit 30)"));
    if (!options.parse(arguments))
        return int(ExitCode::Done);
    const DataSource from = DataSource::fromText(options.required(kFromOption));
    const DataSource to = DataSource::fromText(options.required(kToOption));
    // The copy reads the source under its tables' locks and waits for a workstation's change
    // to end; this gives up with a message when one holds them longer than --wait allows.
    if (from.isFolder())
        WaitForFreeTables(from.folderPath(), options.waitSeconds());

    TerminalFeedback feedback(false);
    if (const QString error = CopyData(from, to, feedback); !error.isEmpty())
        throw WorkFailed(error);
    QTextStream(stdout) << QStringLiteral("Datele din %1 au fost copiate in %2.")
                               .arg(ShownDataSource(from), ShownDataSource(to))
                        << '\n';
    return int(ExitCode::Done);
}
