/*
 * Signs and verifies installers with libsodium Ed25519 detached signatures. Both sides sign the
 * same concatenation: the marker, then the version field, then the installer bytes.
 * VerifyInstaller reads the whole file into memory, so it checks the size first, then splits off
 * the trailer at fixed offsets.
 */
#include "update/installer_signature.h"

#include "update/installer_file.h"

#include <QIODevice>
#include <QtEndian>

#include <sodium.h>

namespace {

bool sodiumReady()
{
    // sodium_init runs once per process: the function-local static makes the first call do it, and
    // a failure is remembered for every later call.
    static const bool ready = sodium_init() >= 0;
    return ready;
}

QByteArray versionField(qint64 version)
{
    QByteArray field(kVersionFieldSize, '\0');
    // Little-endian on every platform, so a version of 10000 is stored as the bytes 10 27 followed
    // by six zeros.
    qToLittleEndian<qint64>(version, field.data());
    return field;
}

QByteArray signedData(const QByteArray &version, QByteArrayView installer)
{
    return kSignatureMagic + version + installer.toByteArray();
}

const unsigned char *bytes(const QByteArray &data)
{
    return reinterpret_cast<const unsigned char *>(data.constData());
}

} // namespace

std::optional<QByteArray> ParsePublicKey(const QString &hex)
{
    const QString text = hex.trimmed();
    // Exactly 64 characters after trimming; toLower lets the upper-case digits A to F pass as
    // well.
    if (text.size() != kPublicKeySize * 2)
        return std::nullopt;
    for (const QChar c : text) {
        if (!((c >= QLatin1Char('0') && c <= QLatin1Char('9')) ||
              (c.toLower() >= QLatin1Char('a') && c.toLower() <= QLatin1Char('f'))))
            return std::nullopt;
    }
    return QByteArray::fromHex(text.toLatin1());
}

InstallerCheck VerifyInstaller(QIODevice &file, const QByteArray &publicKey)
{
    InstallerCheck check;
    if (!sodiumReady()) {
        check.problem = QStringLiteral("libsodium did not start");
        return check;
    }
    if (publicKey.size() != kPublicKeySize) {
        check.problem = QStringLiteral("no valid public key");
        return check;
    }
    if (!file.isOpen() || !file.seek(0)) {
        check.problem = QStringLiteral("file not readable");
        return check;
    }
    const qint64 size = file.size();
    // A file of exactly 80 bytes passes this check and leaves an empty installer to be verified.
    if (size < kSignatureTrailerSize) {
        check.problem = QStringLiteral("file too short to carry a signature");
        return check;
    }
    if (size > kMaxInstallerBytes) {
        check.problem = QStringLiteral("file too large");
        return check;
    }
    const QByteArray all = file.read(size);
    if (all.size() != size) {
        check.problem = QStringLiteral("file not readable");
        return check;
    }
    if (!all.endsWith(kSignatureMagic)) {
        check.problem = QStringLiteral("no signature with a version");
        return check;
    }
    // For a 1000-byte file: installer bytes 0 to 919, version 920 to 927, signature 928 to 991,
    // marker 992 to 999.
    const qsizetype installerSize = size - kSignatureTrailerSize;
    const QByteArray version = all.mid(installerSize, kVersionFieldSize);
    const QByteArray signature = all.mid(installerSize + kVersionFieldSize, kSignatureSize);
    const QByteArray data = signedData(version, QByteArrayView(all).first(installerSize));
    // A nonzero result means the signature does not match this key and data.
    if (crypto_sign_verify_detached(bytes(signature), bytes(data),
                                    static_cast<unsigned long long>(data.size()),
                                    bytes(publicKey)) != 0) {
        check.problem = QStringLiteral("signature does not match");
        return check;
    }
    // The version is read only after the signature passed, so an unsigned version never reaches
    // the caller.
    check.version = qFromLittleEndian<qint64>(version.constData());
    return check;
}

QByteArray SignInstaller(const QByteArray &installer, qint64 version, const QByteArray &secretKey)
{
    // Returns an empty array when libsodium failed to start or the secret key is not 64 bytes
    // long.
    if (!sodiumReady() || secretKey.size() != crypto_sign_SECRETKEYBYTES)
        return {};
    const QByteArray field = versionField(version);
    const QByteArray data = signedData(field, installer);
    QByteArray signature(kSignatureSize, '\0');
    crypto_sign_detached(reinterpret_cast<unsigned char *>(signature.data()), nullptr, bytes(data),
                         static_cast<unsigned long long>(data.size()), bytes(secretKey));
    return installer + field + signature + kSignatureMagic;
}
