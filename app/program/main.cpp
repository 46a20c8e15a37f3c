#include "admin/administration_module.h"
#include "admin/backup_module.h"
#include "contracts/contracts_module.h"
#include "payments/payments_module.h"
#include "platform/single_instance.h"
#include "program/program.h"
#include "reports/reports_module.h"
#include "storage/version.h"
#include "suggestions/suggestions_module.h"
#include "update/update_handover.h"

#include <QApplication>
#include <QLocale>
#include <QToolTip>
#include <memory>

namespace {

void bringForward(QWidget *window)
{
    if (!window)
        return;
    if (window->isMinimized())
        window->showNormal();
    window->raise();
    window->activateWindow();
}

// The windows of every part of the program, created once when the program starts.
struct Modules
{
    std::unique_ptr<AdministrationModule> administration;
    std::unique_ptr<BackupModule> backups;
    std::unique_ptr<ReportsModule> reports;
    std::unique_ptr<PaymentsModule> payments;
    std::unique_ptr<ContractsModule> contracts;
    std::unique_ptr<SuggestionsModule> suggestions;

    void create(Program &program)
    {
        ProgramState &state = program.state();
        Feedback &feedback = program.feedback();
        administration = std::make_unique<AdministrationModule>(state, feedback);
        backups = std::make_unique<BackupModule>(state, feedback);
        reports = std::make_unique<ReportsModule>(state, feedback);
        payments = std::make_unique<PaymentsModule>(state, feedback);
        contracts = std::make_unique<ContractsModule>(state, feedback);
        suggestions = std::make_unique<SuggestionsModule>(state, feedback);
        contracts->SetDetailsCommand([this](const Contract &contract) { payments->ShowDetails(contract); });
        contracts->SetCalculationSheetCommand([this](const Contract &contract) { reports->CalculationSheet(contract); });
        contracts->listWindow().setExportCommand([this](const QAbstractItemModel &grid) {
            reports->ExportModel(grid, {{},
                                        QStringLiteral("Lista Contractelor"),
                                        QStringLiteral("Contracte afisate: %1").arg(grid.rowCount())});
        });
        QObject::connect(administration.get(), &AdministrationModule::programEndRequested, &program,
                         &Program::endAtOnce);
    }

    MainWindowCommands commands()
    {
        MainWindowCommands commands;
        commands.checkLocality = [this] { administration->CheckLocality(); };
        commands.openContractList = [this] { contracts->OpenContractList(); };
        commands.paymentsRegister = [this] { reports->PaymentsRegister(); };
        commands.debtsList = [this] { reports->DebtsList(); };
        commands.backupWindow = [this] { return backups->showBackupWindow(); };
        commands.sendSuggestion = [this] { suggestions->SendSuggestion(); };
        commands.closingQuestions = [this] { return backups->closingQuestions(); };
        return commands;
    }
};

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(kProductTitle);
    QApplication::setApplicationDisplayName(kProductTitle);

    // One copy per computer and user: a second launch brings the first forward and ends
    // before it makes any window.
    SingleInstance instance(SingleInstanceKey(kProductTitle));
    if (instance.anotherIsRunning())
        return 0;

    // Numbers and dates look the same whatever the regional settings: "." as decimal
    // separator, dates dd.MM.yyyy (formatted explicitly wherever they are shown).
    QLocale::setDefault(QLocale::c());
    QPalette tipPalette = QToolTip::palette();
    tipPalette.setColor(QPalette::ToolTipBase, Qt::white);
    QToolTip::setPalette(tipPalette);

    const SystemClock clock;
    Modules modules;
    ProgramHooks hooks;
    hooks.startNewVersion = StartNewVersion;
    hooks.startUpdater = StartUpdater;
    hooks.openArchive = [&modules](ProgramState &state, Feedback &feedback) {
        return modules.backups->openArchive(state, feedback);
    };
    hooks.loadAdministration = [&modules](const ProgramState &) { modules.administration->LoadAdministration(); };
    hooks.showAdministration = [&modules] { modules.administration->ShowAdministration(); };
    hooks.commands = [&modules](Program &) { return modules.commands(); };
    hooks.saveAtExit = [&modules](Program &) { modules.backups->saveAtExit(); };

    Program program(QApplication::arguments(), clock, std::move(hooks));
    modules.create(program);
    QObject::connect(&instance, &SingleInstance::raiseRequested, &program, [&program] {
        bringForward(program.mainWindow().isVisible() ? static_cast<QWidget *>(&program.mainWindow())
                                                      : &program.startupWindow());
    });
    QObject::connect(&program, &Program::finished, &app, &QApplication::exit);
    program.start();
    const int exitCode = app.exec();
    modules = Modules();
    return exitCode;
}
