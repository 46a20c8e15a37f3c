#include "update/installer_signature.h"

#include <QIODevice>

#include <sodium.h>

namespace {
// Installers are a few megabytes; a file far beyond that is not one of ours.
constexpr qint64 kMaxInstallerSize = qint64(1) << 30;

bool sodiumReady()
{
    static const bool ready = sodium_init() >= 0;
    return ready;
}
} // namespace

std::optional<QByteArray> ParsePublicKey(const QString &hex)
{
    const QString text = hex.trimmed();
    if (text.size() != kPublicKeySize * 2)
        return std::nullopt;
    for (const QChar c : text) {
        if (!((c >= QLatin1Char('0') && c <= QLatin1Char('9')) ||
              (c.toLower() >= QLatin1Char('a') && c.toLower() <= QLatin1Char('f'))))
            return std::nullopt;
    }
    return QByteArray::fromHex(text.toLatin1());
}

QString VerifyInstaller(QIODevice &file, const QByteArray &publicKey)
{
    if (!sodiumReady())
        return QStringLiteral("libsodium did not start");
    if (publicKey.size() != kPublicKeySize)
        return QStringLiteral("no valid public key");
    if (!file.isOpen() || !file.seek(0))
        return QStringLiteral("file not readable");
    const qint64 size = file.size();
    const qint64 trailer = kSignatureSize + kSignatureMagic.size();
    if (size < trailer)
        return QStringLiteral("file too short to carry a signature");
    if (size > kMaxInstallerSize)
        return QStringLiteral("file too large");
    const QByteArray bytes = file.read(size);
    if (bytes.size() != size)
        return QStringLiteral("file not readable");
    if (!bytes.endsWith(kSignatureMagic))
        return QStringLiteral("no signature");
    const qint64 payloadSize = size - trailer;
    const auto *signature =
        reinterpret_cast<const unsigned char *>(bytes.constData() + payloadSize);
    if (crypto_sign_verify_detached(
            signature, reinterpret_cast<const unsigned char *>(bytes.constData()),
            static_cast<unsigned long long>(payloadSize),
            reinterpret_cast<const unsigned char *>(publicKey.constData())) != 0)
        return QStringLiteral("signature does not match");
    return {};
}

QByteArray SignInstaller(const QByteArray &installer, const QByteArray &secretKey)
{
    if (!sodiumReady() || secretKey.size() != crypto_sign_SECRETKEYBYTES)
        return {};
    QByteArray signature(kSignatureSize, '\0');
    crypto_sign_detached(reinterpret_cast<unsigned char *>(signature.data()), nullptr,
                         reinterpret_cast<const unsigned char *>(installer.constData()),
                         static_cast<unsigned long long>(installer.size()),
                         reinterpret_cast<const unsigned char *>(secretKey.constData()));
    return installer + signature + kSignatureMagic;
}
