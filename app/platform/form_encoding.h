#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

// A value as an HTML form sends it (application/x-www-form-urlencoded): UTF-8, letters, digits
// and "*-._" kept, a blank as "+", every other byte as %XX. Header-only, so that the updater,
// which links nothing of the main program, uses the same rule.
inline QByteArray FormEncode(const QString &value)
{
    // A "%20" can only come from a blank: a typed "%" itself becomes "%25".
    return QUrl::toPercentEncoding(value, "*", "~").replace("%20", "+");
}
