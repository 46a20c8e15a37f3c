#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

class QIODevice;

// A signed installer is the installer's bytes, then the maker's Ed25519 signature of those
// bytes (64), then the eight bytes "TVSIG001" that say a signature is there.
inline constexpr int kSignatureSize = 64;
inline constexpr int kPublicKeySize = 32;
inline const QByteArray kSignatureMagic = QByteArrayLiteral("TVSIG001");

// The 32-byte key written as 64 hexadecimal digits; nullopt for anything else.
std::optional<QByteArray> ParsePublicKey(const QString &hex);

// Empty when `file` (read from its start) carries a valid signature by `publicKey`;
// otherwise why it does not.
QString VerifyInstaller(QIODevice &file, const QByteArray &publicKey);

// The installer followed by its signature trailer, made with the 64-byte libsodium secret
// key: what the maker publishes.
QByteArray SignInstaller(const QByteArray &installer, const QByteArray &secretKey);
