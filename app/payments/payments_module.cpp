#include "payments/payments_module.h"

#include "payments/details_window.h"
#include "payments/payment_dialog.h"

PaymentsModule::PaymentsModule(ProgramState &state, Feedback &feedback, QWidget *parent)
    : QObject(parent)
{
    m_paymentDialog = new TAddChitanta(feedback);
    m_details = new TDetaliiF(state, feedback, *m_paymentDialog, parent);
    // The dialog opens over the details window and goes with it.
    m_paymentDialog->setParent(m_details, m_paymentDialog->windowFlags());
}

PaymentsModule::~PaymentsModule()
{
    // Without a parent window nobody else lets them go.
    if (!parent())
        delete m_details;
}

void PaymentsModule::ShowDetails(const Contract &contract)
{
    m_details->ShowContractDetails(contract);
}
