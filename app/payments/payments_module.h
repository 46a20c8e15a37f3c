#pragma once

#include <memory>

class Feedback;
class TAddChitanta;
class TDetaliiF;
struct Contract;
struct ProgramState;

// The payments windows, created once: the details window of a contract and its payment
// dialog. Both are owned here and have no Qt parent.
class PaymentsModule
{
public:
    PaymentsModule(ProgramState &state, Feedback &feedback);
    ~PaymentsModule();
    PaymentsModule(const PaymentsModule &) = delete;
    PaymentsModule &operator=(const PaymentsModule &) = delete;

    // The contract list's details command: the window for `contract`, shown modally. Table
    // errors are reported here.
    void ShowDetails(const Contract &contract);

    TDetaliiF &detailsWindow() { return *m_details; }
    TAddChitanta &paymentDialog() { return *m_paymentDialog; }

private:
    // The details window holds a reference to the dialog, so the dialog is declared first and
    // goes last.
    std::unique_ptr<TAddChitanta> m_paymentDialog;
    std::unique_ptr<TDetaliiF> m_details;
};
