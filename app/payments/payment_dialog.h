#pragma once

#include "payments/payments.h"

#include <QDialog>
#include <optional>

class Feedback;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

// "Adaugare Plata": document type, number and amount of a payment dated by the details window.
class TAddChitanta : public QDialog
{
    Q_OBJECT
public:
    explicit TAddChitanta(Feedback &feedback, QWidget *parent = nullptr);

    // Shows the dialog modally for a payment dated `paymentDate` of at most `maximum`, the
    // document number `proposedNumber` offered. Nothing when the user cancels.
    [[nodiscard]] std::optional<PaymentInput> Execute(DayNumber paymentDate, Amount maximum,
                                                      qint64 proposedNumber);
    // Fills the fields for one payment without showing the dialog (Execute does it first).
    void prepare(DayNumber paymentDate, Amount maximum, qint64 proposedNumber);
    // What the fields hold now.
    PaymentInput input() const;

    QComboBox *DocJus() const { return m_docJus; }
    QLineEdit *DataChit() const { return m_dataChit; }
    QLineEdit *NrChit() const { return m_nrChit; }
    QLineEdit *Total() const { return m_total; }
    QLabel *SumaMax() const { return m_sumaMax; }
    QPushButton *saveButton() const { return m_save; }
    QPushButton *cancelButton() const { return m_cancel; }

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    // "&Memoreaza": the amount checks, a balloon at the amount field on a refusal.
    void SaveClick();

    Feedback &m_feedback;
    Amount m_maximum;
    QComboBox *m_docJus = nullptr;
    QLineEdit *m_dataChit = nullptr;
    QLineEdit *m_nrChit = nullptr;
    QLineEdit *m_total = nullptr;
    QLabel *m_sumaMax = nullptr;
    QPushButton *m_save = nullptr;
    QPushButton *m_cancel = nullptr;
};
