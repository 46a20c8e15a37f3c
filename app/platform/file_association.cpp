/*
 * Registers the backup archive type so that opening such a file starts the program with its path.
 * On Windows it writes the per-user file class keys, stopping early when the extension already
 * names the class. On other systems it writes a MIME definition and a hidden desktop entry under
 * `dataHome`, and runs the desktop's cache tools only when either of them changed.
 */
#include "platform/file_association.h"

#include "platform/safe_file.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSettings>

namespace {

// Registry class name on Windows; on other systems it is part of the MIME package file name.
const QString kFileClass = QStringLiteral("TVLfile");

#ifndef Q_OS_WIN
// Writes `content` unless the file already holds exactly that; true when it was written.
bool writeIfChanged(const QString &path, const QByteArray &content)
{
    QFile current(path);
    // An absent or unreadable file counts as changed; a failed write also returns false, as though
    // nothing changed.
    if (current.open(QIODevice::ReadOnly) && current.readAll() == content)
        return false;
    QDir().mkpath(QFileInfo(path).absolutePath());
    SafeFile out(path);
    return out.open() && out.write(content) == content.size() && out.commit();
}

// Desktop entry Exec lines quote arguments with double quotes and escape these characters.
QString desktopQuoted(const QString &path)
{
    QString escaped = path;
    // The backslash comes first so that the backslashes added for the other characters are not
    // doubled again: a/$b becomes "a/\$b".
    for (const QChar c : {QLatin1Char('\\'), QLatin1Char('"'), QLatin1Char('`'), QLatin1Char('$')})
        escaped.replace(c, QStringLiteral("\\") + c);
    return QLatin1Char('"') + escaped + QLatin1Char('"');
}
#endif

} // namespace

void RegisterArchiveType(const QString &programPath, const QString &iconPath,
                         const QString &dataHome)
{
#ifdef Q_OS_WIN
    Q_UNUSED(dataHome);
    QSettings classes(QStringLiteral("HKEY_CURRENT_USER\\Software\\Classes"),
                      QSettings::NativeFormat);
    // Only the extension's default value is checked; when it already names the class, the icon and
    // command are left as they are.
    if (classes.value(QStringLiteral(".TVL/.")).toString() == kFileClass)
        return;
    classes.setValue(QStringLiteral(".TVL/."), kFileClass);
    classes.setValue(kFileClass + QStringLiteral("/DefaultIcon/."),
                     QDir::toNativeSeparators(iconPath) + QStringLiteral(",0"));
    classes.setValue(kFileClass + QStringLiteral("/shell/open/command/."),
                     // Quoted: the user's folders often hold spaces.
                     QLatin1Char('"') + QDir::toNativeSeparators(programPath) +
                         QStringLiteral("\" \"%1\""));
#else
    // The glob ignores case, so both *.tvl and *.TVL match.
    const QByteArray mime =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
        "  <mime-type type=\"application/x-tarvelo-archive\">\n"
        "    <comment>Salvare Tarvelo</comment>\n"
        "    <glob pattern=\"*.tvl\" case-sensitive=\"false\"/>\n"
        "  </mime-type>\n"
        "</mime-info>\n";
    const QByteArray desktop =
        QStringLiteral("[Desktop Entry]\nType=Application\nName=Tarvelo\n"
                       "Exec=%1 %f\nIcon=%2\nMimeType=application/x-tarvelo-archive;\n"
                       "NoDisplay=true\n")
            .arg(desktopQuoted(programPath), iconPath)
            .toUtf8();
    const bool mimeChanged = writeIfChanged(dataHome + QStringLiteral("/mime/packages/tarvelo-") +
                                                kFileClass + QStringLiteral(".xml"),
                                            mime);
    const bool desktopChanged =
        writeIfChanged(dataHome + QStringLiteral("/applications/tarvelo.desktop"), desktop);
    if (!mimeChanged && !desktopChanged)
        return; // already registered
    // The desktop's own tools refresh their caches; a missing tool is no error.
    QProcess::execute(QStringLiteral("update-mime-database"), {dataHome + QStringLiteral("/mime")});
    // Makes the entry the default handler for the type; exit codes and start failures of both
    // tools are ignored.
    QProcess::execute(QStringLiteral("xdg-mime"),
                      {QStringLiteral("default"), QStringLiteral("tarvelo.desktop"),
                       QStringLiteral("application/x-tarvelo-archive")});
#endif
}
