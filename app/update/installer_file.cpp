/*
 * Maps a file name, letter case ignored, to its listed installer spelling.
 */
#include "update/installer_file.h"

QString InstallerNameFor(const QString &name)
{
    for (const QString &known : kInstallerNames) {
        if (name.compare(known, Qt::CaseInsensitive) == 0)
            return known;
    }
    return {};
}
