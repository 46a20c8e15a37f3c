#include "contracts/schedule.h"

#include "storage/settings.h"

QList<Installment> ScheduleRows(qint64 contractId, const ScheduleTerms &terms,
                                const std::function<qint64()> &nextId)
{
    QList<Installment> rows;
    rows.reserve(qsizetype(qMax<qint64>(terms.installments, 0)));
    for (qint64 k = 0; k < terms.installments; ++k) {
        const int months = int(12 * k);
        Installment row;
        row.IDCON = contractId;
        row.IDRATA = nextId();
        row.NRRATA = k + 1;
        row.DATARATA = AddCalendarMonths(terms.firstInstallmentDate, months);
        row.DATAPEN = AddCalendarMonths(terms.firstPenaltyDate, months);
        // Only 29 February moves under a yearly step: installments imposed on 28.02 with
        // penalties from 29.02 would otherwise fall due, in common years, the day before they
        // are imposed. Penalties keep starting after the installment's own day.
        if (row.DATAPEN <= row.DATARATA && terms.firstPenaltyDate > terms.firstInstallmentDate)
            row.DATAPEN = row.DATARATA.plusDays(1);
        row.ULTIMA = row.DATAPEN;
        row.RATAINI = terms.value;
        row.RATACALC = terms.value;
        row.ACHITAT = Amount(0);
        row.PENALREST = Amount(0);
        rows.append(row);
    }
    return rows;
}

void GenerateSchedule(const DataSource &dataDir, qint64 contractId, const ScheduleTerms &terms)
{
    const DataSettings settings(dataDir);
    const QList<Installment> rows =
        ScheduleRows(contractId, terms,
                     [next = settings.NextIds(QStringLiteral("IDRATA"),
                                              terms.installments)]() mutable { return next++; });
    if (!rows.isEmpty())
        Table<Installment>(dataDir).insert(rows);
}
