#include "contracts/contracts_module.h"

#include "contracts/contract_dialog.h"

ContractsModule::ContractsModule(ProgramState &state, Feedback &feedback, QWidget *parent)
    : QObject(parent)
{
    m_dialog = new TAddCon(state, feedback);
    m_list = new TEvidente(state, feedback, *m_dialog, parent);
    // The dialog belongs to the list it opens over, and goes with it.
    m_dialog->setParent(m_list, m_dialog->windowFlags());
}

ContractsModule::~ContractsModule()
{
    delete m_list.data();
}

void ContractsModule::OpenContractList()
{
    m_list->OpenContractList();
}

void ContractsModule::SetDetailsCommand(TEvidente::ContractCommand command)
{
    m_list->setDetailsCommand(std::move(command));
}

void ContractsModule::SetCalculationSheetCommand(TEvidente::ContractCommand command)
{
    m_list->setCalculationSheetCommand(std::move(command));
}
