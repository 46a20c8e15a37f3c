#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

class QIODevice;

// A signed installer is the installer's bytes followed by a trailer:
//   the installer's version in ten-thousandths (8 bytes, little-endian),
//   the maker's Ed25519 signature (64 bytes) of marker + version + installer,
//   the eight bytes "TVSIG002" that say this trailer is there.
// The signature stays at the end of the file as before; the version now travels signed, so
// an older installer of the maker can never be passed off as an update. The signed data
// begins with the marker, so a signature made over a bare installer (the earlier
// "TVSIG001" trailer, which carried no version) never passes for this one.
inline constexpr int kSignatureSize = 64;
inline constexpr int kPublicKeySize = 32;
inline constexpr int kVersionFieldSize = 8;
inline const QByteArray kSignatureMagic = QByteArrayLiteral("TVSIG002");
inline constexpr int kSignatureTrailerSize = kVersionFieldSize + kSignatureSize + 8;

// The 32-byte key written as 64 hexadecimal digits; nullopt for anything else.
[[nodiscard]] std::optional<QByteArray> ParsePublicKey(const QString &hex);

struct InstallerCheck
{
    QString problem;    // empty when the file carries a valid signature
    qint64 version = 0; // the signed version, ten-thousandths; set only when it passed
    bool passed() const { return problem.isEmpty(); }
};

// Reads `file` from its start and checks its trailer against `publicKey`.
[[nodiscard]] InstallerCheck VerifyInstaller(QIODevice &file, const QByteArray &publicKey);

// The installer followed by its trailer for `version`, made with the 64-byte libsodium
// secret key: what the maker publishes.
QByteArray SignInstaller(const QByteArray &installer, qint64 version, const QByteArray &secretKey);
