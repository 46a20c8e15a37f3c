#include "platform/single_instance.h"

#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <QUuid>

#include <memory>

// One running copy per user: the second copy finds the first, asks it to come forward and is
// told to end; once the first is gone the next copy runs again.
class SingleInstanceTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void secondCopyRaisesTheFirst()
    {
        const QString key = SingleInstanceKey(QStringLiteral("TarveloTest-") +
                                              QUuid::createUuid().toString(QUuid::Id128));
        auto first = std::make_unique<SingleInstance>(key);
        QVERIFY(!first->anotherIsRunning());
        QSignalSpy raised(first.get(), &SingleInstance::raiseRequested);

        // The second copy asks from a thread of its own, as from another process: it waits for
        // the first to answer, which needs this thread's event loop.
        bool found = false;
        std::unique_ptr<QThread> second(QThread::create([&key, &found] {
            SingleInstance copy(key);
            found = copy.anotherIsRunning();
        }));
        second->start();
        QVERIFY(raised.wait(10000));
        QVERIFY(second->wait(10000));
        QVERIFY(found);
        QCOMPARE(raised.count(), 1);

        first.reset();
        SingleInstance third(key);
        QVERIFY(!third.anotherIsRunning());
    }

    void keyDiffersByProgramAndStaysTheSame()
    {
        QCOMPARE(SingleInstanceKey(QStringLiteral("Tarvelo")),
                 SingleInstanceKey(QStringLiteral("Tarvelo")));
        QVERIFY(SingleInstanceKey(QStringLiteral("Tarvelo")) !=
                SingleInstanceKey(QStringLiteral("Pirelo")));
    }
};

QTEST_GUILESS_MAIN(SingleInstanceTest)
#include "single_instance_test.moc"
