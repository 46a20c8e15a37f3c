#pragma once

#include <QString>
#include <QStringList>

// Keeps the `keep` newest archives (*.tvl, any letter case) of the folder of `newest`, the
// archive just written, which always counts among them; the others go, the oldest by their
// time of change. Called only once `newest` is complete. Returns the archives removed; an
// archive that could not be removed is named in `error`.
QStringList RemoveOlderArchives(const QString &newest, int keep, QString *error);
