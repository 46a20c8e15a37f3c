#pragma once

#include <QString>

// Makes a double click on a backup archive (*.tvl) start the program with the archive's path
// as its first parameter. Errors are ignored: the association is a convenience. `dataHome` is
// the user's data folder (~/.local/share) on Linux; on Windows the per-user file classes of
// the registry are used instead.
void RegisterArchiveType(const QString &programPath, const QString &iconPath,
                         const QString &dataHome);
