#pragma once

#include "payments/penalty.h"
#include "storage/data_source.h"
#include "storage/tables.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class Feedback;
class QObject;
struct ProgramState;

// One installment of the details window: the Rate row and what it owes as of the window's date.
struct InstallmentLine
{
    Installment row;
    InstallmentFigures figures;
};

// The installments of a contract in NRRATA order with their figures as of `asOf`, only those
// imposed on or before `upTo` (no limit when it is not given). Raises StorageError.
QList<InstallmentLine> LoadInstallmentLines(const DataSource &dataDir, qint64 contractId,
                                            const PenaltyRateTable &rates, DayNumber asOf,
                                            DayNumber stopPen,
                                            std::optional<DayNumber> upTo = std::nullopt);
InstallmentTotals TotalsOf(const QList<InstallmentLine> &lines);

// One payment of a contract: its Chitante rows added up.
struct PaymentSummary
{
    qint64 IDCHIT = 0;
    qint64 IDCON = 0;
    QString DOCJUS;
    DayNumber DATACHIT;
    qint64 NRCHIT = 0;
    Amount SUMA;
    Amount PENAL;

    Amount TOTAL() const { return SUMA + PENAL; }
};

// The payments of a contract, one per IDCHIT (rows of one payment that disagree on the
// document, date or number stand apart), in IDCHIT order; documents sorting before "A" are
// left out. Raises StorageError.
QList<PaymentSummary> LoadPayments(const DataSource &dataDir, qint64 contractId);

// What the payment dialog hands over once accepted.
struct PaymentInput
{
    QString documentType; // one of kDocumentTypes
    qint64 documentNumber = 0;
    Amount amount;
};

inline const QStringList kDocumentTypes = {
    QStringLiteral("Chitanta"), QStringLiteral("Ordin de plata"), QStringLiteral("Nota contabila")};

// The balloon text the amount field gets for `amount`, or an empty text when it may be taken.
QString PaymentAmountProblem(Amount amount, Amount maximum);

// How one payment reaches one installment.
struct Allocation
{
    qint64 IDRATA = 0;
    Amount SUMA;  // to the installment itself
    Amount PENAL; // to its penalties
    Amount newPENALREST;
};

// Splits `amount` over the installments (in NRRATA order) as of the payment date: each one's
// penalties first, then the installment, until nothing is left. Installments that owe nothing
// are passed over; an amount left after the last installment stays unallocated.
QList<Allocation> AllocatePayment(const QList<InstallmentLine> &installments, Amount amount);

// Asks the user for a payment dated `paymentDate` of at most `maximum`, the document number
// `proposedNumber` offered; nothing when the user cancels.
using PaymentDialog = std::function<std::optional<PaymentInput>(
    DayNumber paymentDate, Amount maximum, qint64 proposedNumber)>;

// Records a payment of `contract` dated `asOf`: the maximum is what the whole schedule owes on
// that day; the dialog is asked for the payment; then the schedule is read again (a payment
// recorded meanwhile elsewhere counts, and one beyond what is left is refused), the document
// number taken (a kept proposal gets the counter's current number), the payment id drawn, the
// schedule copied into UndoRate, the change log written and the amount allocated into Rate and
// Chitante. Returns the new IDCHIT, or 0 when nothing was recorded (contract finished, dialog
// cancelled, amount refused). Raises StorageError; on a folder, statements already done stay.
qint64 RecordPayment(const ProgramState &state, const Contract &contract,
                     const PenaltyRateTable &rates, DayNumber asOf, const PaymentDialog &dialog,
                     Feedback &feedback);

// Deletes payment `selectedPayment` (0 when none is selected) of `contract` when it is the
// contract's most recent one and the user confirms: the log entry, the schedule put back as the
// payment's snapshot holds it, the payment and its snapshot removed, the contract indexed
// again. Complaints about an empty list go as a balloon at `button`. Returns whether the
// payment was deleted. Raises StorageError.
[[nodiscard]] bool DeleteLastPayment(const ProgramState &state, const Contract &contract,
                                     qint64 selectedPayment, QObject *button, Feedback &feedback);

// The change-log texts of a recorded and a deleted payment.
QString PaymentLogText(const QString &holder, const PaymentInput &input, DayNumber date);
QString DeletedPaymentLogText(const PaymentSummary &payment, const Contract &contract);

// Texts of the two operations.
inline const QString kPaymentHeading = QStringLiteral("Incasare");
inline const QString kContractFinishedText = QStringLiteral("Acest contract este finalizat!");
inline const QString kOddAmountText = QStringLiteral("Valoarea incasata e ciudata!");
inline const QString kDeletePaymentHeading = QStringLiteral("Stergere incasare");
inline const QString kNothingToDeletePaymentText = QStringLiteral("Nu aveti ce sterge!");
inline const QString kOnlyLastPaymentText =
    QStringLiteral("NU puteti sterge decat ULTIMA incasare!");
