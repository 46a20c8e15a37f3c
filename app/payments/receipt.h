#pragma once

#include "common/council_data.h"
#include "payments/payments.h"
#include "storage/data_source.h"

#include <QList>
#include <QPair>
#include <QString>

class Feedback;
class QObject;
struct ProgramState;

// One installment a payment reached, as the receipt lists it.
struct ReceiptLine
{
    Amount SUMA;
    Amount PENAL;
    qint64 NRRATA = 0;
    DayNumber DATARATA;
    DayNumber DATAPEN;
};

// Everything a receipt prints.
struct ReceiptData
{
    // The council, as the administration window keeps it.
    QString county;
    QString locality; // the council's name
    QString fiscalCode;
    QString councilAddress;
    QString receiptSeries;
    Contract contract;
    PaymentSummary payment;
    QList<ReceiptLine> lines; // in NRRATA order
};

// The lines of payment `paymentId`: its Chitante rows joined to their Rate rows, in NRRATA
// order. Raises StorageError.
QList<ReceiptLine> LoadReceiptLines(const DataSource &dataDir, qint64 paymentId);

// The council's part of `data`, from the administration window's settings.
void SetReceiptCouncil(ReceiptData &data, const CouncilData &council);

// The placeholders of the receipt template and their values, in the order they are filled.
// Lines beyond the payment's own, up to the seventh, print "-" in all five cells.
QList<QPair<QString, QString>> ReceiptReplacements(const ReceiptData &data);

// The reminder that the receipt lacks the council's data: shown at most once in a run, so a
// clerk taking payments all day is told once, not after every payment. The details window,
// which lives as long as the program, keeps it.
class ReceiptReminder
{
public:
    bool shown() const { return m_shown; }
    void markShown() { m_shown = true; }

private:
    bool m_shown = false;
};

// "Listeaza Chitanta" for `payment` of `contract` (nullptr when the list is empty, complained
// about as a balloon at `button`): asks about a document that is not a receipt, reminds once
// (through `reminder`) that the council's data can be completed while some are missing and
// the template was never edited, and fills the receipt into the temporary folder under a name
// of its own, never one a receipt still open may hold. Returns the path of the filled
// receipt, for the caller to open, or an empty text when there is nothing to open (refused,
// or an error already shown). Raises StorageError.
QString PrintReceipt(const ProgramState &state, const Contract &contract,
                     const PaymentSummary *payment, QObject *button, Feedback &feedback,
                     ReceiptReminder &reminder);

inline const QString kReceiptHeading = QStringLiteral("Listare Chitanta");
inline const QString kReceiptNoticeHeading = QStringLiteral("Afisare Chitanta");
inline const QString kNothingToPrintText = QStringLiteral("Nu aveti ce lista!");
inline const QString kReceiptTemplateFile = QStringLiteral("ModelChitanta.rtf");
// Filled receipts are <temporary folder>/Chitanta<n>.rtf.
inline const QString kReceiptFileBase = QStringLiteral("Chitanta");
