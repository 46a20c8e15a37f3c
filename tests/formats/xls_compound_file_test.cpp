#include "formats/xls/binary.h"
#include "formats/xls/compound_file.h"

#include <QTest>

using namespace xls;

// The container on its own: streams on both sides of the mini-stream limit, an empty one,
// and one large enough to need FAT sectors listed outside the header.
class XlsCompoundFileTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void streamsSurviveRoundTrip_data();
    void streamsSurviveRoundTrip();
};

void XlsCompoundFileTest::streamsSurviveRoundTrip_data()
{
    QTest::addColumn<int>("size");
    QTest::newRow("empty") << 0;
    QTest::newRow("one byte") << 1;
    QTest::newRow("last mini size") << 4095;
    QTest::newRow("first sector size") << 4096;
    QTest::newRow("odd size") << 70001;
    QTest::newRow("past the header FAT list") << 9 * 1024 * 1024;
}

void XlsCompoundFileTest::streamsSurviveRoundTrip()
{
    QFETCH(int, size);
    QByteArray data(size, '\0');
    for (int i = 0; i < size; ++i)
        data[i] = char(i * 7 + i / 511);
    CompoundFile file;
    file.setStream(QStringLiteral("Workbook"), data);
    file.setStream(QStringLiteral("\x05SummaryInformation"), QByteArray(300, 'a'));
    file.setStream(QStringLiteral("Ole"), QByteArray(20, 'o'));
    const QByteArray bytes = file.toBytes();
    QCOMPARE(bytes.size() % 512, 0);
    QCOMPARE(u32(bytes, 0x48) > 0, size > 7 * 1024 * 1024); // DIFAT sectors only when needed

    QString error;
    const auto again = CompoundFile::fromBytes(bytes, &error);
    QVERIFY2(again, qPrintable(error));
    QVERIFY(again->stream(QStringLiteral("WORKBOOK")));
    QVERIFY(*again->stream(QStringLiteral("Workbook")) == data);
    QCOMPARE(*again->stream(QStringLiteral("\x05SummaryInformation")), QByteArray(300, 'a'));
    QCOMPARE(*again->stream(QStringLiteral("Ole")), QByteArray(20, 'o'));
    QVERIFY(!again->stream(QStringLiteral("Book")));
    // Written again, the file comes out the same.
    QVERIFY(again->toBytes() == bytes);
}

QTEST_APPLESS_MAIN(XlsCompoundFileTest)
#include "xls_compound_file_test.moc"
