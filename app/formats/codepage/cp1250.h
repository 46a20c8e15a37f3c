#pragma once

#include <QByteArray>
#include <QString>

// The tables, settings files and archive names of this program are in the Windows-1250
// code page (Central European). The conversion is our own so that it works the same with
// or without ICU in the Qt build.
namespace Cp1250 {

QString decode(const char *bytes, qsizetype length);
inline QString decode(const QByteArray &bytes)
{
    return decode(bytes.constData(), bytes.size());
}

// Characters the code page lacks become '?'; the Romanian comma-below letters become their
// cedilla forms, which the code page has and every Romanian reader accepts.
QByteArray encode(const QString &text);

} // namespace Cp1250
