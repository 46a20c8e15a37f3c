#include "reports/ageing_report.h"

#include "reports/debts_list.h"
#include "reports/report_output.h"
#include "startup/program_state.h"

#include <QHash>
#include <numeric>

AgeBand AgeBandOf(qint64 daysPast)
{
    if (daysPast <= 30)
        return AgeBand::UpTo30;
    if (daysPast <= 90)
        return AgeBand::UpTo90;
    if (daysPast <= 180)
        return AgeBand::UpTo180;
    if (daysPast <= 365)
        return AgeBand::UpTo365;
    return AgeBand::Over365;
}

Amount AgeingRow::arrearsTotal() const
{
    return std::accumulate(arrears.begin(), arrears.end(), Amount(0));
}

Amount AgeingRow::total() const
{
    return arrearsTotal() + CURENT + PENTOTAL;
}

QList<AgeingRow> AgeingRows(const Places &places, DayNumber asOf, Feedback &feedback)
{
    QList<AgeingRow> rows;
    QHash<qint64, qsizetype> rowOf;
    // The lines come in the list's order, so a contract's row takes the place of its first.
    ForEachDebtLine(
        places, asOf, feedback, [&](const DebtContract &contract, const DebtLine &line) {
            auto found = rowOf.constFind(contract.IDCON);
            if (found == rowOf.cend()) {
                AgeingRow row;
                row.NUME = line.NUME;
                row.CNP = line.CNP;
                row.ROL = line.ROL;
                row.NRCON = contract.NRCON;
                row.DATACON = contract.DATACON;
                found = rowOf.insert(contract.IDCON, rows.size());
                rows.append(std::move(row));
            }
            AgeingRow &row = rows[found.value()];
            // A line is in arrears from its DATAPEN on, so its days past are never negative.
            if (line.RESTANTA != Amount(0))
                row.arrears[size_t(AgeBandOf(asOf.daysSince(line.DATAPEN)))] += line.RESTANTA;
            row.CURENT += line.CURENT;
            row.PENTOTAL += line.PENTOTAL;
        });
    return rows;
}

ReportTable AgeingTable(const QList<AgeingRow> &rows)
{
    ReportTable table;
    table.columns = {{QStringLiteral("NUME"), true},     {QStringLiteral("CNP"), true},
                     {QStringLiteral("ROL"), true},      {QStringLiteral("NRCON"), false},
                     {QStringLiteral("DATACON"), false}, {QStringLiteral("ZILE30"), false},
                     {QStringLiteral("ZILE90"), false},  {QStringLiteral("ZILE180"), false},
                     {QStringLiteral("ZILE365"), false}, {QStringLiteral("PESTE365"), false},
                     {QStringLiteral("CURENT"), false},  {QStringLiteral("PENTOTAL"), false}};
    table.rows.reserve(rows.size());
    for (const AgeingRow &r : rows) {
        // A contract never given a date leaves its cell empty, as the report leaves its zero
        // amounts, rather than show a day of 1899.
        const QVariant signedOn = r.DATACON.isSet() ? QVariant(r.DATACON.value()) : QVariant();
        QList<QVariant> values{r.NUME, r.CNP, r.ROL, r.NRCON, signedOn};
        for (const Amount band : r.arrears)
            values.append(band.value());
        values << r.CURENT.value() << r.PENTOTAL.value();
        table.rows.append(std::move(values));
    }
    return table;
}

void MakeAgeingReport(const ProgramState &state, DayNumber asOf, TExportXLSModel &filler,
                      Feedback &feedback)
{
    // The progress window is down again before the template is opened.
    const ReportTable table = AgeingTable(AgeingRows(state.places, asOf, feedback));
    filler.setReportsFolder(state.places.tempFolder());
    const QString why = FillReport(
        filler, state.places.dataFilesDir(), QStringLiteral("Vechime.xls"),
        {{QStringLiteral("#LADATA"), QStringLiteral("La data de ") + DayText(asOf)}}, table,
        // Most contracts owe in one or two bands: empty cells let the figures stand out.
        true);
    if (!why.isEmpty())
        TellReportFailed(feedback, why);
}
