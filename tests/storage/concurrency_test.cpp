#include "storage/tables.h"

#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

namespace {

constexpr int kPerProcess = 500;

// Starts two workers at once and waits for both.
QList<QByteArray> runTwoWorkers(const QString &mode, const QString &dataDir)
{
    QList<QByteArray> outputs;
    QProcess first;
    QProcess second;
    first.start(QStringLiteral(STORAGE_WORKER), {mode, dataDir, QString::number(kPerProcess), QStringLiteral("1")});
    second.start(QStringLiteral(STORAGE_WORKER), {mode, dataDir, QString::number(kPerProcess), QStringLiteral("2")});
    for (QProcess *worker : {&first, &second}) {
        if (!worker->waitForFinished(300000) || worker->exitCode() != 0) {
            qWarning() << worker->readAllStandardError();
            return {};
        }
        outputs.append(worker->readAllStandardOutput());
    }
    return outputs;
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
        int drawn = 0;
        for (const QByteArray &output : outputs) {
            for (const QByteArray &line : output.split('\n')) {
                if (line.isEmpty())
                    continue;
                ++drawn;
                ids.insert(line);
            }
        }
        QCOMPARE(drawn, 2 * kPerProcess);
        QCOMPARE(ids.size(), 2 * kPerProcess);
        for (int id = 1; id <= 2 * kPerProcess; ++id)
            QVERIFY(ids.contains(QByteArray::number(id)));
    }

    void twoProcessesAppendingLoseNoRow()
    {
        QTemporaryDir dir;
        Table<PaymentLine>(dir.path()).create();
        QCOMPARE(runTwoWorkers(QStringLiteral("append"), dir.path()).size(), 2);
        const QList<PaymentLine> rows = Table<PaymentLine>(dir.path()).select();
        QCOMPARE(rows.size(), 2 * kPerProcess);
        QSet<qint64> amounts;
        for (const PaymentLine &row : rows) {
            QCOMPARE(row.DOCJUS, QStringLiteral("Chitanta"));
            QCOMPARE(row.SUMA, row.IDCHIT * 100000 + row.NRCHIT);
            amounts.insert(row.SUMA);
        }
        QCOMPARE(amounts.size(), 2 * kPerProcess);
    }
};

QTEST_GUILESS_MAIN(ConcurrencyTest)
#include "concurrency_test.moc"
