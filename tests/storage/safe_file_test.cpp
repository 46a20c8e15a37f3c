#include "admin/administration.h"
#include "core/storage_error.h"
#include "file_helpers.h"
#include "formats/archive/archive.h"
#include "formats/dbf/dbf_table.h"
#include "formats/ini/ini_file.h"
#include "formats/xls/template_filler.h"
#include "platform/file_lock.h"
#include "platform/machine_paths.h"
#include "platform/safe_file.h"
#include "scripted_feedback.h"
#include "startup/startup_steps.h"
#include "storage/settings.h"
#include "storage/tables.h"

#include <QDir>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <cstring>
#include <memory>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

// Every writer of a file that replaces another, made to fail the way a full (or broken) disk
// fails it: in a write, at the flush, at the sync. The old file must stay byte for byte as it
// was, nothing may be left beside it, and the message must say in Romanian that the disk is
// full. Then the same on a real filesystem too small for the data, where the system can mount
// one.

namespace {

using Stage = SafeFile::Fault::Stage;

const QList<DbfColumn> kColumns = {DbfColumn::decimal("ID", 10, 0),
                                   DbfColumn::character("NUME", 20)};

const QByteArray kSettings = "[CONST]\r\nLOCALITATE=Comuna Vadu\r\n[INDEX]\r\nIDCON=41\r\n"
                             "IDRATA=977\r\nIDCHIT=12\r\nNRCHIT=12\r\nIDP=30\r\nIDINF=40\r\n"
                             "IDLOG=88\r\n";

const QStringList kCounters = {QStringLiteral("IDCON"),  QStringLiteral("IDRATA"),
                               QStringLiteral("IDCHIT"), QStringLiteral("NRCHIT"),
                               QStringLiteral("IDP"),    QStringLiteral("IDINF"),
                               QStringLiteral("IDLOG")};

void appendRecords(DbfTable &table, int count, int first)
{
    table.append(count, [first](const DbfHeader &, qsizetype i, char *bytes) {
        const QByteArray record =
            " " + QByteArray::number(first + i).rightJustified(10, ' ') + "TITULAR          ";
        std::memcpy(bytes, record.constData(), size_t(record.size()));
    });
}

QStringList entries(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                                  QDir::Name);
}

// Sets the fault for the life of the object.
struct FaultScope
{
    explicit FaultScope(SafeFile::Fault fault) { SafeFile::setFault(fault); }
    ~FaultScope() { SafeFile::setFault(std::nullopt); }
};

// The file a writer kind replaces, made with its old content in `dir`.
QString makeOldFile(const QString &kind, const QDir &dir)
{
    if (kind == QLatin1String("settings")) {
        writeFile(dir.filePath(QStringLiteral("TVLO.set")), kSettings);
        return dir.filePath(QStringLiteral("TVLO.set"));
    }
    if (kind.startsWith(QLatin1String("dbf"))) {
        const QString path = dir.filePath(QStringLiteral("CONTRACT.DBF"));
        DbfTable::create(path, kColumns);
        DbfTable table(path);
        appendRecords(table, 5, 1);
        // Two deleted records, so that a pack has something to drop.
        table.modify({}, [](char *record) {
            const bool drop = QByteArray(record + 1, 10).trimmed().toInt() % 2 == 0;
            if (drop)
                record[0] = DbfHeader::kDeletedFlag;
            return drop;
        });
        return path;
    }
    if (kind == QLatin1String("template")) {
        writeFile(dir.filePath(QStringLiteral("ModelChitanta.rtf")),
                  "{\\rtf1\\ansi editat de primarie\\par}");
        return dir.filePath(QStringLiteral("ModelChitanta.rtf"));
    }
    if (kind == QLatin1String("archive")) {
        writeFile(dir.filePath(QStringLiteral("in/Contract.DBF")), QByteArray(3000, 'c'));
        writeFile(dir.filePath(QStringLiteral("in/Rate.DBF")), QByteArray(5000, 'r'));
        writeFile(dir.filePath(QStringLiteral("copie.tvl")), "arhiva veche");
        return dir.filePath(QStringLiteral("copie.tvl"));
    }
    writeFile(dir.filePath(QStringLiteral("Rap1.xls")), "raportul de ieri");
    return dir.filePath(QStringLiteral("Rap1.xls"));
}

// Runs the writer of `kind` over the file; the message it fails with, or empty.
QString runWriter(const QString &kind, const QString &path)
{
    const QDir dir = QFileInfo(path).absoluteDir();
    try {
        if (kind == QLatin1String("settings")) {
            DataSettings(DataSource::folder(dir.path())).NextId(QStringLiteral("IDCON"));
        } else if (kind == QLatin1String("dbf create")) {
            DbfTable::create(path, {DbfColumn::character("ALTA", 5)});
        } else if (kind == QLatin1String("dbf pack")) {
            DbfTable(path).pack();
        } else if (kind == QLatin1String("dbf new column")) {
            DbfTable(path).addColumn(DbfColumn::decimal("STOPPEN", 6, 0),
                                     [](const DbfField &field, char *bytes) {
                                         std::memcpy(bytes + field.offset, " 99999", 6);
                                     });
        } else if (kind == QLatin1String("dbf append")) {
            DbfTable table(path);
            appendRecords(table, 3, 100);
        } else if (kind == QLatin1String("template")) {
            ScriptedFeedback feedback;
            if (!RestoreTemplate(dir.path(), ReportTemplate::Receipt, feedback))
                return feedback.questions().isEmpty() ? QStringLiteral("?")
                                                      : feedback.questions().last().text;
        } else if (kind == QLatin1String("archive")) {
            return CompressFiles(path, {dir.filePath(QStringLiteral("in/Contract.DBF")),
                                        dir.filePath(QStringLiteral("in/Rate.DBF"))});
        } else {
            return WriteReportFile(path, QByteArray(4000, 'x'));
        }
    } catch (const StorageError &error) {
        return error.message();
    }
    return {};
}

} // namespace

Q_DECLARE_METATYPE(Stage)

class SafeFileTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cleanup() { SafeFile::setFault(std::nullopt); }

    void failedWriteLeavesOldFileWhole_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<Stage>("stage");
        QTest::addColumn<qint64>("afterBytes");
        QTest::addColumn<bool>("diskFull");
        for (const char *kind : {"settings", "dbf create", "dbf pack", "dbf new column",
                                 "dbf append", "template", "archive", "report"}) {
            const QString name = QString::fromLatin1(kind);
            QTest::addRow("%s, first write", kind) << name << Stage::Write << qint64(0) << true;
            QTest::addRow("%s, a later write", kind) << name << Stage::Write << qint64(40) << true;
            // A table grows in place: no copy aside to flush or sync.
            if (QByteArray(kind) == "dbf append")
                continue;
            QTest::addRow("%s, flush", kind) << name << Stage::Flush << qint64(0) << true;
            QTest::addRow("%s, sync", kind) << name << Stage::Sync << qint64(0) << true;
        }
        QTest::newRow("settings, broken disk")
            << QStringLiteral("settings") << Stage::Sync << qint64(0) << false;
        QTest::newRow("dbf append, broken disk")
            << QStringLiteral("dbf append") << Stage::Write << qint64(40) << false;
    }

    void failedWriteLeavesOldFileWhole()
    {
        QFETCH(QString, kind);
        QFETCH(Stage, stage);
        QFETCH(qint64, afterBytes);
        QFETCH(bool, diskFull);
        QTemporaryDir dir;
        const QString path = makeOldFile(kind, QDir(dir.path()));
        const QByteArray before = readFile(path);
        QVERIFY(!before.isEmpty());
        const QStringList filesBefore = entries(dir.path());

        QString message;
        {
            const FaultScope fault({stage, afterBytes, diskFull});
            message = runWriter(kind, path);
        }

        QCOMPARE(readFile(path), before);
        QCOMPARE(entries(dir.path()), filesBefore);
        const QString full =
            QStringLiteral("Discul este plin: %1").arg(QDir::toNativeSeparators(path));
        if (diskFull && kind == QLatin1String("report")) {
            // The report writer gives its callers the reason; they say what they were writing.
            QCOMPARE(message, full);
        } else if (diskFull) {
            QVERIFY2(message.startsWith(full + QStringLiteral(". Nu pot ")), qPrintable(message));
        } else {
            QVERIFY2(!message.isEmpty() && !message.contains(QStringLiteral("Discul este plin")),
                     qPrintable(message));
            QVERIFY2(message.contains(QDir::toNativeSeparators(path)), qPrintable(message));
        }
        QVERIFY2(!message.contains(QStringLiteral("Unknown error")) &&
                     !message.contains(QStringLiteral("canceled")),
                 qPrintable(message));

        // Without the fault the same writer goes through and changes the file.
        QCOMPARE(runWriter(kind, path), QString());
        QVERIFY(readFile(path) != before);
    }

    // A file replaced while our own handle holds it open and locked (a pack, a settings write):
    // the path then gives the new bytes and nothing is left beside it. Windows will not rename
    // over an open file, so there the held handle itself must see the new bytes and keep its
    // lock.
    void replacesAFileItsWriterHoldsOpen()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("TABEL.DBF"));
        writeFile(path, QByteArray(5000, 'v'));
        const QStringList filesBefore = entries(dir.path());
        LockedFile held;
        QVERIFY2(held.open(path, QIODevice::ReadWrite, LockKind::Exclusive),
                 qPrintable(held.errorString()));

        const QByteArray shorter = "continut nou";
        SafeFile saved(path, &held.file());
        QVERIFY(saved.open());
        QCOMPARE(saved.write(shorter), shorter.size());
        QVERIFY2(saved.commit(), qPrintable(saved.errorString()));

        QCOMPARE(readFile(path), shorter);
        QCOMPARE(entries(dir.path()), filesBefore);
#ifdef Q_OS_WIN
        QVERIFY(held.file().seek(0));
        QCOMPARE(held.file().readAll(), shorter);
        QVERIFY(IsFileLockedElsewhere(path));
#endif
    }

    // A settings write never drops a key the file holds: here a program that ignores the lock
    // adds a counter while ours is being stepped, and the step refuses to write over it.
    void settingsWriteRefusesToLoseAKey()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("TVLO.set"));
        writeFile(path, kSettings);
        const QByteArray foreign = kSettings + "IDNOU=5\r\n";
        QString message;
        try {
            IniFile(path).update(QStringLiteral("INDEX"), QStringLiteral("IDCON"),
                                 [&](const std::optional<QString> &) {
                                     QFile file(path);
                                     if (file.open(QIODevice::WriteOnly))
                                         file.write(foreign);
                                     return QStringLiteral("42");
                                 });
        } catch (const StorageError &error) {
            message = error.message();
        }
        QCOMPARE(message, QStringLiteral("Nu pot scrie setarile in %1: ar disparea cheia "
                                         "[INDEX] IDNOU")
                              .arg(path));
        QCOMPARE(readFile(path), foreign);
    }

    // A real filesystem with no room left: counters drawn and rows appended until it is full.
    // Every counter must survive with a value never lower than before, and every table must
    // still read with a record count that its size holds.
    void fullFilesystemKeepsEveryCounter()
    {
#ifdef Q_OS_UNIX
        if (geteuid() != 0)
            QSKIP("Needs root to mount a small tmpfs.");
        QTemporaryDir dir;
        const QString mount = dir.filePath(QStringLiteral("mic"));
        QVERIFY(QDir().mkpath(mount));
        QCOMPARE(
            QProcess::execute(QStringLiteral("mount"),
                              {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                               QStringLiteral("size=128k"), QStringLiteral("tmpfs"), mount}),
            0);
        const auto unmount =
            qScopeGuard([&] { QProcess::execute(QStringLiteral("umount"), {mount}); });

        CreateMissingTables(DataSource::fromText(mount));
        const DataSettings settings(DataSource::fromText(mount));
        for (const QString &key : kCounters)
            settings.SetCounter(key, QStringLiteral("100"));
        QMap<QString, qint64> last;
        for (const QString &key : kCounters)
            last[key] = 100;

        QString message;
        const Table<Installment> rates(DataSource::fromText(mount));
        for (int step = 0; step < 100000 && message.isEmpty(); ++step) {
            try {
                for (const QString &key : kCounters)
                    last[key] = settings.NextId(key) + 1;
                Installment row;
                row.IDCON = last[QStringLiteral("IDCON")] - 1;
                row.IDRATA = last[QStringLiteral("IDRATA")] - 1;
                rates.insert(QList<Installment>(20, row));
            } catch (const StorageError &error) {
                message = error.message();
            }
        }
        QVERIFY2(message.startsWith(QStringLiteral("Discul este plin: ")), qPrintable(message));

        for (const QString &key : kCounters) {
            const QString value = settings.PeekCounter(key);
            QVERIFY2(!value.isEmpty(), qPrintable(key));
            QVERIFY2(value.toLongLong() >= last[key], qPrintable(key + QLatin1Char('=') + value));
        }
        for (const QString &name : DatabaseFiles()) {
            const QString table = ResolveNoCase(mount, name);
            if (!QFileInfo::exists(table) ||
                !name.endsWith(QStringLiteral(".DBF"), Qt::CaseInsensitive))
                continue;
            try {
                const DbfHeader header = DbfTable(table).header();
                QVERIFY(QFileInfo(table).size() >=
                        header.headerLength() + header.recordCount() * header.recordLength());
            } catch (const StorageError &error) {
                QFAIL(qPrintable(error.message()));
            }
        }
        // The counters go on from where they were once there is room again.
        QFile::remove(ResolveNoCase(mount, Installment::definition().fileName));
        QCOMPARE(settings.NextId(QStringLiteral("IDCON")), last[QStringLiteral("IDCON")]);
#else
        QSKIP("Needs a tmpfs mount.");
#endif
    }
};

QTEST_GUILESS_MAIN(SafeFileTest)
#include "safe_file_test.moc"
