#include "formats/archive/archive_codepage.h"

#include "formats/codepage/cp1250.h"

std::optional<QByteArray> archiveNameToCodePage(const QString &name)
{
    // The code page writes '?' for what it cannot carry; a name that does not come back the
    // same (comma-below letters aside, which become cedillas) would be stored under another name.
    const QByteArray bytes = Cp1250::encode(name);
    QString expected = name;
    expected.replace(QChar(0x0218), QChar(0x015E)).replace(QChar(0x0219), QChar(0x015F));
    expected.replace(QChar(0x021A), QChar(0x0162)).replace(QChar(0x021B), QChar(0x0163));
    if (Cp1250::decode(bytes) != expected)
        return std::nullopt;
    return bytes;
}

QString archiveNameFromCodePage(const QByteArray &bytes)
{
    return Cp1250::decode(bytes);
}
