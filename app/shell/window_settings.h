#pragma once

#include <QString>

// How the clerk left a window (column widths, maximised), kept in the machine settings of
// `machineDir` in the window's own section. Worth no error box: an empty machine directory or
// a file that cannot be read reads as empty, and a write that fails is dropped, so a window
// always opens and closes.
QString ReadWindowSettingQuietly(const QString &machineDir, const QString &window,
                                 const QString &key);
void WriteWindowSettingQuietly(const QString &machineDir, const QString &window, const QString &key,
                               const QString &text);
