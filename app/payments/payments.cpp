#include "payments/payments.h"

#include "common/feedback.h"
#include "rates/indexation.h"
#include "startup/program_state.h"
#include "storage/change_log.h"
#include "storage/settings.h"
#include "storage/storage_transaction.h"

#include <QHash>
#include <QMap>

#include <algorithm>
#include <tuple>

namespace {

const QString kPaymentIdCounter = QStringLiteral("IDCHIT");
const QString kDocumentNumberCounter = QStringLiteral("NRCHIT");

bool byNumber(const Installment &a, const Installment &b)
{
    return a.NRRATA < b.NRRATA;
}

QList<InstallmentLine> linesOf(QList<Installment> rows, const PenaltyRateTable &rates,
                               DayNumber asOf, DayNumber stopPen)
{
    std::stable_sort(rows.begin(), rows.end(), byNumber);
    QList<InstallmentLine> lines;
    lines.reserve(rows.size());
    for (const Installment &row : rows)
        lines.append({row, InstallmentFigures(rates, row, asOf, stopPen)});
    return lines;
}

// The whole schedule of a contract as LoadInstallmentLines gives it, its rows locked on a
// server until the transaction ends, so another workstation's payment cannot land between
// this reading and the writes made from it.
QList<InstallmentLine> lockedInstallmentLines(const DataSource &dataDir, const Contract &contract,
                                              const PenaltyRateTable &rates, DayNumber asOf)
{
    return linesOf(
        Table<Installment>(dataDir).selectByKeyLocked(&Installment::IDCON, contract.IDCON), rates,
        asOf, contract.StopPen);
}

RateSnapshot snapshotOf(const Installment &row, qint64 paymentId)
{
    RateSnapshot copy;
    static_cast<Installment &>(copy) = row;
    copy.IDCHIT = paymentId;
    return copy;
}

} // namespace

QList<InstallmentLine> LoadInstallmentLines(const DataSource &dataDir, qint64 contractId,
                                            const PenaltyRateTable &rates, DayNumber asOf,
                                            DayNumber stopPen, std::optional<DayNumber> upTo)
{
    return linesOf(Table<Installment>(dataDir).selectByKey(
                       &Installment::IDCON, contractId,
                       [&](const Installment &row) { return !upTo || row.DATARATA <= *upTo; }),
                   rates, asOf, stopPen);
}

InstallmentTotals TotalsOf(const QList<InstallmentLine> &lines)
{
    InstallmentTotals totals;
    for (const InstallmentLine &line : lines)
        totals.add(line.figures);
    return totals;
}

QList<PaymentSummary> LoadPayments(const DataSource &dataDir, qint64 contractId)
{
    using Key = std::tuple<qint64, QString, qint64, qint64>; // IDCHIT, DOCJUS, DATACHIT, NRCHIT
    QMap<Key, PaymentSummary> groups;
    Table<PaymentLine>(dataDir).forEachByKey(
        &PaymentLine::IDCON, contractId, [&](const PaymentLine &line) {
            if (line.DOCJUS < QStringLiteral("A"))
                return;
            const Key key{line.IDCHIT, line.DOCJUS, line.DATACHIT.value(), line.NRCHIT};
            auto found = groups.find(key);
            if (found == groups.end()) {
                PaymentSummary payment;
                payment.IDCHIT = line.IDCHIT;
                payment.IDCON = line.IDCON;
                payment.DOCJUS = line.DOCJUS;
                payment.DATACHIT = line.DATACHIT;
                payment.NRCHIT = line.NRCHIT;
                found = groups.insert(key, payment);
            }
            found->SUMA += line.SUMA;
            found->PENAL += line.PENAL;
        });
    return groups.values();
}

QString PaymentAmountProblem(Amount amount, Amount maximum)
{
    if (amount <= Amount(1))
        return kOddAmountText;
    if (amount > maximum)
        return QStringLiteral("Suma incasata nu poate fi mai mare de ") + AmountText(maximum) +
               QStringLiteral("!");
    return {};
}

QList<Allocation> AllocatePayment(const QList<InstallmentLine> &installments, Amount amount)
{
    QList<Allocation> result;
    Amount left = amount;
    for (const InstallmentLine &line : installments) {
        if (left <= Amount(0))
            break;
        const InstallmentFigures &owed = line.figures;
        if (owed.DEACHITAT <= Amount(0))
            continue;
        Allocation part;
        part.IDRATA = line.row.IDRATA;
        if (left >= owed.PENALTOT) {
            part.PENAL = owed.PENALTOT;
            part.newPENALREST = Amount(0);
            left -= owed.PENALTOT;
        } else {
            part.PENAL = left;
            part.newPENALREST = owed.PENALTOT - left;
            left = Amount(0);
        }
        // An installment paid beyond its value (indexed down after the payment) owes nothing
        // itself; taking its negative remainder would hand money back into the walk.
        const Amount remainder = std::max(owed.RESTANTA, Amount(0));
        if (left > Amount(0)) {
            part.SUMA = std::min(left, remainder);
            left -= part.SUMA;
        }
        result.append(part);
    }
    return result;
}

QString PaymentLogText(const QString &holder, const PaymentInput &input, DayNumber date)
{
    return QStringLiteral("Incasare ") + holder + QStringLiteral(" : ") + input.documentType +
           QStringLiteral(" nr.") + QString::number(input.documentNumber) + QStringLiteral("/") +
           DayText(date) + QStringLiteral(" = ") + AmountText(input.amount) +
           QStringLiteral(" lei.");
}

QString DeletedPaymentLogText(const PaymentSummary &payment, const Contract &contract)
{
    return QStringLiteral("Stergere ") + payment.DOCJUS + QStringLiteral(" nr.") +
           QString::number(payment.NRCHIT) + QStringLiteral("=") + AmountText(payment.TOTAL()) +
           QStringLiteral(" lei, ") + contract.NUME + QStringLiteral(" Contr.") +
           QString::number(contract.NRCON) + QStringLiteral("/") + DayText(contract.DATACON) +
           QStringLiteral(".");
}

qint64 RecordPayment(const ProgramState &state, const Contract &contract,
                     const PenaltyRateTable &rates, DayNumber asOf, const PaymentDialog &dialog,
                     Feedback &feedback)
{
    const DataSource &dataDir = state.places.dataDir;
    const qint64 contractId = contract.IDCON;
    // The whole schedule, installments not yet imposed included, so that a payment can go
    // ahead of the due dates.
    const QList<InstallmentLine> schedule =
        LoadInstallmentLines(dataDir, contractId, rates, asOf, contract.StopPen);
    const Amount maximum = TotalsOf(schedule).toPay();
    if (maximum <= Amount(0)) {
        feedback.mesaj(kPaymentHeading, kContractFinishedText, Feedback::Ok, MessageKind::Error);
        return 0;
    }

    const DataSettings settings(dataDir);
    const qint64 proposed = settings.PeekCounter(kDocumentNumberCounter).toLongLong();
    const std::optional<PaymentInput> input = dialog(asOf, maximum, proposed);
    if (!input)
        return 0;
    // The dialog refuses these already; a payment that got past it anyway is not written.
    if (!PaymentAmountProblem(input->amount, maximum).isEmpty() ||
        !kDocumentTypes.contains(input->documentType))
        return 0;
    // On a database server the payment is saved whole or not at all; the dialog is over, so
    // no row stays locked while the clerk types.
    StorageTransaction transaction(dataDir);
    // The schedule as it is now, not as the dialog was offered it: a payment another
    // workstation recorded meanwhile is in it, and one it starts now waits for this one.
    const QList<InstallmentLine> current = lockedInstallmentLines(dataDir, contract, rates, asOf);
    const QString problem = PaymentAmountProblem(input->amount, TotalsOf(current).toPay());
    if (!problem.isEmpty()) {
        feedback.mesaj(kPaymentHeading, problem, Feedback::Ok, MessageKind::Error);
        return 0;
    }
    // The proposed number may have gone to another workstation while the dialog was open: a
    // kept proposal becomes the counter's number as it stands now, a number typed stays.
    PaymentInput payment = *input;
    if (payment.documentNumber == proposed)
        payment.documentNumber = settings.NextId(kDocumentNumberCounter);
    else
        settings.SetCounter(kDocumentNumberCounter, QString::number(payment.documentNumber + 1));

    const qint64 paymentId = settings.NextId(kPaymentIdCounter);

    QList<RateSnapshot> snapshot;
    snapshot.reserve(current.size());
    for (const InstallmentLine &line : current)
        snapshot.append(snapshotOf(line.row, paymentId));
    Table<RateSnapshot>(dataDir).insert(snapshot);

    WriteLogEntry(state, PaymentLogText(contract.NUME, payment, asOf));

    const QList<Allocation> allocations = AllocatePayment(current, payment.amount);
    QHash<qint64, Allocation> byInstallment;
    QList<PaymentLine> lines;
    for (const Allocation &part : allocations) {
        byInstallment.insert(part.IDRATA, part);
        PaymentLine line;
        line.IDCHIT = paymentId;
        line.IDRATA = part.IDRATA;
        line.IDCON = contractId;
        line.DOCJUS = payment.documentType;
        line.DATACHIT = asOf;
        line.NRCHIT = payment.documentNumber;
        line.SUMA = part.SUMA;
        line.PENAL = part.PENAL;
        lines.append(line);
    }
    // The contract's rows only, found through the table's record map.
    Table<Installment>(dataDir).updateByKey(
        &Installment::IDCON, contractId,
        [&](const Installment &row) { return byInstallment.contains(row.IDRATA); },
        [&](Installment &row) {
            const Allocation &part = byInstallment[row.IDRATA];
            // The penalty up to ULTIMA is settled in PENALREST; a payment dated earlier (ahead
            // of the due date, or before one already recorded) must not start it over.
            row.ULTIMA = std::max(row.ULTIMA, asOf);
            row.ACHITAT += part.SUMA;
            row.PENALREST = part.newPENALREST;
        });
    Table<PaymentLine>(dataDir).insert(lines);
    transaction.commit();
    return paymentId;
}

bool DeleteLastPayment(const ProgramState &state, const Contract &contract, qint64 selectedPayment,
                       QObject *button, Feedback &feedback)
{
    const DataSource &dataDir = state.places.dataDir;
    const qint64 contractId = contract.IDCON;
    // Read afresh: another workstation may have recorded a later payment meanwhile.
    const QList<PaymentSummary> payments = LoadPayments(dataDir, contractId);
    if (payments.isEmpty()) {
        feedback.showProblem(button, kNothingToDeletePaymentText);
        return false;
    }
    const PaymentSummary &last = payments.last();
    if (selectedPayment != last.IDCHIT) {
        feedback.mesaj(kDeletePaymentHeading, kOnlyLastPaymentText, Feedback::Ok,
                       MessageKind::Error);
        return false;
    }
    if (feedback.mesaj(kDeletePaymentHeading,
                       QStringLiteral("Stergem ") + last.DOCJUS + QStringLiteral(" nr.") +
                           QString::number(last.NRCHIT) + QStringLiteral(" ?"),
                       Feedback::Yes | Feedback::No | Feedback::DefaultNo,
                       MessageKind::Confirmation) != Answer::Yes)
        return false;

    const qint64 paymentId = last.IDCHIT;
    StorageTransaction transaction(dataDir);
    // The installments first, as a payment takes them, then the log's counter: two workstations
    // never hold one each while waiting for the other.
    static_cast<void>(
        Table<Installment>(dataDir).selectByKeyLocked(&Installment::IDCON, contractId));
    QList<RateSnapshot> snapshot =
        Table<RateSnapshot>(dataDir).selectByKey(&RateSnapshot::IDCHIT, paymentId);
    // Without its snapshot the schedule cannot be put back; deleting the installments then
    // would lose the contract's schedule for good.
    if (snapshot.isEmpty())
        throw StorageError(QStringLiteral("Nu gasesc ratele de dinaintea incasarii %1 in tabela "
                                          "%2; incasarea nu a fost stearsa.")
                               .arg(paymentId)
                               .arg(Table<RateSnapshot>(dataDir).path()));

    WriteLogEntry(state, DeletedPaymentLogText(last, contract));

    Table<PaymentLine>(dataDir).removeByKey(&PaymentLine::IDCHIT, paymentId);
    Table<Installment>(dataDir).removeByKey(&Installment::IDCON, contractId);
    QList<Installment> restored;
    restored.reserve(snapshot.size());
    for (const RateSnapshot &copy : snapshot)
        restored.append(copy);
    Table<Installment>(dataDir).insert(restored);
    Table<RateSnapshot>(dataDir).removeByKey(&RateSnapshot::IDCHIT, paymentId);

    IndexInstallments(state, contractId, feedback);
    transaction.commit();
    return true;
}
