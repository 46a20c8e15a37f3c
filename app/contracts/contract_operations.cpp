/*
 * Adds, modifies, deletes and repairs contracts, each inside a StorageTransaction. In a data
 * folder (not a server), each of these has a per-contract journal file written before its first
 * table write and removed just before commit. A journal left behind by a killed process or an
 * error is found at the next start by FindInterruptedContractWork. CompleteInterruptedContractWork
 * then finishes the work: a delete is carried out, and an add or modify gets its schedule rebuilt
 * when incomplete and reindexed. Schedules come from GenerateSchedule, and a contract with
 * payments always keeps its installments.
 */
#include "contracts/contract_operations.h"

#include "common/feedback.h"
#include "common/input_checks.h"
#include "core/storage_error.h"
#include "rates/indexation.h"
#include "startup/program_state.h"
#include "storage/change_log.h"
#include "storage/data_source.h"
#include "storage/settings.h"
#include "storage/storage_transaction.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

namespace {

QString dateText(DayNumber day)
{
    return day.toDate().toString(QStringLiteral("dd.MM.yyyy"));
}

// The result reads, for example, "Adaugare Contract Nr.12 / 03.04.2020, POPESCU ION.".
QString contractLogText(const QString &action, const QString &number, DayNumber date,
                        const QString &name)
{
    return action + number + QStringLiteral(" / ") + dateText(date) + QStringLiteral(", ") + name +
           QStringLiteral(".");
}

// What a contract's journal says the killed work was.
enum class ContractWork { Add, Modify, Delete };

// The journal holds one KEY=value line per key, and readJournal reads it back by these same keys.
const QString kWorkKey = QStringLiteral("LUCRARE");
const QString kContractKey = QStringLiteral("IDCON");
const QString kTextKey = QStringLiteral("CONTRACT");

// Delete falls through to the return after the switch, which also covers any value outside the
// enum.
QString workName(ContractWork work)
{
    switch (work) {
    case ContractWork::Add:
        return QStringLiteral("Adaugare");
    case ContractWork::Modify:
        return QStringLiteral("Modificare");
    case ContractWork::Delete:
        break;
    }
    return QStringLiteral("Stergere");
}

// "Nr.12 / 03.04.2020, POPESCU ION": the contract as the journal and its messages name it.
QString contractText(const QString &number, DayNumber date, const QString &name)
{
    return QStringLiteral("Nr.") + number + QStringLiteral(" / ") + dateText(date) +
           QStringLiteral(", ") + name;
}

QString contractText(const Contract &row)
{
    return contractText(QString::number(row.NRCON), row.DATACON, row.NUME);
}

// For example, IDCON 7 gives Contract7.jnl in the data folder. ContractWorkJournalId reads that
// name back.
QString journalPath(const QString &dataDir, qint64 contractId)
{
    return QDir(dataDir).filePath(QStringLiteral("Contract%1.jnl").arg(contractId));
}

// The journal of one contract's work in a data folder: written before the first write of the
// work and removed after its last, so that one left behind names work a killed process did
// not finish. A work that fails with an error leaves it too: what it wrote is finished at the
// next start like a killed one. A server's transaction needs none.
class ContractJournal
{
public:
    // On a server no path is kept and done() has nothing to remove.
    ContractJournal(const DataSource &dataDir, ContractWork work, qint64 contractId,
                    const QString &text)
    {
        if (dataDir.isServer())
            return;
        m_path = journalPath(dataDir.folderPath(), contractId);
        // The file holds three lines: the work's name, the contract id and the contract's text.
        const QByteArray bytes =
            (kWorkKey + QLatin1Char('=') + workName(work) + QLatin1Char('\n') + kContractKey +
             QLatin1Char('=') + QString::number(contractId) + QLatin1Char('\n') + kTextKey +
             QLatin1Char('=') + text + QLatin1Char('\n'))
                .toUtf8();
        // No sync: the journal stands for a killed process, whose writes the system keeps.
        QFile file(m_path);
        // If the journal cannot be written whole, the partial file is removed and the error is
        // thrown before any table write, so the work never starts.
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
            file.write(bytes) != bytes.size() || !file.flush()) {
            const QString why = file.errorString();
            file.close();
            QFile::remove(m_path);
            throw StorageError(QStringLiteral("Nu pot scrie jurnalul %1: %2")
                                   .arg(QDir::toNativeSeparators(m_path), why));
        }
    }
    ContractJournal(const ContractJournal &) = delete;
    ContractJournal &operator=(const ContractJournal &) = delete;

    // The work is whole: the journal goes, before the tables' locks do.
    void done()
    {
        // Clearing the path makes a second call do nothing.
        if (!m_path.isEmpty())
            QFile::remove(m_path);
        m_path.clear();
    }

private:
    QString m_path;
};

ScheduleTerms termsOf(const Contract &row)
{
    ScheduleTerms terms;
    terms.installments = row.NRRATE;
    terms.firstInstallmentDate = row.DATARATA1;
    terms.firstPenaltyDate = row.DATAPEN1;
    terms.value = row.RATA;
    return terms;
}

enum class ScheduleState { Whole, Rebuilt, HasPayments };

// Makes the schedule of `row` again from its terms when it does not hold NRRATE installments;
// a contract with payments keeps the one it has, since they are allocated to its rows.
ScheduleState rebuildUnlessWhole(const DataSource &dataDir, const Contract &row)
{
    const Table<Installment> rates(dataDir);
    if (rates.selectByKey(&Installment::IDCON, row.IDCON).size() == row.NRRATE)
        return ScheduleState::Whole;
    if (!Table<PaymentLine>(dataDir).selectByKey(&PaymentLine::IDCON, row.IDCON).isEmpty())
        return ScheduleState::HasPayments;
    rates.removeByKey(&Installment::IDCON, row.IDCON);
    GenerateSchedule(dataDir, row.IDCON, termsOf(row));
    return ScheduleState::Rebuilt;
}

QString installmentsText(qint64 count)
{
    // 1 gives "o rata" and 5 gives "5 rate".
    return count == 1 ? QStringLiteral("o rata") : QStringLiteral("%1 rate").arg(count);
}

struct JournalRead
{
    // Add is the default for a journal whose work line is missing or unknown.
    ContractWork work = ContractWork::Add;
    QString contract; // as contractText() names it
};

// An unreadable journal yields the defaults: Add, and the contract named by its IDCON.
JournalRead readJournal(const QString &path, qint64 contractId)
{
    JournalRead read;
    read.contract = QStringLiteral("IDCON %1").arg(contractId);
    QFile journal(path);
    if (!journal.open(QIODevice::ReadOnly))
        return read;
    for (const QString &line : QString::fromUtf8(journal.readAll()).split(QLatin1Char('\n'))) {
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        // A line with no '=' or starting with '=' is skipped. The value keeps everything after the
        // first '=', so a name containing '=' survives.
        if (equals <= 0)
            continue;
        const QString key = line.left(equals);
        const QString value = line.mid(equals + 1);
        if (key == kTextKey)
            read.contract = value;
        else if (key == kWorkKey && value == workName(ContractWork::Modify))
            read.work = ContractWork::Modify;
        else if (key == kWorkKey && value == workName(ContractWork::Delete))
            read.work = ContractWork::Delete;
    }
    return read;
}

// "Adaugarea contractului Nr.12 / 03.04.2020, POPESCU ION (IDCON 7) a fost intrerupta"
QString interruptedText(ContractWork work, const QString &contract, qint64 contractId)
{
    const QString action = work == ContractWork::Add      ? QStringLiteral("Adaugarea")
                           : work == ContractWork::Modify ? QStringLiteral("Modificarea")
                                                          : QStringLiteral("Stergerea");
    return QStringLiteral("%1 contractului %2 (IDCON %3) a fost intrerupta")
        .arg(action, contract)
        .arg(contractId);
}

// Carries one interrupted work to its end; the line for the user.
QString finishWork(const ProgramState &state, ContractWork work, qint64 contractId,
                   const QString &text, Feedback &feedback)
{
    const DataSource &dataDir = state.places.dataDir;
    const QString interrupted = interruptedText(work, text, contractId);
    QString outcome;
    const QList<Contract> rows = Table<Contract>(dataDir).selectByKey(&Contract::IDCON, contractId);
    // A delete removes the contract, its installments and its payments whether or not the row is
    // still there.
    if (work == ContractWork::Delete) {
        Table<Contract>(dataDir).removeByKey(&Contract::IDCON, contractId);
        Table<Installment>(dataDir).removeByKey(&Installment::IDCON, contractId);
        Table<PaymentLine>(dataDir).removeByKey(&PaymentLine::IDCON, contractId);
        outcome = QStringLiteral("stergerea a fost terminata");
    } else if (rows.isEmpty()) {
        // An addition killed before its row: installments already written belong to nothing.
        if (work == ContractWork::Add)
            Table<Installment>(dataDir).removeByKey(&Installment::IDCON, contractId);
        outcome = work == ContractWork::Add
                      ? QStringLiteral("contractul nu a fost scris; adaugati-l din nou")
                      : QStringLiteral("contractul nu mai exista");
    } else {
        const Contract &row = rows.first();
        const ScheduleState schedule = rebuildUnlessWhole(dataDir, row);
        // Indexing runs in all three schedule states, so even a kept schedule gets fresh values.
        IndexInstallments(state, contractId, feedback);
        switch (schedule) {
        case ScheduleState::Rebuilt:
            outcome = QStringLiteral("contractul a fost completat cu %1")
                          .arg(installmentsText(row.NRRATE));
            break;
        case ScheduleState::Whole:
            outcome = QStringLiteral("contractul era scris intreg si a fost reindexat");
            break;
        case ScheduleState::HasPayments:
            outcome = QStringLiteral("contractul are incasari, ratele lui au fost pastrate si "
                                     "reindexate");
            break;
        }
    }
    // The log entry is written for every outcome, including a contract that no longer exists.
    WriteLogEntry(state, QStringLiteral("Completare %1 Contract %2.").arg(workName(work), text));
    return interrupted + QStringLiteral("; ") + outcome + QLatin1Char('.');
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

// The steps run in this order: id, journal, row, log, schedule, indexing, journal removal, commit.
// A throw at any step leaves the journal, and the next start finishes the add.
qint64 AddContract(const ProgramState &state, const ContractForm &form, Feedback &feedback)
{
    const DataSource &dataDir = state.places.dataDir;
    StorageTransaction transaction(dataDir);
    Contract row = ContractFromForm(form);
    // The id is drawn inside the transaction that inserts the row.
    row.IDCON = DataSettings(dataDir).NextId(QStringLiteral("IDCON"));
    row.OBS = CleanText(form.remarks);
    ContractJournal journal(dataDir, ContractWork::Add, row.IDCON,
                            contractText(form.number, row.DATACON, row.NUME));

    // The row goes in before its log entry, so that a row the table refuses leaves no entry
    // about a contract that does not exist.
    Table<Contract>(dataDir).insert(row);
    WriteLogEntry(state, AddedContractLogText(form.number, form.contractDate, row.NUME));
    GenerateSchedule(dataDir, row.IDCON, ScheduleTermsFromForm(form));
    IndexInstallments(state, row.IDCON, feedback);
    journal.done();
    transaction.commit();
    return row.IDCON;
}

// The question about payments comes before the transaction opens, so no lock is held while the
// clerk answers.
bool ModifyContract(const ProgramState &state, qint64 contractId, const ContractForm &form,
                    Feedback &feedback)
{
    const DataSource &dataDir = state.places.dataDir;
    const bool hasPayments =
        !Table<PaymentLine>(dataDir).selectByKey(&PaymentLine::IDCON, contractId).isEmpty();
    if (hasPayments &&
        feedback.mesaj(kModifyHeading, kModifyWithPaymentsText, Feedback::Yes | Feedback::No,
                       MessageKind::Warning) != Answer::Yes)
        return false;

    StorageTransaction transaction(dataDir);
    const Contract edited = ContractFromForm(form);
    ContractJournal journal(dataDir, ContractWork::Modify, contractId, contractText(edited));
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
        journal.done();
        throw StorageError(QStringLiteral("Contractul nu mai exista in tabela %1.")
                               .arg(Table<Contract>(dataDir).path()));
    }

    // Without payments, the old installments are replaced by a schedule made from the form's
    // terms.
    if (!hasPayments) {
        Table<Installment>(dataDir).removeByKey(&Installment::IDCON, contractId);
        GenerateSchedule(dataDir, contractId, ScheduleTermsFromForm(form));
    }
    IndexInstallments(state, contractId, feedback);
    journal.done();
    transaction.commit();
    return true;
}

void ReportContractModified(Feedback &feedback)
{
    feedback.mesaj(kModifyHeading, kModifiedText, Feedback::Ok, MessageKind::Information);
}

// The confirmation defaults to No. A refusal returns false before anything is locked.
bool DeleteContract(const ProgramState &state, qint64 contractId, Feedback &feedback)
{
    if (feedback.mesaj(kDeleteHeading, kDeleteQuestionText,
                       Feedback::Yes | Feedback::No | Feedback::DefaultNo,
                       MessageKind::Confirmation) != Answer::Yes)
        return false;

    const DataSource &dataDir = state.places.dataDir;
    StorageTransaction transaction(dataDir);
    // The installments first, as a payment takes them, then the log's counter: two workstations
    // never hold one each while waiting for the other.
    static_cast<void>(
        Table<Installment>(dataDir).selectByKeyLocked(&Installment::IDCON, contractId));
    const QList<Contract> found =
        Table<Contract>(dataDir).selectByKey(&Contract::IDCON, contractId);
    // A contract someone else deleted meanwhile gets no entry; whatever is left of its
    // installments and payments still goes.
    ContractJournal journal(dataDir, ContractWork::Delete, contractId,
                            found.isEmpty() ? QStringLiteral("IDCON %1").arg(contractId)
                                            : contractText(found.first()));
    // Only a contract that still exists gets a log entry.
    if (!found.isEmpty())
        WriteLogEntry(state, DeletedContractLogText(found.first()));

    Table<Contract>(dataDir).removeByKey(&Contract::IDCON, contractId);
    Table<Installment>(dataDir).removeByKey(&Installment::IDCON, contractId);
    Table<PaymentLine>(dataDir).removeByKey(&PaymentLine::IDCON, contractId);
    journal.done();
    transaction.commit();
    return true;
}

// "Contract7.jnl" and "contract7.JNL" give 7. "Contract.jnl" or a 13-digit number gives 0, which
// callers take as not a journal.
qint64 ContractWorkJournalId(const QString &fileName)
{
    static const QRegularExpression name(QStringLiteral("^contract(\\d{1,12})\\.jnl$"),
                                         QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = name.match(fileName);
    return match.hasMatch() ? match.captured(1).toLongLong() : 0;
}

// On a server the list is always empty. The files are taken in name order.
QList<InterruptedContractWork> FindInterruptedContractWork(const DataSource &dataDir)
{
    QList<InterruptedContractWork> found;
    if (dataDir.isServer())
        return found;
    const QDir folder(dataDir.folderPath());
    for (const QString &file : folder.entryList(QDir::Files, QDir::Name)) {
        const qint64 contractId = ContractWorkJournalId(file);
        if (contractId <= 0)
            continue;
        InterruptedContractWork work;
        work.journal = folder.filePath(file);
        work.contractId = contractId;
        const JournalRead read = readJournal(work.journal, work.contractId);
        work.text = interruptedText(read.work, read.contract, work.contractId);
        found.append(work);
    }
    return found;
}

// The first look is taken without locks, so an empty folder costs no transaction. The second look,
// under the locks, is the one acted on.
QStringList CompleteInterruptedContractWork(const ProgramState &state, Feedback &feedback)
{
    const DataSource &dataDir = state.places.dataDir;
    if (FindInterruptedContractWork(dataDir).isEmpty())
        return {};
    // Under every table's lock: a workstation still at its work ends it, and removes its
    // journal, before this looks again.
    StorageTransaction transaction(dataDir);
    QStringList lines;
    for (const InterruptedContractWork &found : FindInterruptedContractWork(dataDir)) {
        const JournalRead read = readJournal(found.journal, found.contractId);
        lines.append(finishWork(state, read.work, found.contractId, read.contract, feedback));
        // A journal that cannot be removed throws before commit, so the finishing work is not
        // committed.
        if (!QFile::remove(found.journal))
            throw StorageError(QStringLiteral("Nu pot sterge jurnalul %1.")
                                   .arg(QDir::toNativeSeparators(found.journal)));
    }
    transaction.commit();
    return lines;
}

// `line` must point to a string, since every path writes to it. The result is false when the
// contract is gone or has payments.
bool RepairContractSchedule(const ProgramState &state, qint64 contractId, Feedback &feedback,
                            QString *line)
{
    const DataSource &dataDir = state.places.dataDir;
    StorageTransaction transaction(dataDir);
    const QList<Contract> rows = Table<Contract>(dataDir).selectByKey(&Contract::IDCON, contractId);
    // A missing contract returns without committing, since nothing was written.
    if (rows.isEmpty()) {
        *line = QStringLiteral("Contractul IDCON %1 nu mai exista.").arg(contractId);
        return false;
    }
    const Contract &row = rows.first();
    const QString named =
        QStringLiteral("Contractul %1 (IDCON %2)").arg(contractText(row)).arg(contractId);
    const ScheduleState schedule = rebuildUnlessWhole(dataDir, row);
    switch (schedule) {
    case ScheduleState::Whole:
        *line =
            named + QStringLiteral(" are %1, cat cere NRRATE.").arg(installmentsText(row.NRRATE));
        break;
    case ScheduleState::HasPayments:
        *line = named + QStringLiteral(" are incasari: ratele lui nu se refac; verificati-l in "
                                       "fereastra contractului.");
        break;
    // Only a rebuilt schedule is reindexed and logged.
    case ScheduleState::Rebuilt:
        IndexInstallments(state, contractId, feedback);
        WriteLogEntry(state, QStringLiteral("Refacere rate Contract %1.").arg(contractText(row)));
        *line = named +
                QStringLiteral(": ratele au fost refacute (%1).").arg(installmentsText(row.NRRATE));
        break;
    }
    transaction.commit();
    return schedule != ScheduleState::HasPayments;
}

// With 5 rows, deleting row 2 selects row 3 and deleting row 4 selects row 3. With one row or none
// the result is -1.
int RowToSelectAfterDeletion(int deletedRow, int rowCount)
{
    if (rowCount <= 1)
        return -1;
    return deletedRow < rowCount - 1 ? deletedRow + 1 : deletedRow - 1;
}
