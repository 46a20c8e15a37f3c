#include "shell/document_opener.h"

#include "shell/message_box.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QMimeDatabase>
#include <QPushButton>
#include <QSet>
#include <QStandardPaths>
#include <QTextStream>
#include <QUrl>

namespace {

// Wide enough for the folder button's caption; the box places it by its left edge.
constexpr int kFolderButtonWidth = 118;

// A path has no spaces to wrap at, so the label would cut it off: it is broken after its
// separators into lines that fit.
QString fittedPath(const QString &path, const QFontMetrics &metrics, int width)
{
    QStringList lines;
    QString line;
    qsizetype start = 0;
    while (start < path.size()) {
        const qsizetype separator = path.indexOf(QDir::separator(), start);
        const qsizetype end = separator < 0 ? path.size() : separator + 1;
        const QString piece = path.mid(start, end - start);
        if (!line.isEmpty() && metrics.horizontalAdvance(line + piece) > width) {
            lines.append(line);
            line.clear();
        }
        line += piece;
        start = end;
    }
    lines.append(line);
    return lines.join(QLatin1Char('\n'));
}

#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)

// The file's type and every type it is a kind of: a desktop may open an RTF file with the
// program it has for plain text.
QSet<QString> typesOf(const QString &path)
{
    const QMimeDatabase database;
    const QMimeType type = database.mimeTypeForFile(path);
    QSet<QString> types{type.name()};
    for (const QString &name : type.aliases() + type.allAncestors())
        types.insert(name);
    types.remove(QStringLiteral("application/octet-stream"));
    return types;
}

// Whether a `Type=program.desktop;...` line of a desktop association file names one of
// `types` with at least one program.
bool namesType(const QString &line, const QSet<QString> &types)
{
    const qsizetype equals = line.indexOf(QLatin1Char('='));
    if (equals <= 0 || line.mid(equals + 1).trimmed().isEmpty())
        return false;
    return types.contains(line.left(equals).trimmed());
}

// mimeapps.list: the defaults and added associations of the user, the desktop and the system.
bool associationListNames(const QString &file, const QSet<QString> &types)
{
    QFile list(file);
    if (!list.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    QTextStream in(&list);
    bool inAssociations = false;
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            inAssociations = line == QLatin1String("[Default Applications]") ||
                             line == QLatin1String("[Added Associations]");
            continue;
        }
        if (inAssociations && namesType(line, types))
            return true;
    }
    return false;
}

// A folder of applications: its mimeinfo.cache when the system keeps one, otherwise the
// MimeType= lines of its programs (a user's own folder often has no cache).
bool applicationsFolderNames(const QString &folder, const QSet<QString> &types)
{
    const QDir dir(folder);
    QFile cache(dir.filePath(QStringLiteral("mimeinfo.cache")));
    if (cache.open(QIODevice::ReadOnly | QIODevice::Text)) {
        QTextStream in(&cache);
        while (!in.atEnd())
            if (namesType(in.readLine(), types))
                return true;
        return false;
    }
    const QStringList programs = dir.entryList({QStringLiteral("*.desktop")}, QDir::Files);
    for (const QString &program : programs) {
        QFile entry(dir.filePath(program));
        if (!entry.open(QIODevice::ReadOnly | QIODevice::Text))
            continue;
        QTextStream in(&entry);
        while (!in.atEnd()) {
            const QString line = in.readLine().trimmed();
            if (!line.startsWith(QLatin1String("MimeType=")))
                continue;
            const QStringList declared = line.mid(9).split(QLatin1Char(';'), Qt::SkipEmptyParts);
            for (const QString &type : declared)
                if (types.contains(type.trimmed()))
                    return true;
        }
    }
    return false;
}

#endif

} // namespace

bool DesktopHasHandlerFor(const QString &path)
{
#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
    const QSet<QString> types = typesOf(path);
    if (types.isEmpty())
        return false;
    QStringList lists;
    const QStringList desktops = qEnvironmentVariable("XDG_CURRENT_DESKTOP")
                                     .toLower()
                                     .split(QLatin1Char(':'), Qt::SkipEmptyParts);
    for (const QString &folder :
         QStandardPaths::standardLocations(QStandardPaths::GenericConfigLocation)) {
        for (const QString &desktop : desktops)
            lists.append(folder + QLatin1Char('/') + desktop + QStringLiteral("-mimeapps.list"));
        lists.append(folder + QStringLiteral("/mimeapps.list"));
    }
    const QStringList applications =
        QStandardPaths::standardLocations(QStandardPaths::ApplicationsLocation);
    for (const QString &folder : applications)
        lists.append(folder + QStringLiteral("/mimeapps.list"));
    for (const QString &list : lists)
        if (associationListNames(list, types))
            return true;
    for (const QString &folder : applications)
        if (applicationsFolderNames(folder, types))
            return true;
    return false;
#else
    Q_UNUSED(path);
    return true;
#endif
}

QString DocumentNotOpenedText(const QString &path)
{
    return QStringLiteral("Documentul a fost salvat in:\n%1\nNu am putut sa-l deschid.")
        .arg(QDir::toNativeSeparators(path));
}

DocumentOpener::DocumentOpener()
    : m_openUrl([](const QUrl &url) { return QDesktopServices::openUrl(url); }),
      m_hasHandler(DesktopHasHandlerFor)
{
}

bool DocumentOpener::open(const QString &path) const
{
    const QString absolute = QFileInfo(path).absoluteFilePath();
    if (m_hasHandler(absolute) && m_openUrl(QUrl::fromLocalFile(absolute)))
        return true;
    tellWhereSaved(absolute);
    return false;
}

void DocumentOpener::tellWhereSaved(const QString &path) const
{
    // A box of its own: the folder button's caption must not stay on the program's box.
    TErori box;
    QPushButton *folderButton = box.button(0);
    folderButton->setText(kOpenFolderCaption);
    folderButton->setAccessibleName(QStringLiteral("Deschide folderul"));
    folderButton->setFixedWidth(kFolderButtonWidth);
    const QString text = DocumentNotOpenedText(path);
    const QString native = QDir::toNativeSeparators(path);
    const QString shown = QString(text).replace(
        native, fittedPath(native, box.text()->fontMetrics(), box.text()->width()));
    const Answer answer = box.Mesaj(kDocumentSavedHeading, shown, Feedback::Yes | Feedback::Ok,
                                    MessageKind::Information);
    if (answer == Answer::Yes)
        m_openUrl(QUrl::fromLocalFile(QFileInfo(path).absolutePath()));
}
