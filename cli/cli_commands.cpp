#include "cli_commands.h"

// Every command of the program, one line each: its words, its help and the function its own
// file defines (cli/<subject>_command.cpp). The list both declares the functions and fills
// the table, so a new command is its own file and one line here.
// clang-format off
#define TARVELO_CLI_COMMANDS(COMMAND) \
    COMMAND("report debts", "lista datoriilor la o data (Datorii.xls)", RunReportDebts) \
    COMMAND("report ageing", "datoriile pe vechime la o data (Vechime.xls)", RunReportAgeing) \
    COMMAND("report payments", "borderoul incasarilor dintr-o perioada (Incas.xls)", RunReportPayments) \
    COMMAND("report sheet", "fisa de calcul a unui contract (FisaCalcul.xls)", RunReportSheet) \
    COMMAND("notices", "instiintarile de plata ale restantierilor (ModelInstiintare.rtf)", RunNotices) \
    COMMAND("export", "scrie o tabela a datelor intr-un fisier CSV sau XLS", RunExport) \
    COMMAND("check", "verifica tabelele si contoarele datelor (inaintea unei salvari)", RunCheck) \
    COMMAND("backup", "salveaza o copie a datelor intr-o arhiva .tvl", RunBackup) \
    COMMAND("restore", "inlocuieste datele cu cele dintr-o arhiva .tvl", RunRestore) \
    COMMAND("copy", "copiaza datele intre un director si o baza de date PostgreSQL", RunCopy) \
    COMMAND("import contracts", "aduce contracte dintr-o foaie de calcul (.csv, .xls)", RunImportContracts)
// clang-format on

#define TARVELO_DECLARE_CLI_COMMAND(words, help, function) int function(const QStringList &);
TARVELO_CLI_COMMANDS(TARVELO_DECLARE_CLI_COMMAND)

const QList<CliCommand> &CliCommands()
{
#define TARVELO_CLI_COMMAND_ENTRY(words, help, function)                                           \
    CliCommand{QStringLiteral(words), QStringLiteral(help), &function},
    static const QList<CliCommand> commands{TARVELO_CLI_COMMANDS(TARVELO_CLI_COMMAND_ENTRY)};
    return commands;
}
