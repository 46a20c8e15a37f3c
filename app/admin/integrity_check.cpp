#include "admin/integrity_check.h"

#include "contracts/contract_operations.h"
#include "core/fixed_point.h"
#include "core/storage_error.h"
#include "formats/codepage/cp1250.h"
#include "formats/dbf/dbf_table.h"
#include "formats/dbf/dbf_value.h"
#include "formats/ini/ini_file.h"
#include "platform/file_lock.h"
#include "platform/machine_paths.h"
#include "startup/backup_recovery.h"
#include "startup/startup_steps.h"
#include "storage/settings.h"
#include "storage/tables.h"

#include <QFileInfo>
#include <QHash>
#include <QMap>
#include <QSet>

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

QString CountedText(qint64 count, const char *one, const char *many)
{
    return QString::number(count) + QLatin1Char(' ') + QLatin1String(count == 1 ? one : many);
}

namespace {

using Kind = IntegrityFinding::Kind;

const QString kSettingsFile = QStringLiteral("TVLO.set");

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

// A table as the check sees it: its columns, and the column of its own ids (drawn from the
// counter of that name) with whether each id names one row only.
struct TableRule
{
    QString fileName;
    QList<ExpectedColumn> columns;
    QByteArray idColumn;
    bool uniqueIds;
};

enum TableIndex { ContractTable, RateTable, PaymentTable, SnapshotTable };

const QList<TableRule> &tableRules()
{
    // The order of the first four is TableIndex's.
    static const QList<TableRule> rules{
        {Contract::definition().fileName, expectedColumns<Contract>(), "IDCON", true},
        {Installment::definition().fileName, expectedColumns<Installment>(), "IDRATA", true},
        // The lines of one payment share its IDCHIT.
        {PaymentLine::definition().fileName, expectedColumns<PaymentLine>(), "IDCHIT", false},
        // A payment's copy of the schedule; its ids are other tables'.
        {RateSnapshot::definition().fileName, expectedColumns<RateSnapshot>(), {}, false},
        {PenaltyRate::definition().fileName, expectedColumns<PenaltyRate>(), "IDP", true},
        {InflationRate::definition().fileName, expectedColumns<InflationRate>(), "IDINF", true},
        {LogEntry::definition().fileName, expectedColumns<LogEntry>(), "IDLOG", true},
    };
    return rules;
}

// The id counters of TVLO.set: one per table that draws its own ids.
QStringList counterKeys()
{
    QStringList keys;
    for (const TableRule &rule : tableRules())
        if (!rule.idColumn.isEmpty())
            keys.append(QString::fromLatin1(rule.idColumn));
    return keys;
}

bool isNumeric(const DbfField &field)
{
    return field.type == 'N' || field.type == 'F';
}

// A numeric field of the header by name; none when it is missing or of another type (the
// schema check reports those).
const DbfField *numericField(const DbfHeader &header, const QByteArray &name)
{
    const int index = header.fieldIndex(name);
    if (index < 0 || !isNumeric(header.fields()[index]))
        return nullptr;
    return &header.fields()[index];
}

// A table file opened and held under a shared lock for the whole check, with its header when
// it could be read.
struct HeldTable
{
    const TableRule *rule = nullptr;
    QString path;
    QString name; // as the file is named on disk
    LockedFile file;
    std::optional<DbfHeader> header;
};

QString withFile(const QString &name, const QString &text)
{
    return name + QStringLiteral(": ") + text;
}

// "1 rata", "3 rate": a count with its noun in the singular or the plural.
class IntegrityCheck
{
public:
    explicit IntegrityCheck(QString dataDir) : m_dataDir(std::move(dataDir)) {}

    QList<IntegrityFinding> run()
    {
        std::vector<std::unique_ptr<HeldTable>> tables;
        for (const TableRule &rule : tableRules())
            tables.push_back(open(rule));
        for (const auto &table : tables)
            if (table->header)
                checkColumns(*table);

        m_rateName = tables[RateTable]->name;
        m_paymentName = tables[PaymentTable]->name;
        scanContracts(*tables[ContractTable]);
        scanInstallments(*tables[RateTable]);
        scanPaymentLines(*tables[PaymentTable]);
        for (size_t i = SnapshotTable; i < tables.size(); ++i)
            scanIds(*tables[i], {});
        checkPaymentSums();
        checkSchedules();
        for (const InterruptedContractWork &work : FindInterruptedContractWork(m_dataDir))
            m_findings.append({Kind::InterruptedWork,
                               withFile(QFileInfo(work.journal).fileName(),
                                        work.text + QStringLiteral("; se termina la pornirea "
                                                                   "programului sau cu --repair")),
                               {},
                               work.contractId});

        // Read last and under the tables' locks: an id is drawn before its row is written,
        // so a counter read now is past every id the tables hold.
        checkSettings();
        checkCounters();
        return m_findings;
    }

private:
    void add(Kind kind, const QString &text, const QString &counter = {})
    {
        m_findings.append({kind, text, counter});
    }

    std::unique_ptr<HeldTable> open(const TableRule &rule)
    {
        auto table = std::make_unique<HeldTable>();
        table->rule = &rule;
        table->path = ResolveNoCase(m_dataDir, rule.fileName);
        table->name = QFileInfo(table->path).fileName();
        if (!QFileInfo(table->path).isFile()) {
            add(Kind::MissingTable, withFile(table->name, QStringLiteral("tabela lipseste")));
            return table;
        }
        if (!table->file.open(table->path, QIODevice::ReadOnly, LockKind::Shared)) {
            add(Kind::DamagedTable,
                withFile(table->name, QStringLiteral("tabela nu poate fi deschisa (%1)")
                                          .arg(table->file.errorString())));
            return table;
        }
        QFile &file = table->file.file();
        QByteArray bytes = file.read(32);
        if (const qint64 length = DbfHeader::announcedHeaderLength(bytes); length > bytes.size())
            bytes += file.read(length - bytes.size());
        QString why;
        table->header = DbfHeader::parse(bytes, file.size(), &why);
        if (!table->header)
            add(Kind::DamagedTable,
                withFile(table->name,
                         QStringLiteral("antetul dBase este deteriorat (%1)").arg(why)));
        return table;
    }

    void checkColumns(const HeldTable &table)
    {
        for (const ExpectedColumn &column : table.rule->columns) {
            const QString name = QString::fromLatin1(column.name);
            const int index = table.header->fieldIndex(column.name);
            if (index < 0) {
                add(Kind::MissingColumn,
                    withFile(table.name, QStringLiteral("lipseste coloana %1").arg(name)));
                continue;
            }
            const char type = table.header->fields()[index].type;
            const bool fits =
                column.type == 'N' ? (type == 'N' || type == 'F') : type == column.type;
            if (!fits)
                add(Kind::WrongColumnType,
                    withFile(table.name, QStringLiteral("coloana %1 are tipul %2 in loc de %3")
                                             .arg(name, QChar::fromLatin1(type),
                                                  QChar::fromLatin1(column.type))));
        }
    }

    // Streams the live records; a read that fails half way is a finding, and what was read
    // before it is not used for the checks between tables. False then.
    bool scan(const HeldTable &table, const std::function<void(const char *)> &visit)
    {
        if (!table.header)
            return false;
        try {
            DbfTable(table.path)
                .scan([](const DbfHeader &) {},
                      [&](const char *record) {
                          visit(record);
                          return true;
                      });
            return true;
        } catch (const StorageError &error) {
            add(Kind::DamagedTable, withFile(table.name, QStringLiteral("inregistrarile nu pot fi "
                                                                        "citite (%1)")
                                                             .arg(error.message())));
            return false;
        }
    }

    // The checks every table gets: its own ids blank, zero or repeated, and the largest id of
    // every counter's column it holds. `more` sees each record after them.
    bool scanIds(const HeldTable &table, const std::function<void(const char *)> &more)
    {
        if (!table.header)
            return false;
        const DbfHeader &header = *table.header;
        const DbfField *idField =
            table.rule->idColumn.isEmpty() ? nullptr : numericField(header, table.rule->idColumn);
        QList<std::pair<QString, const DbfField *>> counterFields;
        for (const QString &key : counterKeys())
            if (const DbfField *field = numericField(header, key.toLatin1()))
                counterFields.append({key, field});

        qint64 missing = 0;
        QHash<qint64, int> uses;
        const bool read = scan(table, [&](const char *record) {
            for (const auto &[key, field] : counterFields) {
                qint64 &highest = m_highestIds[key];
                highest = std::max(highest, DbfValue::integer(record, *field));
            }
            if (idField) {
                const qint64 id = DbfValue::integer(record, *idField);
                if (id == 0)
                    ++missing;
                else if (table.rule->uniqueIds)
                    ++uses[id];
            }
            if (more)
                more(record);
        });
        if (!read)
            return false;
        const QString column = QString::fromLatin1(table.rule->idColumn);
        if (missing > 0)
            add(Kind::MissingId,
                withFile(table.name,
                         QStringLiteral("%1 fara %2 (gol sau 0)")
                             .arg(CountedText(missing, "inregistrare", "inregistrari"), column)));
        QMap<qint64, int> repeated;
        for (auto it = uses.cbegin(); it != uses.cend(); ++it)
            if (it.value() > 1)
                repeated.insert(it.key(), it.value());
        for (auto it = repeated.cbegin(); it != repeated.cend(); ++it) {
            add(Kind::DuplicateId, withFile(table.name, QStringLiteral("%1 %2 apare la %3 "
                                                                       "inregistrari")
                                                            .arg(column)
                                                            .arg(it.key())
                                                            .arg(it.value())));
            m_repeatedIds[table.rule->idColumn].insert(it.key());
        }
        return true;
    }

    void scanContracts(const HeldTable &table)
    {
        const DbfField *id = idFieldOf(table);
        const DbfField *number = field(table, "NRCON");
        const DbfField *installments = field(table, "NRRATE");
        m_contractsRead = scanIds(table, [&](const char *record) {
            if (!id)
                return;
            const qint64 contract = DbfValue::integer(record, *id);
            m_contracts.insert(contract);
            if (number && installments)
                m_terms.insert(contract, {DbfValue::integer(record, *number),
                                          DbfValue::integer(record, *installments)});
        });
        m_contractsRead = m_contractsRead && id;
    }

    void scanInstallments(const HeldTable &table)
    {
        const DbfField *id = idFieldOf(table);
        const DbfField *contract = field(table, "IDCON");
        const DbfField *number = field(table, "NRRATA");
        const DbfField *paid = field(table, "ACHITAT");
        QMap<qint64, int> orphans;
        m_installmentsRead = scanIds(table, [&](const char *record) {
            InstallmentSeen row;
            row.contract = contract ? DbfValue::integer(record, *contract) : 0;
            row.number = number ? DbfValue::integer(record, *number) : 0;
            row.paid = paid ? DbfValue::integer(record, *paid) : 0;
            if (m_contractsRead && contract && !m_contracts.contains(row.contract))
                ++orphans[row.contract];
            if (contract)
                ++m_installmentCounts[row.contract];
            if (id)
                m_installments.insert(DbfValue::integer(record, *id), row);
        });
        m_installmentsRead = m_installmentsRead && id && paid;
        if (!m_installmentsRead || !m_contractsRead)
            return;
        for (auto it = orphans.cbegin(); it != orphans.cend(); ++it)
            add(Kind::OrphanInstallment,
                withFile(table.name, QStringLiteral("%1 contractului IDCON %2, care nu "
                                                    "exista in %3")
                                         .arg(CountedText(it.value(), "rata a", "rate ale"))
                                         .arg(it.key())
                                         .arg(heldName(ContractTable))));
    }

    void scanPaymentLines(const HeldTable &table)
    {
        const DbfField *payment = idFieldOf(table);
        const DbfField *installment = field(table, "IDRATA");
        const DbfField *sum = field(table, "SUMA");
        QMap<qint64, QList<qint64>> withoutInstallment;
        const bool read = scanIds(table, [&](const char *record) {
            if (!installment || !sum)
                return;
            const qint64 rate = DbfValue::integer(record, *installment);
            m_paidByLines[rate] += DbfValue::integer(record, *sum);
            if (m_installmentsRead && !m_installments.contains(rate))
                withoutInstallment[payment ? DbfValue::integer(record, *payment) : 0].append(rate);
        });
        m_paymentsRead = read && installment && sum;
        if (!m_paymentsRead || !m_installmentsRead)
            return;
        for (auto it = withoutInstallment.cbegin(); it != withoutInstallment.cend(); ++it) {
            QStringList rates;
            for (qint64 rate : it.value())
                rates.append(QString::number(rate));
            add(Kind::PaymentWithoutRate,
                withFile(table.name, QStringLiteral("incasarea IDCHIT %1 are linii pentru rate "
                                                    "care nu exista in %2 (IDRATA %3)")
                                         .arg(it.key())
                                         .arg(m_rateName, rates.join(QStringLiteral(", ")))));
        }
    }

    // An installment's ACHITAT grows by exactly the SUMA of each payment line written for it,
    // and an undone payment takes both back, so the two always agree.
    void checkPaymentSums()
    {
        if (!m_installmentsRead || !m_paymentsRead)
            return;
        const QSet<qint64> repeated = m_repeatedIds.value("IDRATA");
        QMap<qint64, InstallmentSeen> differing;
        for (auto it = m_installments.cbegin(); it != m_installments.cend(); ++it)
            if (it.key() != 0 && !repeated.contains(it.key()) &&
                m_paidByLines.value(it.key()) != it.value().paid)
                differing.insert(it.key(), it.value());
        for (auto it = differing.cbegin(); it != differing.cend(); ++it) {
            const InstallmentSeen &row = it.value();
            add(Kind::PaymentSumMismatch,
                withFile(m_rateName, QStringLiteral("rata IDRATA %1 (contractul IDCON %2, rata nr. "
                                                    "%3) are ACHITAT %4, dar liniile ei din %5 "
                                                    "insumeaza %6")
                                         .arg(it.key())
                                         .arg(row.contract)
                                         .arg(row.number)
                                         .arg(row.paid)
                                         .arg(m_paymentName)
                                         .arg(m_paidByLines.value(it.key()))));
        }
    }

    // A contract is written with its whole schedule, one installment a year of its duration;
    // a contract with another number of them was cut short (or its schedule lost).
    void checkSchedules()
    {
        if (!m_contractsRead || !m_installmentsRead)
            return;
        const QSet<qint64> repeated = m_repeatedIds.value("IDCON");
        QMap<qint64, ContractTerms> sorted;
        for (auto it = m_terms.cbegin(); it != m_terms.cend(); ++it)
            sorted.insert(it.key(), it.value());
        for (auto it = sorted.cbegin(); it != sorted.cend(); ++it) {
            const qint64 held = m_installmentCounts.value(it.key());
            if (it.key() == 0 || repeated.contains(it.key()) || held == it.value().installments)
                continue;
            m_findings.append(
                {Kind::ScheduleMismatch,
                 withFile(m_rateName, QStringLiteral("contractul IDCON %1 (nr. %2) are %3 in loc "
                                                     "de %4 (NRRATE din %5)")
                                          .arg(it.key())
                                          .arg(it.value().number)
                                          .arg(CountedText(held, "rata", "rate"))
                                          .arg(it.value().installments)
                                          .arg(heldName(ContractTable))),
                 {},
                 it.key()});
        }
    }

    // TVLO.set as the settings layer reads it: section lines, key=value lines, comments and
    // blank lines. Anything else (a file cut off or overwritten with zeros) means the
    // counters and settings may not be what was last written.
    void checkSettings()
    {
        m_settingsPath = ResolveNoCase(m_dataDir, kSettingsFile);
        m_settingsName = QFileInfo(m_settingsPath).fileName();
        if (!QFileInfo::exists(m_settingsPath))
            return;
        LockedFile file;
        if (!file.open(m_settingsPath, QIODevice::ReadOnly, LockKind::Shared)) {
            add(Kind::DamagedSettings,
                withFile(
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
                withFile(m_settingsName,
                         QStringLiteral("%1 ca setari (prima: "
                                        "linia %2, \"%3\")")
                             .arg(bad == 1 ? QStringLiteral("o linie nu se poate citi")
                                           : QStringLiteral("%1 linii nu se pot citi").arg(bad))
                             .arg(firstBad)
                             .arg(firstText)));
    }

    // A damaged line as it can be shown on one terminal line.
    static QString shownLine(const QString &line)
    {
        constexpr qsizetype kShownLength = 40;
        QString shown;
        for (const QChar c : line.left(kShownLength))
            shown += c.isPrint() ? c : QLatin1Char('?');
        return line.size() > kShownLength ? shown + QStringLiteral("...") : shown;
    }

    void checkCounters()
    {
        const IniFile settingsFile(m_settingsPath);
        const DataSettings settings(m_dataDir);
        for (const QString &key : counterKeys()) {
            const std::optional<QString> stored = settingsFile.read(kIndexSection, key);
            if (stored && !stored->isEmpty() && !FixedPoint4::parse(*stored))
                add(Kind::CounterNotANumber,
                    withFile(m_settingsName,
                             QStringLiteral("contorul %1 are valoarea \"%2\", care nu este un "
                                            "numar")
                                 .arg(key, shownLine(*stored))),
                    key);
            const qint64 highest = m_highestIds.value(key);
            // As the counter is handed out: absent, 0 or not a number gives 1.
            const qint64 next =
                FixedPoint4::parse(settings.PeekCounter(key)).value_or(FixedPoint4()).wholePart();
            if (highest > 0 && next <= highest)
                add(Kind::CounterBehind,
                    withFile(
                        m_settingsName,
                        QStringLiteral("contorul %1 este %2, dar cel mai mare %1 folosit este %3")
                            .arg(key)
                            .arg(next)
                            .arg(highest)),
                    key);
        }
    }

    const DbfField *idFieldOf(const HeldTable &table) const
    {
        return table.header ? numericField(*table.header, table.rule->idColumn) : nullptr;
    }

    static const DbfField *field(const HeldTable &table, const char *name)
    {
        return table.header ? numericField(*table.header, name) : nullptr;
    }

    QString heldName(TableIndex index) const
    {
        return QFileInfo(ResolveNoCase(m_dataDir, tableRules()[index].fileName)).fileName();
    }

    QString m_dataDir;
    QList<IntegrityFinding> m_findings;
    QMap<QString, qint64> m_highestIds;
    QHash<QByteArray, QSet<qint64>> m_repeatedIds;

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
    QString m_rateName;
    bool m_paymentsRead = false;
    QHash<qint64, qint64> m_paidByLines;
    QString m_paymentName;
    QString m_settingsPath;
    QString m_settingsName;
};

} // namespace

QList<IntegrityFinding> CheckDataIntegrity(const QString &dataDir)
{
    return IntegrityCheck(dataDir).run();
}

bool RepairCounters(const QString &dataDir, const QList<IntegrityFinding> &found,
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
        *why = QStringLiteral("Contoarele nu au fost reparate: %1 este deteriorat si nu poate fi "
                              "rescris fara a pierde ce contine.")
                   .arg(QFileInfo(ResolveNoCase(dataDir, kSettingsFile)).fileName());
        return false;
    }
    *raised = RaiseCountersToIdsInUse(dataDir);
    return true;
}
