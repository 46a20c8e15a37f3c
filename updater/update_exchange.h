#pragma once

#include "platform/form_encoding.h"
#include "update/installer_file.h"

#include <QNetworkAccessManager>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

class QIODevice;

// Versions travel as ten-thousandths: 1.0006 is 10006.
// The ten-thousandths of a decimal text written with "." ("1.0008", "2", ".5"); the fifth
// decimal rounds half up. nullopt when the text is not a number.
[[nodiscard]] std::optional<qint64> ParseVersionUnits(const QString &text);
// A version as shown to the user, with the pattern "0.0000".
QString VersionUnitsText(qint64 units);

// What Tarvelo hands over on the command line.
struct LaunchParameters
{
    QString product;    // "56": query key pr and the name of the reply's section
    qint64 version = 0; // running version; 0 when the parameter is not a number
    QString county;     // query key nj
    QString locality;   // query key lc
};

// The first four parameters (program name excluded); nullopt with fewer than four.
[[nodiscard]] std::optional<LaunchParameters> ReadParameters(const QStringList &parameters);

// <server>/demo/UpList.php?pr=..&nj=..&lc=.. with each value form-encoded.
QUrl UpdateListAddress(const QString &serverAddress, const LaunchParameters &parameters);

// What the update list says for the running version.
struct UpdateOffer
{
    qint64 runningVersion = 0;
    bool sectionFound = false;
    bool newer = false;
    std::optional<qint64> shownVersion; // the first VER= of the section
    QStringList changes;                // the // lines of every version newer than the running one
    QString fileAddress;                // the last FILE= read
    std::optional<int> barMaximum;      // the last SIZE= read: blocks of 1024 bytes

    bool offersUpdate() const { return newer && !fileAddress.isEmpty(); }
};

// Reads the update list: lines before "[<product>]" are skipped; inside the section VER=,
// //, FILE= and SIZE= are taken in order, a version not newer than the running one or a
// line starting with "[" ends the reading. Damaged text gives an offer of nothing.
UpdateOffer ParseUpdateList(QIODevice &reply, const QString &product, qint64 runningVersion);

// The name a downloaded file is saved under: the address's text after its last "/". Empty
// when that names no usable file: fewer than four characters, or anything that could
// reach outside the updater's directory.
QString LocalFileName(const QString &fileAddress);

enum class UpdateOutcome {
    Success, // a download that ended well
    Newer,
    None,
    Failed,
    Stopped,
};

// The status window's text for the outcome of a check.
QString StatusText(UpdateOutcome outcome);

// The longest a whole transfer may last: an installer over a slow line, with room to spare.
inline constexpr int kDownloadTimeLimitMs = 30 * 60 * 1000;

inline const QString kUpdateListFile = QStringLiteral("info.txt");
inline const QByteArray kUpdaterAgent = QByteArrayLiteral("Actualizare");

// The exchange with the maker's server. Transfers run on the calling thread: between blocks
// the event loop turns, so windows stay painted and StopDownload() can be asked for.
class UpdateExchange : public QObject
{
    Q_OBJECT

public:
    UpdateExchange(QString serverAddress, QString directory, LaunchParameters parameters,
                   QObject *parent = nullptr);

    // Fetches the update list into info.txt of the updater's directory, reads it into
    // offer() and deletes it whatever happened. Newer, None, Failed or Stopped.
    [[nodiscard]] UpdateOutcome CheckForUpdate();
    // Fetches `address` into `path` in blocks of 1024 bytes. Success, Failed or Stopped;
    // nothing is left at `path` unless the outcome is Success. A reply larger than the size
    // limit, or a transfer that outlasts the time limit, fails.
    [[nodiscard]] UpdateOutcome DownloadFile(const QUrl &address, const QString &path);
    // Fetches the offered file into `downloadDir` when the offer names the installer
    // (UpTarvelo or UpTarvelo.exe); any other name fails without a request.
    [[nodiscard]] UpdateOutcome DownloadInstaller(const QString &downloadDir);
    // Where the last DownloadInstaller() saved the installer; empty when it did not.
    const QString &installerPath() const { return m_installerPath; }

    // The largest reply taken and the longest a whole transfer may last.
    void setDownloadLimits(qint64 maxBytes, int timeLimitMs);

    // Asks a running transfer to stop before its next block.
    void StopDownload();
    void clearStop() { m_stop = false; }
    bool stopRequested() const { return m_stop; }

    const UpdateOffer &offer() const { return m_offer; }
    const QString &directory() const { return m_directory; }
    // A FILE= address taken relative to the update list's address when it has no scheme.
    QUrl resolvedFileAddress() const;

Q_SIGNALS:
    void tipChanged(const QString &tip);
    void progressMaximumChanged(int maximum);
    void progressChanged(int value);
    void stopAsked();

private:
    [[nodiscard]] UpdateOutcome download(const QUrl &address, const QString &path, qint64 maxBytes);

    QNetworkAccessManager m_network;
    QString m_serverAddress;
    QString m_directory;
    LaunchParameters m_parameters;
    UpdateOffer m_offer;
    QString m_installerPath;
    qint64 m_maxBytes = kMaxInstallerBytes;
    int m_timeLimitMs = kDownloadTimeLimitMs;
    bool m_stop = false;
};
