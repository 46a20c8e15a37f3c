#include "storage/data_source.h"

#include <QTest>

// Which backend a text names is decided once, by DataSource::fromText; the value then answers
// without looking at the text again.
class DataSourceTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void textNamesAFolderOrAServer_data();
    void textNamesAFolderOrAServer();
    void aServerIsShownWithoutItsPassword_data();
    void aServerIsShownWithoutItsPassword();
};

void DataSourceTest::textNamesAFolderOrAServer_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("server");
    QTest::newRow("folder") << "/srv/primarie/Data" << false;
    QTest::newRow("windows folder") << "C:/Tarvelo/Data" << false;
    QTest::newRow("share") << "//server/share/Data" << false;
    QTest::newRow("folder with an equals sign") << "/srv/a=b" << false;
    QTest::newRow("uri") << "postgresql://ion@srv/tarvelo" << true;
    QTest::newRow("short uri, any case") << "Postgres://srv/tarvelo" << true;
    QTest::newRow("service") << "service=tarvelo" << true;
    QTest::newRow("keywords, spaced") << "  host=srv dbname=tarvelo" << true;
}

void DataSourceTest::textNamesAFolderOrAServer()
{
    QFETCH(QString, text);
    QFETCH(bool, server);
    const DataSource source = DataSource::fromText(text);
    QCOMPARE(source.isServer(), server);
    QCOMPARE(source.isFolder(), !server);
    QCOMPARE(source.folderPath(), server ? QString() : text);
    QCOMPARE(source.connectionText(), server ? text.trimmed() : QString());
    QCOMPARE(source, server ? DataSource::server(text) : DataSource::folder(text));
    QVERIFY(!(DataSource::folder(text) == DataSource::server(text)));
}

void DataSourceTest::aServerIsShownWithoutItsPassword_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");
    QTest::newRow("uri user and password") << "postgresql://ion:secret@srv:5433/tarvelo"
                                           << "postgresql://ion@srv:5433/tarvelo";
    QTest::newRow("uri parameter") << "postgresql://srv/tarvelo?user=ion&password=secret"
                                   << "postgresql://srv/tarvelo?user=ion&password=***";
    QTest::newRow("keyword") << "host=srv password=secret dbname=t"
                             << "host=srv password=*** dbname=t";
    QTest::newRow("quoted keyword") << "host=srv password='a b\\' c' dbname=t"
                                    << "host=srv password=*** dbname=t";
    QTest::newRow("no password") << "service=tarvelo"
                                 << "service=tarvelo";
}

void DataSourceTest::aServerIsShownWithoutItsPassword()
{
    QFETCH(QString, text);
    QFETCH(QString, shown);
    QCOMPARE(DataSource::server(text).displayName(), shown);
    QVERIFY(!DataSource::server(text).displayName().contains(QLatin1String("secret")));
    // A folder is shown as it is, whatever its name holds.
    QCOMPARE(DataSource::folder(QStringLiteral("/a/password=x")).displayName(),
             QStringLiteral("/a/password=x"));
}

QTEST_GUILESS_MAIN(DataSourceTest)
#include "data_source_test.moc"
