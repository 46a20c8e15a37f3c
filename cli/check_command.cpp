#include "admin/integrity_check.h"
#include "cli_failure.h"
#include "cli_options.h"
#include "contracts/contract_operations.h"
#include "core/storage_error.h"
#include "data_folder.h"
#include "formats/dbf/dbf_header.h"
#include "platform/user_identity.h"
#include "startup/program_state.h"
#include "storage/data_source.h"
#include "terminal_feedback.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QTextStream>

#include <algorithm>

#include <cstdio>

// The check a council runs before a backup: every finding on a line of its own on stdout, exit
// 1 while anything is left. The folder is read as it is, not opened as the program's start
// opens it: that start would create missing tables and raise counters, and finish contract
// work a killed run left, hiding what the check is there to find. --repair does what is safe:
// it raises the counters that lag behind the ids in use, finishes that contract work as the
// start would, and makes again the schedule of a contract without payments whose installments
// are not NRRATE in number. On a database server the checks that apply there run through the
// table layer, and the file headers, which a server does not have, are said to be left out.

namespace {

const QString kRepairOption = QStringLiteral("repair");

bool any(const QList<IntegrityFinding> &findings, IntegrityFinding::Kind kind)
{
    return std::any_of(findings.cbegin(), findings.cend(),
                       [kind](const IntegrityFinding &finding) { return finding.kind == kind; });
}

// The contracts' repairs, as the program's start and its contract window make them: the work a
// killed run left is finished, then a schedule that is not NRRATE installments long is made
// again. Says what was done on stderr; returns the findings repaired.
QSet<qsizetype> repairContracts(const DataSource &dataDir, const QList<IntegrityFinding> &findings)
{
    using Kind = IntegrityFinding::Kind;
    QSet<qsizetype> repaired;
    if (!any(findings, Kind::InterruptedWork) && !any(findings, Kind::ScheduleMismatch))
        return repaired;
    const SystemClock clock;
    const DbfStampClock stampClock(clock);
    ProgramState state(clock);
    state.places.dataDir = dataDir;
    state.userIdentity = UserIdentity();
    TerminalFeedback feedback(true);
    for (const QString &line : CompleteInterruptedContractWork(state, feedback))
        PrintLine(line);
    for (qsizetype i = 0; i < findings.size(); ++i) {
        const IntegrityFinding &finding = findings[i];
        if (finding.kind == Kind::InterruptedWork) {
            repaired.insert(i);
        } else if (finding.kind == Kind::ScheduleMismatch) {
            QString line;
            if (RepairContractSchedule(state, finding.contractId, feedback, &line))
                repaired.insert(i);
            PrintLine(line);
        }
    }
    return repaired;
}

} // namespace

int RunCheck(const QStringList &arguments)
{
    CliOptions options(QStringLiteral("check --data DIR|URI [--repair]"),
                       QStringLiteral("Verifica tabelele si contoarele datelor, de exemplu "
                                      "inaintea unei salvari."));
    options.addDataFolderOptions();
    options.addOption(kRepairOption, QString(),
                      QStringLiteral("muta inainte contoarele ramase in urma id-urilor folosite, "
                                     "termina lucrul intrerupt la un contract si reface ratele "
                                     "unui contract fara incasari care nu are NRRATE rate"));
    if (!options.parse(arguments))
        return int(ExitCode::Done);
    const DataSource source = DataSource::fromText(options.required(kDataOption));
    DataSource dataDir;
    QList<IntegrityFinding> findings;
    QStringList raised;
    QString notRepaired;
    QSet<qsizetype> repairedFindings;
    try {
        if (source.isServer()) {
            dataDir = source;
            findings = CheckDataIntegrity(dataDir);
            PrintLine(QStringLiteral("Datele sunt pe server: anteturile fisierelor dBase si "
                                     "fisierul TVLO.set nu se verifica."));
        } else {
            // A restore cut short is put right first: it may have left the folder missing.
            TerminalFeedback feedback(false);
            RecoverRestoreOf(source.folderPath(), feedback);
            const QFileInfo info(source.folderPath());
            if (!info.isDir())
                throw WorkFailed(QStringLiteral("Directorul de date %1 nu exista!")
                                     .arg(QDir::toNativeSeparators(source.folderPath())));
            dataDir = DataSource::folder(QDir::cleanPath(info.absoluteFilePath()));
            WaitForFreeTables(dataDir.folderPath(), options.waitSeconds());
            findings = CheckDataIntegrity(dataDir);
        }
        if (options.isSet(kRepairOption)) {
            if (!RepairCounters(dataDir, findings, &raised, &notRepaired))
                PrintLine(notRepaired);
            repairedFindings = repairContracts(dataDir, findings);
        }
    } catch (const StorageError &error) {
        throw WorkFailed(error.message());
    }

    QTextStream out(stdout);
    qsizetype left = 0;
    for (qsizetype i = 0; i < findings.size(); ++i) {
        const IntegrityFinding &finding = findings[i];
        const bool repaired = (!finding.counter.isEmpty() && raised.contains(finding.counter)) ||
                              repairedFindings.contains(i);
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
