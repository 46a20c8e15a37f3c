#pragma once

#include "contracts/contract_list_window.h"

#include <QObject>
#include <QPointer>

class Feedback;
class QWidget;
class TAddCon;
struct ProgramState;

// The contracts register as the rest of the program sees it: the contract list with its
// dialog, created once and reused for every opening.
class ContractsModule : public QObject
{
    Q_OBJECT
public:
    ContractsModule(ProgramState &state, Feedback &feedback, QWidget *parent = nullptr);
    ~ContractsModule() override;

    // "Contracte / Incasari": the contract list, modally.
    void OpenContractList();

    // What "Detalii / Incasari" (Enter, a double click) opens for the selected contract; the
    // payments give it. The list is hidden while it runs and read again afterwards.
    void SetDetailsCommand(TEvidente::ContractCommand command);
    // What "Fisa de calcul" builds for the selected contract; the reports give it.
    void SetCalculationSheetCommand(TEvidente::ContractCommand command);

    TEvidente &listWindow() { return *m_list; }
    TAddCon &contractDialog() { return *m_dialog; }

private:
    TAddCon *m_dialog = nullptr; // a child of the list
    // Deleted with the module; also when its parent widget has gone first.
    QPointer<TEvidente> m_list;
};
