#include "storage/server/server_connection.h"
#include "test_data_source.h"

#include <QTest>
#include <clocale>

// A server that cannot be used is told apart by what libpq knows of the failure (whether a
// password was needed or used, the SQLSTATE the server sent), never by the words of its
// message: a cluster whose messages are in German, and a libpq speaking German, must give the
// same reasons as English ones.
class ServerLoginTest : public QObject
{
    Q_OBJECT

    static constexpr const char *kGermanLocale = "de_DE.UTF-8";

    static void setServerLanguage(const QString &locale)
    {
        ServerConnection &admin =
            ServerConnection::forSource(TestServerUri(QStringLiteral("postgres")));
        admin.exec(QStringLiteral("ALTER SYSTEM SET lc_messages = '%1'").arg(locale).toUtf8());
        admin.exec("SELECT pg_reload_conf()");
        // The postmaster reads its configuration again when it gets to it; a new session shows
        // when it has.
        const QString uri = TestServerUri(QStringLiteral("postgres"));
        for (int attempt = 0; attempt < 200; ++attempt) {
            ServerConnection::forget(uri);
            if (ServerConnection::forSource(uri).exec("SHOW lc_messages").text(0, 0) == locale)
                return;
            QTest::qWait(25);
        }
        QFAIL("the cluster did not take the new lc_messages");
    }

private Q_SLOTS:
    void refusedServerIsToldByItsReason_data()
    {
        QTest::addColumn<QString>("language"); // "en" or "de"
        QTest::addColumn<QString>("server");
        QTest::addColumn<int>("kind");
        const QString wrongPassword =
            TestServerUri(QStringLiteral("postgres"), TestServerRefusedRole()) +
            QStringLiteral("&password=nu-este-parola");
        const QString noPassword =
            TestServerUri(QStringLiteral("postgres"), TestServerRefusedRole());
        const QString noRole =
            TestServerUri(QStringLiteral("postgres"), QStringLiteral("nimeni_cu_acest_nume"));
        const QString noDatabase = TestServerUri(QStringLiteral("tarvelo_nu_exista"));
        const QString noServer = QStringLiteral("postgresql://tarvelo@/postgres?host=%1/nu_exista")
                                     .arg(TestServerSocketDir());
        for (const char *language : {"en", "de"}) {
            const auto row = [&](const char *name) -> QTestData & {
                return QTest::addRow("%s: %s", language, name) << QString::fromLatin1(language);
            };
            row("wrong password") << wrongPassword << int(ServerError::Kind::LoginRefused);
            row("password needed, none given")
                << noPassword << int(ServerError::Kind::LoginRefused);
            row("no such role") << noRole << int(ServerError::Kind::LoginRefused);
            row("no such database") << noDatabase << int(ServerError::Kind::NoDatabase);
            row("no server at that address") << noServer << int(ServerError::Kind::Unreachable);
        }
    }

    void refusedServerIsToldByItsReason()
    {
        QFETCH(QString, language);
        QFETCH(QString, server);
        QFETCH(int, kind);

        const bool german = language == QLatin1String("de");
        if (german) {
            if (!std::setlocale(LC_MESSAGES, kGermanLocale))
                QSKIP("the de_DE.UTF-8 locale is not installed (tools/install_dependencies.sh "
                      "makes it)");
            setServerLanguage(QString::fromLatin1(kGermanLocale));
        }
        const auto restore = qScopeGuard([german] {
            if (!german)
                return;
            std::setlocale(LC_MESSAGES, "C.UTF-8");
            setServerLanguage(QStringLiteral("C.UTF-8"));
        });

        try {
            ServerConnection::forget(server);
            ServerConnection::forSource(server).exec("SELECT 1");
            QFAIL("the server was used");
        } catch (const ServerError &error) {
            QCOMPARE(int(error.kind()), kind);
            // The clerk still reads the server's own words after ours.
            QVERIFY2(error.message().contains(QStringLiteral("Detalii: ")),
                     qPrintable(error.message()));
        }
    }
};

QTEST_GUILESS_MAIN(ServerLoginTest)
#include "server_login_test.moc"
