#include "contracts/contracts_module.h"

#include "contracts/contract_dialog.h"

ContractsModule::ContractsModule(ProgramState &state, Feedback &feedback)
    : m_dialog(std::make_unique<TAddCon>(state, feedback)),
      m_list(std::make_unique<TEvidente>(state, feedback, *m_dialog))
{
}

ContractsModule::~ContractsModule() = default;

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
