#pragma once

#include <QObject>

class Feedback;
class QWidget;
class TAddChitanta;
class TDetaliiF;
struct Contract;
struct ProgramState;

// The payments windows, created once: the details window of a contract and its payment
// dialog.
class PaymentsModule : public QObject
{
    Q_OBJECT
public:
    PaymentsModule(ProgramState &state, Feedback &feedback, QWidget *parent = nullptr);
    ~PaymentsModule() override;

    // The contract list's details command: the window for `contract`, shown modally. Table
    // errors are reported here.
    void ShowDetails(const Contract &contract);

    TDetaliiF &detailsWindow() { return *m_details; }
    TAddChitanta &paymentDialog() { return *m_paymentDialog; }

private:
    TAddChitanta *m_paymentDialog = nullptr;
    TDetaliiF *m_details = nullptr;
};
