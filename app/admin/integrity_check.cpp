#include "admin/integrity_check.h"

#include "contracts/contract_operations.h"
#include "core/fixed_point.h"
#include "core/storage_error.h"
#include "formats/codepage/cp1250.h"
#include "formats/dbf/dbf_header.h"
#include "platform/file_lock.h"
#include "platform/machine_paths.h"
#include "startup/backup_recovery.h"
#include "startup/startup_steps.h"
#include "storage/data_source.h"
#include "storage/server/server_connection.h"
#include "storage/server/server_rows.h"
#include "storage/settings.h"
#include "storage/storage_transaction.h"
#include "storage/tables.h"

#include <QFileInfo>
#include <QHash>
#include <QMap>
#include <QSet>

#include <algorithm>
#include <array>
#include <memory>
#include <optional>

QString CountedText(qint64 count, const char *one, const char *many)
{
    return QString::number(count) + QLatin1Char(' ') + QLatin1String(count == 1 ? one : many);
}

namespace {

using Kind = IntegrityFinding::Kind;

const QString kSettingsFile = QStringLiteral("TVLO.set");

// The id counters of the data settings, each named after the column of the ids it hands out.
const QStringList kCounters = {QStringLiteral("IDCON"),  QStringLiteral("IDRATA"),
                               QStringLiteral("IDCHIT"), QStringLiteral("IDP"),
                               QStringLiteral("IDINF"),  QStringLiteral("IDLOG")};

// The seven tables, in the order they are looked at.
enum TableIndex {
    ContractTable,
    RateTable,
    PaymentTable,
    SnapshotTable,
    PenaltyTable,
    InflationTable,
    LogTable,
    TableCount
};

// A column the program reads, with the kind of field its member can be read from: 'C' for a
// text, 'D' for a calendar date, 'N' for every number (N or F), as the row codec decides.
struct ExpectedColumn
{
    QByteArray name;
    char type;
};

template <class Row> QList<ExpectedColumn> expectedColumns()
{
    QList<ExpectedColumn> result;
    for (const ColumnBinding<Row> &binding : Row::definition().columns) {
        char type = 'N';
        if (std::holds_alternative<QString Row::*>(binding.member))
            type = 'C';
        else if (std::holds_alternative<QDate Row::*>(binding.member))
            type = 'D';
        result.append({binding.column.name, type});
    }
    return result;
}

// One table as the rules see it: the name its findings give, whether its rows can be read
// through the table layer at all, and the columns it holds. A folder's file may lack some,
// which then read as blank, so the rules that need one are left out for that table.
struct TableSeen
{
    QString name;
    bool readable = false;
    QSet<QByteArray> columns;
    // A folder's only: the file held under a shared lock for the whole check, so that no
    // workstation's write lands half way through the reading, and its header.
    std::unique_ptr<LockedFile> held;
    std::optional<DbfHeader> header;
    QList<ExpectedColumn> expected;

    bool has(const char *column) const { return columns.contains(QByteArray(column)); }
};

QString withName(const QString &name, const QString &text)
{
    return name + QStringLiteral(": ") + text;
}

// A damaged value as it can be shown on one terminal line.
QString shownLine(const QString &line)
{
    constexpr qsizetype kShownLength = 40;
    QString shown;
    for (const QChar c : line.left(kShownLength))
        shown += c.isPrint() ? c : QLatin1Char('?');
    return line.size() > kShownLength ? shown + QStringLiteral("...") : shown;
}

// One set of rules over the table layer, for a data folder and a database server alike. A
// folder adds what only it has: each table's dBase header against the program's columns,
// TVLO.set read line by line, and shared locks on its files for the whole reading. A server is
// read in one snapshot and keeps its columns' form itself.
class IntegrityCheck
{
public:
    explicit IntegrityCheck(DataSource source)
        : m_source(std::move(source)), m_onServer(m_source.isServer())
    {
    }

    QList<IntegrityFinding> run()
    {
        // One moment of a server's data: a payment committed while the tables are read one
        // after the other is seen whole or not at all.
        std::optional<ConsistentRead> snapshot;
        if (m_onServer) {
            snapshot.emplace(m_source);
            checkServerHoldsData();
        }
        see<Contract>(ContractTable);
        see<Installment>(RateTable);
        see<PaymentLine>(PaymentTable);
        see<RateSnapshot>(SnapshotTable);
        see<PenaltyRate>(PenaltyTable);
        see<InflationRate>(InflationTable);
        see<LogEntry>(LogTable);
        for (TableSeen &table : m_tables)
            if (table.header)
                checkColumns(table);

        scanContracts();
        scanInstallments();
        scanPaymentLines();
        scanIds<RateSnapshot>(SnapshotTable, nullptr, false, [](const RateSnapshot &) {});
        scanIds<PenaltyRate>(PenaltyTable, &PenaltyRate::IDP, true, [](const PenaltyRate &) {});
        scanIds<InflationRate>(InflationTable, &InflationRate::IDINF, true,
                               [](const InflationRate &) {});
        scanIds<LogEntry>(LogTable, &LogEntry::IDLOG, true, [](const LogEntry &) {});
        checkPaymentSums();
        checkSchedules();
        for (const InterruptedContractWork &work : FindInterruptedContractWork(m_source))
            m_findings.append({Kind::InterruptedWork,
                               withName(QFileInfo(work.journal).fileName(),
                                        work.text + QStringLiteral("; se termina la pornirea "
                                                                   "programului sau cu --repair")),
                               {},
                               work.contractId});

        // Read last and under the tables' locks (on a server, in their snapshot): an id is
        // drawn before its row is written, so a counter read now is past every id in use.
        if (m_onServer) {
            m_settingsName = QStringLiteral("tarvelo_settings");
            if (!m_settingsKept) {
                add(Kind::MissingTable,
                    withName(m_settingsName, QStringLiteral("tabela setarilor lipseste")));
                return m_findings;
            }
        } else {
            m_settingsName =
                QFileInfo(ResolveNoCase(m_source.folderPath(), kSettingsFile)).fileName();
            checkSettingsFile();
        }
        checkCounters();
        return m_findings;
    }

private:
    void add(Kind kind, const QString &text, const QString &counter = {})
    {
        m_findings.append({kind, text, counter});
    }

    const QString &nameOf(TableIndex index) const { return m_tables[index].name; }

    // A database without our tables would otherwise be reported by the server's own words for
    // every statement ("relation ... does not exist").
    void checkServerHoldsData()
    {
        m_settingsKept = !ServerConnection::forSource(m_source.connectionText())
                              .exec("SELECT to_regclass('tarvelo_settings')")
                              .isNull(0, 0);
        const bool anyTable =
            Table<Contract>(m_source).exists() || Table<Installment>(m_source).exists() ||
            Table<PaymentLine>(m_source).exists() || Table<RateSnapshot>(m_source).exists() ||
            Table<PenaltyRate>(m_source).exists() || Table<InflationRate>(m_source).exists() ||
            Table<LogEntry>(m_source).exists();
        if (!m_settingsKept && !anyTable)
            throw StorageError(
                QStringLiteral("Baza de date %1 nu contine tabelele programului (nici una din "
                               "cele sapte tabele, nici setarile). Verificati adresa bazei de "
                               "date; datele unui director se aduc aici cu tarvelo-cli copy.")
                    .arg(m_source.displayName()));
    }

    // Finds the table and what the rules can read of it. On a folder the file is held under a
    // shared lock from here on and its header read; a header that does not read is a finding,
    // and the table's rows are then left alone.
    template <class Row> void see(TableIndex index)
    {
        const Table<Row> table(m_source);
        TableSeen &seen = m_tables[index];
        if (m_onServer) {
            seen.name = QString::fromLatin1(ServerRows<Row>::name());
            if (!table.exists()) {
                add(Kind::MissingTable, withName(seen.name, QStringLiteral("tabela lipseste")));
                return;
            }
            for (const ColumnBinding<Row> &binding : Row::definition().columns)
                seen.columns.insert(binding.column.name);
            seen.readable = true;
            return;
        }
        const QString path = table.path();
        seen.name = QFileInfo(path).fileName();
        if (!QFileInfo(path).isFile()) {
            add(Kind::MissingTable, withName(seen.name, QStringLiteral("tabela lipseste")));
            return;
        }
        seen.held = std::make_unique<LockedFile>();
        if (!seen.held->open(path, QIODevice::ReadOnly, LockKind::Shared)) {
            add(Kind::DamagedTable,
                withName(seen.name, QStringLiteral("tabela nu poate fi deschisa (%1)")
                                        .arg(seen.held->errorString())));
            return;
        }
        QFile &file = seen.held->file();
        QByteArray bytes = file.read(32);
        if (const qint64 length = DbfHeader::announcedHeaderLength(bytes); length > bytes.size())
            bytes += file.read(length - bytes.size());
        QString why;
        seen.header = DbfHeader::parse(bytes, file.size(), &why);
        if (!seen.header) {
            add(Kind::DamagedTable,
                withName(seen.name, QStringLiteral("antetul dBase este deteriorat (%1)").arg(why)));
            return;
        }
        for (const DbfField &field : seen.header->fields())
            seen.columns.insert(field.name.toUpper());
        seen.expected = expectedColumns<Row>();
        seen.readable = true;
    }

    // A column of a type the program cannot read makes the whole table unreadable to it: its
    // rows are left to the finding.
    void checkColumns(TableSeen &table)
    {
        for (const ExpectedColumn &column : table.expected) {
            const QString name = QString::fromLatin1(column.name);
            const int index = table.header->fieldIndex(column.name);
            if (index < 0) {
                add(Kind::MissingColumn,
                    withName(table.name, QStringLiteral("lipseste coloana %1").arg(name)));
                continue;
            }
            const char type = table.header->fields()[index].type;
            const bool fits =
                column.type == 'N' ? (type == 'N' || type == 'F') : type == column.type;
            if (!fits) {
                add(Kind::WrongColumnType,
                    withName(table.name, QStringLiteral("coloana %1 are tipul %2 in loc de %3")
                                             .arg(name, QChar::fromLatin1(type),
                                                  QChar::fromLatin1(column.type))));
                table.readable = false;
            }
        }
    }

    // The checks every table gets: its own ids (`id`, drawn from the counter of its column's
    // name) blank, zero or, when `unique`, repeated, and the largest id of every counter's
    // column it holds. `more` sees each row after them. A folder's records that fail to read
    // half way are a finding; what was read before is then not used between tables. False
    // when the rows were not read whole.
    template <class Row, class Visit>
    bool scanIds(TableIndex index, qint64 Row::*id, bool unique, Visit &&more)
    {
        const TableSeen &seen = m_tables[index];
        if (!seen.readable)
            return false;
        QString idName;
        QList<std::pair<QString, qint64 Row::*>> counters;
        for (const ColumnBinding<Row> &binding : Row::definition().columns) {
            const auto *member = std::get_if<qint64 Row::*>(&binding.member);
            const QString name = QString::fromLatin1(binding.column.name);
            if (!member || !kCounters.contains(name) || !seen.columns.contains(binding.column.name))
                continue;
            counters.append({name, *member});
            if (*member == id)
                idName = name;
        }
        const bool checksIds = id && !idName.isEmpty();
        qint64 missing = 0;
        QHash<qint64, int> uses;
        try {
            Table<Row>(m_source).forEach([&](const Row &row) {
                for (const auto &[key, member] : counters) {
                    qint64 &highest = m_highestIds[key];
                    highest = std::max(highest, row.*member);
                }
                if (checksIds) {
                    if (row.*id == 0)
                        ++missing;
                    else if (unique)
                        ++uses[row.*id];
                }
                more(row);
            });
        } catch (const StorageError &error) {
            if (m_onServer)
                throw;
            add(Kind::DamagedTable, withName(seen.name, QStringLiteral("inregistrarile nu pot fi "
                                                                       "citite (%1)")
                                                            .arg(error.message())));
            return false;
        }
        if (missing > 0)
            add(Kind::MissingId,
                withName(seen.name,
                         QStringLiteral("%1 fara %2 (gol sau 0)")
                             .arg(CountedText(missing, "inregistrare", "inregistrari"), idName)));
        QMap<qint64, int> repeated;
        for (auto it = uses.cbegin(); it != uses.cend(); ++it)
            if (it.value() > 1)
                repeated.insert(it.key(), it.value());
        for (auto it = repeated.cbegin(); it != repeated.cend(); ++it) {
            add(Kind::DuplicateId, withName(seen.name, QStringLiteral("%1 %2 apare la %3 "
                                                                      "inregistrari")
                                                           .arg(idName)
                                                           .arg(it.key())
                                                           .arg(it.value())));
            m_repeatedIds[idName].insert(it.key());
        }
        return true;
    }

    void scanContracts()
    {
        const TableSeen &seen = m_tables[ContractTable];
        const bool terms = seen.has("NRCON") && seen.has("NRRATE");
        m_contractsRead =
            scanIds<Contract>(ContractTable, &Contract::IDCON, true,
                              [&](const Contract &row) {
                                  m_contracts.insert(row.IDCON);
                                  if (terms)
                                      m_terms.insert(row.IDCON, {row.NRCON, row.NRRATE});
                              }) &&
            seen.has("IDCON");
    }

    void scanInstallments()
    {
        const TableSeen &seen = m_tables[RateTable];
        const bool ofContract = seen.has("IDCON");
        QMap<qint64, int> orphans;
        const bool read = scanIds<Installment>(
            RateTable, &Installment::IDRATA, true, [&](const Installment &row) {
                if (m_contractsRead && ofContract && !m_contracts.contains(row.IDCON))
                    ++orphans[row.IDCON];
                if (ofContract)
                    ++m_installmentCounts[row.IDCON];
                m_installments.insert(row.IDRATA, {row.IDCON, row.NRRATA, row.ACHITAT.value()});
            });
        m_installmentsRead = read && seen.has("IDRATA") && seen.has("ACHITAT");
        if (!m_installmentsRead || !m_contractsRead)
            return;
        for (auto it = orphans.cbegin(); it != orphans.cend(); ++it)
            add(Kind::OrphanInstallment,
                withName(seen.name, QStringLiteral("%1 contractului IDCON %2, care nu "
                                                   "exista in %3")
                                        .arg(CountedText(it.value(), "rata a", "rate ale"))
                                        .arg(it.key())
                                        .arg(nameOf(ContractTable))));
    }

    void scanPaymentLines()
    {
        const TableSeen &seen = m_tables[PaymentTable];
        const bool lines = seen.has("IDRATA") && seen.has("SUMA");
        QMap<qint64, QList<qint64>> withoutInstallment;
        const bool read = scanIds<PaymentLine>(
            PaymentTable, &PaymentLine::IDCHIT, false, [&](const PaymentLine &row) {
                if (!lines)
                    return;
                m_paidByLines[row.IDRATA] += row.SUMA.value();
                if (m_installmentsRead && !m_installments.contains(row.IDRATA))
                    withoutInstallment[row.IDCHIT].append(row.IDRATA);
            });
        m_paymentsRead = read && lines;
        if (!m_paymentsRead || !m_installmentsRead)
            return;
        for (auto it = withoutInstallment.cbegin(); it != withoutInstallment.cend(); ++it) {
            QStringList rates;
            for (qint64 rate : it.value())
                rates.append(QString::number(rate));
            add(Kind::PaymentWithoutRate,
                withName(seen.name, QStringLiteral("incasarea IDCHIT %1 are linii pentru rate "
                                                   "care nu exista in %2 (IDRATA %3)")
                                        .arg(it.key())
                                        .arg(nameOf(RateTable), rates.join(QStringLiteral(", ")))));
        }
    }

    // An installment's ACHITAT grows by exactly the SUMA of each payment line written for it,
    // and an undone payment takes both back, so the two always agree.
    void checkPaymentSums()
    {
        if (!m_installmentsRead || !m_paymentsRead)
            return;
        const QSet<qint64> repeated = m_repeatedIds.value(QStringLiteral("IDRATA"));
        QMap<qint64, InstallmentSeen> differing;
        for (auto it = m_installments.cbegin(); it != m_installments.cend(); ++it)
            if (it.key() != 0 && !repeated.contains(it.key()) &&
                m_paidByLines.value(it.key()) != it.value().paid)
                differing.insert(it.key(), it.value());
        for (auto it = differing.cbegin(); it != differing.cend(); ++it) {
            const InstallmentSeen &row = it.value();
            add(Kind::PaymentSumMismatch,
                withName(nameOf(RateTable),
                         QStringLiteral("rata IDRATA %1 (contractul IDCON %2, rata nr. %3) are "
                                        "ACHITAT %4, dar liniile ei din %5 insumeaza %6")
                             .arg(it.key())
                             .arg(row.contract)
                             .arg(row.number)
                             .arg(row.paid)
                             .arg(nameOf(PaymentTable))
                             .arg(m_paidByLines.value(it.key()))));
        }
    }

    // A contract is written with its whole schedule, one installment a year of its duration;
    // a contract with another number of them was cut short (or its schedule lost).
    void checkSchedules()
    {
        if (!m_contractsRead || !m_installmentsRead)
            return;
        const QSet<qint64> repeated = m_repeatedIds.value(QStringLiteral("IDCON"));
        QMap<qint64, ContractTerms> sorted;
        for (auto it = m_terms.cbegin(); it != m_terms.cend(); ++it)
            sorted.insert(it.key(), it.value());
        for (auto it = sorted.cbegin(); it != sorted.cend(); ++it) {
            const qint64 held = m_installmentCounts.value(it.key());
            if (it.key() == 0 || repeated.contains(it.key()) || held == it.value().installments)
                continue;
            m_findings.append(
                {Kind::ScheduleMismatch,
                 withName(nameOf(RateTable), QStringLiteral("contractul IDCON %1 (nr. %2) are %3 "
                                                            "in loc de %4 (NRRATE din %5)")
                                                 .arg(it.key())
                                                 .arg(it.value().number)
                                                 .arg(CountedText(held, "rata", "rate"))
                                                 .arg(it.value().installments)
                                                 .arg(nameOf(ContractTable))),
                 {},
                 it.key()});
        }
    }

    // TVLO.set as the settings layer reads it: section lines, key=value lines, comments and
    // blank lines. Anything else (a file cut off or overwritten with zeros) means the
    // counters and settings may not be what was last written.
    void checkSettingsFile()
    {
        const QString path = ResolveNoCase(m_source.folderPath(), kSettingsFile);
        if (!QFileInfo::exists(path))
            return;
        LockedFile file;
        if (!file.open(path, QIODevice::ReadOnly, LockKind::Shared)) {
            add(Kind::DamagedSettings,
                withName(
                    m_settingsName,
                    QStringLiteral("fisierul nu poate fi citit (%1)").arg(file.errorString())));
            return;
        }
        QString text = Cp1250::decode(file.file().readAll());
        text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        const QStringList lines = text.split(QLatin1Char('\n'));
        int bad = 0;
        int firstBad = 0;
        QString firstText;
        for (int i = 0; i < lines.size(); ++i) {
            if (SettingsLineReads(lines[i]))
                continue;
            if (bad++ == 0) {
                firstBad = i + 1;
                firstText = shownLine(lines[i]);
            }
        }
        if (bad > 0)
            add(Kind::DamagedSettings,
                withName(m_settingsName,
                         QStringLiteral("%1 ca setari (prima: "
                                        "linia %2, \"%3\")")
                             .arg(bad == 1 ? QStringLiteral("o linie nu se poate citi")
                                           : QStringLiteral("%1 linii nu se pot citi").arg(bad))
                             .arg(firstBad)
                             .arg(firstText)));
    }

    void checkCounters()
    {
        const DataSettings settings(m_source);
        for (const QString &key : kCounters) {
            const QString stored = settings.ReadDataSetting(kIndexSection, key);
            if (!stored.isEmpty() && !FixedPoint4::parse(stored))
                add(Kind::CounterNotANumber,
                    withName(m_settingsName,
                             QStringLiteral("contorul %1 are valoarea \"%2\", care nu este un "
                                            "numar")
                                 .arg(key, shownLine(stored))),
                    key);
            const qint64 highest = m_highestIds.value(key);
            // As the counter is handed out: absent, 0 or not a number gives 1.
            const qint64 next =
                FixedPoint4::parse(settings.PeekCounter(key)).value_or(FixedPoint4()).wholePart();
            if (highest > 0 && next <= highest)
                add(Kind::CounterBehind,
                    withName(
                        m_settingsName,
                        QStringLiteral("contorul %1 este %2, dar cel mai mare %1 folosit este %3")
                            .arg(key)
                            .arg(next)
                            .arg(highest)),
                    key);
        }
    }

    DataSource m_source;
    bool m_onServer;
    std::array<TableSeen, TableCount> m_tables;
    QList<IntegrityFinding> m_findings;
    QMap<QString, qint64> m_highestIds;
    QHash<QString, QSet<qint64>> m_repeatedIds;
    bool m_settingsKept = true;
    QString m_settingsName;

    bool m_contractsRead = false;
    QSet<qint64> m_contracts;
    struct ContractTerms
    {
        qint64 number = 0;
        qint64 installments = 0;
    };
    QHash<qint64, ContractTerms> m_terms;
    QHash<qint64, qint64> m_installmentCounts;
    bool m_installmentsRead = false;
    // Installments by IDRATA, with only what the checks between tables need: a large
    // council holds millions of them.
    struct InstallmentSeen
    {
        qint64 contract = 0;
        qint64 number = 0;
        qint64 paid = 0;
    };
    QHash<qint64, InstallmentSeen> m_installments;
    bool m_paymentsRead = false;
    QHash<qint64, qint64> m_paidByLines;
};

} // namespace

QList<IntegrityFinding> CheckDataIntegrity(const DataSource &dataDir)
{
    return IntegrityCheck(dataDir).run();
}

bool RepairCounters(const DataSource &dataDir, const QList<IntegrityFinding> &found,
                    QStringList *raised, QString *why)
{
    raised->clear();
    const auto any = [&found](Kind kind) {
        return std::any_of(found.cbegin(), found.cend(), [kind](const IntegrityFinding &finding) {
            return finding.kind == kind;
        });
    };
    if (!any(Kind::CounterBehind))
        return true;
    if (any(Kind::DamagedSettings)) {
        *why =
            QStringLiteral("Contoarele nu au fost reparate: %1 este deteriorat si nu poate fi "
                           "rescris fara a pierde ce contine.")
                .arg(
                    dataDir.isServer()
                        ? QStringLiteral("tarvelo_settings")
                        : QFileInfo(ResolveNoCase(dataDir.folderPath(), kSettingsFile)).fileName());
        return false;
    }
    *raised = RaiseCountersToIdsInUse(dataDir);
    return true;
}
