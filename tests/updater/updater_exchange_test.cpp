/*
 * Exercises the update exchange layer without a real network. Version text parsing, launch
 * parameter reading, request address encoding, update list parsing, local file naming and server
 * address lookup are checked as plain functions. UpdateExchange is driven against a
 * LocalHttpServer that answers fixed paths with scripted replies. Each network test builds its own
 * server, temporary folder and exchange, so rows share no state; the checks read the server's
 * recorded requests and QSignalSpy captures of the exchange's signals afterwards. The last test
 * writes and runs the self-removal script to see it delete both the program file and itself.
 */
#include "local_http_server.h"
#include "update_exchange.h"
#include "updater_places.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {

// Update list reply shared by several tests. The preamble and section 55 are ignored, the header
// of section 56 is matched even with blanks around it, and reading stops at section 57. Within 56,
// FILE is a path without a host and SIZE is 3. Three VER lines, each followed by a // change line,
// run from newest down. With CRLF endings, the carriage returns and the blank after '// a' must be
// trimmed to give the change text 'a'.
const QByteArray kThreeVersions = "some preamble\r\n"
                                  "[55]\r\n"
                                  "VER=9.0000\r\n"
                                  "FILE=http://elsewhere/Other.exe\r\n"
                                  "  [56]  \r\n"
                                  "FILE=/files/UpTarvelo.exe\r\n"
                                  "SIZE=3\r\n"
                                  "VER=1.0008\r\n"
                                  "// a \r\n"
                                  "VER=1.0007\r\n"
                                  "//b\r\n"
                                  "VER=1.0006\r\n"
                                  "//c\r\n"
                                  "[57]\r\n";

// Wraps the raw bytes in an in-memory QBuffer opened for reading, so ParseUpdateList reads them as
// a device, always for product section 56. The running version is in units of 1/10000, e.g. 10006
// for 1.0006.
UpdateOffer parse(const QByteArray &text, qint64 running)
{
    QBuffer buffer;
    buffer.setData(text);
    buffer.open(QIODevice::ReadOnly);
    return ParseUpdateList(buffer, QStringLiteral("56"), running);
}

// Builds the launch parameters most tests share: product 56, version 1.0006, county 3, and a
// quoted locality holding a blank, an ampersand and an equals sign. The optional is dereferenced
// unchecked; launchParameters shows these four values are accepted.
LaunchParameters parameters()
{
    return *ReadParameters({QStringLiteral("56"), QStringLiteral("1.0006"), QStringLiteral("3"),
                            QStringLiteral("\"SAT NOU&x=1\"")});
}

// Returns size bytes cycling through A to Z, a non-constant pattern, so a body written at wrong
// offsets or cut short does not compare equal.
QByteArray bytesOf(int size)
{
    QByteArray bytes(size, '\0');
    for (int i = 0; i < size; ++i)
        bytes[i] = char('A' + i % 26);
    return bytes;
}

} // namespace

// QTest runs the slots in declaration order. Each _data slot supplies the rows for the slot of the
// same name without the suffix.
class UpdaterExchangeTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void versionNumbers_data();
    void versionNumbers();
    void launchParameters();
    void requestAddressEncodesEveryValue();
    void updateList_data();
    void updateList();
    void localFileName_data();
    void localFileName();
    void serverAddressSetting_data();
    void serverAddressSetting();

    void checkAgainstServer_data();
    void checkAgainstServer();
    void checkWithoutServerFails();
    void downloadInBlocks();
    void downloadStopped();
    void downloadRefused_data();
    void downloadRefused();
    void fileAddressRelativeToServer();
    void downloadLimits_data();
    void downloadLimits();

    void selfRemovalScriptRemovesBothFiles();
};

// Rows map version text to units of 1/10000. '1.5' gives 15000 and a whole '2' gives 20000, and
// blanks around the text are allowed. A fifth decimal of 5 rounds up ('1.00065' gives 10007) while
// 4 rounds down. A comma, letters, empty text, a lone point or a 14-digit number give no value.
void UpdaterExchangeTest::versionNumbers_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<qint64>("units");
    QTest::addColumn<bool>("valid");
    QTest::newRow("four decimals") << "1.0006" << qint64(10006) << true;
    QTest::newRow("whole") << "2" << qint64(20000) << true;
    QTest::newRow("short fraction") << "1.5" << qint64(15000) << true;
    QTest::newRow("blanks around") << " 1.0008 " << qint64(10008) << true;
    QTest::newRow("fifth decimal rounds up") << "1.00065" << qint64(10007) << true;
    QTest::newRow("fifth decimal rounds down") << "1.00064" << qint64(10006) << true;
    QTest::newRow("comma is no separator") << "1,0006" << qint64(0) << false;
    QTest::newRow("letters") << "abc" << qint64(0) << false;
    QTest::newRow("empty") << "" << qint64(0) << false;
    QTest::newRow("only a point") << "." << qint64(0) << false;
    QTest::newRow("too many digits") << "12345678901234" << qint64(0) << false;
}

void UpdaterExchangeTest::versionNumbers()
{
    QFETCH(QString, text);
    QFETCH(qint64, units);
    QFETCH(bool, valid);
    const std::optional<qint64> parsed = ParseVersionUnits(text);
    QCOMPARE(parsed.has_value(), valid);
    // ParseVersionUnits returns an empty optional on rejection, so units is compared only for rows
    // that are valid.
    if (valid)
        QCOMPARE(*parsed, units);
    // VersionUnitsText writes four decimals, so 20000 comes back as '2.0000' rather than '2'.
    QCOMPARE(VersionUnitsText(10006), QStringLiteral("1.0006"));
    QCOMPARE(VersionUnitsText(20000), QStringLiteral("2.0000"));
}

void UpdaterExchangeTest::launchParameters()
{
    // A main program that never stored JUDET passes an empty parameter the command line drops.
    QVERIFY(!ReadParameters(
        {QStringLiteral("56"), QStringLiteral("1.0006"), QStringLiteral("\"nespecificata\"")}));
    // The quotes around the fourth parameter are stripped, and the version text is turned into
    // units.
    const LaunchParameters read = parameters();
    QCOMPARE(read.product, QStringLiteral("56"));
    QCOMPARE(read.version, qint64(10006));
    QCOMPARE(read.county, QStringLiteral("3"));
    QCOMPARE(read.locality, QStringLiteral("SAT NOU&x=1"));
    // A version that is not a number does not reject the parameters as a whole; it is read as 0
    // units.
    const auto notANumber = ReadParameters(
        {QStringLiteral("56"), QStringLiteral("x1"), QStringLiteral("0"), QStringLiteral("A")});
    QVERIFY(notANumber);
    QCOMPARE(notANumber->version, qint64(0));
}

void UpdaterExchangeTest::requestAddressEncodesEveryValue()
{
    // The request path demo/UpList.php is appended to the server address, and product, county and
    // locality go in as pr, nj and lc. The locality's blank becomes '+', and its '&' and '=' are
    // percent-encoded so they cannot start a new query field.
    const QUrl url = UpdateListAddress(QStringLiteral("https://example.test/"), parameters());
    QCOMPARE(url.toEncoded(),
             QByteArray("https://example.test/demo/UpList.php?pr=56&nj=3&lc=SAT+NOU%26x%3D1"));
    // Blanks become '+', while '&', '=', '?', '}', the double quote and '+' itself are
    // percent-encoded.
    QCOMPARE(FormEncode(QStringLiteral("a b&c=d?e}f\"g+h")),
             QByteArray("a+b%26c%3Dd%3Fe%7Df%22g%2Bh"));
}

// Rows give a reply, the running version and the expected offer fields. A value of -1 in shown or
// barMaximum means the optional is empty, matching value_or(-1) in updateList.
void UpdaterExchangeTest::updateList_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<qint64>("running");
    QTest::addColumn<bool>("offers");
    QTest::addColumn<qint64>("shown");
    QTest::addColumn<QStringList>("changes");
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("barMaximum");

    // Running 1.0006 against 1.0008, 1.0007 and 1.0006, the shown version is the first, 10008.
    // Changes are collected only for versions above 10006, giving a and b, and SIZE=3 sets the bar
    // maximum.
    QTest::newRow("two newer versions") << kThreeVersions << qint64(10006) << true << qint64(10008)
                                        << QStringList{"a", "b"} << "/files/UpTarvelo.exe" << 3;
    // Running the newest still fills the shown version, file and bar maximum, but with no newer
    // change lines no update is offered.
    QTest::newRow("running the newest") << kThreeVersions << qint64(10008) << false << qint64(10008)
                                        << QStringList{} << "/files/UpTarvelo.exe" << 3;
    // A newer version with no FILE line in its own section offers nothing; the FILE under section
    // 55 is never taken.
    QTest::newRow("newer but no file")
        << QByteArray("[56]\nVER=1.0008\n//a\n[55]\nFILE=x/UpTarvelo.exe\n") << qint64(10006)
        << false << qint64(10008) << QStringList{"a"} << "" << -1;
    // Without section 56 nothing is read, so no version is shown at all.
    QTest::newRow("no section") << QByteArray("[55]\nVER=2\nFILE=http://h/UpTarvelo.exe\n")
                                << qint64(10006) << false << qint64(-1) << QStringList{} << ""
                                << -1;
    // A section header on the last line, with no line end and nothing after it, yields an empty
    // offer.
    QTest::newRow("section is the last line") << QByteArray("x\n[56]") << qint64(10006) << false
                                              << qint64(-1) << QStringList{} << "" << -1;
    // A VER line that is not a number gives version 0 and no changes, so nothing is offered even
    // though a file is named.
    QTest::newRow("version not a number")
        << QByteArray("[56]\nFILE=http://h/UpTarvelo.exe\nVER=new\n//a\n") << qint64(10006) << false
        << qint64(0) << QStringList{} << "http://h/UpTarvelo.exe" << -1;
    // Key prefixes match in any letter case, and a second FILE line replaces the first and is
    // trimmed. A SIZE that is not a whole number does not set the maximum, and lines with no known
    // prefix are skipped. The expected bar maximum is still 10000.
    QTest::newRow("prefixes without regard to case, later FILE wins, size not whole")
        << QByteArray("[56]\nver=1.1\nfile=http://h/one.exe\nSize=many\n//x\n"
                      "FILE= http://h/UpTarvelo.exe \nnoise\n")
        << qint64(10006) << true << qint64(11000) << QStringList{"x"} << "http://h/UpTarvelo.exe"
        << 10000;
    // Nine bytes of binary data with a bracket that never closes must give an empty offer without
    // failing.
    QTest::newRow("garbage") << QByteArray("\x00\xff\xfe[56\n\x01\x02", 9) << qint64(10006) << false
                             << qint64(-1) << QStringList{} << "" << -1;
}

void UpdaterExchangeTest::updateList()
{
    QFETCH(QByteArray, reply);
    QFETCH(qint64, running);
    QFETCH(bool, offers);
    QFETCH(qint64, shown);
    QFETCH(QStringList, changes);
    QFETCH(QString, file);
    QFETCH(int, barMaximum);
    const UpdateOffer offer = parse(reply, running);
    // offersUpdate() is checked apart from the fields, because a shown version, file or maximum
    // can be present while no update is offered.
    QCOMPARE(offer.offersUpdate(), offers);
    QCOMPARE(offer.shownVersion.value_or(-1), shown);
    QCOMPARE(offer.changes, changes);
    QCOMPARE(offer.fileAddress, file);
    QCOMPARE(offer.barMaximum.value_or(-1), barMaximum);
}

// LocalFileName keeps only the last part of an address. It returns empty when that part is
// missing, has only three characters, starts with a point, or holds a backslash or an encoded
// slash.
void UpdaterExchangeTest::localFileName_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("name");
    QTest::newRow("installer") << "https://h/dl/UpTarvelo.exe"
                               << "UpTarvelo.exe";
    QTest::newRow("no slash") << "UpTarvelo.exe"
                              << "UpTarvelo.exe";
    QTest::newRow("three characters") << "https://h/a.b"
                                      << "";
    QTest::newRow("ends in a slash") << "https://h/dl/"
                                     << "";
    QTest::newRow("windows separator") << "https://h/..\\..\\evil.exe"
                                       << "";
    QTest::newRow("hidden file") << "https://h/.profile"
                                 << "";
    QTest::newRow("encoded separator") << "https://h/..%2Fevil"
                                       << "";
}

void UpdaterExchangeTest::localFileName()
{
    QFETCH(QString, address);
    QFETCH(QString, name);
    QCOMPARE(LocalFileName(address), name);
}

// ServerAddressIn reads ADRESAWEB from section 56, with the key in any case and the value trimmed.
// It falls back to kDefaultServerAddress when the key is only in another section, is empty, or
// there is no text at all.
void UpdaterExchangeTest::serverAddressSetting_data()
{
    QTest::addColumn<QByteArray>("settings");
    QTest::addColumn<QString>("address");
    QTest::newRow("stored") << QByteArray("[56]\r\nVER=1.0006\r\nadresaweb = http://h:8080 \r\n")
                            << "http://h:8080";
    QTest::newRow("other section only")
        << QByteArray("[57]\nADRESAWEB=http://x\n") << kDefaultServerAddress;
    QTest::newRow("empty value") << QByteArray("[56]\nADRESAWEB=\n") << kDefaultServerAddress;
    QTest::newRow("no file text") << QByteArray() << kDefaultServerAddress;
}

void UpdaterExchangeTest::serverAddressSetting()
{
    QFETCH(QByteArray, settings);
    QFETCH(QString, address);
    QCOMPARE(ServerAddressIn(settings), address);
    // The fallback address itself must use https.
    QVERIFY(kDefaultServerAddress.startsWith(QStringLiteral("https://")));
}

// Rows pair a reply body and HTTP status with the running version and the outcome expected from
// CheckForUpdate. A 200 reply that opens as an HTML page fails instead of being parsed, and a 500
// fails even with a valid list. An empty 200 reply counts as nothing newer.
void UpdaterExchangeTest::checkAgainstServer_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<int>("status");
    QTest::addColumn<qint64>("running");
    QTest::addColumn<int>("outcome");
    QTest::newRow("newer") << kThreeVersions << 200 << qint64(10006) << int(UpdateOutcome::Newer);
    QTest::newRow("up to date") << kThreeVersions << 200 << qint64(10008)
                                << int(UpdateOutcome::None);
    QTest::newRow("web page") << QByteArray(
                                     "<!DOCTYPE html>\n<html>[56]\nVER=9\nFILE=x/UpTarvelo.exe")
                              << 200 << qint64(10006) << int(UpdateOutcome::Failed);
    QTest::newRow("server error") << kThreeVersions << 500 << qint64(10006)
                                  << int(UpdateOutcome::Failed);
    QTest::newRow("empty reply") << QByteArray() << 200 << qint64(10006)
                                 << int(UpdateOutcome::None);
}

void UpdaterExchangeTest::checkAgainstServer()
{
    QFETCH(QByteArray, reply);
    QFETCH(int, status);
    QFETCH(qint64, running);
    QFETCH(int, outcome);
    LocalHttpServer server;
    QVERIFY(server.listen());
    // The server answers only the list path. The last Answer field, true in the broken halfway row
    // of downloadRefused, is false here so the reply is sent whole.
    server.answer("/demo/UpList.php", {status, reply, false});
    QTemporaryDir dir;
    LaunchParameters launch = parameters();
    // Only the version varies between rows, so the expected query string is the same in each.
    launch.version = running;
    UpdateExchange exchange(server.address(), dir.path(), launch);
    // The spy is attached before the check so the first maximum, announced during the check, is
    // caught.
    QSignalSpy maxima(&exchange, &UpdateExchange::progressMaximumChanged);

    QCOMPARE(int(exchange.CheckForUpdate()), outcome);
    // The check leaves no file in the folder it was given, whatever the outcome.
    QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("info.txt"))));
    QCOMPARE(server.requests().size(), 1);
    const LocalHttpServer::Request &request = server.requests().constFirst();
    // Each check sends exactly one request, carrying the encoded query. Header names are looked up
    // in lower case.
    QCOMPARE(request.target, QByteArray("/demo/UpList.php?pr=56&nj=3&lc=SAT+NOU%26x%3D1"));
    QCOMPARE(request.headers.value("user-agent"), QByteArray("Actualizare"));
    QCOMPARE(request.headers.value("cache-control"), QByteArray("no-cache"));
    // The first maximum announced is 2 in every row; when an update is found, it is then raised to
    // 3, the SIZE from the list.
    QCOMPARE(maxima.value(0).value(0).toInt(), 2);
    if (outcome == int(UpdateOutcome::Newer)) {
        QCOMPARE(exchange.offer().changes, (QStringList{"a", "b"}));
        QCOMPARE(maxima.last().value(0).toInt(), 3);
        QCOMPARE(StatusText(UpdateOutcome::Newer), QStringLiteral("Actualizare program..."));
    }
}

void UpdaterExchangeTest::checkWithoutServerFails()
{
    // A port that was just free: nobody answers there.
    quint16 port = 0;
    {
        // The probe is destroyed at the end of the block, releasing its port, so the exchange
        // connects to a port where nothing listens.
        LocalHttpServer probe;
        QVERIFY(probe.listen());
        port = QUrl(probe.address()).port();
    }
    QTemporaryDir dir;
    UpdateExchange exchange(QStringLiteral("http://127.0.0.1:%1").arg(port), dir.path(),
                            parameters());
    // Failed is the outcome, and StatusText maps it to the connection error text; the texts for
    // None and Stopped are checked here as well.
    const UpdateOutcome outcome = exchange.CheckForUpdate();
    QCOMPARE(int(outcome), int(UpdateOutcome::Failed));
    QCOMPARE(StatusText(outcome), QStringLiteral("Eroare de conectare."));
    QCOMPARE(StatusText(UpdateOutcome::None),
             QStringLiteral("Aveti deja ultima versiune a programului."));
    QCOMPARE(StatusText(UpdateOutcome::Stopped), QStringLiteral("Oprire fortata."));
    // A failed check writes nothing into the folder.
    QVERIFY(QDir(dir.path()).isEmpty());
}

void UpdaterExchangeTest::downloadInBlocks()
{
    LocalHttpServer server;
    QVERIFY(server.listen());
    // 2500 bytes give three per-kilobyte tips, the last one counting the partial third kilobyte,
    // followed by the completion tip.
    const QByteArray installer = bytesOf(2500);
    server.answer("/files/UpTarvelo.exe", {200, installer, false});
    QTemporaryDir dir;
    UpdateExchange exchange(server.address(), dir.path(), parameters());
    QSignalSpy tips(&exchange, &UpdateExchange::tipChanged);
    QSignalSpy progress(&exchange, &UpdateExchange::progressChanged);
    const QString path = dir.filePath(QStringLiteral("UpTarvelo.exe"));

    // The target path is passed explicitly, and the file written there must equal the served body
    // byte for byte.
    QCOMPARE(int(exchange.DownloadFile(QUrl(server.address() + "/files/UpTarvelo.exe"), path)),
             int(UpdateOutcome::Success));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), installer);
    QStringList tipTexts;
    for (const QList<QVariant> &tip : tips)
        tipTexts.append(tip.value(0).toString());
    QCOMPARE(tipTexts, (QStringList{"Am preluat 1Kb...", "Am preluat 2Kb...", "Am preluat 3Kb...",
                                    "Finalizare actualizare..."}));
    // Progress starts at 0 before any data and ends at 3, one step per tip.
    QCOMPARE(progress.first().value(0).toInt(), 0);
    QCOMPARE(progress.last().value(0).toInt(), 3);
}

void UpdaterExchangeTest::downloadStopped()
{
    LocalHttpServer server;
    QVERIFY(server.listen());
    // 20 KB is far more than two progress steps, so the download is still running when it is
    // stopped.
    server.answer("/big", {200, bytesOf(20 * 1024), false});
    QTemporaryDir dir;
    UpdateExchange exchange(server.address(), dir.path(), parameters());
    // StopDownload is called from inside the progress handler, so stopping must take effect while
    // the download loop is still running. This lambda is connected before the spy and so runs
    // first.
    connect(&exchange, &UpdateExchange::progressChanged, &exchange, [&exchange](int blocks) {
        if (blocks == 2)
            exchange.StopDownload();
    });
    QSignalSpy progress(&exchange, &UpdateExchange::progressChanged);
    const QString path = dir.filePath(QStringLiteral("big"));
    // A stopped download reports Stopped, not Failed, and removes the partly written file.
    // Progress never goes past step 2, where the stop was requested.
    QCOMPARE(int(exchange.DownloadFile(QUrl(server.address() + "/big"), path)),
             int(UpdateOutcome::Stopped));
    QVERIFY(!QFile::exists(path));
    QCOMPARE(progress.last().value(0).toInt(), 2);
}

// Three replies that must be refused: an HTML page with status 200, a 404, and a body whose
// connection breaks after part of it was sent.
void UpdaterExchangeTest::downloadRefused_data()
{
    QTest::addColumn<LocalHttpServer::Answer>("answer");
    QTest::newRow("web page") << LocalHttpServer::Answer{200, "<!DOCTYPE html>\n<p>x</p>", false};
    QTest::newRow("not found") << LocalHttpServer::Answer{404, "missing", false};
    QTest::newRow("broken halfway") << LocalHttpServer::Answer{200, bytesOf(3000), true};
}

void UpdaterExchangeTest::downloadRefused()
{
    QFETCH(LocalHttpServer::Answer, answer);
    LocalHttpServer server;
    QVERIFY(server.listen());
    server.answer("/f", answer);
    QTemporaryDir dir;
    UpdateExchange exchange(server.address(), dir.path(), parameters());
    const QString path = dir.filePath(QStringLiteral("UpTarvelo.exe"));
    QCOMPARE(int(exchange.DownloadFile(QUrl(server.address() + "/f"), path)),
             int(UpdateOutcome::Failed));
    // No refused download leaves a file at the target path, partial or not.
    QVERIFY(!QFile::exists(path));
    // Only web addresses are fetched.
    QCOMPARE(int(exchange.DownloadFile(QUrl::fromLocalFile(dir.path()), path)),
             int(UpdateOutcome::Failed));
}

void UpdaterExchangeTest::fileAddressRelativeToServer()
{
    LocalHttpServer server;
    QVERIFY(server.listen());
    server.answer("/demo/UpList.php", {200, kThreeVersions, false});
    QTemporaryDir dir;
    UpdateExchange exchange(server.address(), dir.path(), parameters());
    // The list's FILE=/files/... has no host, so it is resolved against the server address given
    // to the exchange.
    QCOMPARE(int(exchange.CheckForUpdate()), int(UpdateOutcome::Newer));
    QCOMPARE(exchange.resolvedFileAddress().toString(),
             server.address() + QStringLiteral("/files/UpTarvelo.exe"));
}

// Rows pair an answer with a byte limit and a time limit in milliseconds. Exactly 4096 bytes
// passes a 4096 limit and one byte more fails. 10000 bytes also fail when no length is announced,
// so the byte limit is applied to what arrives.
void UpdaterExchangeTest::downloadLimits_data()
{
    QTest::addColumn<LocalHttpServer::Answer>("answer");
    QTest::addColumn<qint64>("maxBytes");
    QTest::addColumn<int>("timeLimitMs");
    QTest::addColumn<int>("outcome");
    const int minute = 60000;
    QTest::newRow("within both limits") << LocalHttpServer::Answer{200, bytesOf(4096), false}
                                        << qint64(4096) << minute << int(UpdateOutcome::Success);
    QTest::newRow("larger than announced limit")
        << LocalHttpServer::Answer{200, bytesOf(4097), false} << qint64(4096) << minute
        << int(UpdateOutcome::Failed);
    QTest::newRow("larger, length not announced")
        << LocalHttpServer::Answer{200, bytesOf(10000), false, false, true} << qint64(4096)
        << minute << int(UpdateOutcome::Failed);
    // A server that sends a little and then nothing, with a time limit far below the
    // time a silent connection is given otherwise.
    QTest::newRow("stalled server") << LocalHttpServer::Answer{200, bytesOf(3000), false, true}
                                    << qint64(1 << 20) << 300 << int(UpdateOutcome::Failed);
}

void UpdaterExchangeTest::downloadLimits()
{
    QFETCH(LocalHttpServer::Answer, answer);
    QFETCH(qint64, maxBytes);
    QFETCH(int, timeLimitMs);
    QFETCH(int, outcome);
    LocalHttpServer server;
    QVERIFY(server.listen());
    server.answer("/files/UpTarvelo", answer);
    QTemporaryDir dir;
    UpdateExchange exchange(server.address(), dir.path(), parameters());
    exchange.setDownloadLimits(maxBytes, timeLimitMs);
    // Should the limit not hold, the transfer is stopped from outside long before the
    // server would ever end it, and the outcome says so.
    QTimer::singleShot(20000, &exchange, &UpdateExchange::StopDownload);
    const QString path = dir.filePath(QStringLiteral("UpTarvelo"));
    QCOMPARE(int(exchange.DownloadFile(QUrl(server.address() + "/files/UpTarvelo"), path)),
             outcome);
    if (outcome == int(UpdateOutcome::Success)) {
        // On success the folder holds only the target file, with the full body size.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"UpTarvelo"});
        QCOMPARE(QFileInfo(path).size(), qint64(answer.body.size()));
    } else {
        // Not even a partial file is left behind.
        QVERIFY(QDir(dir.path()).isEmpty());
    }
}

void UpdaterExchangeTest::selfRemovalScriptRemovesBothFiles()
{
    QTemporaryDir dir;
    // An odd name: quotes and blanks in the path must not break the script (Windows names
    // cannot hold a double quote).
#ifdef Q_OS_WIN
    const QString program = dir.filePath(QStringLiteral("Pi re'lo $x & %PATH%.exe"));
#else
    const QString program = dir.filePath(QStringLiteral("Pi \"re'lo $x"));
#endif
    QFile file(program);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    // The script path is derived from the folder, and writing the script must succeed before it is
    // run.
    const QString script = SelfRemovalScriptPath(dir.path());
    QVERIFY(WriteSelfRemovalScript(script, program));

#ifdef Q_OS_WIN
    const qint64 endedPid = 0; // cmd waits for the file to let go, not for a process
#else
    // The updater's process has ended already: a short-lived one stands in for it.
    QProcess ended;
    ended.start(QStringLiteral("/bin/true"));
    // The process id is read before waiting, while the process still runs; after it ends, the id
    // the script waits for belongs to a process that is gone.
    const qint64 endedPid = ended.processId();
    QVERIFY(ended.waitForFinished());
#endif
    // SelfRemovalCommand gives the program and arguments that run the script, passing endedPid as
    // the process to wait for.
    const ScriptCommand command = SelfRemovalCommand(script, program, endedPid);
    QProcess run;
    run.start(command.program, command.arguments);
    // The script gets up to 30 seconds to wait and delete. Then both the oddly named program file
    // and the script itself must be gone.
    QVERIFY(run.waitForFinished(30000));
#ifndef Q_OS_WIN
    // (cmd ends a batch file that removed itself with an error of its own.)
    QCOMPARE(run.exitCode(), 0);
#endif
    QVERIFY(!QFile::exists(program));
    QVERIFY(!QFile::exists(script));
}

// QTEST_GUILESS_MAIN runs the tests under a QCoreApplication, since no widgets are used here.
QTEST_GUILESS_MAIN(UpdaterExchangeTest)
#include "updater_exchange_test.moc"
