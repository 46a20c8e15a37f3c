#include "formats/dbf/record_map.h"
#include "storage/tables.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

namespace {

constexpr int kContracts = 5;
constexpr int kRounds = 4;

// One line per row, in IDRATA order, for comparing what two reads found.
QStringList described(QList<Installment> rows)
{
    std::sort(rows.begin(), rows.end(),
              [](const Installment &a, const Installment &b) { return a.IDRATA < b.IDRATA; });
    QStringList lines;
    for (const Installment &row : rows)
        lines.append(QStringLiteral("%1/%2 ini %3 calc %4")
                         .arg(row.IDCON)
                         .arg(row.IDRATA)
                         .arg(row.RATAINI.value())
                         .arg(row.RATACALC.value()));
    return lines;
}

// What a pass over the whole table finds for one contract: the truth a keyed read must give.
QStringList scanned(const Table<Installment> &rate, qint64 contract)
{
    return described(rate.select([contract](const Installment &r) { return r.IDCON == contract; }));
}

QStringList keyed(const Table<Installment> &rate, qint64 contract)
{
    return described(rate.selectByKey(&Installment::IDCON, contract));
}

int buildsOf(const Table<Installment> &rate)
{
    SharedRecordMap &shared = RecordMapOf(rate.path(), "IDCON");
    std::lock_guard lock(shared.mutex);
    return shared.map.builds();
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool runEditor(const QString &dataDir, const QStringList &change)
{
    QProcess editor;
    editor.start(QStringLiteral(TABLE_EDITOR), QStringList{dataDir} + change);
    if (!editor.waitForFinished(60000) || editor.exitStatus() != QProcess::NormalExit ||
        editor.exitCode() != 0) {
        qWarning() << change << editor.readAllStandardError();
        return false;
    }
    return true;
}

} // namespace

class RecordMapTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        const Table<Installment> rate(DataSource::folder(m_dir->path()));
        rate.create();
        // The contracts' rows interleave, as installments written over the years do; one
        // row of contract 3 is already deleted.
        QList<Installment> rows;
        for (int round = 0; round < kRounds; ++round) {
            for (int contract = 1; contract <= kContracts; ++contract) {
                Installment row;
                row.IDCON = contract;
                row.IDRATA = round * 10 + contract;
                row.NRRATA = round + 1;
                row.RATAINI = Amount(1000 * contract + round);
                rows.append(row);
            }
        }
        rate.insert(rows);
        QCOMPARE(rate.remove([](const Installment &r) { return r.IDRATA == 13; }), 1);
        QVERIFY(QFile::copy(rate.path(), m_dir->filePath(QStringLiteral("older.dbf"))));
    }

    // Reading one contract through the map gives what a pass over the table gives, deleted
    // rows left out, and the map is built once, not on every read.
    void keyedReadsFindWhatAScanFinds()
    {
        const Table<Installment> rate(DataSource::folder(m_dir->path()));
        const int before = buildsOf(rate);
        for (int contract = 0; contract <= kContracts + 1; ++contract)
            QCOMPARE(keyed(rate, contract), scanned(rate, contract));
        QCOMPARE(keyed(rate, 3).size(), kRounds - 1);
        QCOMPARE(buildsOf(rate), before + 1);

        // Our own appends and changes are followed, not rebuilt from.
        Installment added;
        added.IDCON = 2;
        added.IDRATA = 99;
        rate.insert(added);
        QCOMPARE(rate.updateByKey(
                     &Installment::IDCON, 2, [](const Installment &r) { return r.NRRATA == 1; },
                     [](Installment &r) { r.RATACALC = Amount(7); }),
                 1);
        QCOMPARE(rate.removeByKey(&Installment::IDCON, 4), kRounds);
        for (int contract = 0; contract <= kContracts + 1; ++contract)
            QCOMPARE(keyed(rate, contract), scanned(rate, contract));
        QVERIFY(keyed(rate, 4).isEmpty());
        QCOMPARE(keyed(rate, 2).size(), kRounds + 1);
        QCOMPARE(buildsOf(rate), before + 1);
    }

    // Another process changes the table between two reads of ours; the next read sees the
    // change, catching up with appends and starting again when records moved.
    void anotherProcessesChangesAreSeen_data()
    {
        QTest::addColumn<QList<QStringList>>("changes");
        QTest::addColumn<bool>("rebuilt");
        const auto change = [](std::initializer_list<const char *> words) {
            QStringList list;
            for (const char *word : words)
                list.append(QString::fromLatin1(word));
            return list;
        };
        QTest::newRow("rows of a known contract appended")
            << QList<QStringList>{change({"append", "2", "3"})} << false;
        QTest::newRow("a new contract appended")
            << QList<QStringList>{change({"append", "7", "2"})} << false;
        QTest::newRow("a contract deleted") << QList<QStringList>{change({"delete", "3"})} << false;
        QTest::newRow("updated in place")
            << QList<QStringList>{change({"update", "4", "777"})} << false;
        QTest::newRow("the last row updated in place")
            << QList<QStringList>{change({"update", "5", "12"})} << true;
        QTest::newRow("packed into a new file")
            << QList<QStringList>{change({"delete", "1"}), change({"pack"})} << true;
        QTest::newRow("packed in place")
            << QList<QStringList>{change({"delete", "1"}), change({"packInPlace"})} << true;
        // The count comes back to what the map knew: only the moved last row shows it.
        QTest::newRow("packed in place, then as many rows appended")
            << QList<QStringList>{change({"delete", "1"}), change({"packInPlace"}),
                                  change({"append", "6", "5"})}
            << true;
        QTest::newRow("an older copy put back")
            << QList<QStringList>{change({"append", "2", "3"}), change({"replace", "older"})}
            << true;
    }

    void anotherProcessesChangesAreSeen()
    {
        QFETCH(QList<QStringList>, changes);
        QFETCH(bool, rebuilt);
        const Table<Installment> rate(DataSource::folder(m_dir->path()));
        for (int contract = 1; contract <= kContracts; ++contract)
            QCOMPARE(keyed(rate, contract), scanned(rate, contract));
        const int before = buildsOf(rate);

        for (QStringList change : changes) {
            if (change.constFirst() == QStringLiteral("replace"))
                change[1] = m_dir->filePath(QStringLiteral("older.dbf"));
            QVERIFY(runEditor(m_dir->path(), change));
        }
        for (int contract = 0; contract <= kContracts + 2; ++contract)
            QCOMPARE(keyed(rate, contract), scanned(rate, contract));
        QCOMPARE(buildsOf(rate) > before, rebuilt);

        // Changes through the map land on the right rows after the other process's change.
        rate.updateByKey(&Installment::IDCON, 2, {},
                         [](Installment &r) { r.RATACALC = Amount(42); });
        rate.removeByKey(&Installment::IDCON, 5);
        for (const Installment &row : rate.select()) {
            QVERIFY(row.IDCON != 5);
            QCOMPARE(row.RATACALC == Amount(42), row.IDCON == 2);
        }
    }

    // Records rewritten in place with the count, the date and the last row as they were (here
    // two contracts' numbers swapped by another program): the first row read that holds
    // another key shows the map stale, and the read is done again from a new map.
    void aRowOfAnotherKeyRebuildsTheMap()
    {
        const Table<Installment> rate(DataSource::folder(m_dir->path()));
        const QStringList first = keyed(rate, 1);
        const QStringList second = keyed(rate, 2);
        const int before = buildsOf(rate);

        QFile file(rate.path());
        QVERIFY(file.open(QIODevice::ReadWrite));
        QByteArray bytes = file.readAll();
        QString why;
        const auto header = DbfHeader::parse(bytes, bytes.size(), &why);
        QVERIFY2(header, qPrintable(why));
        const DbfField &idcon = header->fields()[header->fieldIndex("IDCON")];
        for (qint64 i = 0; i < header->recordCount(); ++i) {
            char *field =
                bytes.data() + header->headerLength() + i * header->recordLength() + idcon.offset;
            const QByteArray value = QByteArray(field, idcon.length).trimmed();
            const char *swapped = value == "1" ? "2" : value == "2" ? "1" : nullptr;
            if (swapped)
                field[idcon.length - 1] = swapped[0];
        }
        QVERIFY(bytes != readFile(rate.path()));
        QVERIFY(file.seek(0));
        QCOMPARE(file.write(bytes), bytes.size());
        file.close();

        QCOMPARE(keyed(rate, 1), scanned(rate, 1));
        QCOMPARE(keyed(rate, 2), scanned(rate, 2));
        QCOMPARE(keyed(rate, 1).size(), second.size());
        QCOMPARE(keyed(rate, 2).size(), first.size());
        QCOMPARE(buildsOf(rate), before + 1);
    }

private:
    std::unique_ptr<QTemporaryDir> m_dir;
};

QTEST_GUILESS_MAIN(RecordMapTest)
#include "record_map_test.moc"
