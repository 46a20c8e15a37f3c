#include "file_helpers.h"
#include "storage/settings.h"
#include "storage/tables.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>

namespace {

constexpr int kPerProcess = 500;

// How often the two writers must at least take turns. Released together, they switch a
// hundred to a thousand times in 1000 steps, even on a busy two-core machine; a run where
// one of them started late or finished before the other began switches once or not at all.
constexpr int kMinSwitches = 20;

// Starts two workers, waits until both are set up, releases them together and waits for
// both to end. Gives their outputs, or nothing when one of them failed.
QList<QByteArray> runTwoWorkers(const QString &mode, const QString &dataDir)
{
    QProcess first;
    QProcess second;
    const QList<QProcess *> workers = {&first, &second};
    for (int i = 0; i < workers.size(); ++i)
        workers[i]->start(QStringLiteral(STORAGE_WORKER),
                          {mode, dataDir, QString::number(kPerProcess), QString::number(i + 1)});
    for (QProcess *worker : workers) {
        while (!worker->canReadLine()) {
            if (!worker->waitForReadyRead(60000)) {
                qWarning() << "worker not ready:" << worker->readAllStandardError();
                return {};
            }
        }
        if (worker->readLine().trimmed() != "ready")
            return {};
    }
    // Without an event loop a write stays in QProcess's buffer until we wait on it; waiting
    // for the first worker to finish would hold the second one back the whole time.
    for (QProcess *worker : workers)
        worker->write("g");
    for (QProcess *worker : workers) {
        if (!worker->waitForBytesWritten(60000))
            return {};
        worker->closeWriteChannel();
    }
    QList<QByteArray> outputs;
    for (QProcess *worker : workers) {
        if (!worker->waitForFinished(300000) || worker->exitCode() != 0) {
            qWarning() << worker->readAllStandardError();
            return {};
        }
        // A console stream ends its lines with "\r\n" on Windows.
        outputs.append(worker->readAllStandardOutput().replace("\r\n", "\n"));
    }
    return outputs;
}

// How many times the writer changes from one entry to the next.
int switches(const QList<int> &writers)
{
    int result = 0;
    for (int i = 1; i < writers.size(); ++i)
        result += writers[i] != writers[i - 1];
    return result;
}

// Debian's dbfread, a dBase reader we did not write, reads the payments table as it lies on
// disk: every record up to the end marker, whatever the header claims, and the header's own
// figures beside them. A record it cannot parse makes it fail.
const char *kReader = R"(
import dbfread, json, sys
path = sys.argv[1]
table = dbfread.DBF(path, encoding='cp1250', load=False)
rows = [[r['IDCHIT'], r['IDRATA'], r['NRCHIT'], r['SUMA'], r['DOCJUS']] for r in table]
with open(path, 'rb') as f:
    data = f.read()
print(json.dumps({
    'count': table.header.numrecords,
    'headerLength': table.header.headerlen,
    'recordLength': table.header.recordlen,
    'size': len(data),
    'last': data[-1],
    'deleted': sum(1 for _ in table.deleted),
    'rows': rows,
}))
)";

QJsonObject readIndependently(const QString &path)
{
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral("-c"), QString::fromLatin1(kReader), path});
    if (!python.waitForFinished(60000) || python.exitCode() != 0) {
        qWarning() << python.readAllStandardError();
        return {};
    }
    return QJsonDocument::fromJson(python.readAllStandardOutput()).object();
}

} // namespace

class ConcurrencyTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void twoProcessesNeverGetTheSameIdentifier()
    {
        QTemporaryDir dir;
        const QList<QByteArray> outputs = runTwoWorkers(QStringLiteral("counters"), dir.path());
        QCOMPARE(outputs.size(), 2);
        QSet<QByteArray> ids;
        QList<int> owner(2 * kPerProcess + 1, 0);
        int drawn = 0;
        for (int writer = 1; writer <= 2; ++writer) {
            for (const QByteArray &line : outputs[writer - 1].split('\n')) {
                if (line.isEmpty())
                    continue;
                ++drawn;
                ids.insert(line);
                const int id = line.toInt();
                if (id >= 1 && id <= 2 * kPerProcess)
                    owner[id] = writer;
            }
        }
        QCOMPARE(drawn, 2 * kPerProcess);
        QCOMPARE(ids.size(), 2 * kPerProcess);
        for (int id = 1; id <= 2 * kPerProcess; ++id)
            QVERIFY(ids.contains(QByteArray::number(id)));

        // The ids in the order they were handed out show the two processes taking turns.
        owner.removeFirst();
        const int turns = switches(owner);
        qInfo("counter draws switched process %d times", turns);
        QVERIFY2(turns >= kMinSwitches, qPrintable(QString::number(turns)));
    }

    void twoProcessesAppendingLoseNoRow()
    {
        QTemporaryDir dir;
        const Table<PaymentLine> table(DataSource::folder(dir.path()));
        table.create();
        QCOMPARE(runTwoWorkers(QStringLiteral("append"), dir.path()).size(), 2);
        const QList<PaymentLine> rows = table.select();
        QCOMPARE(rows.size(), 2 * kPerProcess);
        QList<Amount> amounts;
        for (const PaymentLine &row : rows) {
            QCOMPARE(row.DOCJUS, QStringLiteral("Chitanta"));
            QCOMPARE(row.SUMA, Amount(row.IDCHIT * 100000 + row.NRCHIT));
            amounts.append(row.SUMA);
        }
        std::sort(amounts.begin(), amounts.end());
        QVERIFY(std::adjacent_find(amounts.begin(), amounts.end()) == amounts.end());

        // The same file through a reader of its own: the header counts exactly the records
        // that are there, none is deleted or torn, and the file ends right after them.
        SKIP_WITHOUT_PYTHON();
        const QJsonObject file = readIndependently(table.path());
        QVERIFY(!file.isEmpty());
        const QJsonArray records = file[QStringLiteral("rows")].toArray();
        QCOMPARE(records.size(), 2 * kPerProcess);
        QCOMPARE(file[QStringLiteral("count")].toInt(), 2 * kPerProcess);
        QCOMPARE(file[QStringLiteral("deleted")].toInt(), 0);
        QCOMPARE(file[QStringLiteral("size")].toInt(),
                 file[QStringLiteral("headerLength")].toInt() +
                     2 * kPerProcess * file[QStringLiteral("recordLength")].toInt() + 1);
        QCOMPARE(file[QStringLiteral("last")].toInt(), 0x1A);

        // Each writer's rows are all there in the order it wrote them, each with an id drawn
        // after its previous one; together the ids are 1..N, each once, and the counter
        // stands just past them.
        QList<int> writers;
        QSet<int> ids;
        int nextStep[3] = {0, 0, 0};
        int lastId[3] = {0, 0, 0};
        for (const QJsonValue &value : records) {
            const QJsonArray record = value.toArray();
            const int writer = record[0].toInt();
            const int id = record[1].toInt();
            const int step = record[2].toInt();
            QVERIFY2(writer == 1 || writer == 2, qPrintable(QString::number(writer)));
            QCOMPARE(step, nextStep[writer]);
            QCOMPARE(record[3].toInt(), writer * 100000 + step);
            QCOMPARE(record[4].toString(), QStringLiteral("Chitanta"));
            QVERIFY2(id > lastId[writer],
                     qPrintable(QStringLiteral("%1 after %2").arg(id).arg(lastId[writer])));
            ++nextStep[writer];
            lastId[writer] = id;
            ids.insert(id);
            writers.append(writer);
        }
        QCOMPARE(nextStep[1], kPerProcess);
        QCOMPARE(nextStep[2], kPerProcess);
        QCOMPARE(ids.size(), 2 * kPerProcess);
        for (int id = 1; id <= 2 * kPerProcess; ++id)
            QVERIFY2(ids.contains(id), qPrintable(QString::number(id)));
        QCOMPARE(DataSettings(DataSource::folder(dir.path())).PeekCounter(QStringLiteral("IDRATA")),
                 QString::number(2 * kPerProcess + 1));

        // The file order shows the two writers taking turns.
        const int turns = switches(writers);
        qInfo("appends switched writer %d times", turns);
        QVERIFY2(turns >= kMinSwitches, qPrintable(QString::number(turns)));
    }
};

QTEST_GUILESS_MAIN(ConcurrencyTest)
#include "concurrency_test.moc"
