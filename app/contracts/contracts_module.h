#pragma once

#include "contracts/contract_list_window.h"

#include <memory>

class Feedback;
class ImportWindow;
class TAddCon;
struct ProgramState;

// The contracts register as the rest of the program sees it: the contract list with its
// dialog, created once and reused for every opening. Both windows are owned here and have no
// Qt parent.
class ContractsModule
{
public:
    ContractsModule(ProgramState &state, Feedback &feedback);
    ~ContractsModule();
    ContractsModule(const ContractsModule &) = delete;
    ContractsModule &operator=(const ContractsModule &) = delete;

    // "Contracte / Incasari": the contract list, modally.
    void OpenContractList();
    // "Import contracte": contracts moved in from a spreadsheet, modally. The contract list, when
    // shown, is read again once contracts were added.
    void OpenContractImport();

    // What "Detalii / Incasari" (Enter, a double click) opens for the selected contract; the
    // payments give it. The list is hidden while it runs and read again afterwards.
    void SetDetailsCommand(TEvidente::ContractCommand command);
    // What "Fisa de calcul" builds for the selected contract; the reports give it.
    void SetCalculationSheetCommand(TEvidente::ContractCommand command);

    TEvidente &listWindow() { return *m_list; }
    TAddCon &contractDialog() { return *m_dialog; }

private:
    ProgramState &m_state;
    Feedback &m_feedback;
    // The list holds a reference to the dialog, so the dialog is declared first and goes last.
    std::unique_ptr<TAddCon> m_dialog;
    std::unique_ptr<TEvidente> m_list;
    std::unique_ptr<ImportWindow> m_import; // made on first use
};
