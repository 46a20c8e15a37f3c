#pragma once

#include "storage/program_state.h"

// Appends an entry to the change log of the data directory in use: the identifier is drawn
// first, then the row is written with today's date, the time, the text and the user.
// Texts longer than their columns are cut to the column width.
void WriteLogEntry(const ProgramState &state, const QString &action);

// Keeps the log short: once it holds 1000 rows or more, the rows whose IDLOG is below the
// newest one's minus 1000 are deleted, which leaves the 1001 newest entries.
void TrimLog(const QString &dataDir);

// The action texts of the start and the end of a run.
inline const QString kLogStartText = QStringLiteral("Pornire Contracte Pellaro");
inline const QString kLogEndText = QStringLiteral("Inchidere Contracte Pellaro");
