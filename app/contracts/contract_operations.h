#pragma once

#include "common/list_helpers.h"
#include "contracts/contract_rules.h"
#include "storage/data_source.h"

class Feedback;
struct ProgramState;

// The three commands of the contract list that write Contract, after the dialog has done its
// part. Each raises StorageError when a table cannot be read or written; statements already
// carried out stay, so the caller reports the error and reopens its list.
//
// Each is one piece of work (StorageTransaction): on a server one transaction, in a data folder
// its tables held under exclusive locks, so a backup sees it whole or not at all. A folder has
// no transactions, so the work is also announced in a journal beside the tables
// (Contract<IDCON>.jnl) before its first write and the journal removed after its last: a
// process killed in between leaves it, and CompleteInterruptedContractWork finishes the work
// at the next start.

// Adds the contract of a form that passed ValidateContractForm: draws IDCON, stores the row
// (observations through CleanText), writes the change-log entry, generates the installments
// and indexes them. Returns the new IDCON.
qint64 AddContract(const ProgramState &state, const ContractForm &form, Feedback &feedback);

// Saves the accepted form over contract `contractId`. When the contract has payments the user
// is asked first (Da goes on, anything else saves nothing and gives false) and its terms
// (duration, dates of the first installment, value, currency, period, penalty kind) and its
// installments stay as stored; without payments the installments are generated afresh. Either
// way they are indexed again. A contract that is no longer in the table raises StorageError
// before anything is written.
[[nodiscard]] bool ModifyContract(const ProgramState &state, qint64 contractId,
                                  const ContractForm &form, Feedback &feedback);

// The notice shown once the list is back after a successful modification.
void ReportContractModified(Feedback &feedback);

// Asks for confirmation, writes the change-log entry and deletes the contract with its
// installments and payments. The installment snapshots of its payments (UndoRate) stay.
// Returns false when the user did not confirm.
[[nodiscard]] bool DeleteContract(const ProgramState &state, qint64 contractId, Feedback &feedback);

// Finishes the contract work that a killed process left half done in the data folder (the
// journals above), under the tables' locks: a contract whose row was written gets its
// schedule made again when it does not hold NRRATE installments (and no payment), and is
// indexed; an addition killed before the row was written leaves nothing behind (stray
// installments are removed); a deletion is carried to its end. Each gets a change-log entry
// and one line for the user, returned; empty when there was nothing to finish (a server needs
// no journal). Raises StorageError.
QStringList CompleteInterruptedContractWork(const ProgramState &state, Feedback &feedback);

// The journals of contract work left in `dataDir`, with the line that says what each was.
struct InterruptedContractWork
{
    QString journal; // the file's path
    qint64 contractId = 0;
    QString text;
};
QList<InterruptedContractWork> FindInterruptedContractWork(const DataSource &dataDir);
// The contract id of a contract work journal's file name (Contract<IDCON>.jnl, any case), or 0
// for any other name.
qint64 ContractWorkJournalId(const QString &fileName);

// The contract's schedule made again from its row when it does not hold NRRATE installments
// and the contract has no payment, then indexed, under the tables' locks. True when the
// contract holds NRRATE installments afterwards; `line` tells the user what was done or why
// it was not.
[[nodiscard]] bool RepairContractSchedule(const ProgramState &state, qint64 contractId,
                                          Feedback &feedback, QString *line);

// The heading of the messages that tell what CompleteInterruptedContractWork did.
inline const QString kInterruptedWorkHeading = QStringLiteral("Lucrare intrerupta");

// The row of the list to select after deleting row `deletedRow` of `rowCount` rows, counted
// in the list as it was before the deletion: the next row, the previous one when the last was
// deleted, or -1 when the deleted contract was the only one.
int RowToSelectAfterDeletion(int deletedRow, int rowCount);

// Texts of the three commands.
inline const QString kModifyHeading = QStringLiteral("Modificare Contract");
inline const QString kModifyWithPaymentsText =
    QStringLiteral("La acest Contract s-au facut incasari!\n"
                   "Nu pot modifica valorile la Termene, Rata si Tip Contract!\n"
                   "Continuam asa ?");
inline const QString kModifiedText = QStringLiteral("Contractul a fost modificat cu succes!");
inline const QString kDeleteHeading = QStringLiteral("Stergere Contract");
inline const QString kDeleteQuestionText =
    QStringLiteral("Doriti sa stergeti contractul selectat\ncu chitante cu tot?!");

// The change-log texts of an added and a deleted contract.
QString AddedContractLogText(const QString &typedNumber, const QDate &date, const QString &name);
QString DeletedContractLogText(const Contract &contract);
