/*
 * Checks a server's update list and downloads an installer over HTTP or HTTPS. CheckForUpdate()
 * fetches the list for the product, county and locality into a file, parses it into m_offer and
 * removes the file. DownloadInstaller() takes the file's address and name from that m_offer, so it
 * needs a check first. Both transfers go through download(), which turns nested event loops,
 * writes 1024-byte blocks and reports progress by signals; StopDownload() sets m_stop and emits
 * stopAsked to end any wait. Versions are fixed-point units of one ten-thousandth.
 */
#include "update_exchange.h"

#include "platform/safe_file.h"
#include "update/installer_file.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QIODevice>
#include <QNetworkProxyFactory>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QStringDecoder>
#include <QTimer>
#include <QUrlQuery>

namespace {

// Largest read per step; every block read is one progress step, which the tip shows as kilobytes.
constexpr qint64 kBlockSize = 1024;
// A server that stops sending for this long ends the transfer as failed.
constexpr int kTransferTimeoutMs = 60000;
// The update list is a few lines of text.
constexpr qint64 kMaxUpdateListBytes = qint64(1) << 20;
// Bar maximum when a SIZE= line is present but is not a positive whole number.
constexpr int kUnknownSizeMaximum = 10000;
// Bar maximum announced while the update list itself downloads.
constexpr int kUpdateListBarMaximum = 2;
// More integer digits than this cannot be a version and would overflow the units.
constexpr int kMaxIntegerDigits = 12;

bool startsWithNoCase(const QString &line, QLatin1StringView prefix)
{
    return line.startsWith(prefix, Qt::CaseInsensitive);
}

// Lines of the reply as text: UTF-8 when the bytes are valid UTF-8, otherwise one byte
// per character, so a list written in a Windows code page still reads.
QString decodeLine(const QByteArray &bytes)
{
    // The decoder's error flag covers the whole line; trimmed() also drops the line end that
    // readLine() keeps, CR included.
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8(bytes);
    if (utf8.hasError())
        text = QString::fromLatin1(bytes);
    return text.trimmed();
}

} // namespace

// "2.5" gives 2 and a fraction of 5 padded to 5000, so 25000; "1.23456" keeps 2345 and its fifth
// digit 6 rounds up, giving 12346. Digits after the fifth are ignored, a leading sign is allowed,
// and "5." and ".5" both parse.
std::optional<qint64> ParseVersionUnits(const QString &text)
{
    const QString value = text.trimmed();
    qsizetype i = 0;
    bool negative = false;
    if (i < value.size() && (value[i] == QLatin1Char('+') || value[i] == QLatin1Char('-'))) {
        negative = value[i] == QLatin1Char('-');
        ++i;
    }
    qint64 whole = 0;
    int integerDigits = 0;
    // Only ASCII digits count, since subtracting '0' gives no value for digits of other scripts.
    while (i < value.size() && value[i].isDigit() && value[i].unicode() < 128) {
        // Twelve digits times 10000 stays far below the qint64 limit.
        if (++integerDigits > kMaxIntegerDigits)
            return std::nullopt;
        whole = whole * 10 + (value[i].unicode() - '0');
        ++i;
    }
    qint64 fraction = 0;
    int fractionDigits = 0;
    bool roundUp = false;
    if (i < value.size() && value[i] == QLatin1Char('.')) {
        ++i;
        while (i < value.size() && value[i].isDigit() && value[i].unicode() < 128) {
            const int digit = value[i].unicode() - '0';
            if (fractionDigits < 4)
                fraction = fraction * 10 + digit;
            else if (fractionDigits == 4)
                roundUp = digit >= 5;
            ++fractionDigits;
            ++i;
        }
    }
    // Any trailing character fails the parse, as does a bare sign or a lone dot.
    if (i != value.size() || integerDigits + fractionDigits == 0)
        return std::nullopt;
    // Pads the kept digits to four places: "1.2" has fraction 2, multiplied three times to 2000.
    for (int d = qMin(fractionDigits, 4); d < 4; ++d)
        fraction *= 10;
    const qint64 units = whole * 10000 + fraction + (roundUp ? 1 : 0);
    return negative ? -units : units;
}

// Always four decimals: 12346 gives "1.2346", 25000 gives "2.5000", -5 gives "-0.0005".
QString VersionUnitsText(qint64 units)
{
    const QString sign = units < 0 ? QStringLiteral("-") : QString();
    const qint64 magnitude = units < 0 ? -units : units;
    return sign + QString::number(magnitude / 10000) + QLatin1Char('.') +
           QStringLiteral("%1").arg(magnitude % 10000, 4, 10, QLatin1Char('0'));
}

// Expects product, version, county and locality in that order and ignores any further argument; an
// unreadable version becomes 0, so any positive listed version counts as newer.
std::optional<LaunchParameters> ReadParameters(const QStringList &parameters)
{
    if (parameters.size() < 4)
        return std::nullopt;
    LaunchParameters result;
    result.product = parameters.at(0);
    result.version = ParseVersionUnits(parameters.at(1)).value_or(0);
    result.county = parameters.at(2);
    QString locality = parameters.at(3);
    // The council name is quoted on the command line; a shell that keeps the quotes must
    // not make them part of the name.
    if (locality.size() >= 2 && locality.startsWith(QLatin1Char('"')) &&
        locality.endsWith(QLatin1Char('"')))
        locality = locality.mid(1, locality.size() - 2);
    result.locality = locality;
    return result;
}

QUrl UpdateListAddress(const QString &serverAddress, const LaunchParameters &parameters)
{
    QString base = serverAddress.trimmed();
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    QUrl url(base + QStringLiteral("/demo/UpList.php"), QUrl::StrictMode);
    const QByteArray query = "pr=" + FormEncode(parameters.product) +
                             "&nj=" + FormEncode(parameters.county) +
                             "&lc=" + FormEncode(parameters.locality);
    url.setQuery(QString::fromLatin1(query), QUrl::StrictMode);
    return url;
}

// Skips to the first line starting with "[product]", ignoring case, then reads entries until
// another section or a version the running one already has. With running 1.0000 and VER=1.2, //a,
// VER=1.1, //b, VER=1.0 in turn, the offer shows 1.2000, is newer and lists a and b. A later FILE=
// or SIZE= overrides an earlier one.
UpdateOffer ParseUpdateList(QIODevice &reply, const QString &product, qint64 runningVersion)
{
    UpdateOffer offer;
    offer.runningVersion = runningVersion;
    const QString sectionLine = QLatin1Char('[') + product + QLatin1Char(']');
    while (!reply.atEnd()) {
        if (decodeLine(reply.readLine()).startsWith(sectionLine, Qt::CaseInsensitive)) {
            offer.sectionFound = true;
            break;
        }
    }
    if (!offer.sectionFound)
        return offer;

    while (!reply.atEnd()) {
        const QString line = decodeLine(reply.readLine());
        if (startsWithNoCase(line, QLatin1StringView("VER="))) {
            const qint64 version = ParseVersionUnits(line.mid(4)).value_or(0);
            // The shown version is the first listed one, kept even when it is not newer than the
            // running one.
            if (!offer.shownVersion)
                offer.shownVersion = version;
            if (runningVersion >= version)
                break;
            offer.newer = true;
        } else if (line.startsWith(QLatin1StringView("//"))) {
            offer.changes.append(line.mid(2).trimmed());
        } else if (startsWithNoCase(line, QLatin1StringView("FILE="))) {
            offer.fileAddress = line.mid(5).trimmed();
        } else if (startsWithNoCase(line, QLatin1StringView("SIZE="))) {
            bool whole = false;
            const int blocks = line.mid(5).trimmed().toInt(&whole);
            // SIZE=0, a negative or a non-number gives the fallback maximum.
            offer.barMaximum = whole && blocks > 0 ? blocks : kUnknownSizeMaximum;
        } else if (line.startsWith(QLatin1Char('['))) {
            break;
        }
    }
    return offer;
}

QString LocalFileName(const QString &fileAddress)
{
    const QString name = fileAddress.mid(fileAddress.lastIndexOf(QLatin1Char('/')) + 1);
    if (name.size() < 4)
        return {};
    // The name is joined to the updater's directory: nothing in it may lead elsewhere or
    // hide the file.
    for (const QChar c : name) {
        if (c == QLatin1Char('\\') || c == QLatin1Char(':') || c == QLatin1Char('?') ||
            c == QLatin1Char('*') || c == QLatin1Char('%') || c.unicode() < 32)
            return {};
    }
    if (name.startsWith(QLatin1Char('.')))
        return {};
    return name;
}

QString StatusText(UpdateOutcome outcome)
{
    switch (outcome) {
    case UpdateOutcome::Newer:
        return QStringLiteral("Actualizare program...");
    case UpdateOutcome::Failed:
        return QStringLiteral("Eroare de conectare.");
    case UpdateOutcome::Stopped:
        return QStringLiteral("Oprire fortata.");
    // No update and a finished one share the same message.
    case UpdateOutcome::None:
    case UpdateOutcome::Success:
        break;
    }
    return QStringLiteral("Aveti deja ultima versiune a programului.");
}

UpdateExchange::UpdateExchange(QString serverAddress, QString directory,
                               LaunchParameters parameters, QObject *parent)
    : QObject(parent), m_serverAddress(std::move(serverAddress)), m_directory(std::move(directory)),
      m_parameters(std::move(parameters))
{
    QNetworkProxyFactory::setUseSystemConfiguration(true);
    m_network.setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
}

void UpdateExchange::setDownloadLimits(qint64 maxBytes, int timeLimitMs)
{
    m_maxBytes = maxBytes;
    m_timeLimitMs = timeLimitMs;
}

void UpdateExchange::StopDownload()
{
    m_stop = true;
    Q_EMIT stopAsked();
}

QUrl UpdateExchange::resolvedFileAddress() const
{
    const QUrl address(m_offer.fileAddress);
    if (!address.scheme().isEmpty())
        return address;
    return UpdateListAddress(m_serverAddress, m_parameters).resolved(address);
}

UpdateOutcome UpdateExchange::CheckForUpdate()
{
    // Reset first, so a failed check leaves no earlier offer for DownloadInstaller().
    m_offer = UpdateOffer{};
    m_offer.runningVersion = m_parameters.version;
    Q_EMIT progressMaximumChanged(kUpdateListBarMaximum);
    const QString listPath = m_directory + QLatin1Char('/') + kUpdateListFile;
    const UpdateOutcome fetched = download(UpdateListAddress(m_serverAddress, m_parameters),
                                           listPath, qMin(m_maxBytes, kMaxUpdateListBytes));
    if (fetched != UpdateOutcome::Success)
        return fetched;

    {
        QFile list(listPath);
        // When the file cannot be opened the offer stays the reset one, with no section found.
        if (list.open(QIODevice::ReadOnly))
            m_offer = ParseUpdateList(list, m_parameters.product, m_parameters.version);
    }
    // The list is removed whether or not it could be read.
    QFile::remove(listPath);
    // The bar's maximum changes only when the list gave a SIZE= line.
    if (m_offer.barMaximum)
        Q_EMIT progressMaximumChanged(*m_offer.barMaximum);
    return m_offer.offersUpdate() ? UpdateOutcome::Newer : UpdateOutcome::None;
}

UpdateOutcome UpdateExchange::DownloadInstaller(const QString &downloadDir)
{
    m_installerPath.clear();
    // Only the installer is ever fetched, whatever the list names: any other name could
    // overwrite a file that some program relies on.
    const QString name = InstallerNameFor(LocalFileName(m_offer.fileAddress));
    // An unusable name fails before anything goes over the network.
    if (name.isEmpty() || !QDir().mkpath(downloadDir))
        return UpdateOutcome::Failed;
    const QString path = downloadDir + QLatin1Char('/') + name;
    const UpdateOutcome outcome = DownloadFile(resolvedFileAddress(), path);
    if (outcome == UpdateOutcome::Success)
        m_installerPath = path;
    return outcome;
}

UpdateOutcome UpdateExchange::DownloadFile(const QUrl &address, const QString &path)
{
    return download(address, path, m_maxBytes);
}

UpdateOutcome UpdateExchange::download(const QUrl &address, const QString &path, qint64 maxBytes)
{
    const QString scheme = address.scheme().toLower();
    // Only HTTP and HTTPS are fetched; the scheme is compared in lower case.
    if (!address.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return UpdateOutcome::Failed;

    QNetworkRequest request(address);
    request.setHeader(QNetworkRequest::UserAgentHeader, kUpdaterAgent);
    // Always asks the network and sends no-cache headers, so a stored copy of an old list is not
    // used.
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute,
                         QNetworkRequest::AlwaysNetwork);
    request.setRawHeader("Cache-Control", "no-cache");
    request.setRawHeader("Pragma", "no-cache");
    // The idle timeout is the smaller of 60 s and the whole limit; the deadline below bounds the
    // total.
    request.setTransferTimeout(qMin(kTransferTimeoutMs, m_timeLimitMs));
    // However the server trickles, the whole transfer ends by this time.
    const QDeadlineTimer deadline(m_timeLimitMs);
    QNetworkReply *reply = m_network.get(request);

    // Turns the event loop until the reply has something to say, a stop is asked for or
    // the time is up.
    const auto waitForReply = [this, reply, &deadline] {
        // Returns at once when data or the end is already there, so the loop never waits for a
        // signal already sent.
        if (reply->isFinished() || reply->bytesAvailable() > 0 || m_stop || deadline.hasExpired())
            return;
        QEventLoop loop;
        connect(reply, &QNetworkReply::readyRead, &loop, &QEventLoop::quit);
        connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        connect(this, &UpdateExchange::stopAsked, &loop, &QEventLoop::quit);
        // The single shot ends the loop when the deadline comes; a past deadline gives zero.
        QTimer::singleShot(int(qMax<qint64>(0, deadline.remainingTime())), &loop,
                           &QEventLoop::quit);
        loop.exec();
    };
    const auto refused = [reply] {
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        // An HTTP status of 400 or more counts as refused even before the reply finishes; without
        // a status the attribute reads 0.
        return (reply->isFinished() && reply->error() != QNetworkReply::NoError) || status >= 400;
    };
    const auto tooLarge = [reply, maxBytes] {
        const QVariant announced = reply->header(QNetworkRequest::ContentLengthHeader);
        // Only an announced length is checked here; the read loop counts the bytes that really
        // arrive.
        return announced.isValid() && announced.toLongLong() > maxBytes;
    };

    // Opening the address: the reply's headers, or its end.
    while (!m_stop && !deadline.hasExpired() && !reply->isFinished() &&
           reply->bytesAvailable() == 0)
        waitForReply();
    if (m_stop || deadline.hasExpired() || refused() || tooLarge()) {
        reply->abort();
        reply->deleteLater();
        return m_stop ? UpdateOutcome::Stopped : UpdateOutcome::Failed;
    }

    // Written aside and put in place only whole: a half file never lies under the name.
    SafeFile file(path);
    if (!file.open()) {
        reply->abort();
        reply->deleteLater();
        return UpdateOutcome::Failed;
    }
    Q_EMIT progressChanged(0);
    int blocks = 0;
    qint64 received = 0;
    QByteArray head;
    bool broken = false;
    for (;;) {
        if (m_stop)
            break;
        if (deadline.hasExpired()) {
            broken = true;
            break;
        }
        if (reply->bytesAvailable() > 0) {
            const QByteArray block = reply->read(kBlockSize);
            received += block.size();
            // The limit holds even when the server announced no length.
            if (received > maxBytes) {
                broken = true;
                break;
            }
            // Keeps the first two bytes for the web page check below, even when the first blocks
            // are shorter.
            if (head.size() < 2)
                head += block.left(2 - head.size());
            ++blocks;
            Q_EMIT progressChanged(blocks);
            Q_EMIT tipChanged(QStringLiteral("Am preluat %1Kb...").arg(blocks));
            if (file.write(block) != block.size()) {
                broken = true;
                break;
            }
            continue;
        }
        if (reply->isFinished())
            break;
        waitForReply();
    }
    // A transfer broken by the network is no download, whatever arrived before the break.
    broken = broken || (!m_stop && refused());
    // Aborted only while still running; the reply is freed once control returns to the event loop.
    if (!reply->isFinished())
        reply->abort();
    reply->deleteLater();
    Q_EMIT tipChanged(QStringLiteral("Finalizare actualizare..."));

    // A stop outranks a broken transfer, so it reports Stopped and discards the partial file.
    if (m_stop) {
        file.cancel();
        return UpdateOutcome::Stopped;
    }
    // A server that cannot find the file answers with a web page; it is not the file.
    if (broken || head.startsWith("<!")) {
        file.cancel();
        return UpdateOutcome::Failed;
    }
    return file.commit() ? UpdateOutcome::Success : UpdateOutcome::Failed;
}
