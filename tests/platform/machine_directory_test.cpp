/*
 * Tests that MachineDirectory() returns a subfolder of the user's writable generic data location
 * by default, and a subfolder of the folder named by an environment variable while that variable
 * is set. On Windows it also tests that a settings file from the Windows directory is copied into
 * the new folder once and is not copied over the user's later edits. initTestCase switches on the
 * test mode of QStandardPaths before any path is asked for, and cleanup deletes the user folder
 * after each test so the next one starts without it.
 */
#include "platform/machine_paths.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

#ifdef Q_OS_WIN
namespace {

QByteArray readAll(const QString &path)
{
    QFile file(path);
    // A file that cannot be opened reads as an empty array, so a missing file compares equal to
    // empty contents.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeAll(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    // Fails on an open error or on a short write.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace
#endif

// The machine settings live where the user may write, on every system; on Windows the settings
// an older installation kept in the Windows directory come along once.
class MachineDirectoryTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // In test mode writableLocation points at a test-only folder, so cleanup never deletes real
    // settings.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void cleanup() { QDir(userFolder()).removeRecursively(); }

    void isTheUsersOwnFolder() { QCOMPARE(MachineDirectory(), userFolder()); }

    void machineHomeOfTheEnvironmentTakesItsPlace()
    {
        QTemporaryDir home;
        qputenv("TARVELO_MACHINE_HOME", home.path().toLocal8Bit());
        const QString dir = MachineDirectory();
        // Unset before the last check, which shows the default comes back once the variable is
        // gone.
        qunsetenv("TARVELO_MACHINE_HOME");
        QCOMPARE(dir, home.path() + QStringLiteral("/Tarvelo"));
        QCOMPARE(MachineDirectory(), userFolder());
    }

#ifdef Q_OS_WIN
    void windowsDirectorySettingsCarryOverOnce()
    {
        wchar_t buffer[MAX_PATH] = {};
        const UINT length = GetWindowsDirectoryW(buffer, MAX_PATH);
        const QString old =
            QDir::fromNativeSeparators(QString::fromWCharArray(buffer, int(length))) +
            QStringLiteral("/GMT.dII");
        // The existing state is kept so that it can be restored at the end; sample contents are
        // written only when no file was there.
        const bool hadOne = QFile::exists(old);
        const QByteArray before = readAll(old);
        if (!hadOne && !writeAll(old, "[56]\r\nSERVER=\\\\srv\\date\r\n"))
            QSKIP("the Windows directory cannot be written here");
        // Read back whatever is there now, whether the machine's own file or the sample.
        const QByteArray carried = readAll(old);

        const QString dir = MachineDirectory();
        QCOMPARE(readAll(dir + QStringLiteral("/GMT.dII")), carried);
        // The user's own settings win from then on.
        QVERIFY(writeAll(dir + QStringLiteral("/GMT.dII"), "[56]\r\nSERVER=\r\n"));
        // A second call must not copy again, which shows in the user's bytes surviving it.
        MachineDirectory();
        QCOMPARE(readAll(dir + QStringLiteral("/GMT.dII")), QByteArray("[56]\r\nSERVER=\r\n"));

        if (hadOne)
            QVERIFY(writeAll(old, before));
        else
            QVERIFY(QFile::remove(old));
    }
#endif

private:
    static QString userFolder()
    {
        return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
               QStringLiteral("/Tarvelo");
    }
};

QTEST_GUILESS_MAIN(MachineDirectoryTest)
#include "machine_directory_test.moc"
