#include "platform/machine_paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace {

#ifdef Q_OS_WIN
// The machine settings an older installation left in the Windows directory, copied into `dir`
// unless it holds its own already.
void carryOverWindowsDirectorySettings(const QString &dir)
{
    const QString name = QStringLiteral("GMT.dII");
    if (QFileInfo::exists(ResolveNoCase(dir, name)))
        return;
    wchar_t buffer[MAX_PATH] = {};
    const UINT length = GetWindowsDirectoryW(buffer, MAX_PATH);
    if (length == 0 || length >= MAX_PATH)
        return;
    const QString old = ResolveNoCase(
        QDir::fromNativeSeparators(QString::fromWCharArray(buffer, int(length))), name);
    if (QFileInfo(old).isFile() && QDir().mkpath(dir))
        QFile::copy(old, dir + QLatin1Char('/') + name);
}
#endif

} // namespace

QString MachineDirectory()
{
    // TARVELO_MACHINE_HOME stands in for the system's data folder where it is set: on Windows
    // that folder follows no variable of the environment (on Linux XDG_DATA_HOME moves it), and
    // a second set of machine settings on one computer, or a test's, needs a place of its own.
    QString home = qEnvironmentVariable("TARVELO_MACHINE_HOME");
    if (home.isEmpty())
        home = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    const QString dir = home + QStringLiteral("/Tarvelo");
#ifdef Q_OS_WIN
    carryOverWindowsDirectorySettings(dir);
#endif
    return dir;
}

QString ProgramDirectory()
{
    return QCoreApplication::applicationDirPath();
}

QString ResolveNoCase(const QString &dir, const QString &name)
{
    const QString exact = dir + QLatin1Char('/') + name;
    if (QFileInfo::exists(exact))
        return exact;
    const QStringList entries =
        QDir(dir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    for (const QString &entry : entries) {
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            return dir + QLatin1Char('/') + entry;
    }
    return exact;
}
