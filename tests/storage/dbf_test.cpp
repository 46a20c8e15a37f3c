#include "amount_compare.h"
#include "core/clock.h"
#include "core/storage_error.h"
#include "file_helpers.h"
#include "formats/dbf/dbf_header.h"
#include "formats/dbf/dbf_table.h"
#include "platform/file_lock.h"
#include "storage/tables.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>
#include <memory>

namespace {

// A table as another dBase program writes it: `level7` selects the 48-byte descriptors.
QByteArray foreignTable(bool level7, const QList<QByteArray> &records)
{
    struct Field
    {
        QByteArray name;
        char type;
        int length;
        int decimals;
    };
    const QList<Field> fields = {
        {"IDCON", 'N', 10, 0}, {"NUME", 'C', 50, 0}, {"ARHIVAT", 'L', 1, 0}, {"RATA", 'N', 10, 0}};
    const int fixed = level7 ? 68 : 32;
    const int descriptor = level7 ? 48 : 32;
    QByteArray header(fixed + descriptor * fields.size() + 1, '\0');
    header[0] = char(level7 ? 0x04 : 0x03);
    qToLittleEndian<quint32>(quint32(records.size()), header.data() + 4);
    qToLittleEndian<quint16>(quint16(header.size()), header.data() + 8);
    qToLittleEndian<quint16>(quint16(1 + 10 + 50 + 1 + 10), header.data() + 10);
    int position = fixed;
    for (const Field &field : fields) {
        std::copy(field.name.begin(), field.name.end(), header.begin() + position);
        const int typeAt = level7 ? 32 : 11;
        const int lengthAt = level7 ? 33 : 16;
        header[position + typeAt] = field.type;
        header[position + lengthAt] = char(field.length);
        header[position + lengthAt + 1] = char(field.decimals);
        position += descriptor;
    }
    header[position] = 0x0D;
    QByteArray file = header;
    for (const QByteArray &record : records)
        file += record;
    return file + '\x1A';
}

QByteArray foreignRecord(int id, const QByteArray &name, int amount, bool deleted = false)
{
    return (deleted ? QByteArray("*") : QByteArray(" ")) +
           QByteArray::number(id).rightJustified(10, ' ') + name.leftJustified(50, ' ') + "T" +
           QByteArray::number(amount).rightJustified(10, ' ');
}

Contract sampleContract(qint64 id)
{
    Contract c;
    c.IDCON = id;
    c.NRCON = 123456789012;
    c.DATACON = DayNumber(41351);
    c.NRRATE = 25;
    c.ACTIV = QStringLiteral("DA");
    c.NUME = QStringLiteral("POPESCU ŞTEFAN \"ŢUŢU\"");
    c.CNP = QStringLiteral("1800101123456");
    c.SUPRAFT = 1234.5678;
    c.RATA = Amount(1500);
    c.MONEDA = QStringLiteral("LEI");
    c.TIPRATA = QStringLiteral("AN");
    c.DATARATA1 = DayNumber(41400);
    c.DATAPEN1 = DayNumber(41430);
    c.OBS = QString(300, QLatin1Char('x'));
    return c;
}

} // namespace

class DbfTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
    }

    void createsTheExactColumns()
    {
        Table<Installment> rate(DataSource::folder(m_dir->path()));
        rate.create();
        const QByteArray bytes = readFile(rate.path());
        QCOMPARE(quint8(bytes[0]), quint8(0x03));
        QCOMPARE(quint8(bytes[29]), quint8(0xC8)); // Windows-1250
        const DbfHeader header = DbfTable(rate.path()).header();
        QCOMPARE(header.fields().size(), 10);
        QCOMPARE(header.fields()[0].name, QByteArray("IDCON"));
        QCOMPARE(header.fields()[9].name, QByteArray("PENALREST"));
        QCOMPARE(header.fields()[3].length, 6);
        QCOMPARE(header.recordLength(), 1 + 10 + 10 + 6 + 6 + 6 + 6 + 10 + 10 + 10 + 10);
        QCOMPARE(header.recordCount(), 0);
        QCOMPARE(bytes.size(), header.headerLength() + 1); // the end-of-file mark
    }

    // Bytes 1..3 of the header are the date of the last write: the run's clock's day, for each
    // kind of write, and the system's once no clock is held.
    void writesStampTheRunsDay()
    {
        auto stampOf = [](const QString &path) {
            const QByteArray bytes = readFile(path);
            return QDate(1900 + quint8(bytes[1]), quint8(bytes[2]), quint8(bytes[3]));
        };
        Table<Contract> contracts(DataSource::folder(m_dir->path()));
        FixedClock clock(QDateTime(QDate(2031, 2, 3), QTime(10, 0)));
        {
            const DbfStampClock stamp(clock);
            contracts.create();
            QCOMPARE(stampOf(contracts.path()), QDate(2031, 2, 3));
            clock.set(QDateTime(QDate(2031, 2, 4), QTime(10, 0)));
            contracts.insert({sampleContract(1), sampleContract(2)});
            QCOMPARE(stampOf(contracts.path()), QDate(2031, 2, 4));
            clock.set(QDateTime(QDate(2031, 2, 5), QTime(10, 0)));
            contracts.remove([](const Contract &row) { return row.IDCON == 1; });
            contracts.pack();
            QCOMPARE(stampOf(contracts.path()), QDate(2031, 2, 5));
        }
        contracts.insert(sampleContract(3));
        QCOMPARE(stampOf(contracts.path()), QDate::currentDate());
    }

    void rowsRoundTrip()
    {
        Table<Contract> contracts(DataSource::folder(m_dir->path()));
        contracts.create();
        contracts.insert({sampleContract(1), sampleContract(2)});
        const QList<Contract> rows = contracts.select();
        QCOMPARE(rows.size(), 2);
        const Contract &back = rows[1];
        QCOMPARE(back.IDCON, 2);
        QCOMPARE(back.NRCON, 123456789012);
        QCOMPARE(back.NUME, QStringLiteral("POPESCU ŞTEFAN \"ŢUŢU\""));
        QCOMPARE(back.SUPRAFT, 1234.5678);
        QCOMPARE(back.DATACON, DayNumber(41351));
        QCOMPARE(back.StopPen, kNoStopDate);
        QCOMPARE(back.OBS.size(), 240); // cut to the column width
        QCOMPARE(back.ROL, QString());

        Table<LogEntry> log(DataSource::folder(m_dir->path()));
        log.create();
        LogEntry entry;
        entry.IDLOG = 7;
        entry.DATAL = QDate(2026, 12, 16);
        entry.ACTIUNE = QStringLiteral("x");
        log.insert(entry);
        QCOMPARE(log.select().constFirst().DATAL, QDate(2026, 12, 16));
    }

    void negativeAndDecimalNumbers()
    {
        Table<InflationRate> inflation(DataSource::folder(m_dir->path()));
        inflation.create();
        InflationRate row;
        row.IDINF = 1;
        row.VALOARE = -0.6;
        inflation.insert(row);
        row.VALOARE = 256.1;
        inflation.insert(row);
        const QList<InflationRate> rows = inflation.select();
        QCOMPARE(rows[0].VALOARE, -0.6);
        QCOMPARE(rows[1].VALOARE, 256.1);
        QVERIFY(readFile(inflation.path()).contains(" -0.60"));
    }

    void valueTooWideIsRefusedAndNothingIsWritten()
    {
        Table<Installment> rate(DataSource::folder(m_dir->path()));
        rate.create();
        const QByteArray before = readFile(rate.path());
        Installment row;
        row.RATAINI = Amount(12345678901); // eleven digits in a ten-wide column
        QVERIFY_THROWS_EXCEPTION(StorageError, rate.insert(row));
        QCOMPARE(readFile(rate.path()), before);
    }

    void updateDeleteCountAndPack()
    {
        Table<Installment> rate(DataSource::folder(m_dir->path()));
        rate.create();
        QList<Installment> rows;
        for (int i = 1; i <= 6; ++i) {
            Installment row;
            row.IDCON = i % 2 ? 1 : 2;
            row.IDRATA = i;
            row.RATACALC = Amount(100 * i);
            rows.append(row);
        }
        rate.insert(rows);
        QCOMPARE(rate.update([](const Installment &r) { return r.IDCON == 1; },
                             [](Installment &r) { r.ACHITAT = Amount(r.RATACALC.value() / 2); }),
                 3);
        QCOMPARE(rate.remove([](const Installment &r) { return r.IDRATA == 3; }), 1);
        QCOMPARE(rate.count(), 5);
        QCOMPARE(rate.count([](const Installment &r) { return r.ACHITAT > Amount(0); }), 2);

        const qint64 sizeBefore = QFileInfo(rate.path()).size();
        rate.pack();
        QCOMPARE(QFileInfo(rate.path()).size(),
                 sizeBefore - DbfTable(rate.path()).header().recordLength());
        QCOMPARE(DbfTable(rate.path()).header().recordCount(), 5);

        const QList<Installment> ordered = rate.select(
            {}, [](const Installment &a, const Installment &b) { return a.RATACALC > b.RATACALC; });
        QList<qint64> ids;
        for (const Installment &r : ordered)
            ids.append(r.IDRATA);
        QCOMPARE(ids, (QList<qint64>{6, 5, 4, 2, 1}));
        QCOMPARE(ordered.constLast().ACHITAT, 50);
    }

    void packRefusesATableInUse()
    {
        Table<Installment> rate(DataSource::folder(m_dir->path()));
        rate.create();
        LockedFile holder;
        QVERIFY(holder.open(rate.path(), QIODevice::ReadOnly, LockKind::Shared));
        try {
            rate.pack();
            QFAIL("pack went ahead on a table in use");
        } catch (const StorageError &error) {
            QVERIFY(error.message().contains(QStringLiteral("folosit")));
            QVERIFY(error.message().contains(QDir::toNativeSeparators(rate.path())));
        }
    }

    void fileNamesMatchWithoutCase()
    {
        Table<LogEntry>(DataSource::folder(m_dir->path())).create();
        QVERIFY(QFile::rename(m_dir->filePath(QStringLiteral("LOG.DBF")),
                              m_dir->filePath(QStringLiteral("log.dbf"))));
        // The name the folder gives back: "log.dbf", or on a system whose names ignore case
        // whichever spelling it kept.
        const QStringList named = QDir(m_dir->path())
                                      .entryList(QDir::Files)
                                      .filter(QStringLiteral("log.dbf"), Qt::CaseInsensitive);
        QCOMPARE(named.size(), 1);
        const Table<LogEntry> log(DataSource::folder(m_dir->path()));
        QVERIFY(log.exists());
        QCOMPARE(log.path(), m_dir->filePath(named.constFirst()));
        LogEntry entry;
        entry.IDLOG = 1;
        log.insert(entry);
        QCOMPARE(log.count(), 1);
        // Written into that file, not into a second one under the table's own spelling.
        QCOMPARE(QDir(m_dir->path())
                     .entryList(QDir::Files)
                     .filter(QStringLiteral("log.dbf"), Qt::CaseInsensitive),
                 named);
    }

    void readsTablesOfOtherDbasePrograms_data()
    {
        QTest::addColumn<bool>("level7");
        QTest::newRow("dBase III/IV header") << false;
        QTest::newRow("level 7 header") << true;
    }
    void readsTablesOfOtherDbasePrograms()
    {
        QFETCH(bool, level7);
        const QString path = m_dir->filePath(QStringLiteral("Contract.DBF"));
        writeFile(path, foreignTable(level7, {foreignRecord(5, "IONESCU \xC3", 900),
                                              foreignRecord(6, "STERS", 1, true),
                                              foreignRecord(7, "VASILE", 1200)}));
        const Table<Contract> contracts(DataSource::folder(m_dir->path()));
        QList<Contract> rows = contracts.select();
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows[0].NUME, QStringLiteral("IONESCU Ă"));
        QCOMPARE(rows[1].RATA, 1200);
        QCOMPARE(rows[1].StopPen, kNoStopDate); // a column the file lacks keeps its default

        // Writing keeps the foreign layout: the unknown logical column stays as it was.
        contracts.update([](const Contract &c) { return c.IDCON == 7; },
                         [](Contract &c) { c.RATA = Amount(1300); });
        contracts.insert(sampleContract(8));
        rows = contracts.select();
        QCOMPARE(rows.size(), 3);
        QCOMPARE(rows[1].RATA, 1300);
        QCOMPARE(rows[2].NUME, sampleContract(8).NUME);
        QVERIFY(readFile(path).contains("VASILE"));
    }

    void damagedFilesGiveAClearError_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        const QByteArray good =
            foreignTable(false, {foreignRecord(1, "A", 1), foreignRecord(2, "B", 2)});
        QByteArray countBeyond = good;
        qToLittleEndian<quint32>(5, countBeyond.data() + 4);
        QByteArray headerBeyond = good;
        qToLittleEndian<quint16>(60000, headerBeyond.data() + 8);
        QByteArray unknownType = good;
        unknownType[32 + 11] = 'Z';
        QByteArray noTerminator = good;
        noTerminator[32 + 4 * 32] = 'X';
        QByteArray shortRecord = good;
        qToLittleEndian<quint16>(20, shortRecord.data() + 10);

        QTest::newRow("empty file") << QByteArray();
        QTest::newRow("shorter than a header") << good.left(20);
        QTest::newRow("header cut short") << good.left(100);
        QTest::newRow("record count beyond the file") << countBeyond;
        QTest::newRow("header length beyond the file") << headerBeyond;
        QTest::newRow("unknown field type") << unknownType;
        QTest::newRow("no end of the field list") << noTerminator;
        QTest::newRow("record shorter than its fields") << shortRecord;
        QTest::newRow("garbage") << QByteArray(777, '\xA5');
    }
    void damagedFilesGiveAClearError()
    {
        QFETCH(QByteArray, bytes);
        const QString path = m_dir->filePath(QStringLiteral("Contract.DBF"));
        writeFile(path, bytes);
        const Table<Contract> contracts(DataSource::folder(m_dir->path()));
        for (int operation = 0; operation < 3; ++operation) {
            try {
                if (operation == 0)
                    contracts.select();
                else if (operation == 1)
                    contracts.insert(sampleContract(1));
                else
                    contracts.remove({});
                QFAIL("a damaged table was used");
            } catch (const StorageError &error) {
                QVERIFY2(error.message().contains(path), qPrintable(error.message()));
            }
        }
        QCOMPARE(readFile(path), bytes); // nothing was written into it
    }

    void detachIndex()
    {
        const QString table = m_dir->filePath(QStringLiteral("Rate.DBF"));
        const QString index = m_dir->filePath(QStringLiteral("Rate.MDX"));
        QByteArray bytes = foreignTable(false, {foreignRecord(1, "A", 1)});
        bytes[28] = 1;
        writeFile(table, bytes);
        writeFile(index, "index");
        DetachIndex(table);
        const QByteArray after = readFile(table);
        QCOMPARE(after[28], '\0');
        QCOMPARE(after.size(), bytes.size());
        QVERIFY(!QFileInfo::exists(index));

        DetachIndex(table); // no index left: not an error
        DetachIndex(m_dir->filePath(QStringLiteral("Missing.dbf")));
        QVERIFY(!QFileInfo::exists(m_dir->filePath(QStringLiteral("Missing.dbf"))));
    }

private:
    std::unique_ptr<QTemporaryDir> m_dir;
};

QTEST_GUILESS_MAIN(DbfTest)
#include "dbf_test.moc"
