/*
 * Builds the change-log identity from the host name and the login name of the running process; if
 * reading that name fails, an empty name is passed on and ComposeUserIdentity writes "Unknown".
 */
#include "platform/user_identity.h"

#include <QSysInfo>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <pwd.h>
#include <unistd.h>
#endif

namespace {

QString currentUserName()
{
#ifdef Q_OS_WIN
    wchar_t buffer[257] = {};
    DWORD size = 257;
    // The returned size counts the terminating null, so one is dropped; a size of 1 is an empty
    // name.
    if (GetUserNameW(buffer, &size) && size > 1)
        return QString::fromWCharArray(buffer, int(size) - 1);
    return {};
#else
    if (const passwd *entry = getpwuid(getuid()); entry && entry->pw_name)
        return QString::fromLocal8Bit(entry->pw_name);
    return {};
#endif
}

} // namespace

QString ComposeUserIdentity(const QString &computerName, const QString &userName)
{
    return computerName.left(15) + QStringLiteral(" - ") +
           (userName.isEmpty() ? QStringLiteral("Unknown") : userName);
}

QString UserIdentity()
{
    return ComposeUserIdentity(QSysInfo::machineHostName(), currentUserName());
}
