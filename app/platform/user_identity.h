#pragma once

#include <QString>

// "<computer name> - <user name>": the computer name cut to 15 characters, the user name
// "Unknown" when it cannot be read. Written into every change-log entry.
QString UserIdentity();

QString ComposeUserIdentity(const QString &computerName, const QString &userName);
