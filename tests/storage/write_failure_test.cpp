#include "core/storage_error.h"
#include "fail_device.h"
#include "file_helpers.h"
#include "formats/dbf/dbf_table.h"
#include "formats/ini/ini_file.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <cstring>
#include <limits>
#include <memory>

// Writes of table and settings files that fail part of the way through, at several byte counts.
// A file that is replaced (create, pack, a new column, a settings write) must stay byte for byte
// as it was with nothing left beside it; a table changed in place (append, update) must report
// the failure and never count a record that did not reach the file.

namespace {

constexpr qint64 kNoLimit = std::numeric_limits<qint64>::max();

const QList<DbfColumn> kColumns = {DbfColumn::decimal("ID", 10, 0),
                                   DbfColumn::character("NUME", 20)};

QByteArray record(qint64 id, const QByteArray &name, bool deleted = false)
{
    return (deleted ? QByteArray("*") : QByteArray(" ")) +
           QByteArray::number(id).rightJustified(10, ' ') + name.leftJustified(20, ' ');
}

void appendRecords(DbfTable &table, const QList<QByteArray> &records)
{
    table.append(records.size(), [&](const DbfHeader &, qsizetype i, char *bytes) {
        std::copy(records[i].begin(), records[i].end(), bytes);
    });
}

// The live records in file order, as stored.
QList<QByteArray> liveRecords(const QString &path)
{
    QList<QByteArray> result;
    int length = 0;
    DbfTable(path).scan([&](const DbfHeader &header) { length = header.recordLength(); },
                        [&](const char *bytes) {
                            result.append(QByteArray(bytes, length));
                            return true;
                        });
    return result;
}

QStringList entries(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                                  QDir::Name);
}

// Where in an operation's output a write is made to fail, given the bytes the whole operation
// writes.
enum class FailPoint { Start, InHeader, Middle, LastByte, Nowhere };

qint64 failAfter(FailPoint point, qint64 total)
{
    switch (point) {
    case FailPoint::Start:
        return 0;
    case FailPoint::InHeader:
        return 10;
    case FailPoint::Middle:
        return total / 2;
    case FailPoint::LastByte:
        return total - 1;
    case FailPoint::Nowhere:
        break;
    }
    return total;
}

} // namespace

Q_DECLARE_METATYPE(FailPoint)

class WriteFailureTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;

    QString path(const QString &name) const { return m_dir->filePath(name); }

    // A table of five records, two of them deleted, so that a pack has something to drop.
    void makeTable(const QString &file)
    {
        DbfTable::create(file, kColumns);
        DbfTable table(file);
        appendRecords(table, {record(1, "ION"), record(2, "ANA", true), record(3, "DAN"),
                              record(4, "EMA", true), record(5, "RADU")});
    }

    // Runs a replacing operation on the table at `file` through `filter`.
    static void replace(const QString &operation, const QString &file, const WriteFilter &filter)
    {
        DbfTable table(file);
        table.setWriteFilter(filter);
        if (operation == QLatin1String("create")) {
            DbfTable::create(file, {DbfColumn::character("ALTA", 5)}, filter);
        } else if (operation == QLatin1String("pack")) {
            table.pack();
        } else {
            table.addColumn(DbfColumn::decimal("STOPPEN", 6, 0),
                            [](const DbfField &field, char *bytes) {
                                std::memcpy(bytes + field.offset, " 99999", 6);
                            });
        }
    }

    // How many bytes `operation` writes in all, measured on a copy.
    qint64 bytesWritten(const QString &operation, const QString &file)
    {
        const QString copy = path(QStringLiteral("measure.dbf"));
        QFile::remove(copy);
        if (!QFile::copy(file, copy))
            return -1;
        qint64 total = -1;
        replace(operation, copy, [&total](QIODevice &target) -> std::unique_ptr<QIODevice> {
            // Measured when the writer is done with the device, that is, when it is dropped.
            struct Counting : FailDevice
            {
                Counting(QIODevice &target, qint64 &total)
                    : FailDevice(target, kNoLimit), m_total(total)
                {
                }
                ~Counting() override { m_total = writtenBytes(); }
                qint64 &m_total;
            };
            return std::make_unique<Counting>(target, total);
        });
        QFile::remove(copy);
        return total;
    }

private Q_SLOTS:
    void init() { m_dir = std::make_unique<QTemporaryDir>(); }

    void replacedTableStaysWhole_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<FailPoint>("point");
        for (const char *operation : {"create", "pack", "addColumn"}) {
            QTest::addRow("%s, nothing written", operation) << operation << FailPoint::Start;
            QTest::addRow("%s, in the header", operation) << operation << FailPoint::InHeader;
            QTest::addRow("%s, in the middle", operation) << operation << FailPoint::Middle;
            QTest::addRow("%s, at the last byte", operation) << operation << FailPoint::LastByte;
            QTest::addRow("%s, no failure", operation) << operation << FailPoint::Nowhere;
        }
    }

    void replacedTableStaysWhole()
    {
        QFETCH(QString, operation);
        QFETCH(FailPoint, point);
        const QString file = path(QStringLiteral("CONTRACT.DBF"));
        makeTable(file);
        const qint64 total = bytesWritten(operation, file);
        QVERIFY(total > 20);
        const QByteArray before = readFile(file);
        const QStringList filesBefore = entries(m_dir->path());

        const qint64 limit = failAfter(point, total);
        QString message;
        try {
            replace(operation, file, FailDevice::filter(limit));
        } catch (const StorageError &error) {
            message = error.message();
        }

        if (point == FailPoint::Nowhere) {
            QVERIFY2(message.isEmpty(), qPrintable(message));
            QVERIFY(readFile(file) != before);
            return;
        }
        QVERIFY2(message.contains(QStringLiteral("Nu pot scrie tabela ") +
                                  QDir::toNativeSeparators(file)),
                 qPrintable(message));
        QVERIFY2(message.contains(FailDevice::kErrorText), qPrintable(message));
        QCOMPARE(readFile(file), before);
        QCOMPARE(entries(m_dir->path()), filesBefore);
        // The table is still the one it was, and usable.
        QCOMPARE(liveRecords(file).size(), 3);
    }

    // Bytes of one append of two records to a table of three: the records (2 x 31), the end
    // marker, then the date and count in the header (7).
    void failedAppendCountsNoHalfRecord_data()
    {
        QTest::addColumn<qint64>("limit");
        QTest::addColumn<bool>("fails");
        const qint64 length = 31;
        QTest::newRow("nothing written") << qint64(0) << true;
        QTest::newRow("half of the first record") << length / 2 << true;
        QTest::newRow("half of the second record") << length + length / 2 << true;
        QTest::newRow("records without the end marker") << 2 * length << true;
        QTest::newRow("all but the header") << 2 * length + 1 << true;
        QTest::newRow("header date without the count") << 2 * length + 1 + 3 << true;
        QTest::newRow("no failure") << 2 * length + 1 + 7 << false;
    }

    void failedAppendCountsNoHalfRecord()
    {
        QFETCH(qint64, limit);
        QFETCH(bool, fails);
        const QString file = path(QStringLiteral("RATE.DBF"));
        DbfTable::create(file, kColumns);
        DbfTable table(file);
        const QList<QByteArray> old = {record(1, "ION"), record(2, "ANA"), record(3, "DAN")};
        appendRecords(table, old);
        QCOMPARE(table.header().recordLength(), 31);
        const QByteArray before = readFile(file);

        table.setWriteFilter(FailDevice::filter(limit));
        QString message;
        try {
            appendRecords(table, {record(4, "EMA"), record(5, "RADU")});
        } catch (const StorageError &error) {
            message = error.message();
        }
        table.setWriteFilter({});

        if (!fails) {
            QVERIFY2(message.isEmpty(), qPrintable(message));
            QCOMPARE(table.header().recordCount(), 5);
            return;
        }
        QVERIFY2(message.contains(QDir::toNativeSeparators(file)), qPrintable(message));
        QVERIFY2(message.contains(FailDevice::kErrorText), qPrintable(message));
        // The count still says three, so whatever part of the new records reached the file is
        // not read; the old records and the header's count are untouched.
        const QByteArray after = readFile(file);
        QCOMPARE(table.header().recordCount(), 3);
        QCOMPARE(liveRecords(file), old);
        QCOMPARE(after.mid(4, 4), before.mid(4, 4));
        QCOMPARE(after.left(before.size() - 1).mid(8), before.left(before.size() - 1).mid(8));

        // The next append writes over the leftovers.
        appendRecords(table, {record(6, "IOANA")});
        QCOMPARE(liveRecords(file), old + QList<QByteArray>{record(6, "IOANA")});
    }

    // An update of all three records writes them as one span (3 x 31 bytes), then the date.
    void failedUpdateIsReported_data()
    {
        QTest::addColumn<qint64>("limit");
        const qint64 length = 31;
        QTest::newRow("nothing written") << qint64(0);
        QTest::newRow("half of the first record") << length / 2;
        QTest::newRow("two records") << 2 * length;
        QTest::newRow("records without the header date") << 3 * length;
    }

    void failedUpdateIsReported()
    {
        QFETCH(qint64, limit);
        const QString file = path(QStringLiteral("CHITANTE.DBF"));
        const QString copy = path(QStringLiteral("changed.dbf"));
        DbfTable::create(file, kColumns);
        {
            DbfTable table(file);
            appendRecords(table, {record(1, "ION"), record(2, "ANA"), record(3, "DAN")});
        }
        QVERIFY(QFile::copy(file, copy));
        const auto rename = [](char *bytes) {
            std::memcpy(bytes + 11, "SCHIMBAT", 8);
            return true;
        };
        QCOMPARE(DbfTable(copy).modify({}, rename), 3);
        const QByteArray before = readFile(file);
        const QByteArray changed = readFile(copy);
        const int dataStart = DbfTable(file).header().headerLength();

        DbfTable table(file);
        table.setWriteFilter(FailDevice::filter(limit));
        QString message;
        try {
            table.modify({}, rename);
        } catch (const StorageError &error) {
            message = error.message();
        }
        QVERIFY2(message.contains(QDir::toNativeSeparators(file)), qPrintable(message));
        QVERIFY2(message.contains(FailDevice::kErrorText), qPrintable(message));

        // In place, without a copy aside: the bytes before the failure are the new ones, every
        // byte after it is as it was, and the header is untouched.
        const QByteArray after = readFile(file);
        QCOMPARE(after.size(), before.size());
        QCOMPARE(after.left(dataStart), before.left(dataStart));
        QCOMPARE(after.mid(dataStart, limit), changed.mid(dataStart, limit));
        QCOMPARE(after.mid(dataStart + limit), before.mid(dataStart + limit));
    }

    void settingsFileStaysWhole_data()
    {
        QTest::addColumn<FailPoint>("point");
        QTest::newRow("nothing written") << FailPoint::Start;
        QTest::newRow("in the first line") << FailPoint::InHeader;
        QTest::newRow("in the middle") << FailPoint::Middle;
        QTest::newRow("at the last byte") << FailPoint::LastByte;
    }

    void settingsFileStaysWhole()
    {
        QFETCH(FailPoint, point);
        const QString file = path(QStringLiteral("TVLO.set"));
        const QByteArray text = "[CONST]\r\nLOCALITATE=Comuna Vadu\r\n[INDEX]\r\nIDCON=41\r\n"
                                "IDRATA=977\r\n";
        writeFile(file, text);
        // Drawing a counter writes the file whole again with IDCON=42: as many bytes as now.
        const qint64 total = text.size();
        const QStringList filesBefore = entries(m_dir->path());

        IniFile settings(file);
        settings.setWriteFilter(FailDevice::filter(failAfter(point, total)));
        QString message;
        try {
            settings.update(QStringLiteral("INDEX"), QStringLiteral("IDCON"),
                            [](const std::optional<QString> &) { return QStringLiteral("42"); });
        } catch (const StorageError &error) {
            message = error.message();
        }
        QCOMPARE(message, QStringLiteral("Nu pot scrie setarile in %1: %2")
                              .arg(QDir::toNativeSeparators(file), FailDevice::kErrorText));
        QCOMPARE(readFile(file), text);
        QCOMPARE(entries(m_dir->path()), filesBefore);
        QCOMPARE(IniFile(file)
                     .read(QStringLiteral("INDEX"), QStringLiteral("IDCON"))
                     .value_or(QString()),
                 QStringLiteral("41"));

        // The same write with room for all of it goes through.
        settings.setWriteFilter(FailDevice::filter(total));
        settings.write(QStringLiteral("INDEX"), QStringLiteral("IDCON"), QStringLiteral("42"));
        QCOMPARE(readFile(file), QByteArray(text).replace("IDCON=41", "IDCON=42"));
    }
};

QTEST_GUILESS_MAIN(WriteFailureTest)
#include "write_failure_test.moc"
