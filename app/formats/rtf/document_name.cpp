#include "formats/rtf/document_name.h"

#include "platform/file_lock.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QList>

#include <algorithm>

namespace {

// An office suite marks a document it has open by a lock file beside it rather than by a lock
// on the file, and on some systems an open file can still be removed: either would let a new
// document replace one the user is looking at.
bool documentHeldOpen(const QFileInfo &file)
{
    const QString officeLock =
        file.dir().filePath(QStringLiteral(".~lock.") + file.fileName() + QLatin1Char('#'));
    return QFileInfo::exists(officeLock) || IsFileLockedElsewhere(file.filePath());
}

} // namespace

QString NextDocumentName(const QString &folder, const QString &base, const QString &extension)
{
    const QDir dir(folder);
    // The folder is read once; its names are then looked up without regard to case.
    QHash<QString, QString> present;
    const QStringList entries =
        dir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    for (const QString &entry : entries)
        present.insert(entry.toLower(), entry);

    QList<QFileInfo> existing;
    for (int n = 0; n <= kLastDocumentNumber; ++n) {
        const QString name = base + QString::number(n) + extension;
        const auto found = present.constFind(name.toLower());
        if (found == present.cend())
            return dir.filePath(name);
        existing.append(QFileInfo(dir.filePath(found.value())));
    }
    // Every name is taken: the document the user has most likely finished with is the one
    // written longest ago. Equal times keep the order of the numbers.
    std::stable_sort(existing.begin(), existing.end(), [](const QFileInfo &a, const QFileInfo &b) {
        return a.lastModified() < b.lastModified();
    });
    for (const QFileInfo &file : existing) {
        // Removed before it is written again, so a file we may not write but may remove still
        // makes room, and one we cannot remove (a folder) is passed over.
        if (file.isFile() && !documentHeldOpen(file) && QFile::remove(file.filePath()))
            return file.filePath();
    }
    return {};
}
