#pragma once

#include <QString>

// Where this computer keeps what belongs to it rather than to the data: the machine settings
// file and the temporary folder. A folder of the user's data location on every system
// (~/.local/share/Tarvelo, %LOCALAPPDATA%\Tarvelo): older installations kept GMT.dII in the
// Windows directory, which a user without administrator rights cannot write. On Windows a
// GMT.dII found there is copied over once, when the user's folder has none, so its settings
// carry over. TARVELO_MACHINE_HOME, when set, takes the place of the user's data folder.
QString MachineDirectory();

// The directory of the running program file, without a trailing separator.
QString ProgramDirectory();

// `dir`/`name`, using an existing entry whose name differs only in letter case when there
// is one: file names of this program are matched without regard to case on every system.
QString ResolveNoCase(const QString &dir, const QString &name);
