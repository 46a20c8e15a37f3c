/*
 * Implements the places of a run and the temporary-name helpers. Each helper first creates the
 * temporary folder, and builds its candidate paths through ResolveNoCase, so a leftover of another
 * case is found and reused.
 */
#include "startup/program_state.h"

#include "platform/file_lock.h"
#include "platform/machine_paths.h"
#include "storage/change_log.h"
#include "storage/data_source.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

QString Places::dataFilesDir() const
{
    // On a database server there is no data folder, so the program's own local data folder holds
    // the templates.
    return dataDir.isServer() ? nonNetworkDataDir : dataDir.folderPath();
}

QString Places::tempFolder() const
{
    return ResolveNoCase(machineDir, QStringLiteral("Temp"));
}

QString Places::ensureTempFolder() const
{
    const QString folder = tempFolder();
    QDir().mkpath(folder);
    return folder;
}

QString UniqueTempFile(const Places &places, const QString &base, const QString &extension)
{
    const QString folder = places.ensureTempFolder();
    // Names are tried in order: the first free or deletable one wins. With base "X" and extension
    // ".tmp", "X0.tmp" is tried first, then "X1.tmp", and so on.
    for (int n = 0; n <= 999; ++n) {
        const QString candidate = ResolveNoCase(folder, base + QString::number(n) + extension);
        if (!QFileInfo::exists(candidate))
            return candidate;
        // A file another program works on is in use even where the system would let us
        // delete it; our own table operations lock their files while they work.
        if (!IsFileLockedElsewhere(candidate) && QFile::remove(candidate))
            return candidate;
        // Lets pending events run between attempts, so a window can repaint during a long search;
        // skipped when no application object exists.
        if (QCoreApplication::instance())
            QCoreApplication::processEvents();
    }
    return {};
}

QString UniqueTempFolder(const Places &places)
{
    const QString folder = places.ensureTempFolder();
    for (int n = 0; n <= 99; ++n) {
        const QString candidate = ResolveNoCase(folder, QStringLiteral("GMT") + QString::number(n));
        QDir dir(candidate);
        // A leftover that cannot be emptied completely is skipped, never handed out with old
        // contents.
        if (dir.exists() && !dir.removeRecursively())
            continue;
        if (QDir().mkpath(candidate))
            return candidate;
    }
    return {};
}

void WriteLogEntry(const ProgramState &state, const QString &action)
{
    WriteLogEntry(state.places.dataDir, state.clock(), state.userIdentity, action);
}
