/*
 * Builds the payment dialog and the contract details window once, handing the window that dialog,
 * and forwards the details command to it.
 */
#include "payments/payments_module.h"

#include "payments/details_window.h"
#include "payments/payment_dialog.h"

PaymentsModule::PaymentsModule(ProgramState &state, Feedback &feedback)
    : m_paymentDialog(std::make_unique<TAddChitanta>(feedback)),
      m_details(std::make_unique<TDetaliiF>(state, feedback, *m_paymentDialog))
{
}

PaymentsModule::~PaymentsModule() = default;

void PaymentsModule::ShowDetails(const Contract &contract)
{
    m_details->ShowContractDetails(contract);
}
