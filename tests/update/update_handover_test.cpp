/*
 * Tests the update hand-over. This covers the signed installer layout that SignInstaller writes
 * and VerifyInstaller checks, the maker key and server address read from machine settings, and how
 * StartNewVersionWith finds, checks, copies, starts and deletes installers. It also covers writing
 * the updater from its resource and starting it with parameters from the data settings. Most tests
 * capture starts with a StartRecorder, so nothing runs. The non-Windows tests run real shell
 * scripts, or keep a copy of sleep running to make a file busy. m_maker is made once in
 * initTestCase and is shared by the rows of installerFailingTheCheckIsDeleted, so each row signed
 * with it fails for a reason other than the key.
 */
#include "file_helpers.h"
#include "local_http_server.h"
#include "local_state.h"
#include "startup/program_state.h"
#include "storage/settings.h"
#include "update/installer_signature.h"
#include "update/update_handover.h"
#include "update/update_settings.h"
#include "update_exchange.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <sodium.h>

namespace {

struct KeyPair
{
    QByteArray publicKey;
    QByteArray secretKey;
};

KeyPair newKeyPair()
{
    // The buffers are sized to libsodium's signing key lengths and filled in place by
    // crypto_sign_keypair.
    KeyPair pair{QByteArray(crypto_sign_PUBLICKEYBYTES, '\0'),
                 QByteArray(crypto_sign_SECRETKEYBYTES, '\0')};
    crypto_sign_keypair(reinterpret_cast<unsigned char *>(pair.publicKey.data()),
                        reinterpret_cast<unsigned char *>(pair.secretKey.data()));
    return pair;
}

InstallerCheck verify(const QByteArray &bytes, const QByteArray &key)
{
    // VerifyInstaller reads from a QIODevice, so the bytes are passed through an in-memory buffer.
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    return VerifyInstaller(buffer, key);
}

// Signed for a version after the running one, 1.0006.
constexpr qint64 kNewer = 10007;

// An installer as the maker's earlier tools signed it: the signature of the bare installer
// and the marker "TVSIG001", no version.
QByteArray signedTheEarlierWay(const QByteArray &installer, const QByteArray &secretKey)
{
    QByteArray signature(crypto_sign_BYTES, '\0');
    crypto_sign_detached(reinterpret_cast<unsigned char *>(signature.data()), nullptr,
                         reinterpret_cast<const unsigned char *>(installer.constData()),
                         installer.size(),
                         reinterpret_cast<const unsigned char *>(secretKey.constData()));
    // The result is the installer, a 64-byte signature and an 8-byte marker: 8 bytes shorter than
    // SignInstaller's output for the same installer.
    return installer + signature + "TVSIG001";
}

// A program that works locally under `root`, and where its hand-over looks.
HandOver handOverIn(const QString &root, const QByteArray &publicKey)
{
    const ProgramState state = LocalStateIn(root);
    // 10006 is the running version given to the hand-over, so installers signed for 10006 or 10005
    // are refused in the tests below.
    return {state.places.tempFolder(), state.places.programDir,
            state.places.programDir + QStringLiteral("/Tarvelo"), publicKey, 10006};
}

// Records the starts asked for instead of making them.
struct StartRecorder
{
    struct Start
    {
        QString program;
        QStringList arguments;
        QString workingDir;
    };
    QList<Start> starts;
    ProgramStarter starter()
    {
        // Reports success without starting anything, so StartNewVersionWith goes on as if the
        // program had run.
        return [this](const QString &program, const QStringList &arguments, const QString &dir) {
            starts.append({program, arguments, dir});
            return true;
        };
    }
};

const QByteArray kInstallerScript = "#!/bin/sh\n"
                                    "printf '%s\\n' \"$@\" > handed.tmp\n"
                                    "mv handed.tmp handed.txt\n"
                                    "exit 0\n";

} // namespace

class UpdateHandoverTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // Keys can only be made after libsodium is initialised; a negative result means
        // initialisation failed.
        QVERIFY(sodium_init() >= 0);
        m_maker = newKeyPair();
    }
    void signature_data();
    void signature();
    void publicKeySetting();
    void serverAddressSetting();

    void signedInstallerIsStarted_data();
    void signedInstallerIsStarted();
    void installerFailingTheCheckIsDeleted_data();
    void installerFailingTheCheckIsDeleted();
    void swappedAfterTheCheckDoesNotRun();
    void runningInstallerIsLeftAlone();
    void signedInstallerRuns();
    void downloadedInstallerHandedOverAndRemoved_data();
    void downloadedInstallerHandedOverAndRemoved();

    void updaterParameters();
    void updaterWrittenAndStarted();
    void runningUpdaterIsNotReplaced();

private:
    KeyPair m_maker;
};

void UpdateHandoverTest::signature_data()
{
    QTest::addColumn<int>("flipAt"); // -1: nothing changed; other negatives count from the end
    QTest::addColumn<bool>("passes");
    QTest::newRow("as signed") << -1 << true;
    QTest::newRow("first byte changed") << 0 << false;
    // The signed file is 5000 + 8 + 64 + 8 = 5080 bytes. So -81 is byte 4999, the last installer
    // byte; -80 is byte 5000, the first version byte; -40 is byte 5040, inside the signature
    // (bytes 5008 to 5071); and -2 is byte 5078, inside the marker.
    QTest::newRow("last installer byte changed") << -81 << false;
    QTest::newRow("version changed") << -80 << false;
    QTest::newRow("signature changed") << -40 << false;
    QTest::newRow("marker changed") << -2 << false;
}

void UpdateHandoverTest::signature()
{
    QFETCH(int, flipAt);
    QFETCH(bool, passes);
    const KeyPair maker = newKeyPair();
    QByteArray signedBytes = SignInstaller(QByteArray(5000, 'i'), 10008, maker.secretKey);
    QCOMPARE(signedBytes.size(), 5000 + 8 + 64 + 8);
    QVERIFY(signedBytes.endsWith("TVSIG002"));
    if (flipAt != -1) {
        // A negative offset counts from the end, so -2 on 5080 bytes gives byte 5078; the xor with
        // 1 flips a single bit.
        const qsizetype at = flipAt >= 0 ? flipAt : signedBytes.size() + flipAt;
        signedBytes[at] = char(signedBytes[at] ^ 0x01);
    }
    const InstallerCheck check = verify(signedBytes, maker.publicKey);
    QCOMPARE(check.passed(), passes);
    if (passes)
        QCOMPARE(check.version, qint64(10008));
    // Another signer's key never passes; neither does garbage, a short file, or a file
    // signed the earlier way, without a version.
    QVERIFY(!verify(signedBytes, newKeyPair().publicKey).passed());
    // Only a marker, with no installer or signature in front of it.
    QVERIFY(!verify("TVSIG002", maker.publicKey).passed());
    QVERIFY(!verify(QByteArray(100, '\xff'), maker.publicKey).passed());
    // A 5-byte key is refused even though the file is correctly signed.
    QVERIFY(!verify(signedBytes, QByteArray(5, 'k')).passed());
    QVERIFY(!verify(signedTheEarlierWay(QByteArray(5000, 'i'), maker.secretKey), maker.publicKey)
                 .passed());
}

void UpdateHandoverTest::publicKeySetting()
{
    QTemporaryDir dir;
    const ProgramState state = LocalStateIn(dir.path());
    // With no setting stored, the built-in default key is used; the comparison is done in hex.
    QCOMPARE(MakerPublicKey(state.places).toHex(), kDefaultPublicKey.toLatin1());
    const KeyPair maker = newKeyPair();
    MachineSettings(state.places.machineDir)
        .WriteMachineSetting(kPublicKeySetting, QString::fromLatin1(maker.publicKey.toHex()));
    QCOMPARE(MakerPublicKey(state.places), maker.publicKey);
    // A stored value that does not parse yields an empty key, not the default.
    MachineSettings(state.places.machineDir).WriteMachineSetting(kPublicKeySetting, "not a key");
    QVERIFY(MakerPublicKey(state.places).isEmpty());
    // 64 characters, the hex length of a 32-byte key, but none of them hex digits.
    QVERIFY(!ParsePublicKey(QString(64, QLatin1Char('g'))));
}

void UpdateHandoverTest::serverAddressSetting()
{
    QTemporaryDir dir;
    const ProgramState state = LocalStateIn(dir.path());
    QCOMPARE(ServerAddress(state.places), kDefaultServerAddress);
    QVERIFY(kDefaultServerAddress.startsWith(QStringLiteral("https://")));
    MachineSettings(state.places.machineDir)
        .WriteMachineSetting(kServerAddressSetting, QStringLiteral("http://127.0.0.1:8/"));
    // The trailing slash of the stored address is dropped.
    QCOMPARE(ServerAddress(state.places), QStringLiteral("http://127.0.0.1:8"));
}

void UpdateHandoverTest::signedInstallerIsStarted_data()
{
    QTest::addColumn<bool>("inTemp"); // where the updater saves it; else beside the program
    QTest::addColumn<QString>("name");
    QTest::newRow("temporary folder, UpTarvelo") << true << "UpTarvelo";
    QTest::newRow("temporary folder, UpTarvelo.exe") << true << "UpTarvelo.exe";
    // The name is matched whatever its letter case.
    QTest::newRow("temporary folder, other case") << true << "uptarvelo.EXE";
    QTest::newRow("program folder, UpTarvelo") << false << "UpTarvelo";
    QTest::newRow("program folder, UpTarvelo.exe") << false << "UpTarvelo.exe";
}

void UpdateHandoverTest::signedInstallerIsStarted()
{
    QFETCH(bool, inTemp);
    QFETCH(QString, name);
    QTemporaryDir dir;
    const KeyPair maker = newKeyPair();
    const HandOver handOver = handOverIn(dir.path(), maker.publicKey);
    const QString installer = (inTemp ? handOver.downloadDir : handOver.programDir) + '/' + name;
    const QByteArray signedBytes = SignInstaller("installer", kNewer, maker.secretKey);
    writeFile(installer, signedBytes);
    StartRecorder recorder;
    QByteArray started;
    // Reads the program when it is started, before anything deletes it, so it can be compared with
    // the signed bytes.
    auto starter = [&](const QString &program, const QStringList &arguments, const QString &at) {
        started = readFile(program);
        return recorder.starter()(program, arguments, at);
    };
    QVERIFY(StartNewVersionWith(handOver, starter));
    QCOMPARE(recorder.starts.size(), 1);
    // A private copy in the temporary folder runs, and the downloaded file is gone.
    const QString program = recorder.starts[0].program;
    QCOMPARE(QFileInfo(program).absolutePath(), handOver.downloadDir);
    QVERIFY(program != installer);
    QCOMPARE(started, signedBytes);
    QVERIFY(QFileInfo(program).isExecutable());
    // The new version is given the program file's path and runs in the program folder.
    QCOMPARE(recorder.starts[0].arguments, QStringList{handOver.programFile});
    QCOMPARE(recorder.starts[0].workingDir, handOver.programDir);
    QVERIFY(!QFile::exists(installer));

    // Nothing left to hand over to; the copy of the earlier start is cleared away.
    QVERIFY(!StartNewVersionWith(handOver, recorder.starter()));
    QCOMPARE(recorder.starts.size(), 1);
    QVERIFY(QDir(handOver.downloadDir).isEmpty());
}

void UpdateHandoverTest::installerFailingTheCheckIsDeleted_data()
{
    QTest::addColumn<QByteArray>("bytes");
    const KeyPair &maker = m_maker;
    QByteArray changed = SignInstaller("installer", kNewer, maker.secretKey);
    // Changes one byte inside the installer part after signing.
    changed[3] = 'X';
    QTest::newRow("changed byte") << changed;
    QTest::newRow("other signer") << SignInstaller("installer", kNewer, newKeyPair().secretKey);
    QTest::newRow("unsigned") << QByteArray("MZ plain installer");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("web page") << QByteArray("<!DOCTYPE html><html></html>");
    QTest::newRow("signed without a version") << signedTheEarlierWay("installer", maker.secretKey);
    // A correct signature for the running version, or for an older one, still fails: only a later
    // version is handed over to.
    QTest::newRow("signed, the running version")
        << SignInstaller("installer", 10006, maker.secretKey);
    QTest::newRow("signed, an older version") << SignInstaller("installer", 10005, maker.secretKey);
}

void UpdateHandoverTest::installerFailingTheCheckIsDeleted()
{
    QFETCH(QByteArray, bytes);
    QTemporaryDir dir;
    const HandOver handOver = handOverIn(dir.path(), m_maker.publicKey);
    const QString inTemp = handOver.downloadDir + QStringLiteral("/UpTarvelo");
    const QString besideProgram = handOver.programDir + QStringLiteral("/UpTarvelo.exe");
    // The same failing bytes sit in both places the hand-over looks, and each copy is deleted.
    writeFile(inTemp, bytes);
    writeFile(besideProgram, bytes);
    StartRecorder recorder;
    QVERIFY(!StartNewVersionWith(handOver, recorder.starter()));
    QVERIFY(recorder.starts.isEmpty());
    QVERIFY(!QFile::exists(inTemp));
    QVERIFY(!QFile::exists(besideProgram));
    QVERIFY(QDir(handOver.downloadDir).isEmpty()); // no private copy left either
}

void UpdateHandoverTest::swappedAfterTheCheckDoesNotRun()
{
    // Whoever can write where the installer was downloaded replaces it once it has been
    // checked: what starts is still the checked installer.
    QTemporaryDir dir;
    const KeyPair maker = newKeyPair();
    const HandOver handOver = handOverIn(dir.path(), maker.publicKey);
    const QString installer = handOver.downloadDir + QStringLiteral("/UpTarvelo");
    const QByteArray signedBytes = SignInstaller("checked installer", kNewer, maker.secretKey);
    writeFile(installer, signedBytes);
    QByteArray ran;
    QVERIFY(StartNewVersionWith(handOver,
                                [&](const QString &program, const QStringList &, const QString &) {
                                    // The downloaded path is overwritten before the started
                                    // program is read; the read still gives the signed bytes,
                                    // because the program started is the private copy made at the
                                    // check.
                                    writeFile(installer, "#!/bin/sh\necho swapped\n");
                                    ran = readFile(program);
                                    return true;
                                }));
    QCOMPARE(ran, signedBytes);
}

void UpdateHandoverTest::runningInstallerIsLeftAlone()
{
#ifdef Q_OS_WIN
    QSKIP("uses a Unix program as the running installer");
#else
    // A running program file cannot be opened for writing: start-up goes on and keeps it.
    QTemporaryDir dir;
    const HandOver handOver = handOverIn(dir.path(), newKeyPair().publicKey);
    const QString installer = handOver.programDir + QStringLiteral("/UpTarvelo");
    // Kept running for 60 seconds, this copy of sleep makes the installer file busy.
    QVERIFY(QFile::copy(QStringLiteral("/bin/sleep"), installer));
    QProcess running;
    running.start(installer, {QStringLiteral("60")});
    QVERIFY(running.waitForStarted());
    StartRecorder recorder;
    // The busy file is neither started nor deleted, and the call reports that nothing was handed
    // over.
    QVERIFY(!StartNewVersionWith(handOver, recorder.starter()));
    QVERIFY(recorder.starts.isEmpty());
    QVERIFY(QFile::exists(installer));
    running.kill();
    running.waitForFinished();
#endif
}

void UpdateHandoverTest::signedInstallerRuns()
{
#ifdef Q_OS_WIN
    QSKIP("the installer stand-in is a shell script");
#else
    // Through the program's own entry: key from the machine settings, a real start.
    QTemporaryDir dir;
    const ProgramState state = LocalStateIn(dir.path());
    const KeyPair maker = newKeyPair();
    MachineSettings(state.places.machineDir)
        .WriteMachineSetting(kPublicKeySetting, QString::fromLatin1(maker.publicKey.toHex()));
    const QString installer = state.places.tempFolder() + QStringLiteral("/UpTarvelo");
    // The signed script is saved where StartNewVersion looks for downloads.
    writeFile(installer, SignInstaller(kInstallerScript, kNewer, maker.secretKey));
    QVERIFY(StartNewVersion(state));
    const QString handed = state.places.programDir + QStringLiteral("/handed.txt");
    // The script runs as a separate process, so the test polls for its output for up to 20
    // seconds.
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(handed), 20000);
    // The one argument handed over is this test executable's path.
    QCOMPARE(readFile(handed), QCoreApplication::applicationFilePath().toUtf8() + '\n');
    QVERIFY(!QFile::exists(installer));
#endif
}

void UpdateHandoverTest::downloadedInstallerHandedOverAndRemoved_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("UpTarvelo") << "UpTarvelo";
    QTest::newRow("UpTarvelo.exe") << "UpTarvelo.exe";
}

void UpdateHandoverTest::downloadedInstallerHandedOverAndRemoved()
{
#ifdef Q_OS_WIN
    QSKIP("the installer stand-in is a shell script");
#else
    // The whole way: the updater downloads what the server names, the next start of the
    // program checks it, hands over to it and removes it.
    QFETCH(QString, name);
    QTemporaryDir dir;
    const ProgramState state = LocalStateIn(dir.path());
    const KeyPair maker = newKeyPair();
    MachineSettings(state.places.machineDir)
        .WriteMachineSetting(kPublicKeySetting, QString::fromLatin1(maker.publicKey.toHex()));
    LocalHttpServer server;
    QVERIFY(server.listen());
    // The list names version 1.0007 and the installer's path, which the next answer serves signed
    // for kNewer.
    server.answer("/demo/UpList.php",
                  {200, "[56]\nVER=1.0007\nFILE=/files/" + name.toUtf8() + "\n", false});
    server.answer("/files/" + name.toUtf8(),
                  {200, SignInstaller(kInstallerScript, kNewer, maker.secretKey), false});
    // The exchange talks to the local server, with the parameters the updater would get on its
    // command line.
    UpdateExchange exchange(server.address(), state.places.programDir,
                            *ReadParameters({"56", "1.0006", "3", "A"}));
    QCOMPARE(int(exchange.CheckForUpdate()), int(UpdateOutcome::Newer));
    QCOMPARE(int(exchange.DownloadInstaller(state.places.tempFolder())),
             int(UpdateOutcome::Success));
    // The file keeps the name the list gave it and lands in the temporary folder, where
    // StartNewVersion looks next.
    const QString downloaded = state.places.tempFolder() + '/' + name;
    QCOMPARE(exchange.installerPath(), downloaded);
    QVERIFY(QFile::exists(downloaded));

    QVERIFY(StartNewVersion(state));
    const QString handed = state.places.programDir + QStringLiteral("/handed.txt");
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(handed), 20000);
    QCOMPARE(readFile(handed), QCoreApplication::applicationFilePath().toUtf8() + '\n');
    QVERIFY(!QFile::exists(downloaded));
    // Afterwards the program folder holds only the script's output file.
    QCOMPARE(QDir(state.places.programDir).entryList(QDir::Files), QStringList{"handed.txt"});
#endif
}

void UpdateHandoverTest::updaterParameters()
{
    QTemporaryDir dir;
    // A folder with no stored settings.
    const QStringList none = UpdaterParameters(dir.path());
    // JUDET never stored: the third parameter is dropped, as a command line drops it.
    QCOMPARE(none, (QStringList{"56", "1.0006", "nespecificata"}));
    const DataSettings settings(DataSource::folder(dir.path()));
    settings.WriteDataSetting(kConstSection, QStringLiteral("JUDET"), QStringLiteral("41"));
    settings.WriteDataSetting(kConstSection, QStringLiteral("COMUNA"), QStringLiteral("SAT NOU"));
    // The two stored values follow the two fixed ones, JUDET first.
    QCOMPARE(UpdaterParameters(dir.path()), (QStringList{"56", "1.0006", "41", "SAT NOU"}));
}

void UpdateHandoverTest::updaterWrittenAndStarted()
{
#ifdef Q_OS_WIN
    QSKIP("the updater stand-in is a shell script");
#else
    QTemporaryDir dir;
    const ProgramState state = LocalStateIn(dir.path());
    // The updater's parameters come from the settings of the local data folder.
    const DataSettings settings(DataSource::folder(state.places.localDataDir()));
    settings.WriteDataSetting(kConstSection, QStringLiteral("JUDET"), QStringLiteral("3"));
    settings.WriteDataSetting(kConstSection, QStringLiteral("COMUNA"), QStringLiteral("SAT NOU"));
    // A leftover updater that is not running is replaced.
    const QString updater = state.places.programDir + QLatin1Char('/') + UpdaterFileName();
    // This content differs from kUpdaterResource, so the last check shows the file was rewritten.
    writeFile(updater, "old updater");

    // Writes the updater from its resource and starts it for real.
    StartUpdater(state);
    const QString started = state.places.programDir + QStringLiteral("/started.txt");
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(started), 20000);
    // started.txt must hold the program folder and then the four parameters, one per line.
    QCOMPARE(readFile(started), state.places.programDir.toUtf8() + "\n56\n1.0006\n3\nSAT NOU\n");
    QCOMPARE(readFile(updater), readFile(kUpdaterResource));
#endif
}

void UpdateHandoverTest::runningUpdaterIsNotReplaced()
{
#ifdef Q_OS_WIN
    QSKIP("uses a Unix program as the running updater");
#else
    QTemporaryDir dir;
    const QString updater = dir.filePath(UpdaterFileName());
    // While this copy of sleep runs, the updater file is busy.
    QVERIFY(QFile::copy(QStringLiteral("/bin/sleep"), updater));
    const QByteArray before = readFile(updater);
    QProcess running;
    running.start(updater, {QStringLiteral("60")});
    QVERIFY(running.waitForStarted());
    StartRecorder recorder;
    // While the file is busy, the call fails, starts nothing and leaves the file as it was.
    QVERIFY(!StartUpdaterWith(dir.path(), kUpdaterResource, {"56", "1.0006", "0", "A"},
                              recorder.starter()));
    QVERIFY(recorder.starts.isEmpty());
    QCOMPARE(readFile(updater), before);
    running.kill();
    running.waitForFinished();

    // Once it has ended it is replaced and started with the parameters given.
    QVERIFY(StartUpdaterWith(dir.path(), kUpdaterResource, {"56", "1.0006", "0", "A"},
                             recorder.starter()));
    QCOMPARE(recorder.starts.size(), 1);
    QCOMPARE(recorder.starts[0].arguments, (QStringList{"56", "1.0006", "0", "A"}));
    QCOMPARE(recorder.starts[0].workingDir, dir.path());
    QCOMPARE(readFile(updater), readFile(kUpdaterResource));
#endif
}

// Runs the tests without a GUI application; the moc include supplies the Q_OBJECT code of the
// class above.
QTEST_GUILESS_MAIN(UpdateHandoverTest)
#include "update_handover_test.moc"
