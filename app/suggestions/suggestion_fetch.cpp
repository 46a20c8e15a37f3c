/*
 * Downloads an http or https address into a file and blocks until the download is done, running
 * local event loops while it waits. It first waits for either the first bytes or the end of the
 * reply, and turns down an error or a status of 400 or more before the file is touched. It then
 * copies the reply in blocks of 1024 bytes. A failed write or a late error removes the partial
 * file, and the result tells an unanswered request (FetchNoAnswer) apart from one that could not
 * be stored (FetchNotStored).
 */
#include "suggestions/suggestion_fetch.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkProxyFactory>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace {
constexpr qint64 kBlockSize = 1024;
// A server that stops answering for this long ends the exchange.
constexpr int kTransferTimeoutMs = 30000;
} // namespace

int FetchToFile(const QUrl &address, const QString &path)
{
    const QString scheme = address.scheme().toLower();
    // An invalid address or any other scheme returns at once, without any network access and
    // without opening the file.
    if (!address.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return FetchNoAnswer;
    QNetworkProxyFactory::setUseSystemConfiguration(true);
    QNetworkAccessManager network;
    QNetworkRequest request(address);
    request.setHeader(QNetworkRequest::UserAgentHeader, QByteArrayLiteral("Sugestii"));
    // Together with the no-cache header, this makes every call fetch from the server and not from
    // a cached copy.
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute,
                         QNetworkRequest::AlwaysNetwork);
    request.setRawHeader("Cache-Control", "no-cache");
    request.setTransferTimeout(kTransferTimeoutMs);
    QNetworkReply *reply = network.get(request);

    // Returns at once when data or the end is already there. Otherwise it runs an event loop until
    // either readyRead or finished, since the reply makes progress only while events are
    // processed.
    const auto wait = [reply] {
        if (reply->isFinished() || reply->bytesAvailable() > 0)
            return;
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::readyRead, &loop, &QEventLoop::quit);
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        loop.exec();
    };
    const auto refused = [reply] {
        // The status reads as 0 until a status line has come, so only a finished error or a status
        // of 400 or more counts: a 404 is turned down even while its body is still arriving.
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        return (reply->isFinished() && reply->error() != QNetworkReply::NoError) || status >= 400;
    };

    // Waiting before the file is opened means that a refused request never truncates an existing
    // file at the path.
    while (!reply->isFinished() && reply->bytesAvailable() == 0)
        wait();
    if (refused()) {
        delete reply;
        return FetchNoAnswer;
    }
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        reply->abort();
        delete reply;
        return FetchNotStored;
    }
    bool written = true;
    for (;;) {
        if (reply->bytesAvailable() > 0) {
            const QByteArray block = reply->read(kBlockSize);
            written = file.write(block) == block.size();
            if (!written)
                break;
            QCoreApplication::processEvents();
            continue;
        }
        if (reply->isFinished())
            break;
        wait();
    }
    // refused() is asked again because the reply can fail after the first bytes, for example when
    // the transfer timeout ends it.
    const bool broken = !written || refused();
    if (!reply->isFinished())
        reply->abort();
    delete reply;
    file.close();
    if (broken) {
        file.remove();
        return written ? FetchNoAnswer : FetchNotStored;
    }
    return FetchStored;
}
