/*
 * Lists the other .tvl files beside the new archive, orders them newest first, and deletes those
 * beyond the first keep - 1, gathering any undeletable paths into one message.
 */
#include "archive_rotation.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

QStringList RemoveOlderArchives(const QString &newest, int keep, QString *error)
{
    const QFileInfo written(newest);
    QFileInfoList others;
    const QFileInfoList entries =
        written.dir().entryInfoList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks);
    for (const QFileInfo &entry : entries) {
        // The new archive is left out here, so it is never removed and always fills one of the
        // keep places.
        if (entry.suffix().compare(QLatin1String("tvl"), Qt::CaseInsensitive) == 0 &&
            entry.absoluteFilePath() != written.absoluteFilePath())
            others.append(entry);
    }
    // Newest first; archives of one moment by name, so that the choice does not depend on the
    // order the folder lists them in.
    std::sort(others.begin(), others.end(), [](const QFileInfo &a, const QFileInfo &b) {
        if (a.lastModified() != b.lastModified())
            return a.lastModified() > b.lastModified();
        return a.fileName() > b.fileName();
    });
    QStringList removed;
    QStringList kept;
    // With keep 3 deletion starts at index 2, leaving two older archives plus the new one; keep 1
    // or less starts at 0 and removes every other archive.
    for (qsizetype i = qMax(0, keep - 1); i < others.size(); ++i) {
        const QString path = others[i].absoluteFilePath();
        if (QFile::remove(path))
            removed.append(path);
        else
            kept.append(QDir::toNativeSeparators(path));
    }
    if (error)
        *error = kept.isEmpty() ? QString()
                                : QStringLiteral("Nu pot sterge salvarea veche %1.")
                                      .arg(kept.join(QStringLiteral(", ")));
    return removed;
}
