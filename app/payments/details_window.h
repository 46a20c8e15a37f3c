#pragma once

#include "payments/payments.h"
#include "payments/receipt.h"
#include "shell/date_field.h"

#include <QDate>
#include <QDialog>

#include <functional>

class BandedHeaderView;
class Feedback;
class InstallmentsModel;
class PaymentsModel;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTableView;
class TAddChitanta;
struct ProgramState;

// "Detalii / Incasari": one contract's installments as of a chosen day, its payments and what
// is left to pay; from here payments are recorded, printed and the last one undone. Created
// once; the as-of date stays as the user left it between openings.
class TDetaliiF : public QDialog
{
    Q_OBJECT
public:
    TDetaliiF(const ProgramState &state, Feedback &feedback, TAddChitanta &paymentDialog,
              QWidget *parent = nullptr);

    // Loads `contract` and shows the window modally.
    void ShowContractDetails(const Contract &contract);
    // Loads `contract` into the window without showing it. Raises StorageError.
    void loadContract(const Contract &contract);

    // The three buttons' handlers ("Adauga incasare", "Listeaza Chitanta", "Sterge incasare"),
    // named after the buttons so that they never hide the payment functions they call. Every
    // table error is reported as an error box and the window's lists are read again whatever
    // happened.
    void AdaugaBtnClick();
    void ListeazaBtnClick();
    void StergeBtnClick();

    // How a filled receipt is opened: by default the desktop's program for RTF files, or a box
    // saying where the receipt was saved when there is none.
    void setDocumentOpener(std::function<void(const QString &)> open);

    QDate asOfDate() const;
    DateField *DataCalc() const { return m_dataCalc; }
    QLabel *StopPenL() const { return m_stopPen; }
    QLabel *TotalRestantaL() const { return m_totalRestanta; }
    QLabel *TotalPenalitatiL() const { return m_totalPenalitati; }
    QLabel *TotalDePlataL() const { return m_totalDePlata; }
    QTableView *installmentsGrid() const { return m_installments; }
    QTableView *paymentsGrid() const { return m_payments; }
    InstallmentsModel *installmentsModel() const { return m_installmentsModel; }
    PaymentsModel *paymentsModel() const { return m_paymentsModel; }
    BandedHeaderView *installmentsHeader() const { return m_installmentsHeader; }
    BandedHeaderView *paymentsHeader() const { return m_paymentsHeader; }
    QPushButton *addButton() const { return m_add; }
    QPushButton *printButton() const { return m_print; }
    QPushButton *deleteButton() const { return m_delete; }
    QPushButton *closeButton() const { return m_close; }
    // How many times the installments were read since the window was created.
    int installmentQueries() const { return m_installmentQueries; }

Q_SIGNALS:
    // After each reading of the installments, with the as-of date it used.
    void installmentsRead(const QDate &asOf);

private:
    void DataCalcChange();
    void readInstallments();
    void readPayments();
    // Both lists read again, cursors on their last rows.
    void restoreLists();
    const PaymentSummary *selectedPayment() const;

    const ProgramState &m_state;
    Feedback &m_feedback;
    TAddChitanta &m_paymentDialog;
    std::function<void(const QString &)> m_openDocument;
    // The window lives as long as the program: its reminder is told once a run.
    ReceiptReminder m_receiptReminder;

    Contract m_contract;
    bool m_loaded = false;
    PenaltyRateTable m_rates;
    int m_pendingChanges = 0;
    int m_installmentQueries = 0;

    QLabel *m_nrCon = nullptr;
    QLabel *m_dataCon = nullptr;
    QLabel *m_nrRate = nullptr;
    QLabel *m_nume = nullptr;
    QLabel *m_cnp = nullptr;
    QLabel *m_rol = nullptr;
    QLabel *m_adresa = nullptr;
    QLabel *m_loc = nullptr;
    QLabel *m_jud = nullptr;
    QLabel *m_stopPen = nullptr;
    QPlainTextEdit *m_obs = nullptr;
    DateField *m_dataCalc = nullptr;
    QTableView *m_installments = nullptr;
    BandedHeaderView *m_installmentsHeader = nullptr;
    InstallmentsModel *m_installmentsModel = nullptr;
    QTableView *m_payments = nullptr;
    BandedHeaderView *m_paymentsHeader = nullptr;
    PaymentsModel *m_paymentsModel = nullptr;
    QLabel *m_totalRestanta = nullptr;
    QLabel *m_totalPenalitati = nullptr;
    QLabel *m_totalDePlata = nullptr;
    QPushButton *m_add = nullptr;
    QPushButton *m_print = nullptr;
    QPushButton *m_delete = nullptr;
    QPushButton *m_close = nullptr;
};
