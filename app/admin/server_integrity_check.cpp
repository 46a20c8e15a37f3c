/*
 * Checks data held on a database server and returns a list of findings without writing anything.
 * run takes one consistent snapshot and refuses a database that holds neither the settings table
 * nor any of the seven tables. checkTables then scans every table through scan, which reports
 * blank, zero and repeated ids and records the highest value of each counter column. While
 * scanning, it gathers contracts, installments and payment-line sums, which checkSchedules and
 * checkCounters use afterwards. That order is required: both later checks read m_highestIds,
 * m_repeatedIds and the collected rows. A cross-table check runs only when both of its tables were
 * read, and ids already reported as repeated are skipped there.
 */
#include "admin/server_integrity_check.h"

#include "admin/integrity_check.h"
#include "core/fixed_point.h"
#include "storage/data_source.h"
#include "storage/server/server_connection.h"
#include "storage/server/server_rows.h"
#include "storage/settings.h"
#include "storage/storage_transaction.h"
#include "storage/tables.h"

#include <QHash>
#include <QMap>
#include <QSet>

namespace {

using Kind = IntegrityFinding::Kind;

template <class Row> QString nameOf()
{
    return QString::fromLatin1(ServerRows<Row>::name());
}

template <class Row> QString withTable(const QString &text)
{
    return nameOf<Row>() + QStringLiteral(": ") + text;
}

class ServerCheck
{
public:
    explicit ServerCheck(QString source) : m_source(std::move(source)) {}

    QList<IntegrityFinding> run()
    {
        // One snapshot: a payment committed while the tables are read one after the other
        // is seen whole or not at all.
        const ConsistentRead snapshot(m_source);
        ServerConnection &server = ServerConnection::forSource(m_source);
        // A database without our tables would otherwise be reported by the server's own
        // words for every statement ("relation ... does not exist").
        m_settingsKept = !server.exec("SELECT to_regclass('tarvelo_settings')").isNull(0, 0);
        // The error is thrown only when everything is absent. A database with some of the tables
        // still goes through the checks, and each missing table is reported as a finding.
        if (!m_settingsKept && !holdsAnyTable())
            throw StorageError(
                QStringLiteral("Baza de date %1 nu contine tabelele programului (nici una din "
                               "cele sapte tabele, nici setarile). Verificati adresa bazei de "
                               "date; datele unui director se aduc aici cu tarvelo-cli copy.")
                    .arg(DataSourceDisplayName(m_source)));
        checkTables();
        checkSchedules();
        checkCounters();
        return m_findings;
    }

private:
    void add(Kind kind, const QString &text, const QString &counter = {})
    {
        m_findings.append({kind, text, counter});
    }

    void checkTables()
    {
        // Contracts are scanned first so that installments can be matched against m_contracts.
        // m_contractsRead is false when the table is missing, which turns off every check that
        // needs it.
        m_contractsRead = scan<Contract>(&Contract::IDCON, true, [&](const Contract &row) {
            m_contracts.insert(row.IDCON);
            m_terms.insert(row.IDCON, {row.NRCON, row.NRRATE});
        });

        // A QMap keeps the findings in IDCON order. Orphans are counted per contract, so three
        // installments of an absent IDCON 7 give one finding for three installments.
        QMap<qint64, int> orphans;
        m_installmentsRead =
            scan<Installment>(&Installment::IDRATA, true, [&](const Installment &row) {
                if (m_contractsRead && !m_contracts.contains(row.IDCON))
                    ++orphans[row.IDCON];
                // All installments are counted here, orphans included. checkSchedules compares
                // this count with NRRATE.
                ++m_installmentCounts[row.IDCON];
                // Keyed by IDRATA, so a later row with a repeated id replaces the earlier one.
                // Repeated ids are skipped by checkPaymentSums.
                m_installments.insert(row.IDRATA, row);
            });
        if (m_installmentsRead && m_contractsRead)
            for (auto it = orphans.cbegin(); it != orphans.cend(); ++it)
                add(Kind::OrphanInstallment,
                    withTable<Installment>(QStringLiteral("%1 contractului IDCON %2, care nu "
                                                          "exista in %3")
                                               .arg(CountedText(it.value(), "rata a", "rate ale"))
                                               .arg(it.key())
                                               .arg(nameOf<Contract>())));

        QMap<qint64, QList<qint64>> withoutInstallment;
        QHash<qint64, qint64> paidByLines;
        // unique is false because one IDCHIT spans several lines, one per installment it pays.
        const bool paymentsRead =
            scan<PaymentLine>(&PaymentLine::IDCHIT, false, [&](const PaymentLine &row) {
                // The raw fixed-point values are summed. checkPaymentSums compares them with
                // ACHITAT.value() in the same units.
                paidByLines[row.IDRATA] += row.SUMA.value();
                if (m_installmentsRead && !m_installments.contains(row.IDRATA))
                    withoutInstallment[row.IDCHIT].append(row.IDRATA);
            });
        if (paymentsRead && m_installmentsRead) {
            for (auto it = withoutInstallment.cbegin(); it != withoutInstallment.cend(); ++it) {
                QStringList rates;
                for (qint64 rate : it.value())
                    rates.append(QString::number(rate));
                add(Kind::PaymentWithoutRate,
                    withTable<PaymentLine>(
                        QStringLiteral("incasarea IDCHIT %1 are linii pentru rate care nu "
                                       "exista in %2 (IDRATA %3)")
                            .arg(it.key())
                            .arg(nameOf<Installment>(), rates.join(QStringLiteral(", ")))));
            }
            checkPaymentSums(paidByLines);
        }

        // This table is scanned with no id of its own, so it is checked only for presence and
        // contributes only its counter columns.
        scan<RateSnapshot>(nullptr, false, [](const RateSnapshot &) {});
        scan<PenaltyRate>(&PenaltyRate::IDP, true, [](const PenaltyRate &) {});
        scan<InflationRate>(&InflationRate::IDINF, true, [](const InflationRate &) {});
        scan<LogEntry>(&LogEntry::IDLOG, true, [](const LogEntry &) {});
    }

    bool holdsAnyTable() const
    {
        return Table<Contract>(m_source).exists() || Table<Installment>(m_source).exists() ||
               Table<PaymentLine>(m_source).exists() || Table<RateSnapshot>(m_source).exists() ||
               Table<PenaltyRate>(m_source).exists() || Table<InflationRate>(m_source).exists() ||
               Table<LogEntry>(m_source).exists();
    }

    // A contract is written with its whole schedule, one installment a year of its duration.
    void checkSchedules()
    {
        if (!m_contractsRead || !m_installmentsRead)
            return;
        // value() returns an empty set when no IDCON was repeated.
        const QSet<qint64> repeated = m_repeatedIds.value(QStringLiteral("IDCON"));
        // Copying into a QMap gives the findings a stable order by IDCON.
        QMap<qint64, std::pair<qint64, qint64>> sorted;
        for (auto it = m_terms.cbegin(); it != m_terms.cend(); ++it)
            sorted.insert(it.key(), it.value());
        for (auto it = sorted.cbegin(); it != sorted.cend(); ++it) {
            const auto [number, installments] = it.value();
            const qint64 held = m_installmentCounts.value(it.key());
            // Id 0 was already reported as MissingId, and repeated ids cannot be told apart.
            // Example: NRRATE 5 with 3 installments stored gives "are 3 rate in loc de 5".
            if (it.key() == 0 || repeated.contains(it.key()) || held == installments)
                continue;
            // Appended directly because this finding carries the contract id as a fourth member,
            // which add() cannot set.
            m_findings.append(
                {Kind::ScheduleMismatch,
                 withTable<Installment>(QStringLiteral("contractul IDCON %1 (nr. %2) are %3 in loc "
                                                       "de %4 (NRRATE din %5)")
                                            .arg(it.key())
                                            .arg(number)
                                            .arg(CountedText(held, "rata", "rate"))
                                            .arg(installments)
                                            .arg(nameOf<Contract>())),
                 {},
                 it.key()});
        }
    }

    // An installment's ACHITAT grows by exactly the SUMA of each payment line written for it.
    void checkPaymentSums(const QHash<qint64, qint64> &paidByLines)
    {
        // An installment with no payment lines gets 0 from value(), so its ACHITAT must be 0 to
        // pass.
        const QSet<qint64> repeated = m_repeatedIds.value(QStringLiteral("IDRATA"));
        QMap<qint64, Installment> differing;
        // Example: ACHITAT 1500000 against lines of 1000000 and 400000, which sum to 1400000, is
        // reported.
        for (auto it = m_installments.cbegin(); it != m_installments.cend(); ++it)
            if (it.key() != 0 && !repeated.contains(it.key()) &&
                paidByLines.value(it.key()) != it.value().ACHITAT.value())
                differing.insert(it.key(), it.value());
        for (auto it = differing.cbegin(); it != differing.cend(); ++it)
            add(Kind::PaymentSumMismatch,
                withTable<Installment>(
                    QStringLiteral("rata IDRATA %1 (contractul IDCON %2, rata nr. %3) are "
                                   "ACHITAT %4, dar liniile ei din %5 insumeaza %6")
                        .arg(it.key())
                        .arg(it.value().IDCON)
                        .arg(it.value().NRRATA)
                        .arg(it.value().ACHITAT.value())
                        .arg(nameOf<PaymentLine>())
                        .arg(paidByLines.value(it.key()))));
    }

    // Reads the table: its own ids (`id`, drawn from the counter of its column's name) blank,
    // zero or, when `unique`, repeated; the largest id of every counter's column it holds.
    // False when the table is missing.
    template <class Row, class Visit> bool scan(qint64 Row::*id, bool unique, Visit &&more)
    {
        const Table<Row> table(m_source);
        if (!table.exists()) {
            add(Kind::MissingTable, withTable<Row>(QStringLiteral("tabela lipseste")));
            return false;
        }
        QString idName;
        QList<std::pair<QString, qint64 Row::*>> counters;
        // Only qint64 columns named in kCounters are tracked. The row's own id name is found by
        // comparing member pointers. When id is null, idName stays empty and no id findings can
        // arise.
        for (const ColumnBinding<Row> &binding : Row::definition().columns) {
            const auto *member = std::get_if<qint64 Row::*>(&binding.member);
            const QString name = QString::fromLatin1(binding.column.name);
            if (!member || !kCounters.contains(name))
                continue;
            counters.append({name, *member});
            if (*member == id)
                idName = name;
        }
        qint64 missing = 0;
        QHash<qint64, int> uses;
        table.forEach([&](const Row &row) {
            for (const auto &[key, member] : counters)
                m_highestIds[key] = std::max(m_highestIds.value(key), row.*member);
            if (id) {
                // A zero id counts as missing and never enters uses, so zero is never reported as
                // repeated.
                if (row.*id == 0)
                    ++missing;
                else if (unique)
                    ++uses[row.*id];
            }
            more(row);
        });
        if (missing > 0)
            add(Kind::MissingId,
                withTable<Row>(
                    QStringLiteral("%1 fara %2 (gol sau 0)")
                        .arg(CountedText(missing, "inregistrare", "inregistrari"), idName)));
        // Copied into a QMap so that duplicates are reported in id order.
        QMap<qint64, int> repeated;
        for (auto it = uses.cbegin(); it != uses.cend(); ++it)
            if (it.value() > 1)
                repeated.insert(it.key(), it.value());
        for (auto it = repeated.cbegin(); it != repeated.cend(); ++it) {
            add(Kind::DuplicateId, withTable<Row>(QStringLiteral("%1 %2 apare la %3 "
                                                                 "inregistrari")
                                                      .arg(idName)
                                                      .arg(it.key())
                                                      .arg(it.value())));
            // Recorded under the column name so that checkSchedules and checkPaymentSums skip
            // these ids.
            m_repeatedIds[idName].insert(it.key());
        }
        return true;
    }

    void checkCounters()
    {
        // Without the settings table no counter can be read, so this single finding replaces every
        // per-counter check.
        if (!m_settingsKept) {
            add(Kind::MissingTable, QStringLiteral("tarvelo_settings: tabela setarilor lipseste"));
            return;
        }
        const DataSettings settings(m_source);
        for (const QString &key : kCounters) {
            const QString stored = settings.ReadDataSetting(kIndexSection, key);
            // Only the first 40 characters of a bad value go into the text.
            if (!stored.isEmpty() && !FixedPoint4::parse(stored))
                add(Kind::CounterNotANumber,
                    QStringLiteral("tarvelo_settings: contorul %1 are valoarea \"%2\", care nu "
                                   "este un numar")
                        .arg(key, stored.left(40)),
                    key);
            const qint64 highest = m_highestIds.value(key);
            // As the counter is handed out: absent, 0 or not a number gives 1.
            const qint64 next =
                FixedPoint4::parse(settings.PeekCounter(key)).value_or(FixedPoint4()).wholePart();
            // highest > 0 spares counters whose columns hold no ids. Example: the highest IDCON
            // used is 120; a next value of 120 is reported, 121 is not.
            if (highest > 0 && next <= highest)
                add(Kind::CounterBehind,
                    QStringLiteral("tarvelo_settings: contorul %1 este %2, dar cel mai mare %1 "
                                   "folosit este %3")
                        .arg(key)
                        .arg(next)
                        .arg(highest),
                    key);
        }
    }

    // This list also limits which columns scan records in m_highestIds.
    const QStringList kCounters = {QStringLiteral("IDCON"),  QStringLiteral("IDRATA"),
                                   QStringLiteral("IDCHIT"), QStringLiteral("IDP"),
                                   QStringLiteral("IDINF"),  QStringLiteral("IDLOG")};
    QString m_source;
    QList<IntegrityFinding> m_findings;
    QMap<QString, qint64> m_highestIds;
    // Keyed by id column name; filled by scan and read by the schedule and sum checks.
    QHash<QString, QSet<qint64>> m_repeatedIds;
    bool m_settingsKept = false;
    bool m_contractsRead = false;
    QSet<qint64> m_contracts;
    QHash<qint64, std::pair<qint64, qint64>> m_terms; // NRCON and NRRATE by IDCON
    QHash<qint64, qint64> m_installmentCounts;
    bool m_installmentsRead = false;
    QHash<qint64, Installment> m_installments;
};

} // namespace

QList<IntegrityFinding> CheckServerIntegrity(const QString &source)
{
    // A new ServerCheck is made for each call, so no findings or collected rows carry over between
    // calls.
    return ServerCheck(source).run();
}
