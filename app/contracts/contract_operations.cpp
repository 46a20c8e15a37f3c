#include "contracts/contract_operations.h"

#include "core/feedback.h"
#include "core/input_checks.h"
#include "rates/indexation.h"
#include "storage/change_log.h"
#include "storage/program_state.h"
#include "storage/settings.h"
#include "storage/storage_transaction.h"

namespace {

QString dateText(DayNumber day)
{
    return day.toDate().toString(QStringLiteral("dd.MM.yyyy"));
}

QString contractLogText(const QString &action, const QString &number, DayNumber date,
                        const QString &name)
{
    return action + number + QStringLiteral(" / ") + dateText(date) + QStringLiteral(", ") + name +
           QStringLiteral(".");
}

} // namespace

QString AddedContractLogText(const QString &typedNumber, const QDate &date, const QString &name)
{
    return contractLogText(QStringLiteral("Adaugare Contract Nr."), typedNumber,
                           DayNumber::fromDate(date), name);
}

QString DeletedContractLogText(const Contract &contract)
{
    return contractLogText(QStringLiteral("Stergere Contract Nr."), QString::number(contract.NRCON),
                           contract.DATACON, contract.NUME);
}

qint64 AddContract(const ProgramState &state, const ContractForm &form, Feedback &feedback)
{
    const QString &dataDir = state.places.dataDir;
    StorageTransaction transaction(dataDir);
    Contract row = ContractFromForm(form);
    row.IDCON = DataSettings(dataDir).NextId(QStringLiteral("IDCON"));
    row.OBS = CleanText(form.remarks);

    // The row goes in before its log entry, so that a row the table refuses leaves no entry
    // about a contract that does not exist.
    Table<Contract>(dataDir).insert(row);
    WriteLogEntry(state, AddedContractLogText(form.number, form.contractDate, row.NUME));
    GenerateSchedule(dataDir, row.IDCON, ScheduleTermsFromForm(form));
    IndexInstallments(state, row.IDCON, feedback);
    transaction.commit();
    return row.IDCON;
}

bool ModifyContract(const ProgramState &state, qint64 contractId, const ContractForm &form,
                    Feedback &feedback)
{
    const QString &dataDir = state.places.dataDir;
    const bool hasPayments =
        !Table<PaymentLine>(dataDir).selectByKey(&PaymentLine::IDCON, contractId).isEmpty();
    if (hasPayments &&
        feedback.mesaj(kModifyHeading, kModifyWithPaymentsText, Feedback::Yes | Feedback::No,
                       MessageKind::Warning) != Answer::Yes)
        return false;

    StorageTransaction transaction(dataDir);
    const Contract edited = ContractFromForm(form);
    const qint64 updated =
        Table<Contract>(dataDir).updateByKey(&Contract::IDCON, contractId, {}, [&](Contract &row) {
            row.NRCON = edited.NRCON;
            row.DATACON = edited.DATACON;
            row.NUME = edited.NUME;
            row.CNP = edited.CNP;
            row.ROL = edited.ROL;
            row.ADRESA = edited.ADRESA;
            row.LOC = edited.LOC;
            row.JUD = edited.JUD;
            row.SUPRAFT = edited.SUPRAFT;
            row.StopPen = edited.StopPen;
            row.OBS = form.remarks;
            if (hasPayments)
                return;
            row.NRRATE = edited.NRRATE;
            row.DATARATA1 = edited.DATARATA1;
            row.DATAPEN1 = edited.DATAPEN1;
            row.RATA = edited.RATA;
            row.MONEDA = edited.MONEDA;
            row.TIPRATA = edited.TIPRATA;
            row.TIPPENAL = edited.TIPPENAL;
        });
    if (updated == 0) {
        // Deleted meanwhile, on this or another workstation: a schedule made now would belong
        // to no contract.
        throw StorageError(QStringLiteral("Contractul nu mai exista in tabela %1.")
                               .arg(Table<Contract>(dataDir).path()));
    }

    if (!hasPayments) {
        Table<Installment>(dataDir).removeByKey(&Installment::IDCON, contractId);
        GenerateSchedule(dataDir, contractId, ScheduleTermsFromForm(form));
    }
    IndexInstallments(state, contractId, feedback);
    transaction.commit();
    return true;
}

void ReportContractModified(Feedback &feedback)
{
    feedback.mesaj(kModifyHeading, kModifiedText, Feedback::Ok, MessageKind::Information);
}

bool DeleteContract(const ProgramState &state, qint64 contractId, Feedback &feedback)
{
    if (feedback.mesaj(kDeleteHeading, kDeleteQuestionText,
                       Feedback::Yes | Feedback::No | Feedback::DefaultNo,
                       MessageKind::Confirmation) != Answer::Yes)
        return false;

    const QString &dataDir = state.places.dataDir;
    StorageTransaction transaction(dataDir);
    // The installments first, as a payment takes them, then the log's counter: two workstations
    // never hold one each while waiting for the other.
    static_cast<void>(
        Table<Installment>(dataDir).selectByKeyLocked(&Installment::IDCON, contractId));
    const QList<Contract> found =
        Table<Contract>(dataDir).selectByKey(&Contract::IDCON, contractId);
    // A contract someone else deleted meanwhile gets no entry; whatever is left of its
    // installments and payments still goes.
    if (!found.isEmpty())
        WriteLogEntry(state, DeletedContractLogText(found.first()));

    Table<Contract>(dataDir).removeByKey(&Contract::IDCON, contractId);
    Table<Installment>(dataDir).removeByKey(&Installment::IDCON, contractId);
    Table<PaymentLine>(dataDir).removeByKey(&PaymentLine::IDCON, contractId);
    transaction.commit();
    return true;
}

int RowToSelectAfterDeletion(int deletedRow, int rowCount)
{
    if (rowCount <= 1)
        return -1;
    return deletedRow < rowCount - 1 ? deletedRow + 1 : deletedRow - 1;
}
