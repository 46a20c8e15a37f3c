#include "admin/integrity_check.h"
#include "admin/server_integrity_check.h"
#include "cli_failure.h"
#include "cli_options.h"
#include "data_folder.h"
#include "storage/data_source.h"
#include "storage/storage_error.h"
#include "terminal_feedback.h"

#include <QDir>
#include <QFileInfo>
#include <QTextStream>

#include <cstdio>

// The check a council runs before a backup: every finding on a line of its own on stdout, exit
// 1 while anything is left. The folder is read as it is, not opened as the program's start
// opens it: that start would create missing tables and raise counters, hiding what the check
// is there to find. --repair raises the counters that lag behind the ids in use and nothing
// else; no record is ever changed. On a database server the checks that apply there run through
// the table layer, and the file headers, which a server does not have, are said to be left out.

namespace {

const QString kRepairOption = QStringLiteral("repair");

} // namespace

int RunCheck(const QStringList &arguments)
{
    CliOptions options(QStringLiteral("check --data DIR|URI [--repair]"),
                       QStringLiteral("Verifica tabelele si contoarele datelor, de exemplu "
                                      "inaintea unei salvari."));
    options.addDataFolderOptions();
    options.addOption(kRepairOption, QString(),
                      QStringLiteral("muta inainte contoarele ramase in urma id-urilor folosite "
                                     "(alta reparatie nu se face)"));
    if (!options.parse(arguments))
        return int(ExitCode::Done);
    const QString source = options.required(kDataOption);
    QString dataDir;
    QList<IntegrityFinding> findings;
    QStringList raised;
    QString notRepaired;
    try {
        if (IsServerSource(source)) {
            dataDir = source.trimmed();
            findings = CheckServerIntegrity(dataDir);
            PrintLine(QStringLiteral("Datele sunt pe server: anteturile fisierelor dBase si "
                                     "fisierul TVLO.set nu se verifica."));
        } else {
            // A restore cut short is put right first: it may have left the folder missing.
            TerminalFeedback feedback(false);
            RecoverRestoreOf(source, feedback);
            const QFileInfo info(source);
            if (!info.isDir())
                throw WorkFailed(QStringLiteral("Directorul de date %1 nu exista!")
                                     .arg(QDir::toNativeSeparators(source)));
            dataDir = QDir::cleanPath(info.absoluteFilePath());
            WaitForFreeTables(dataDir, options.waitSeconds());
            findings = CheckDataIntegrity(dataDir);
        }
        if (options.isSet(kRepairOption) &&
            !RepairCounters(dataDir, findings, &raised, &notRepaired))
            PrintLine(notRepaired);
    } catch (const StorageError &error) {
        throw WorkFailed(error.message());
    }

    QTextStream out(stdout);
    qsizetype left = 0;
    for (const IntegrityFinding &finding : findings) {
        const bool repaired = !finding.counter.isEmpty() && raised.contains(finding.counter);
        out << finding.text << (repaired ? QStringLiteral(" - reparat") : QString()) << '\n';
        if (!repaired)
            ++left;
    }
    out.flush();

    // The summary goes to stderr, so that stdout holds the findings alone.
    if (findings.isEmpty())
        PrintLine(QStringLiteral("Verificare terminata: nicio problema."));
    else
        PrintLine(QStringLiteral("Verificare terminata: probleme %1, reparate %2.")
                      .arg(findings.size())
                      .arg(findings.size() - left));
    return int(left == 0 ? ExitCode::Done : ExitCode::Failed);
}
