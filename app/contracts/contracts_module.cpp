/*
 * Builds the contract dialog and the list window that uses it, once, and passes the program's
 * openings and command setters through to them; the import window is made only when first asked
 * for.
 */
#include "contracts/contracts_module.h"

#include "contracts/contract_dialog.h"
#include "contracts/import_window.h"

// Members are initialised in declaration order, so m_dialog already exists when m_list is given
// *m_dialog.
ContractsModule::ContractsModule(ProgramState &state, Feedback &feedback)
    : m_state(state), m_feedback(feedback), m_dialog(std::make_unique<TAddCon>(state, feedback)),
      m_list(std::make_unique<TEvidente>(state, feedback, *m_dialog))
{
}

ContractsModule::~ContractsModule() = default;

void ContractsModule::OpenContractList()
{
    m_list->OpenContractList();
}

void ContractsModule::OpenContractImport()
{
    // The window is kept after its first opening, so later openings reuse it and the imported
    // command is set only once.
    if (!m_import) {
        m_import = std::make_unique<ImportWindow>(m_state, m_feedback);
        m_import->setImportedCommand([this] {
            // Open's result is dropped; a hidden list is left alone.
            if (m_list->isVisible())
                static_cast<void>(m_list->Open());
        });
    }
    m_import->OpenImport();
}

void ContractsModule::SetDetailsCommand(TEvidente::ContractCommand command)
{
    m_list->setDetailsCommand(std::move(command));
}

void ContractsModule::SetCalculationSheetCommand(TEvidente::ContractCommand command)
{
    m_list->setCalculationSheetCommand(std::move(command));
}
