// Choosing a database server in the administration window and starting on it, against the
// test run's PostgreSQL cluster (the test runs only as a CTest test that starts it).

#include "admin/administration.h"
#include "admin/administration_window.h"
#include "local_state.h"
#include "program/main_window.h"
#include "program/program.h"
#include "scripted_feedback.h"
#include "shell/message_box.h"
#include "startup/startup_steps.h"
#include "storage/data_source.h"
#include "storage/server/server_connection.h"
#include "storage/server/server_schema.h"
#include "storage/settings.h"
#include "test_data_source.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

namespace {

// The value of the first cell `sql` answers on `source`.
QString firstCell(const QString &source, const QByteArray &sql)
{
    // forSource gives back a reference to the connection for that source; an answer with no rows
    // gives an empty string instead of reading cell (0, 0).
    const ServerResult result = ServerConnection::forSource(source).exec(sql);
    return result.rows() > 0 ? result.text(0, 0) : QString();
}

// Only tables in the connection's current schema are counted, so tables in other schemas of the
// same database are left out.
int tablesIn(const QString &source)
{
    return firstCell(source, "SELECT count(*) FROM pg_tables WHERE schemaname = current_schema()")
        .toInt();
}

// A new database holding a table of someone else's, with its two rows.
QString databaseWithForeignTable()
{
    // Each call makes a new database, so the foreign table and its rows are all it holds.
    const QString source = CreateTestDatabase();
    ServerConnection &server = ServerConnection::forSource(source);
    server.exec("CREATE TABLE facturi (nr integer, suma numeric(10,2))");
    // Two rows summing to 30.50, the exact count and sum that verifyUntouched checks afterwards.
    server.exec("INSERT INTO facturi VALUES (1, 10.50), (2, 20)");
    return source;
}

// A new database whose tables are those of another version of the program.
QString databaseOfAnotherVersion()
{
    const QString source = CreateTestDatabase();
    ServerConnection &server = ServerConnection::forSource(source);
    // The 99 stored here is the version the refusal has to name, as the "versiunii 99" reason
    // expects.
    server.exec("CREATE TABLE tarvelo_schema (version integer NOT NULL)");
    server.exec("INSERT INTO tarvelo_schema (version) VALUES (99)");
    return source;
}

QString databaseNameOf(const QString &uri)
{
    return uri.section(QLatin1Char('/'), 3).section(QLatin1Char('?'), 0, 0);
}

// The servers a clerk may name that cannot be used, and the words that tell why.
void addRefusedServers()
{
    // Both the storing test and the start test fill their data from here, so the two refuse the
    // same five servers with the same reasons.
    QTest::addColumn<QString>("server"); // one of the names below
    QTest::addColumn<QString>("reason");
    QTest::newRow("unreachable: its socket folder does not exist") << "unreachable"
                                                                   << "nu raspunde";
    QTest::newRow("login refused without a password") << "login refused"
                                                      << "a refuzat conectarea";
    QTest::newRow("no such database") << "no database"
                                      << "nu exista";
    QTest::newRow("a database holding a table of someone else") << "foreign table"
                                                                << "contine deja alte tabele";
    QTest::newRow("tables of another version") << "other version"
                                               << "versiunii 99";
}

QString refusedServer(const QString &name, const QString &folder)
{
    if (name == QLatin1String("unreachable"))
        return QStringLiteral("postgresql://tarvelo@/tarvelo?host=%1/nu_exista").arg(folder);
    if (name == QLatin1String("login refused"))
        return TestServerUri(QStringLiteral("postgres"), TestServerRefusedRole());
    if (name == QLatin1String("no database"))
        return TestServerUri(QStringLiteral("tarvelo_nu_exista"));
    if (name == QLatin1String("foreign table"))
        return databaseWithForeignTable();
    // Every name not matched above, that is "other version", ends up here.
    return databaseOfAnotherVersion();
}

// What a refused server must still hold: the foreign table and its rows, nothing of ours.
void verifyUntouched(const QString &name, const QString &source)
{
    // Only the two rows that create tables have something to check; for the other three the
    // function checks nothing.
    if (name == QLatin1String("foreign table")) {
        // One table in the schema means the program created none of its own next to the foreign
        // one.
        QCOMPARE(tablesIn(source), 1);
        QCOMPARE(firstCell(source, "SELECT count(*) || ' ' || sum(suma) FROM facturi"),
                 QStringLiteral("2 30.50"));
    }
    if (name == QLatin1String("other version")) {
        QCOMPARE(tablesIn(source), 1);
        QCOMPARE(firstCell(source, "SELECT version FROM tarvelo_schema"), QStringLiteral("99"));
    }
}

// A folder that a start would take for a whole network database.
void makeFolderDatabase(const QString &folder)
{
    // Each file that DatabaseFiles lists is created empty; their presence alone is what a start
    // looks for.
    QVERIFY(QDir().mkpath(folder));
    for (const QString &name : DatabaseFiles()) {
        QFile file(folder + QLatin1Char('/') + name);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
}

// Answers each message box of a running program with its first button and keeps its text.
class BoxCloser : public QObject
{
public:
    // It polls every 20 ms because a modal box runs its own event loop, and the timer still fires
    // inside that loop, so the box can be read and closed there.
    BoxCloser()
    {
        m_timer.setInterval(20);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            for (QWidget *widget : QApplication::topLevelWidgets()) {
                // Only visible TErori boxes are handled; every other top-level widget, such as the
                // main window, is skipped.
                auto *box = qobject_cast<TErori *>(widget);
                if (!box || !box->isVisible())
                    continue;
                // Kept as "heading: text" so that a test can match the heading with startsWith, as
                // programStartsOnTheServer does.
                boxes.append(box->heading()->text() + QStringLiteral(": ") + box->text()->text());
                // Rejecting the box ends its loop, and the program carries on past it.
                box->reject();
            }
        });
        m_timer.start();
    }
    QStringList boxes;

private:
    QTimer m_timer;
};

} // namespace

class DatabaseServerTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // The cluster's facts are read before anything is made on it, so that they outlive
        // the dropping of what was made when the process ends.
        QVERIFY(!TestServerSocketDir().isEmpty());
    }

    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        // Each test gets a new ProgramState rooted in its own temporary folder, so machine
        // settings written by one test are gone in the next.
        m_state = std::make_unique<ProgramState>(LocalStateIn(m_dir->path()));
    }

    void serverIsCheckedAndStored()
    {
        const QString source = CreateTestDatabase();
        // A network folder is set first so the test can show that accepting the server clears it.
        machine().WriteMachineSetting(kServerKey, QStringLiteral("/srv/retea"));
        ScriptedFeedback feedback;

        // The blanks around the text are trimmed: the setting stored at the end equals the source
        // without them.
        QVERIFY(UseDatabaseServer(places(), QStringLiteral("  ") + source + QStringLiteral(" "),
                                  feedback));

        QCOMPARE(feedback.questions().size(), 1);
        QCOMPARE(feedback.questions()[0].heading, QStringLiteral("Conectat la server"));
        QCOMPARE(feedback.questions()[0].kind, MessageKind::Information);
        const QString told = feedback.questions()[0].text;
        QVERIFY2(told.contains(QStringLiteral("tabelele programului au fost create")),
                 qPrintable(told));
        QVERIFY(told.endsWith(QStringLiteral("Porniti programul din nou !")));
        QCOMPARE(machine().ReadMachineSetting(kDatabaseServerSetting), source);
        // The server takes the network folder's place.
        QVERIFY(machine().ReadMachineSetting(kServerKey).isEmpty());
        // The first check creates exactly the tables that ServerTableNames lists, and nothing
        // else, in the current schema.
        QCOMPARE(tablesIn(source), ServerTableNames().size());

        // A second check finds the tables and leaves them be.
        DataSettings(DataSource::fromText(source))
            .WriteDataSetting(kConstSection, QStringLiteral("COMUNA"), QStringLiteral("BEIUS"));
        // The second message, at index 1, says the tables are already there instead of saying they
        // were created.
        QVERIFY(UseDatabaseServer(places(), source, feedback));
        QVERIFY(feedback.questions()[1].text.contains(QStringLiteral("contine tabelele")));
        QCOMPARE(DataSettings(DataSource::fromText(source))
                     .ReadDataSetting(kConstSection, QStringLiteral("COMUNA")),
                 QStringLiteral("BEIUS"));
    }

    // A keyword string with quoted values comes back from the machine settings as it was typed.
    void keywordTextIsStoredWhole()
    {
        const QString uri = CreateTestDatabase();
        const QString text =
            QStringLiteral("host='%1' port=%2 user=%3 dbname='%4'")
                .arg(TestServerSocketDir(),
                     uri.section(QStringLiteral("port="), 1).section('&', 0, 0),
                     uri.section(QStringLiteral("//"), 1).section('@', 0, 0), databaseNameOf(uri));
        ScriptedFeedback feedback;
        // If the check fails, the text of the first question is printed; value(0) gives an empty
        // text when no question was asked.
        QVERIFY2(UseDatabaseServer(places(), text, feedback),
                 qPrintable(feedback.questions().value(0).text));
        QCOMPARE(machine().ReadMachineSetting(kDatabaseServerSetting), text);
        // The window's fields read the setting back the same way, with the quotes still in it.
        QCOMPARE(LoadAdministrationFields(places(), {}).databaseServerText, text);
    }

    void refusedServerStoresNothing_data() { addRefusedServers(); }
    void refusedServerStoresNothing()
    {
        QFETCH(QString, server);
        QFETCH(QString, reason);
        // The test's folder is passed so the socket folder of the "unreachable" server lies under
        // this test's temporary directory.
        const QString source = refusedServer(server, m_dir->path());
        // Both keys hold earlier values, and after a refusal they must still hold them unchanged.
        machine().WriteMachineSetting(kDatabaseServerSetting, QStringLiteral("service=inainte"));
        machine().WriteMachineSetting(kServerKey, QStringLiteral("/srv/retea"));
        ScriptedFeedback feedback;

        QVERIFY(!UseDatabaseServer(places(), source, feedback));

        QCOMPARE(feedback.questions().size(), 1);
        QCOMPARE(feedback.questions()[0].heading, QStringLiteral("Conectare server"));
        QCOMPARE(feedback.questions()[0].kind, MessageKind::Error);
        const QString told = feedback.questions()[0].text;
        QVERIFY2(told.contains(reason), qPrintable(told));
        // Each refusal message ends with the line telling the clerk that the setting was not
        // stored.
        QVERIFY(told.endsWith(QStringLiteral("\nSetarea nu a fost memorata.")));
        QCOMPARE(machine().ReadMachineSetting(kDatabaseServerSetting),
                 QStringLiteral("service=inainte"));
        QCOMPARE(machine().ReadMachineSetting(kServerKey), QStringLiteral("/srv/retea"));
        verifyUntouched(server, source);
    }

    // SERVERDB wins over a network folder; the folder field then keeps showing the folder.
    void startWorksOnTheServer()
    {
        const QString source = CreateTestDatabase();
        const QString folder = m_dir->filePath(QStringLiteral("retea"));
        // A complete folder database, so the start's choice of the server cannot come from the
        // folder being unusable.
        makeFolderDatabase(folder);
        machine().WriteMachineSetting(kServerKey, folder);
        machine().WriteMachineSetting(kDatabaseServerSetting, source);

        Places &places = m_state->places;
        // An empty text from DecideNetworkWork means there is no problem to tell the clerk.
        QCOMPARE(DecideNetworkWork(places), QString());

        QCOMPARE(places.dataDir, DataSource::server(source));
        QVERIFY(places.isNetworkWork());
        // On the server, data files are taken from the non-network data directory.
        QCOMPARE(places.dataFilesDir(), places.nonNetworkDataDir);
        QCOMPARE(WorkingModeText(places),
                 QStringLiteral("Lucru pe serverul de baze de date: ") + ServerDisplayName(source));
        // The start itself created the program's tables in the new database.
        QCOMPARE(tablesIn(source), ServerTableNames().size());
        // Stored as "Beius" but expected back as "BEIUS" once the fields are loaded from the
        // server.
        StoreLocality(places.dataDir, {1, 5, QStringLiteral("Beius")});
        const AdministrationFields fields = LoadAdministrationFields(places, {});
        // The folder field still shows the stored folder, even though the work goes to the server.
        QCOMPARE(fields.serverText, folder);
        QCOMPARE(fields.databaseServerText, source);
        QCOMPARE(fields.locality.name, QStringLiteral("BEIUS"));
    }

    void startRefusesAServerItCannotUse_data() { addRefusedServers(); }
    void startRefusesAServerItCannotUse()
    {
        QFETCH(QString, server);
        QFETCH(QString, reason);
        const QString source = refusedServer(server, m_dir->path());
        // Not the folder either: the clerk is told and works locally, as with a bad folder.
        const QString folder = m_dir->filePath(QStringLiteral("retea"));
        makeFolderDatabase(folder);
        machine().WriteMachineSetting(kServerKey, folder);
        machine().WriteMachineSetting(kDatabaseServerSetting, source);

        Places &places = m_state->places;
        const QString problem = DecideNetworkWork(places);

        // The problem opens with the server's display name and the line saying it cannot be used,
        // and the row's reason follows.
        QVERIFY2(problem.startsWith(QStringLiteral("Serverul de baze de date %1\nNU poate fi "
                                                   "folosit:\n")
                                        .arg(ServerDisplayName(source))),
                 qPrintable(problem));
        QVERIFY2(problem.contains(reason), qPrintable(problem));
        QVERIFY(problem.contains(QStringLiteral("Programul lucreaza local.")));
        // Work falls back to the local data folder, and the working mode text says so.
        QCOMPARE(places.dataDir.folderPath(), places.localDataDir());
        QVERIFY(!places.isNetworkWork());
        QCOMPARE(WorkingModeText(places), QStringLiteral("Lucru local."));
        verifyUntouched(server, source);
    }

    // The window: a refused text ends nothing; the server accepted ends the program, as the
    // network folder does; "Lucru local" forgets it again.
    void windowChecksUsesAndForgetsTheServer()
    {
        const QString source = CreateTestDatabase();
        ScriptedFeedback feedback;
        // The administration window works over this test's state and takes every answer from the
        // scripted feedback.
        TForm4 window(*m_state, feedback);
        window.LoadAdministration();
        // The spy tells an accepted server, which ends the program, from a refused text, which
        // does not.
        QSignalSpy ended(&window, &TForm4::programEndRequested);
        QVERIFY(window.databaseServerField()->text().isEmpty());
        QVERIFY(window.databaseServerField()->placeholderText().contains(
            QStringLiteral("service=tarvelo")));

        // A text carrying a password is refused with a message that points to .pgpass, and nothing
        // is stored.
        QTest::keyClicks(window.databaseServerField(), source + QStringLiteral("&password=x"));
        QTest::mouseClick(window.useDatabaseServerButton(), Qt::LeftButton);
        QVERIFY(feedback.questions().last().text.contains(QStringLiteral(".pgpass")));
        QCOMPARE(ended.count(), 0);
        QVERIFY(machine().ReadMachineSetting(kDatabaseServerSetting).isEmpty());

        window.databaseServerField()->setText(source);
        QTest::mouseClick(window.useDatabaseServerButton(), Qt::LeftButton);
        QCOMPARE(feedback.questions().last().heading, QStringLiteral("Conectat la server"));
        QCOMPARE(ended.count(), 1);
        QCOMPARE(machine().ReadMachineSetting(kDatabaseServerSetting), source);
        // Once the server is taken, the folder label shows kNoFolderText.
        QCOMPARE(window.serverLabel()->text(), kNoFolderText);

        // Working locally still: "Lucru local" forgets the server without ending anything.
        feedback.answer(Answer::Yes, QStringLiteral("Doriti sa renuntati la serverul"));
        QTest::mouseClick(window.localWorkButton(), Qt::LeftButton);
        QCOMPARE(ended.count(), 1);
        QVERIFY(window.databaseServerField()->text().isEmpty());
        QVERIFY(machine().ReadMachineSetting(kDatabaseServerSetting).isEmpty());
        // A second click has nothing left to forget, so a problem tied to the field is recorded
        // instead.
        QTest::mouseClick(window.localWorkButton(), Qt::LeftButton);
        QCOMPARE(feedback.problems().last().text, QStringLiteral("Nu aveti ce sterge."));
        QCOMPARE(feedback.problems().last().control.data(), window.databaseServerField());
    }

    void windowOnTheServerEndsTheProgramForLocalWork()
    {
        const QString source = CreateTestDatabase();
        machine().WriteMachineSetting(kDatabaseServerSetting, source);
        // The start runs first so the state already works on the server when the window loads, as
        // it would after a real start.
        QCOMPARE(DecideNetworkWork(m_state->places), QString());
        ScriptedFeedback feedback;
        TForm4 window(*m_state, feedback);
        window.LoadAdministration();
        QCOMPARE(window.databaseServerField()->text(), source);
        QCOMPARE(window.serverLabel()->text(), kNoFolderText);
        QSignalSpy ended(&window, &TForm4::programEndRequested);

        // Here the state runs on the server, so forgetting it also ends the program, whereas in
        // the test above it did not.
        feedback.answer(Answer::Yes, QStringLiteral("Doriti sa renuntati la serverul"));
        QTest::mouseClick(window.localWorkButton(), Qt::LeftButton);
        QCOMPARE(ended.count(), 1);
        QVERIFY(machine().ReadMachineSetting(kDatabaseServerSetting).isEmpty());
    }

    // The whole start: the status bar names the server and the templates are written into
    // the program's own Data folder; a server that cannot be used is told and work is local.
    void programStartsOnTheServer_data()
    {
        QTest::addColumn<bool>("usable");
        QTest::newRow("a usable server") << true;
        QTest::newRow("an unreachable server") << false;
    }
    void programStartsOnTheServer()
    {
        QFETCH(bool, usable);
        const QString source = usable ? CreateTestDatabase()
                                      : refusedServer(QStringLiteral("unreachable"), m_dir->path());
        // The program, machine and shared folders all lie under the temporary folder, so the start
        // writes nowhere else.
        const ProgramPlaces where{m_dir->filePath(QStringLiteral("prog")),
                                  m_dir->filePath(QStringLiteral("machine")),
                                  m_dir->filePath(QStringLiteral("share"))};
        QVERIFY(QDir().mkpath(where.machineDirectory));
        // Only the server setting is written; there is no network folder to fall back on.
        MachineSettings(where.machineDirectory).WriteMachineSetting(kDatabaseServerSetting, source);
        // A fixed clock keeps the start's time the same on every run.
        const FixedClock clock(QDateTime(QDate(2026, 12, 16), QTime(9, 30)));

        Program program({QStringLiteral("Tarvelo")}, clock, where);
        QSignalSpy finished(&program, &Program::finished);
        // Made before start so that every box shown during the start is recorded and closed.
        BoxCloser boxes;
        QString mode;
        QTimer watcher;
        watcher.setInterval(50);
        // Waits for the main window to show, takes the text of the last label in its status bar,
        // then closes the window so the program finishes.
        connect(&watcher, &QTimer::timeout, &program, [&] {
            TForm3 &main = program.mainWindow();
            if (!main.isVisible())
                return;
            watcher.stop();
            mode = main.statusBar()->findChildren<QLabel *>().constLast()->text();
            main.close();
        });
        watcher.start();
        program.start();
        // Allows up to 30 s for finished, giving the start time to connect and create the tables.
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 30000);

        // finished's first argument is the exit code; it is 0 in both rows, because an unusable
        // server still leaves the program working locally.
        QCOMPARE(finished.constFirst().constFirst().toInt(), 0);
        const QString ownData = where.programDirectory + QStringLiteral("/Data");
        if (usable) {
            QVERIFY2(boxes.boxes.isEmpty(), qPrintable(boxes.boxes.join(QLatin1Char('\n'))));
            QCOMPARE(mode, QStringLiteral("Lucru pe serverul de baze de date: ") +
                               ServerDisplayName(source));
            QVERIFY(QFile::exists(ownData + QStringLiteral("/ModelChitanta.rtf")));
            QVERIFY(QFile::exists(ownData + QStringLiteral("/ModelInstiintare.rtf")));
            // The start and the end of the work are logged on the server.
            QCOMPARE(firstCell(source, "SELECT count(*) FROM log"), QStringLiteral("2"));
        } else {
            // The connection problem is the only box an unusable server brings up.
            QCOMPARE(boxes.boxes.size(), 1);
            QVERIFY2(boxes.boxes[0].startsWith(QStringLiteral("Conectare server: Serverul de "
                                                              "baze de date")),
                     qPrintable(boxes.boxes[0]));
            QVERIFY(boxes.boxes[0].contains(QStringLiteral("nu raspunde")));
            QCOMPARE(mode, QStringLiteral("Lucru local."));
        }
    }

private:
    const Places &places() const { return m_state->places; }
    MachineSettings machine() const { return MachineSettings(m_state->places.machineDir); }

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<ProgramState> m_state;
};

QTEST_MAIN(DatabaseServerTest)
#include "database_server_test.moc"
