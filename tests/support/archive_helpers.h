#pragma once

#include "file_helpers.h"
#include "formats/archive/archive.h"

#include <QTemporaryDir>

// Writes `content` (file name -> bytes) as a .tvl archive at `path`; the archive's error text,
// empty when it was made.
inline QString makeArchive(const QString &path, const Files &content)
{
    QTemporaryDir source;
    writeFiles(source.path(), content);
    QStringList paths;
    for (const QString &name : content.keys())
        paths.append(source.filePath(name));
    return CompressFiles(path, paths);
}
