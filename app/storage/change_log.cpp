/*
 * Writes rows to the change log and trims it. Both open the log table of the given data source
 * through Table<LogEntry>, and each new entry takes its id from the settings counter IDLOG.
 */
#include "storage/change_log.h"

#include "storage/settings.h"
#include "storage/tables.h"

namespace {
constexpr qint64 kLogKeep = 1000;
}

void WriteLogEntry(const DataSource &dataDir, const Clock &clock, const QString &user,
                   const QString &action)
{
    LogEntry entry;
    entry.IDLOG = DataSettings(dataDir).NextId(QStringLiteral("IDLOG"));
    const QDateTime now = clock.now();
    entry.DATAL = now.date();
    entry.ORA = now.time().toString(QStringLiteral("HH:mm:ss"));
    entry.ACTIUNE = action;
    entry.UTILIZATOR = user;
    Table<LogEntry>(dataDir).insert(entry);
}

void TrimLog(const DataSource &dataDir)
{
    const Table<LogEntry> log(dataDir);
    qint64 rows = 0;
    qint64 newest = 0;
    log.forEach([&](const LogEntry &entry) {
        ++rows;
        newest = entry.IDLOG; // file order: the last row is the newest entry
    });
    if (rows < kLogKeep)
        return;
    // With a newest IDLOG of 1500 the threshold is 500, so ids 500 through 1500 stay however many
    // rows that is.
    const qint64 threshold = newest - kLogKeep;
    log.remove([threshold](const LogEntry &entry) { return entry.IDLOG < threshold; });
}
