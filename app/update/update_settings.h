#pragma once

#include <QByteArray>
#include <QString>

struct Places;

// Two machine settings (GMT.dII, section "56") that only the maker's side of the program
// uses. The updater reads ADRESAWEB from the same file with the same default.
inline const QString kServerAddressSetting = QStringLiteral("ADRESAWEB");
inline const QString kDefaultServerAddress = QStringLiteral("https://www.pellaro.ro");
// The maker's Ed25519 public key, 64 hexadecimal digits; installers are signed with its
// secret half, which never leaves the maker.
inline const QString kPublicKeySetting = QStringLiteral("CHEIEPUBLICA");
inline const QString kDefaultPublicKey =
    QStringLiteral("fdb8ec27e5041e499f9b7ec626dafe489652ccb4a78dd345661b13f868dcad22");

// The maker's web server, without a trailing "/": the setting, or the default when it is empty.
QString ServerAddress(const Places &places);
// The key installers must be signed with: the setting, or the default when the setting is
// empty. A setting that is not a key gives an empty key, which no installer passes.
QByteArray MakerPublicKey(const Places &places);
