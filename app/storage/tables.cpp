/*
 * Defines the column layout of each of the seven tables, each one built once on first use, and
 * compiles the Table template once for every row type. The order of the columns in each list is
 * the order the file's columns are created in. UndoRate's layout is an IDCHIT column followed by
 * every column of Rate.
 */
#include "storage/tables.h"

using namespace columns;

const TableDefinition<Contract> &Contract::definition()
{
    using C = Contract;
    // A function-local static is built on the first call, and C++ guarantees that only one thread
    // builds it. The returned reference stays valid for the rest of the program, which RowCodec
    // and dbfColumns rely on.
    static const TableDefinition<Contract> table{
        QStringLiteral("Contract.DBF"),
        {
            column(id("IDCON"), &C::IDCON),
            column(DbfColumn::decimal("NRCON", 12, 0), &C::NRCON),
            column(day("DATACON"), &C::DATACON),
            column(DbfColumn::decimal("NRRATE", 6, 0), &C::NRRATE),
            column(text("ACTIV", 2), &C::ACTIV),
            column(text("NUME", 50), &C::NUME),
            column(text("ROL", 9), &C::ROL),
            column(text("CNP", 13), &C::CNP),
            column(text("ADRESA", 80), &C::ADRESA),
            column(text("LOC", 24), &C::LOC),
            column(text("JUD", 24), &C::JUD),
            column(DbfColumn::decimal("SUPRAFT", 10, 4), &C::SUPRAFT),
            column(amount("RATA"), &C::RATA),
            column(text("MONEDA", 6), &C::MONEDA),
            column(text("TIPRATA", 12), &C::TIPRATA),
            column(day("DATARATA1"), &C::DATARATA1),
            column(day("DATAPEN1"), &C::DATAPEN1),
            column(DbfColumn::decimal("TIPPENAL", 6, 0), &C::TIPPENAL),
            column(day("StopPen"), &C::StopPen),
            column(text("OBS", 240), &C::OBS),
        }};
    return table;
}

const TableDefinition<Installment> &Installment::definition()
{
    using R = Installment;
    // Rate's columns are reused whole by UndoRate below, so a change here changes UndoRate's
    // layout as well.
    static const TableDefinition<Installment> table{
        QStringLiteral("Rate.DBF"),
        {
            column(id("IDCON"), &R::IDCON),
            column(id("IDRATA"), &R::IDRATA),
            column(DbfColumn::decimal("NRRATA", 6, 0), &R::NRRATA),
            column(day("DATARATA"), &R::DATARATA),
            column(day("DATAPEN"), &R::DATAPEN),
            column(day("ULTIMA"), &R::ULTIMA),
            column(amount("RATAINI"), &R::RATAINI),
            column(amount("RATACALC"), &R::RATACALC),
            column(amount("ACHITAT"), &R::ACHITAT),
            column(amount("PENALREST"), &R::PENALREST),
        }};
    return table;
}

const TableDefinition<PaymentLine> &PaymentLine::definition()
{
    using P = PaymentLine;
    static const TableDefinition<PaymentLine> table{
        QStringLiteral("Chitante.DBF"),
        {
            column(id("IDCHIT"), &P::IDCHIT),
            column(id("IDCON"), &P::IDCON),
            column(id("IDRATA"), &P::IDRATA),
            column(text("DOCJUS", 14), &P::DOCJUS),
            column(day("DATACHIT"), &P::DATACHIT),
            column(DbfColumn::decimal("NRCHIT", 12, 0), &P::NRCHIT),
            column(amount("SUMA"), &P::SUMA),
            column(amount("PENAL"), &P::PENAL),
        }};
    return table;
}

const TableDefinition<RateSnapshot> &RateSnapshot::definition()
{
    // IDCHIT comes first and Installment's columns follow in their own order.
    // Installment::definition() is called while this static is being built, so its own static is
    // complete first.
    static const TableDefinition<RateSnapshot> table{
        QStringLiteral("UndoRate.DBF"),
        QList<ColumnBinding<RateSnapshot>>{column(id("IDCHIT"), &RateSnapshot::IDCHIT)} +
            inherited<RateSnapshot>(Installment::definition())};
    return table;
}

const TableDefinition<PenaltyRate> &PenaltyRate::definition()
{
    using P = PenaltyRate;
    static const TableDefinition<PenaltyRate> table{QStringLiteral("PenalIst.DBF"),
                                                    {
                                                        column(id("IDP"), &P::IDP),
                                                        column(day("DATASTAB"), &P::DATASTAB),
                                                        column(rate("PEZI"), &P::PEZI),
                                                        column(rate("PELUNA"), &P::PELUNA),
                                                    }};
    return table;
}

const TableDefinition<InflationRate> &InflationRate::definition()
{
    using I = InflationRate;
    static const TableDefinition<InflationRate> table{QStringLiteral("Inflatie.DBF"),
                                                      {
                                                          column(id("IDINF"), &I::IDINF),
                                                          column(day("DATASTAB"), &I::DATASTAB),
                                                          column(rate("VALOARE"), &I::VALOARE),
                                                      }};
    return table;
}

const TableDefinition<LogEntry> &LogEntry::definition()
{
    using L = LogEntry;
    static const TableDefinition<LogEntry> table{QStringLiteral("LOG.DBF"),
                                                 {
                                                     column(id("IDLOG"), &L::IDLOG),
                                                     column(DbfColumn::date("DATAL"), &L::DATAL),
                                                     column(text("ORA", 12), &L::ORA),
                                                     column(text("ACTIUNE", 120), &L::ACTIUNE),
                                                     column(text("UTILIZATOR", 16), &L::UTILIZATOR),
                                                 }};
    return table;
}

// Each extern template declaration in tables.h needs its instantiation here, or the sources that
// use that Table do not link.
template class Table<Contract>;
template class Table<Installment>;
template class Table<PaymentLine>;
template class Table<RateSnapshot>;
template class Table<PenaltyRate>;
template class Table<InflationRate>;
template class Table<LogEntry>;
