#pragma once

#include "storage/data_source.h"

#include <QList>
#include <QString>
#include <QStringList>

// One thing wrong with a data folder, as the integrity check found it. `text` is the line a
// user reads (Romanian, naming the file). Only the findings about a counter can be repaired
// safely, by raising it.
struct IntegrityFinding
{
    enum class Kind {
        MissingTable,       // a table file is not there
        DamagedTable,       // its dBase header or records cannot be read
        MissingColumn,      // a column the program reads is not in the header
        WrongColumnType,    // a column is there with a type the program cannot read
        MissingId,          // rows whose id is blank or 0
        DuplicateId,        // one id on several rows
        CounterBehind,      // a counter would hand out an id already in use
        OrphanInstallment,  // installments of a contract that does not exist
        PaymentSumMismatch, // an installment's ACHITAT is not the sum of its payment lines
        PaymentWithoutRate, // payment lines for an installment that does not exist
        DamagedSettings,    // TVLO.set cannot be read, or holds lines that are no settings
        CounterNotANumber,  // a counter whose value does not read as a number
        ScheduleMismatch,   // a contract whose installments are not NRRATE in number
        InterruptedWork,    // a contract's journal left by work a killed process did not end
    };

    Kind kind;
    QString text;
    QString counter;       // the counter a finding is about; empty for the others
    qint64 contractId = 0; // the contract of a ScheduleMismatch or an InterruptedWork
};

// "1 contract", "3 contracte": a count with its noun, as the checks' findings say it.
QString CountedText(qint64 count, const char *one, const char *many);

// Reads every table and the data settings of a data folder or a database server and says what
// is wrong with them: blank, zero and duplicate ids, counters at or below an id in use or not a
// number, installments without their contract, installments whose ACHITAT is not what their
// payment lines add up to, payment lines without their installment, contracts that do not hold
// NRRATE installments and journals of contract work left by a killed process. On a folder also
// each table's dBase header and columns against the program's definitions, and a TVLO.set that
// does not read as a settings file; a server keeps its columns' form itself, and a database
// holding none of the program's tables raises StorageError. Nothing is written.
//
// A server is read in one snapshot. A folder's tables are held under shared locks for the whole
// reading, so none changes under it: a workstation's write waits. A payment writes its tables
// one after the other, so one caught between them as the locks are taken can still read as a
// mismatch.
QList<IntegrityFinding> CheckDataIntegrity(const DataSource &dataSource);

// The one repair that is always safe: every counter behind the ids in use is moved past the
// largest of them. Refused (returns false with `why`) when TVLO.set itself is damaged, since
// a rewrite of a file that did not read whole could lose what it held. `raised` gets the
// counters moved.
[[nodiscard]] bool RepairCounters(const DataSource &dataDir, const QList<IntegrityFinding> &found,
                                  QStringList *raised, QString *why);
