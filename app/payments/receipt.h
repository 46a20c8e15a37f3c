#pragma once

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
    QString county;   // as chosen in the administration window
    QString locality; // the council's name
    Contract contract;
    PaymentSummary payment;
    QList<ReceiptLine> lines; // in NRRATA order
};

// The lines of payment `paymentId`: its Chitante rows joined to their Rate rows, in NRRATA
// order. Raises StorageError.
QList<ReceiptLine> LoadReceiptLines(const DataSource &dataDir, qint64 paymentId);

// The placeholders of the receipt template and their values, in the order they are filled.
// Lines beyond the payment's own, up to the seventh, print "-" in all five cells.
QList<QPair<QString, QString>> ReceiptReplacements(const ReceiptData &data);

// "Listeaza Chitanta" for `payment` of `contract` (nullptr when the list is empty, complained
// about as a balloon at `button`): asks about a document that is not a receipt, reminds that
// the template can be completed, and fills the receipt into the temporary folder. Returns the
// path of the filled receipt, for the caller to open, or an empty text when there is nothing
// to open (refused, or an error already shown). Raises StorageError.
QString PrintReceipt(const ProgramState &state, const Contract &contract,
                     const PaymentSummary *payment, QObject *button, Feedback &feedback);

inline const QString kReceiptHeading = QStringLiteral("Listare Chitanta");
inline const QString kReceiptNoticeHeading = QStringLiteral("Afisare Chitanta");
inline const QString kNothingToPrintText = QStringLiteral("Nu aveti ce lista!");
inline const QString kReceiptTemplateFile = QStringLiteral("ModelChitanta.rtf");
