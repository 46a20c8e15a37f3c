#include "cli_process.h"
#include "file_helpers.h"

#include <QDir>
#include <QMap>
#include <QProcess>
#include <QScopeGuard>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <QTest>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

// tarvelo-cli import contracts into a council whose disk has only a little room left. However
// the import ends, the settings file keeps every key with values never lower than before, the
// message says the disk is full, and once there is room again `check` finds the data whole:
// no id handed out twice.

#ifdef Q_OS_UNIX
namespace {

QByteArray contracts(int first, int count)
{
    QByteArray csv = "NRCON,DATACON,NUME,RATA,NRRATE,DATARATA1,DATAPEN1\n";
    for (int n = first; n < first + count; ++n)
        csv += QByteArray::number(n) + ",03.04.2018,TITULAR " + QByteArray::number(n) +
               ",320,25,01.10.2018,01.11.2018\n";
    return csv;
}

// "SECTION/KEY" to value, from the settings file's text.
QMap<QString, QString> settingsOf(const QString &path)
{
    QMap<QString, QString> keys;
    QString section;
    for (QString line : QString::fromLatin1(readFile(path)).split(QLatin1Char('\n'))) {
        line = line.trimmed();
        if (line.startsWith(QLatin1Char('[')))
            section = line.mid(1, line.indexOf(QLatin1Char(']')) - 1).toUpper();
        else if (line.contains(QLatin1Char('=')))
            keys.insert(section + QLatin1Char('/') + line.section(QLatin1Char('='), 0, 0).toUpper(),
                        line.section(QLatin1Char('='), 1));
    }
    return keys;
}

} // namespace
#endif

class CliFullDiskTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void importOnAFullDiskKeepsTheCounters_data()
    {
        QTest::addColumn<qint64>("freeBytes");
        QTest::newRow("no room") << qint64(0);
        QTest::newRow("16 KiB") << qint64(16 * 1024);
        QTest::newRow("64 KiB") << qint64(64 * 1024);
    }

    void importOnAFullDiskKeepsTheCounters()
    {
#ifdef Q_OS_UNIX
        if (geteuid() != 0)
            QSKIP("Needs root to mount a small tmpfs.");
        QFETCH(qint64, freeBytes);
        QTemporaryDir dir;
        const QString mount = dir.filePath(QStringLiteral("disc"));
        QVERIFY(QDir().mkpath(mount));
        QCOMPARE(
            QProcess::execute(QStringLiteral("mount"),
                              {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                               QStringLiteral("size=4m"), QStringLiteral("tmpfs"), mount}),
            0);
        const auto unmount =
            qScopeGuard([&] { QProcess::execute(QStringLiteral("umount"), {mount}); });
        const QString data = mount + QStringLiteral("/Data");
        QVERIFY(QDir().mkpath(data));
        writeFile(dir.filePath(QStringLiteral("seed.csv")), contracts(1, 5));
        writeFile(dir.filePath(QStringLiteral("import.csv")), contracts(100, 50));

        CliRun run =
            RunCli({QStringLiteral("import"), QStringLiteral("contracts"),
                    dir.filePath(QStringLiteral("seed.csv")), QStringLiteral("--data"), data},
                   dir);
        QVERIFY2(run.exitCode == 0, qPrintable(run.out + run.err));
        const QMap<QString, QString> before = settingsOf(data + QStringLiteral("/TVLO.set"));
        QVERIFY(before.contains(QStringLiteral("INDEX/IDCON")));

        // Everything but `freeBytes` taken by another file.
        const QString filler = mount + QStringLiteral("/filler");
        {
            QFile file(filler);
            QVERIFY(file.open(QIODevice::WriteOnly));
            const QByteArray block(4096, '\0');
            while (QStorageInfo(mount).bytesAvailable() > freeBytes &&
                   file.write(block) == block.size() && file.flush()) {
            }
        }

        run = RunCli({QStringLiteral("import"), QStringLiteral("contracts"),
                      dir.filePath(QStringLiteral("import.csv")), QStringLiteral("--data"), data},
                     dir);
        QVERIFY(run.finished);
        if (run.exitCode != 0) {
            QCOMPARE(run.errorLines().size(), 1);
            QVERIFY2(run.err.startsWith(QStringLiteral("Discul este plin: ")), qPrintable(run.err));
        }
        const QMap<QString, QString> after = settingsOf(data + QStringLiteral("/TVLO.set"));
        for (auto it = before.begin(); it != before.end(); ++it) {
            QVERIFY2(after.contains(it.key()), qPrintable(it.key()));
            bool number = false;
            const qint64 old = it.value().toLongLong(&number);
            if (number)
                QVERIFY2(after.value(it.key()).toLongLong() >= old,
                         qPrintable(it.key() + QLatin1Char('=') + after.value(it.key())));
        }

        QVERIFY(QFile::remove(filler));
        // The next start finishes a contract the full disk cut short (its journal says which),
        // then the council is whole.
        run =
            RunCli({QStringLiteral("export"), QStringLiteral("Contract"), QStringLiteral("--data"),
                    data, QStringLiteral("--out"), dir.filePath(QStringLiteral("c.csv"))},
                   dir);
        QVERIFY2(run.exitCode == 0, qPrintable(run.out + run.err));
        run = RunCli({QStringLiteral("check"), QStringLiteral("--data"), data}, dir);
        QVERIFY2(run.exitCode == 0, qPrintable(run.out + run.err));
        QVERIFY2(!run.out.contains(QStringLiteral("apare la")), qPrintable(run.out));
#else
        QSKIP("Needs a tmpfs mount.");
#endif
    }
};

QTEST_GUILESS_MAIN(CliFullDiskTest)
#include "full_disk_test.moc"
