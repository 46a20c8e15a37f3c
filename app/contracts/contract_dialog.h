#pragma once

#include "contracts/contract_rules.h"
#include "shell/date_field.h"

#include <QDialog>

class Feedback;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
struct ProgramState;

// The contract dialog "Contract de Concesiune": a new contract or the changes of one. It is
// created once and reused; the checks and the normalisation are ValidateContractForm's.
class TAddCon : public QDialog
{
    Q_OBJECT
public:
    TAddCon(const ProgramState &state, Feedback &feedback, QWidget *parent = nullptr);

    // Shows the dialog modally for contract `contractId`, or for a new contract with -1 (every
    // field then takes its default). True only when "&Memoreaza" passed every check; the fields,
    // and so form(), then hold the accepted and normalised values.
    [[nodiscard]] bool EditContract(qint64 contractId);

    // Puts a stored contract into the fields, before EditContract with its IDCON.
    void LoadContract(const Contract &contract);

    // The fields as a form, as they stand.
    ContractForm form() const;
    void setForm(const ContractForm &form);

    // The field a refusal about `field` points at.
    QWidget *fieldWidget(ContractField field) const;

    QLabel *heading() const { return m_heading; }
    QLineEdit *numberEdit() const { return m_number; }
    DateField *contractDateEdit() const { return m_contractDate; }
    QLineEdit *durationEdit() const { return m_duration; }
    DateField *firstInstallmentEdit() const { return m_firstInstallment; }
    DateField *penaltyStartEdit() const { return m_penaltyStart; }
    QCheckBox *stopBox() const { return m_stopBox; }
    DateField *stopDateEdit() const { return m_stopDate; }
    QLineEdit *nameEdit() const { return m_name; }
    QLineEdit *cnpEdit() const { return m_cnp; }
    QLineEdit *rolEdit() const { return m_rol; }
    QLineEdit *addressEdit() const { return m_address; }
    QLineEdit *localityEdit() const { return m_locality; }
    QComboBox *countyList() const { return m_county; }
    QLineEdit *surfaceEdit() const { return m_surface; }
    QLineEdit *valueEdit() const { return m_value; }
    QComboBox *currencyList() const { return m_currency; }
    QComboBox *periodList() const { return m_period; }
    QComboBox *penaltyKindList() const { return m_penaltyKind; }
    QLineEdit *remarksEdit() const { return m_remarks; }
    QPushButton *saveButton() const { return m_save; }
    QPushButton *cancelButton() const { return m_cancel; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void MemoreazaClick();
    void resetForNewContract();
    int defaultCountyPosition() const;

    const ProgramState &m_state;
    Feedback &m_feedback;
    qint64 m_editedId = -1;

    QLabel *m_heading = nullptr;
    QLineEdit *m_number = nullptr;
    DateField *m_contractDate = nullptr;
    QLineEdit *m_duration = nullptr;
    DateField *m_firstInstallment = nullptr;
    DateField *m_penaltyStart = nullptr;
    QCheckBox *m_stopBox = nullptr;
    DateField *m_stopDate = nullptr;
    QLineEdit *m_name = nullptr;
    QLineEdit *m_cnp = nullptr;
    QLineEdit *m_rol = nullptr;
    QLineEdit *m_address = nullptr;
    QLineEdit *m_locality = nullptr;
    QComboBox *m_county = nullptr;
    QLineEdit *m_surface = nullptr;
    QLineEdit *m_value = nullptr;
    QComboBox *m_currency = nullptr;
    QComboBox *m_period = nullptr;
    QComboBox *m_penaltyKind = nullptr;
    QLineEdit *m_remarks = nullptr;
    QPushButton *m_save = nullptr;
    QPushButton *m_cancel = nullptr;
};
