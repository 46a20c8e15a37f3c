#include "local_state.h"
#include "storage/program_state.h"
#include "storage/settings.h"
#include "update/installer_signature.h"
#include "update/update_handover.h"
#include "update/update_settings.h"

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
    KeyPair pair{QByteArray(crypto_sign_PUBLICKEYBYTES, '\0'),
                 QByteArray(crypto_sign_SECRETKEYBYTES, '\0')};
    crypto_sign_keypair(reinterpret_cast<unsigned char *>(pair.publicKey.data()),
                        reinterpret_cast<unsigned char *>(pair.secretKey.data()));
    return pair;
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(bytes) == bytes.size();
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString verify(const QByteArray &bytes, const QByteArray &key)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    return VerifyInstaller(buffer, key);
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
        return [this](const QString &program, const QStringList &arguments, const QString &dir) {
            starts.append({program, arguments, dir});
            return true;
        };
    }
};

const QByteArray kInstallerScript =
    "#!/bin/sh\n"
    "printf '%s\\n' \"$@\" > \"$(dirname \"$0\")/handed.tmp\"\n"
    "mv \"$(dirname \"$0\")/handed.tmp\" \"$(dirname \"$0\")/handed.txt\"\n"
    "exit 0\n";

} // namespace

class UpdateHandoverTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QVERIFY(sodium_init() >= 0); }
    void signature_data();
    void signature();
    void publicKeySetting();
    void serverAddressSetting();

    void signedInstallerIsStarted();
    void installerFailingTheCheckIsDeleted_data();
    void installerFailingTheCheckIsDeleted();
    void runningInstallerIsLeftAlone();
    void signedInstallerRuns();

    void updaterParameters();
    void updaterWrittenAndStarted();
    void runningUpdaterIsNotReplaced();
};

void UpdateHandoverTest::signature_data()
{
    QTest::addColumn<int>("flipAt"); // -1: nothing changed; other negatives count from the end
    QTest::addColumn<bool>("passes");
    QTest::newRow("as signed") << -1 << true;
    QTest::newRow("first byte changed") << 0 << false;
    QTest::newRow("last installer byte changed") << -73 << false;
    QTest::newRow("signature changed") << -40 << false;
    QTest::newRow("marker changed") << -2 << false;
}

void UpdateHandoverTest::signature()
{
    QFETCH(int, flipAt);
    QFETCH(bool, passes);
    const KeyPair maker = newKeyPair();
    QByteArray signedBytes = SignInstaller(QByteArray(5000, 'i'), maker.secretKey);
    QCOMPARE(signedBytes.size(), 5000 + 64 + 8);
    QVERIFY(signedBytes.endsWith("TVSIG001"));
    if (flipAt != -1) {
        const qsizetype at = flipAt >= 0 ? flipAt : signedBytes.size() + flipAt;
        signedBytes[at] = char(signedBytes[at] ^ 0x01);
    }
    QCOMPARE(verify(signedBytes, maker.publicKey).isEmpty(), passes);
    // Another signer's key never passes; neither does garbage or a short file.
    QVERIFY(!verify(signedBytes, newKeyPair().publicKey).isEmpty());
    QVERIFY(!verify("TVSIG001", maker.publicKey).isEmpty());
    QVERIFY(!verify(QByteArray(100, '\xff'), maker.publicKey).isEmpty());
    QVERIFY(!verify(signedBytes, QByteArray(5, 'k')).isEmpty());
}

void UpdateHandoverTest::publicKeySetting()
{
    QTemporaryDir dir;
    const ProgramState state = LocalStateIn(dir.path());
    QCOMPARE(MakerPublicKey(state.places).toHex(), kDefaultPublicKey.toLatin1());
    const KeyPair maker = newKeyPair();
    MachineSettings(state.places.machineDir)
        .WriteMachineSetting(kPublicKeySetting, QString::fromLatin1(maker.publicKey.toHex()));
    QCOMPARE(MakerPublicKey(state.places), maker.publicKey);
    MachineSettings(state.places.machineDir).WriteMachineSetting(kPublicKeySetting, "not a key");
    QVERIFY(MakerPublicKey(state.places).isEmpty());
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
    QCOMPARE(ServerAddress(state.places), QStringLiteral("http://127.0.0.1:8"));
}

void UpdateHandoverTest::signedInstallerIsStarted()
{
    QTemporaryDir dir;
    const KeyPair maker = newKeyPair();
    const QString installer = dir.filePath(InstallerFileName());
    QVERIFY(writeFile(installer, SignInstaller("installer", maker.secretKey)));
    StartRecorder recorder;
    const QString programFile = dir.filePath(QStringLiteral("Tarvelo"));
    QVERIFY(StartNewVersionWith(dir.path(), programFile, maker.publicKey, recorder.starter()));
    QCOMPARE(recorder.starts.size(), 1);
    QCOMPARE(recorder.starts[0].program, installer);
    QCOMPARE(recorder.starts[0].arguments, QStringList{programFile});
    QCOMPARE(recorder.starts[0].workingDir, dir.path());
    QVERIFY(QFileInfo(installer).isExecutable());

    // No installer: nothing to hand over to.
    QVERIFY(QFile::remove(installer));
    QVERIFY(!StartNewVersionWith(dir.path(), programFile, maker.publicKey, recorder.starter()));
    QCOMPARE(recorder.starts.size(), 1);
}

void UpdateHandoverTest::installerFailingTheCheckIsDeleted_data()
{
    QTest::addColumn<QByteArray>("bytes");
    const KeyPair maker = newKeyPair();
    QByteArray changed = SignInstaller("installer", maker.secretKey);
    changed[3] = 'X';
    QTest::newRow("changed byte") << changed;
    QTest::newRow("other signer") << SignInstaller("installer", newKeyPair().secretKey);
    QTest::newRow("unsigned") << QByteArray("MZ plain installer");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("web page") << QByteArray("<!DOCTYPE html><html></html>");
}

void UpdateHandoverTest::installerFailingTheCheckIsDeleted()
{
    QFETCH(QByteArray, bytes);
    QTemporaryDir dir;
    const QString installer = dir.filePath(InstallerFileName().toLower());
    QVERIFY(writeFile(installer, bytes));
    StartRecorder recorder;
    QVERIFY(!StartNewVersionWith(dir.path(), dir.filePath(QStringLiteral("Tarvelo")),
                                 newKeyPair().publicKey, recorder.starter()));
    QVERIFY(recorder.starts.isEmpty());
    QVERIFY(!QFile::exists(installer));
}

void UpdateHandoverTest::runningInstallerIsLeftAlone()
{
#ifdef Q_OS_WIN
    QSKIP("uses a Unix program as the running installer");
#else
    // A running program file cannot be opened for writing: start-up goes on and keeps it.
    QTemporaryDir dir;
    const QString installer = dir.filePath(InstallerFileName());
    QVERIFY(QFile::copy(QStringLiteral("/bin/sleep"), installer));
    QProcess running;
    running.start(installer, {QStringLiteral("60")});
    QVERIFY(running.waitForStarted());
    StartRecorder recorder;
    QVERIFY(!StartNewVersionWith(dir.path(), dir.filePath(QStringLiteral("Tarvelo")),
                                 newKeyPair().publicKey, recorder.starter()));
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
    QVERIFY(writeFile(state.places.programDir + QLatin1Char('/') + InstallerFileName(),
                      SignInstaller(kInstallerScript, maker.secretKey)));
    QVERIFY(StartNewVersion(state));
    const QString handed = state.places.programDir + QStringLiteral("/handed.txt");
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(handed), 20000);
    QCOMPARE(readFile(handed), QCoreApplication::applicationFilePath().toUtf8() + '\n');
#endif
}

void UpdateHandoverTest::updaterParameters()
{
    QTemporaryDir dir;
    const QStringList none = UpdaterParameters(dir.path());
    // JUDET never stored: the third parameter is dropped, as a command line drops it.
    QCOMPARE(none, (QStringList{"56", "1.0006", "nespecificata"}));
    const DataSettings settings(dir.path());
    settings.WriteDataSetting(kConstSection, QStringLiteral("JUDET"), QStringLiteral("41"));
    settings.WriteDataSetting(kConstSection, QStringLiteral("COMUNA"), QStringLiteral("SAT NOU"));
    QCOMPARE(UpdaterParameters(dir.path()), (QStringList{"56", "1.0006", "41", "SAT NOU"}));
}

void UpdateHandoverTest::updaterWrittenAndStarted()
{
#ifdef Q_OS_WIN
    QSKIP("the updater stand-in is a shell script");
#else
    QTemporaryDir dir;
    const ProgramState state = LocalStateIn(dir.path());
    const DataSettings settings(state.places.localDataDir());
    settings.WriteDataSetting(kConstSection, QStringLiteral("JUDET"), QStringLiteral("3"));
    settings.WriteDataSetting(kConstSection, QStringLiteral("COMUNA"), QStringLiteral("SAT NOU"));
    // A leftover updater that is not running is replaced.
    const QString updater = state.places.programDir + QLatin1Char('/') + UpdaterFileName();
    QVERIFY(writeFile(updater, "old updater"));

    StartUpdater(state);
    const QString started = state.places.programDir + QStringLiteral("/started.txt");
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(started), 20000);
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
    QVERIFY(QFile::copy(QStringLiteral("/bin/sleep"), updater));
    const QByteArray before = readFile(updater);
    QProcess running;
    running.start(updater, {QStringLiteral("60")});
    QVERIFY(running.waitForStarted());
    StartRecorder recorder;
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

QTEST_GUILESS_MAIN(UpdateHandoverTest)
#include "update_handover_test.moc"
