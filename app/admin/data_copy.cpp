#include "admin/data_copy.h"

#include "common/feedback.h"
#include "formats/dbf/dbf_table.h"
#include "platform/machine_paths.h"
#include "startup/startup_steps.h"
#include "storage/data_source.h"
#include "storage/default_rates.h"
#include "storage/server/server_connection.h"
#include "storage/server/server_schema.h"
#include "storage/settings.h"
#include "storage/storage_transaction.h"
#include "storage/tables.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <algorithm>

namespace {

const QString kCopyProgressText = QStringLiteral("Copiez datele...");
// The seven tables and the settings.
constexpr int kCopySteps = 8;
// Rows moved per insert: one append to a file, one COPY to a server, without holding a
// million-row table in memory at once.
constexpr qsizetype kBatchRows = 100000;

// The header dates of the copied tables by file name ("Contract.DBF"): three bytes, year - 1900,
// month and day, as a dBase header keeps them.
using FileDates = QHash<QString, QByteArray>;

// A source as the functions below take it: a folder made absolute, a server as given.
DataSource normalized(const DataSource &source)
{
    return source.isServer() ? source
                             : DataSource::folder(QDir::cleanPath(
                                   QFileInfo(source.folderPath()).absoluteFilePath()));
}

template <class Row> struct RowKind
{
    using Type = Row;
};

// Calls `visit` with a RowKind of each of the seven tables and its file name.
template <class Visit> void forEachTable(Visit &&visit)
{
    visit(RowKind<Contract>(), Contract::definition().fileName);
    visit(RowKind<Installment>(), Installment::definition().fileName);
    visit(RowKind<PaymentLine>(), PaymentLine::definition().fileName);
    visit(RowKind<RateSnapshot>(), RateSnapshot::definition().fileName);
    visit(RowKind<PenaltyRate>(), PenaltyRate::definition().fileName);
    visit(RowKind<InflationRate>(), InflationRate::definition().fileName);
    visit(RowKind<LogEntry>(), LogEntry::definition().fileName);
}

// Why `from` cannot be copied, or empty.
QString sourceProblem(const DataSource &from)
{
    if (!from.isServer() && !QFileInfo(from.folderPath()).isDir())
        return QStringLiteral("Directorul de date %1 nu exista!").arg(ShownDataSource(from));
    QStringList missing;
    forEachTable([&](auto kind, const QString &fileName) {
        using Row = typename decltype(kind)::Type;
        if (!Table<Row>(from).exists())
            missing.append(fileName);
    });
    if (missing.isEmpty())
        return {};
    return QStringLiteral("%1 nu contine datele programului (lipseste %2). Nu a fost copiat "
                          "nimic.")
        .arg(ShownDataSource(from), missing.join(QStringLiteral(", ")));
}

// The counters of the shipped rate histories, the only settings of a server whose tables
// were just made.
bool isShippedRatesCounter(const SettingEntry &entry)
{
    return entry.section.compare(kIndexSection, Qt::CaseInsensitive) == 0 &&
           (entry.key.compare(QStringLiteral("IDP"), Qt::CaseInsensitive) == 0 ||
            entry.key.compare(QStringLiteral("IDINF"), Qt::CaseInsensitive) == 0);
}

// A server whose tables were just made holds the shipped rate histories: still an empty
// council, whose histories and their counters the copy replaces.
void clearShippedRates(const DataSource &to)
{
    Table<PenaltyRate>(to).remove({});
    Table<InflationRate>(to).remove({});
    ServerConnection::forSource(to.connectionText()).exec("DELETE FROM tarvelo_settings");
}

// Why `to` cannot take a copy, or empty. A missing folder is made; a server gets the program's
// tables in an empty schema first, and a foreign one is refused by that.
QString targetProblem(const DataSource &to)
{
    const QString shown = ShownDataSource(to);
    if (to.isServer()) {
        EnsureServerSchema(to.connectionText());
        QString holding;
        forEachTable([&](auto kind, const QString &fileName) {
            using Row = typename decltype(kind)::Type;
            if constexpr (std::is_same_v<Row, PenaltyRate> || std::is_same_v<Row, InflationRate>)
                if (HoldsOnlyShippedRates(Table<Row>(to).select()))
                    return;
            if (holding.isEmpty() && Table<Row>(to).count() > 0)
                holding = QStringLiteral("tabela %1")
                              .arg(QString::fromLatin1(server_sql::tableName(fileName)));
        });
        const QList<SettingEntry> settings = DataSettings(to).entries();
        if (holding.isEmpty() &&
            !std::all_of(settings.begin(), settings.end(), isShippedRatesCounter))
            holding = QStringLiteral("setarile");
        if (holding.isEmpty())
            return {};
        return QStringLiteral("Baza de date %1 contine deja date (%2). Datele se copiaza numai "
                              "intr-o baza de date goala; nu a fost modificat nimic.")
            .arg(shown, holding);
    }
    const QFileInfo info(to.folderPath());
    if (info.exists() && !info.isDir())
        return QStringLiteral("%1 nu este un director.").arg(shown);
    if (!info.exists() && !QDir().mkpath(to.folderPath()))
        return QStringLiteral("Nu pot crea directorul %1.").arg(shown);
    QStringList present;
    for (const QString &name : DatabaseFiles()) {
        const QString path = ResolveNoCase(to.folderPath(), name);
        if (QFileInfo::exists(path))
            present.append(QFileInfo(path).fileName());
    }
    if (present.isEmpty())
        return {};
    return QStringLiteral("Directorul %1 contine deja date (%2). Datele se copiaza numai intr-un "
                          "director fara tabele; nu a fost modificat nimic.")
        .arg(shown, present.join(QStringLiteral(", ")));
}

bool fileDatesKept(ServerConnection &server)
{
    return !server.exec("SELECT to_regclass('tarvelo_file_dates')").isNull(0, 0);
}

FileDates readFileDates(const DataSource &from)
{
    FileDates dates;
    if (from.isServer()) {
        ServerConnection &server = ServerConnection::forSource(from.connectionText());
        if (!fileDatesKept(server))
            return dates;
        const ServerResult result = server.exec("SELECT file, yymmdd FROM tarvelo_file_dates");
        for (int i = 0; i < result.rows(); ++i) {
            const QByteArray date = QByteArray::fromHex(result.value(i, 1).toByteArray());
            if (date.size() == 3)
                dates.insert(result.text(i, 0), date);
        }
        return dates;
    }
    forEachTable([&](auto, const QString &name) {
        QFile file(ResolveNoCase(from.folderPath(), name));
        if (!file.open(QIODevice::ReadOnly))
            return;
        const QByteArray start = file.read(4);
        if (start.size() == 4)
            dates.insert(name, start.mid(1, 3));
    });
    return dates;
}

void writeFileDates(const DataSource &to, const FileDates &dates)
{
    if (to.isServer()) {
        ServerConnection &server = ServerConnection::forSource(to.connectionText());
        for (auto it = dates.cbegin(); it != dates.cend(); ++it)
            server.exec("INSERT INTO tarvelo_file_dates (file, yymmdd) VALUES ($1, $2) ON "
                        "CONFLICT (file) DO UPDATE SET yymmdd = excluded.yymmdd",
                        {it.key().toUtf8(), it.value().toHex()});
        return;
    }
    for (auto it = dates.cbegin(); it != dates.cend(); ++it)
        DbfTable(ResolveNoCase(to.folderPath(), it.key())).setHeaderDate(it.value());
}

template <class Row> void copyRows(const DataSource &from, const DataSource &to)
{
    const Table<Row> target(to);
    if (!to.isServer())
        target.create();
    QList<Row> batch;
    Table<Row>(from).forEach([&](const Row &row) {
        batch.append(row);
        if (batch.size() >= kBatchRows) {
            target.insert(batch);
            batch.clear();
        }
    });
    target.insert(batch);
}

// The copy itself, into a target already found fit.
void copyInto(const DataSource &from, const DataSource &to, Feedback &feedback)
{
    const FileDates dates = readFileDates(from);
    forEachTable([&](auto kind, const QString &) {
        using Row = typename decltype(kind)::Type;
        copyRows<Row>(from, to);
        feedback.stepProgress();
    });
    const DataSettings target(to);
    for (const SettingEntry &entry : DataSettings(from).entries())
        target.WriteDataSetting(entry.section, entry.key, entry.value);
    writeFileDates(to, dates);
    feedback.stepProgress();
}

// A folder copy that failed takes away what it wrote: the folder held none of these before.
void removeCopiedFiles(const DataSource &to)
{
    for (const QString &name : DatabaseFiles())
        QFile::remove(ResolveNoCase(to.folderPath(), name));
}

QString sameSourceProblem(const DataSource &from, const DataSource &to)
{
    if (from == to)
        return QStringLiteral("Sursa si destinatia sunt aceleasi date (%1).")
            .arg(ShownDataSource(from));
    return {};
}

} // namespace

QString ShownDataSource(const DataSource &source)
{
    return source.isServer() ? source.displayName() : QDir::toNativeSeparators(source.folderPath());
}

QString CopyData(const DataSource &fromSource, const DataSource &toSource, Feedback &feedback)
{
    const DataSource from = normalized(fromSource);
    const DataSource to = normalized(toSource);
    if (const QString problem = sameSourceProblem(from, to); !problem.isEmpty())
        return problem;
    const ProgressScope progress(feedback, kCopyProgressText);
    feedback.setProgressMaximum(kCopySteps);
    bool writing = false;
    try {
        if (const QString problem = sourceProblem(from); !problem.isEmpty())
            return problem;
        // The source is read as one moment: a contract another workstation is adding comes
        // with its schedule or not at all. Taken before the target's transaction, as every
        // reader of one source and writer of another takes them.
        ConsistentRead reading(from);
        StorageTransaction transaction(to);
        if (const QString problem = targetProblem(to); !problem.isEmpty())
            return problem;
        if (to.isServer())
            clearShippedRates(to);
        writing = true;
        copyInto(from, to, feedback);
        transaction.commit();
        return {};
    } catch (const StorageError &error) {
        if (writing && !to.isServer())
            removeCopiedFiles(to);
        return error.message();
    }
}

QString ReplaceData(const DataSource &fromSource, const DataSource &toSource, Feedback &feedback)
{
    const DataSource from = normalized(fromSource);
    const DataSource to = normalized(toSource);
    if (!to.isServer())
        return QStringLiteral("Datele unui director nu se inlocuiesc astfel (%1).")
            .arg(ShownDataSource(to));
    if (const QString problem = sameSourceProblem(from, to); !problem.isEmpty())
        return problem;
    const ProgressScope progress(feedback, kCopyProgressText);
    feedback.setProgressMaximum(kCopySteps);
    try {
        if (const QString problem = sourceProblem(from); !problem.isEmpty())
            return problem;
        EnsureServerSchema(to.connectionText());
        ConsistentRead reading(from);
        StorageTransaction transaction(to);
        forEachTable([&](auto kind, const QString &) {
            using Row = typename decltype(kind)::Type;
            Table<Row>(to).remove({});
        });
        ServerConnection &server = ServerConnection::forSource(to.connectionText());
        server.exec("DELETE FROM tarvelo_settings");
        server.exec("DELETE FROM tarvelo_file_dates");
        copyInto(from, to, feedback);
        transaction.commit();
        return {};
    } catch (const StorageError &error) {
        return error.message();
    }
}
