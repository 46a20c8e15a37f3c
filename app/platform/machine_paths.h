#pragma once

#include <QString>

// Where this computer keeps what belongs to it rather than to the data: the machine settings
// file and the temporary folder. On Windows this is the Windows directory; elsewhere a
// folder of the user's data location.
QString MachineDirectory();

// The directory of the running program file, without a trailing separator.
QString ProgramDirectory();

// `dir`/`name`, using an existing entry whose name differs only in letter case when there
// is one: file names of this program are matched without regard to case on every system.
QString ResolveNoCase(const QString &dir, const QString &name);
