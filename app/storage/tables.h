#pragma once

// The seven tables of the data directory, one struct each. Members carry the column names,
// so that a rule written about RATACALC or PENALREST reads the same in the code.

#include "core/amount.h"
#include "core/day_number.h"
#include "storage/table.h"

#include <QDate>
#include <QString>

struct Contract
{
    qint64 IDCON = 0;
    qint64 NRCON = 0;
    DayNumber DATACON;
    qint64 NRRATE = 0;
    QString ACTIV;
    QString NUME;
    QString ROL;
    QString CNP;
    QString ADRESA;
    QString LOC;
    QString JUD;
    double SUPRAFT = 0;
    Amount RATA;
    QString MONEDA;
    QString TIPRATA;
    DayNumber DATARATA1;
    DayNumber DATAPEN1;
    qint64 TIPPENAL = 0;
    DayNumber StopPen = kNoStopDate;
    QString OBS;

    static const TableDefinition<Contract> &definition();
};

// A row of Rate: one yearly installment of a contract.
struct Installment
{
    qint64 IDCON = 0;
    qint64 IDRATA = 0;
    qint64 NRRATA = 0;
    DayNumber DATARATA;
    DayNumber DATAPEN;
    DayNumber ULTIMA;
    Amount RATAINI;
    Amount RATACALC;
    Amount ACHITAT;
    Amount PENALREST;

    static const TableDefinition<Installment> &definition();
};

// A row of Chitante: the part of one payment that reached one installment.
struct PaymentLine
{
    qint64 IDCHIT = 0;
    qint64 IDCON = 0;
    qint64 IDRATA = 0;
    QString DOCJUS;
    DayNumber DATACHIT;
    qint64 NRCHIT = 0;
    Amount SUMA;
    Amount PENAL;

    static const TableDefinition<PaymentLine> &definition();
};

// A row of UndoRate: an installment as it stood before the payment IDCHIT.
struct RateSnapshot : Installment
{
    qint64 IDCHIT = 0;

    static const TableDefinition<RateSnapshot> &definition();
};

// A row of PenalIst: from DATASTAB on, PEZI percent per day and PELUNA percent per month.
struct PenaltyRate
{
    qint64 IDP = 0;
    DayNumber DATASTAB;
    double PEZI = 0;
    double PELUNA = 0;

    static const TableDefinition<PenaltyRate> &definition();
};

// A row of Inflatie: from DATASTAB on, an inflation rate of VALOARE percent.
struct InflationRate
{
    qint64 IDINF = 0;
    DayNumber DATASTAB;
    double VALOARE = 0;

    static const TableDefinition<InflationRate> &definition();
};

// A row of Log: one entry of the change history.
struct LogEntry
{
    qint64 IDLOG = 0;
    QDate DATAL;
    QString ORA;
    QString ACTIUNE;
    QString UTILIZATOR;

    static const TableDefinition<LogEntry> &definition();
};

// The four tables tested in a network data directory and packed every week, in that order.
inline const QStringList kCoreTableFiles = {
    QStringLiteral("Contract.DBF"), QStringLiteral("Rate.DBF"), QStringLiteral("Chitante.DBF"),
    QStringLiteral("UndoRate.DBF")};

// The table layer of each row type is compiled once, in tables.cpp: instantiated in every
// source that reads a table, it was most of those sources' compile time.
extern template class Table<Contract>;
extern template class Table<Installment>;
extern template class Table<PaymentLine>;
extern template class Table<RateSnapshot>;
extern template class Table<PenaltyRate>;
extern template class Table<InflationRate>;
extern template class Table<LogEntry>;
