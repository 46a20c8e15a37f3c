/*
 * Sums the debts list of one day into the figures the debt charts draw, and sums the payments
 * register by calendar month. DebtChartsAsOf first maps each contract's IDCON to its place. It
 * then walks every line that ForEachDebtLine yields, adding the line to the ageing bands and to
 * the place and holder its contract was given on its first line. Groups that owe nothing are
 * dropped and the rest are sorted. ReceiptsByMonth creates one zeroed entry per month, then reads
 * the register rows of the whole period once and adds each row to the month of its DATACHIT.
 */
#include "reports/debt_charts.h"

#include "reports/address_locality.h"
#include "reports/debts_list.h"
#include "reports/payments_register.h"
#include "startup/program_state.h"
#include "storage/tables.h"

#include <QHash>
#include <algorithm>
#include <numeric>

Amount AgeingTotals::total() const
{
    // The ageing total counts arrears, current installments and penalties, while places and
    // holders count only RESTANTA and PENTOTAL.
    return std::accumulate(arrears.begin(), arrears.end(), Amount(0)) + CURENT + PENTOTAL;
}

namespace {

// Where a contract's lines are added: its place and its holder.
struct ContractGroups
{
    // Both stay -1 until the contract's first line finds or creates its groups, and then hold
    // positions in the lists of places and holders.
    qsizetype locality = -1;
    qsizetype debtor = -1;
};

// Largest total first; equal totals by their texts, so that the order is the same each time.
template <class Debt, class Name> void sortByTotal(QList<Debt> &debts, Name name)
{
    std::sort(debts.begin(), debts.end(), [&](const Debt &a, const Debt &b) {
        if (a.total() != b.total())
            return a.total() > b.total();
        // For places `name` gives the place text; for holders it gives a (NUME, CNP) pair,
        // compared by name first and then by code.
        return name(a) < name(b);
    });
}

} // namespace

DebtChartData DebtChartsAsOf(const Places &places, DayNumber asOf, Feedback &feedback)
{
    DebtChartData data;
    data.asOf = asOf;

    // Later rows of one IDCON replace earlier ones, as they do in the debts list.
    QHash<qint64, QString> localityOf;
    Table<Contract>(places.dataDir).forEach([&](const Contract &c) {
        localityOf.insert(c.IDCON, AddressLocality(c.ADRESA, c.LOC));
    });

    QHash<qint64, ContractGroups> groupsOf;
    QHash<QString, qsizetype> localityIndex;
    QHash<QPair<QString, QString>, qsizetype> debtorIndex;
    QList<DebtorDebt> debtors;
    ForEachDebtLine(
        places, asOf, feedback, [&](const DebtContract &contract, const DebtLine &line) {
            AgeingTotals &ageing = data.ageing;
            // As the ageing report: a line is in arrears from its DATAPEN on.
            if (line.RESTANTA != Amount(0))
                ageing.arrears[size_t(AgeBandOf(asOf.daysSince(line.DATAPEN)))] += line.RESTANTA;
            ageing.CURENT += line.CURENT;
            ageing.PENTOTAL += line.PENTOTAL;

            // A contract's groups are found once, on its first line, and later lines reuse them.
            // So a holder's NUME and CNP are the texts of the first line seen for each contract.
            auto groups = groupsOf.find(contract.IDCON);
            if (groups == groupsOf.end()) {
                ContractGroups found;
                const QString locality = localityOf.value(contract.IDCON);
                // Places are matched case-folded, so "Arad" and "ARAD" share one entry that keeps
                // the spelling met first.
                const QString localityKey = locality.toCaseFolded();
                auto place = localityIndex.constFind(localityKey);
                if (place == localityIndex.cend()) {
                    // The stored index is the position the new entry takes in the append on the
                    // next line, so it stays valid while lines are summed.
                    place = localityIndex.insert(localityKey, data.localities.size());
                    data.localities.append({locality, Amount(0), Amount(0)});
                }
                found.locality = place.value();
                const QPair<QString, QString> holder(line.NUME, line.CNP);
                auto debtor = debtorIndex.constFind(holder);
                if (debtor == debtorIndex.cend()) {
                    debtor = debtorIndex.insert(holder, debtors.size());
                    debtors.append({line.NUME, line.CNP, Amount(0), Amount(0)});
                }
                found.debtor = debtor.value();
                groups = groupsOf.insert(contract.IDCON, found);
            }
            LocalityDebt &place = data.localities[groups->locality];
            place.RESTANTA += line.RESTANTA;
            place.PENTOTAL += line.PENTOTAL;
            DebtorDebt &debtor = debtors[groups->debtor];
            debtor.RESTANTA += line.RESTANTA;
            debtor.PENTOTAL += line.PENTOTAL;
        });

    // A place or holder whose lines are all current owes nothing these charts show.
    const auto owesNothing = [](const auto &debt) { return debt.total() == Amount(0); };
    // Removal waits until all lines are summed, because the indexes in groupsOf point into these
    // lists.
    data.localities.removeIf(owesNothing);
    debtors.removeIf(owesNothing);
    sortByTotal(data.localities, [](const LocalityDebt &d) { return d.locality; });
    sortByTotal(debtors, [](const DebtorDebt &d) { return std::make_pair(d.NUME, d.CNP); });
    // When fewer holders than kLargestDebtorCount owe anything, all of them are kept.
    data.largestDebtors = debtors.mid(0, kLargestDebtorCount);
    return data;
}

QList<MonthReceipts> ReceiptsByMonth(const DataSource &dataDir, DayNumber today, int months)
{
    QList<MonthReceipts> result;
    // With no months, the register is not read at all.
    if (months <= 0)
        return result;
    const QDate thisMonth(today.toDate().year(), today.toDate().month(), 1);
    // With months = 24 and today in March of year Y, first is April of Y-2, and the entries run
    // through March of Y.
    const QDate first = thisMonth.addMonths(-(months - 1));
    for (int i = 0; i < months; ++i)
        result.append({first.addMonths(i), Amount(0), Amount(0)});

    // The register's own rows of the whole period, so that a month's sums are what the
    // register of that month would total.
    const QDate last = thisMonth.addMonths(1).addDays(-1);
    const std::shared_ptr<const ReportRows> rows = RegisterRows(
        dataDir, DayNumber::fromDate(first), DayNumber::fromDate(last), kAnyDocumentType);
    const auto columnOf = [&](const QString &name) {
        const QList<ReportColumn> &columns = rows->columns();
        for (qsizetype i = 0; i < columns.size(); ++i) {
            if (columns[i].name == name)
                return i;
        }
        return qsizetype(-1);
    };
    const qsizetype dayColumn = columnOf(QStringLiteral("DATACHIT"));
    const qsizetype sumColumn = columnOf(QStringLiteral("SUMA"));
    const qsizetype penaltyColumn = columnOf(QStringLiteral("PENAL"));
    Q_ASSERT(dayColumn >= 0 && sumColumn >= 0 && penaltyColumn >= 0);
    for (qsizetype r = 0; r < rows->size(); ++r) {
        const QList<QVariant> record = rows->record(r);
        const QDate paid = DayNumber(record[dayColumn].toLongLong()).toDate();
        // This counts months since `first`. For example, with first in April of Y-2 and a payment
        // in March of Y, the index is 2*12 + 3 - 4 = 23, the last entry.
        const int index = (paid.year() - first.year()) * 12 + paid.month() - first.month();
        if (index < 0 || index >= months)
            continue;
        result[index].SUMA += Amount(record[sumColumn].toLongLong());
        result[index].PENAL += Amount(record[penaltyColumn].toLongLong());
    }
    return result;
}
