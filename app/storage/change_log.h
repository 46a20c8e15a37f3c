#pragma once

#include "core/clock.h"
#include "storage/data_source.h"

#include <QString>

// Appends an entry to the change log of `dataDir`: the identifier is drawn first, then the row
// is written with the clock's date and time, the text and the user. Texts longer than their
// columns are cut to the column width. The run's own entries go through the ProgramState form
// (startup/program_state.h), which names the data directory, clock and user of the run.
void WriteLogEntry(const DataSource &dataDir, const Clock &clock, const QString &user,
                   const QString &action);

// Keeps the log short: once it holds 1000 rows or more, the rows whose IDLOG is below the
// newest one's minus 1000 are deleted, which leaves the 1001 newest entries.
void TrimLog(const DataSource &dataDir);

// The action texts of the start and the end of a run.
inline const QString kLogStartText = QStringLiteral("Pornire Contracte Pellaro");
inline const QString kLogEndText = QStringLiteral("Inchidere Contracte Pellaro");
