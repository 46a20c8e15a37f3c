#include "admin/administration.h"
#include "common/council_data.h"
#include "file_helpers.h"
#include "scripted_feedback.h"
#include "startup/program_state.h"
#include "startup/startup_steps.h"
#include "storage/settings.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

void touch(const QString &path, const QByteArray &bytes = "x")
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A local start's places inside a temporary folder, and a folder holding a network database.
class Fixture
{
public:
    Fixture()
    {
        QDir root(m_root.path());
        root.mkpath(QStringLiteral("Program/Data"));
        root.mkpath(QStringLiteral("Machine"));
        root.mkpath(QStringLiteral("Server"));
        places.programDir = m_root.filePath(QStringLiteral("Program"));
        places.machineDir = m_root.filePath(QStringLiteral("Machine"));
        places.dataDir = DataSource::folder(places.localDataDir());
        places.nonNetworkDataDir = places.localDataDir();
        for (const char *name : {"log.dbf", "contract.dbf", "RATE.DBF", "Chitante.dbf",
                                 "PenalIst.DBF", "inflatie.DBF", "UndoRate.DBF", "tvlo.set"})
            touch(server() + QLatin1Char('/') + QLatin1String(name));
    }

    QString path(const QString &name) const { return m_root.filePath(name); }
    QString server() const { return m_root.filePath(QStringLiteral("Server")); }
    MachineSettings machine() const { return MachineSettings(places.machineDir); }
    QString machineSetting(const QString &key) const { return machine().ReadMachineSetting(key); }
    QString dataSetting(const QString &key) const
    {
        return DataSettings(places.dataDir).ReadDataSetting(kConstSection, key);
    }

    Places places;

private:
    QTemporaryDir m_root;
};

} // namespace

class AdministrationTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void countiesKeepTheirPositions();
    void localityIsStoredCleanedAndInCapitals_data();
    void localityIsStoredCleanedAndInCapitals();
    void unknownPositionsReadAsTheFirst();
    void councilDataAreStoredCleanedForTheReceipt();
    void councilFiscalCode_data();
    void councilFiscalCode();
    void defaultBackupFolder();
    void loadAdministrationFields_data();
    void loadAdministrationFields();
    void connectServer_data();
    void connectServer();
    void disconnectServer_data();
    void disconnectServer();
    void serverTextsWithPasswordsAreRefused_data();
    void serverTextsWithPasswordsAreRefused();
    void stopUsingDatabaseServer_data();
    void stopUsingDatabaseServer();
    void workingModeOnADatabaseServer();
    void backupFolderRefusedInNetworkWork();
    void backupFolderWriteTest_data();
    void backupFolderWriteTest();
    void backupFolderLeavesTheUsersTestFileAlone();
    void disableBackupFolder_data();
    void disableBackupFolder();
    void chosenFolderLosesItsTrailingSeparator_data();
    void chosenFolderLosesItsTrailingSeparator();
    void editingTheReceiptTemplateIsRecorded();
    void receiptTemplateIsWrittenAgain();
    void failedTemplateWriteKeepsTheEditedFile();
    void checkLocality_data();
    void checkLocality();
};

void AdministrationTest::countiesKeepTheirPositions()
{
    const QStringList &counties = AdministrationCounties();
    QCOMPARE(counties.size(), 42);
    QCOMPARE(counties.first(), QStringLiteral("ALBA"));
    QCOMPARE(counties.indexOf(QStringLiteral("BRASOV")), 7);
    QCOMPARE(counties.indexOf(QStringLiteral("BRAILA")), 8);
    QCOMPARE(counties.indexOf(QStringLiteral("VALCEA")), 39);
    QCOMPARE(counties.last(), QStringLiteral("BUCURESTI"));
    QCOMPARE(LocalityTypes(), (QStringList{"COMUNA", "ORASUL", "MUNICIPIUL"}));
}

void AdministrationTest::localityIsStoredCleanedAndInCapitals_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("stored");
    QTest::newRow("blanks at both ends and between words") << "  sat   nou  "
                                                           << "SAT NOU";
    QTest::newRow("double quotes") << "\"Vadu\" Crisului"
                                   << "VADU CRISULUI";
    QTest::newRow("romanian letters") << "bistriţa"
                                      << "BISTRIŢA";
    QTest::newRow("empty") << "   "
                           << "";
}

void AdministrationTest::localityIsStoredCleanedAndInCapitals()
{
    QFETCH(QString, typed);
    QFETCH(QString, stored);
    Fixture data;
    StoreLocality(data.places.dataDir, {2, 41, typed});
    QCOMPARE(data.dataSetting(QStringLiteral("TIPLOC")), QStringLiteral("2"));
    QCOMPARE(data.dataSetting(QStringLiteral("JUDET")), QStringLiteral("41"));
    QCOMPARE(data.dataSetting(QStringLiteral("COMUNA")), stored);
    const Locality read = ReadLocality(data.places.dataDir);
    QCOMPARE(read.type, 2);
    QCOMPARE(read.county, 41);
    QCOMPARE(read.name, stored);
}

void AdministrationTest::unknownPositionsReadAsTheFirst()
{
    Fixture data;
    QCOMPARE(ReadLocality(data.places.dataDir).county, 0);
    const DataSettings settings(data.places.dataDir);
    settings.WriteDataSetting(kConstSection, QStringLiteral("JUDET"), QStringLiteral("42"));
    settings.WriteDataSetting(kConstSection, QStringLiteral("TIPLOC"), QStringLiteral("-1"));
    const Locality read = ReadLocality(data.places.dataDir);
    QCOMPARE(read.county, 0);
    QCOMPARE(read.type, 0);
}

// The council's data beside COMUNA in section CONST, as the receipt and the notices read them.
void AdministrationTest::councilDataAreStoredCleanedForTheReceipt()
{
    Fixture data;
    QVERIFY(!ReadCouncilData(data.places.dataDir).isComplete());
    StoreLocality(data.places.dataDir,
                  {0, 7, QStringLiteral(" halchiu "), QStringLiteral(" ro  4305857 "),
                   QStringLiteral("  Str.  Morii   1, Halchiu "), QStringLiteral(" hlc ")});
    QCOMPARE(data.dataSetting(QStringLiteral("CODFISCAL")), QStringLiteral("RO 4305857"));
    QCOMPARE(data.dataSetting(QStringLiteral("ADRESA_PRIMARIE")),
             QStringLiteral("Str. Morii 1, Halchiu"));
    QCOMPARE(data.dataSetting(QStringLiteral("SERIA_CHITANTA")), QStringLiteral("HLC"));

    const Locality read = ReadLocality(data.places.dataDir);
    QCOMPARE(read.fiscalCode, QStringLiteral("RO 4305857"));
    QCOMPARE(read.address, QStringLiteral("Str. Morii 1, Halchiu"));
    QCOMPARE(read.receiptSeries, QStringLiteral("HLC"));

    const CouncilData council = ReadCouncilData(data.places.dataDir);
    QCOMPARE(council.county, QStringLiteral("BRASOV"));
    QCOMPARE(council.name, QStringLiteral("HALCHIU"));
    QCOMPARE(council.fiscalCode, QStringLiteral("RO 4305857"));
    QCOMPARE(council.address, QStringLiteral("Str. Morii 1, Halchiu"));
    QCOMPARE(council.receiptSeries, QStringLiteral("HLC"));
    QVERIFY(council.isComplete());

    // Any one of them emptied leaves the receipt short of it.
    StoreLocality(data.places.dataDir,
                  {0, 7, QStringLiteral("HALCHIU"), QStringLiteral("RO 4305857"),
                   QStringLiteral("  "), QStringLiteral("HLC")});
    QVERIFY(!ReadCouncilData(data.places.dataDir).isComplete());
}

void AdministrationTest::councilFiscalCode_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("left empty") << QStringLiteral("   ") << true;
    QTest::newRow("digits") << QStringLiteral("4305857") << true;
    QTest::newRow("RO and blanks") << QStringLiteral("ro 4305857") << true;
    QTest::newRow("wrong control digit") << QStringLiteral("4305858") << false;
    QTest::newRow("letters") << QStringLiteral("primaria") << false;
}

void AdministrationTest::councilFiscalCode()
{
    QFETCH(QString, typed);
    QFETCH(bool, accepted);
    QCOMPARE(CouncilFiscalCodeAccepted(typed), accepted);
}

void AdministrationTest::defaultBackupFolder()
{
    Fixture data;
    // "D" cannot be made (its parent is a file); "E" can; "F" already exists.
    touch(data.path(QStringLiteral("D")));
    const QString d = data.path(QStringLiteral("D/Salvari_Tarvelo"));
    const QString e = data.path(QStringLiteral("E/Salvari_Tarvelo"));
    const QString f = data.path(QStringLiteral("F/Salvari_Tarvelo"));
    QVERIFY(QDir().mkpath(f));
    QCOMPARE(ChooseDefaultBackupFolder({d, e, f}), e);
    QVERIFY(QFileInfo(e).isDir());
    // An existing folder later in the list does not win over one that can be made earlier.
    QCOMPARE(ChooseDefaultBackupFolder({d, f}), f);
    QCOMPARE(ChooseDefaultBackupFolder({d}), QString());
    QVERIFY(!DefaultBackupCandidates().isEmpty());
    QVERIFY(DefaultBackupCandidates().first().endsWith(QLatin1String("Salvari_Tarvelo")));
}

void AdministrationTest::loadAdministrationFields_data()
{
    QTest::addColumn<QString>("storedBackup"); // "<none>": absent
    QTest::addColumn<bool>("candidateUsable");
    QTest::addColumn<QString>("shownBackup"); // "<candidate>": the candidate folder
    QTest::addColumn<QString>("afterBackup");
    QTest::newRow("none stored, default made") << "<none>" << true << "<candidate>"
                                               << "<candidate>";
    QTest::newRow("none stored, no default") << "<none>" << false << "-"
                                             << "";
    QTest::newRow("switched off") << "-" << true << "-"
                                  << "-";
    QTest::newRow("a folder stored") << "/srv/salvari" << true << "/srv/salvari"
                                     << "/srv/salvari";
}

void AdministrationTest::loadAdministrationFields()
{
    QFETCH(QString, storedBackup);
    QFETCH(bool, candidateUsable);
    QFETCH(QString, shownBackup);
    QFETCH(QString, afterBackup);
    Fixture data;
    if (storedBackup != QLatin1String("<none>"))
        data.machine().WriteMachineSetting(kBackupFolderKey, storedBackup);
    touch(data.path(QStringLiteral("file")));
    const QString candidate = QDir::toNativeSeparators(
        data.path(candidateUsable ? QStringLiteral("Salvari_Tarvelo")
                                  : QStringLiteral("file/Salvari_Tarvelo")));
    StoreLocality(data.places.dataDir, {1, 5, QStringLiteral("Beius")});

    const AdministrationFields fields = LoadAdministrationFields(data.places, {candidate});

    const auto resolved = [&](const QString &text) {
        return text == QLatin1String("<candidate>") ? candidate : text;
    };
    QCOMPARE(fields.backupText, resolved(shownBackup));
    QCOMPARE(data.machineSetting(kBackupFolderKey), resolved(afterBackup));
    QCOMPARE(fields.serverText, kNoFolderText);
    QCOMPARE(fields.locality.type, 1);
    QCOMPARE(fields.locality.county, 5);
    QCOMPARE(fields.locality.name, QStringLiteral("BEIUS"));

    QVERIFY(fields.databaseServerText.isEmpty());

    // In network work the server field shows the data directory in use.
    data.machine().WriteMachineSetting(kServerKey, data.server());
    data.places.dataDir = DataSource::fromText(data.server());
    QCOMPARE(LoadAdministrationFields(data.places, {candidate}).serverText,
             QDir::toNativeSeparators(data.server()));

    // A database server stored shows in its own field, also when the start refused it and the
    // work is local.
    data.places.dataDir = DataSource::folder(data.places.nonNetworkDataDir);
    data.machine().WriteMachineSetting(kServerKey, QString());
    data.machine().WriteMachineSetting(kDatabaseServerSetting, QStringLiteral("service=tarvelo"));
    const AdministrationFields withServer = LoadAdministrationFields(data.places, {candidate});
    QCOMPARE(withServer.serverText, kNoFolderText);
    QCOMPARE(withServer.databaseServerText, QStringLiteral("service=tarvelo"));
    // A password written there by hand is never shown.
    data.machine().WriteMachineSetting(kDatabaseServerSetting,
                                       QStringLiteral("host=srv password=secret dbname=t"));
    QCOMPARE(LoadAdministrationFields(data.places, {candidate}).databaseServerText,
             QStringLiteral("host=srv password=*** dbname=t"));
}

void AdministrationTest::connectServer_data()
{
    QTest::addColumn<QString>("folder"); // "<data>", "<local>", "<server>" or a name under the root
    QTest::addColumn<QString>("heading");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("connected");
    QTest::newRow("the data directory in use") << "<data>"
                                               << "Selectare Cale salvari"
                                               << "Nu puteti salva aici!" << false;
    QTest::newRow("the data directory in other case") << "<data upper>"
                                                      << "Selectare Cale salvari"
                                                      << "Nu puteti salva aici!" << false;
    QTest::newRow("the local data directory in network work") << "<local>"
                                                              << "Selectare Cale salvari"
                                                              << "Nu puteti salva aici!" << false;
    QTest::newRow("a folder without UndoRate.dbf") << "<no undo>"
                                                   << "Conectare server"
                                                   << "NU este corecta!" << false;
    // Every later start there would fail on the tables it lacks.
    QTest::newRow("a folder with only the four core tables") << "<core only>"
                                                             << "Conectare server"
                                                             << "NU este corecta!" << false;
    QTest::newRow("a folder without its settings file") << "<no settings>"
                                                        << "Conectare server"
                                                        << "NU este corecta!" << false;
    QTest::newRow("an empty folder") << "Machine"
                                     << "Conectare server"
                                     << "NU este corecta!" << false;
    QTest::newRow("a database with its tables in any case")
        << "<server>"
        << "Conectat la server"
        << "Conectarea la server a reusit!\nPorniti programul din nou !" << true;
}

void AdministrationTest::connectServer()
{
    QFETCH(QString, folder);
    QFETCH(QString, heading);
    QFETCH(QString, text);
    QFETCH(bool, connected);
    Fixture data;
    QString chosen = data.path(folder);
    if (folder == QLatin1String("<data>"))
        chosen = data.places.dataDir.text();
    if (folder == QLatin1String("<data upper>"))
        chosen = data.places.dataDir.text().chopped(4) + QStringLiteral("DATA");
    if (folder == QLatin1String("<server>"))
        chosen = data.server();
    if (folder == QLatin1String("<local>")) {
        // Working on another server now: the local data directory is still refused.
        data.places.dataDir = DataSource::folder(data.path(QStringLiteral("Other")));
        chosen = data.places.nonNetworkDataDir;
    }
    if (folder == QLatin1String("<no undo>")) {
        QVERIFY(QFile::remove(data.server() + QStringLiteral("/UndoRate.DBF")));
        chosen = data.server();
    }
    if (folder == QLatin1String("<core only>")) {
        for (const char *name : {"log.dbf", "PenalIst.DBF", "inflatie.DBF", "tvlo.set"})
            QVERIFY(QFile::remove(data.server() + QLatin1Char('/') + QLatin1String(name)));
        chosen = data.server();
    }
    if (folder == QLatin1String("<no settings>")) {
        QVERIFY(QFile::remove(data.server() + QStringLiteral("/tvlo.set")));
        chosen = data.server();
    }
    data.machine().WriteMachineSetting(kServerKey, QStringLiteral("before"));
    data.machine().WriteMachineSetting(kDatabaseServerSetting, QStringLiteral("service=before"));
    const QStringList filesBefore = QDir(chosen).entryList(QDir::Files);
    ScriptedFeedback feedback;

    QCOMPARE(ConnectServer(data.places, chosen, feedback), connected);

    QCOMPARE(feedback.questions().size(), 1);
    QCOMPARE(feedback.questions()[0].heading, heading);
    QVERIFY2(feedback.questions()[0].text.contains(text), qPrintable(feedback.questions()[0].text));
    QCOMPARE(feedback.questions()[0].kind,
             connected ? MessageKind::Information : MessageKind::Error);
    QCOMPARE(data.machineSetting(kServerKey),
             connected ? QDir::toNativeSeparators(chosen) : QStringLiteral("before"));
    // The folder chosen takes the place of a database server, which would win at the next start.
    QCOMPARE(data.machineSetting(kDatabaseServerSetting),
             connected ? QString() : QStringLiteral("service=before"));
    // Whatever the answer, the chosen folder is only looked at.
    QCOMPARE(QDir(chosen).entryList(QDir::Files), filesBefore);
    if (text == QLatin1String("NU este corecta!"))
        QCOMPARE(feedback.questions()[0].text,
                 QStringLiteral("Baza de date %1\nNU este corecta!\nVerificati ce-ati ales!")
                     .arg(QDir::toNativeSeparators(chosen)));
}

void AdministrationTest::disconnectServer_data()
{
    QTest::addColumn<QString>("shown");
    QTest::addColumn<ScriptedAnswer>("answer"); // none: no question
    QTest::addColumn<bool>("disconnected");
    QTest::newRow("nothing to remove") << "-" << ScriptedAnswer() << false;
    QTest::newRow("nothing shown after a removal") << "  -" << ScriptedAnswer() << false;
    QTest::newRow("Nu") << "/srv/tarvelo" << ScriptedAnswer(Answer::No) << false;
    QTest::newRow("Da") << "/srv/tarvelo" << ScriptedAnswer(Answer::Yes) << true;
    QTest::newRow("Da, a short path") << "/srv" << ScriptedAnswer(Answer::Yes) << true;
}

void AdministrationTest::disconnectServer()
{
    QFETCH(QString, shown);
    QFETCH(ScriptedAnswer, answer);
    QFETCH(bool, disconnected);
    Fixture data;
    data.machine().WriteMachineSetting(kServerKey, QStringLiteral("/srv/tarvelo"));
    ScriptedFeedback feedback;
    if (answer)
        feedback.answer(*answer, QStringLiteral("Doriti sa va deconectati de la server?"));
    QObject label;

    QCOMPARE(DisconnectServer(data.places, shown, feedback, &label), disconnected);

    QCOMPARE(feedback.pendingAnswers(), 0);
    if (!answer) {
        QCOMPARE(feedback.problems().size(), 1);
        QCOMPARE(feedback.problems()[0].control.data(), &label);
        QCOMPARE(feedback.problems()[0].text, QStringLiteral("Nu aveti ce sterge."));
    }
    QCOMPARE(data.machineSetting(kServerKey),
             disconnected ? QString() : QStringLiteral("/srv/tarvelo"));
    if (disconnected) {
        QCOMPARE(feedback.questions().last().heading, QStringLiteral("Deconectat de la server"));
        QCOMPARE(feedback.questions().last().text,
                 QStringLiteral("Sunteti deconectat de la server!\nPorniti programul din nou !"));
    }
}

void AdministrationTest::serverTextsWithPasswordsAreRefused_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<ServerTextProblem>("problem");
    QTest::newRow("a service") << "service=tarvelo" << ServerTextProblem::None;
    QTest::newRow("keywords") << "host=srv port=5433 dbname=tarvelo user=ion"
                              << ServerTextProblem::None;
    QTest::newRow("a URI") << "postgresql://ion@srv:5433/tarvelo?sslmode=require"
                           << ServerTextProblem::None;
    QTest::newRow("a URI on a socket folder")
        << "postgres://ion@/tarvelo?host=/run/postgresql" << ServerTextProblem::None;
    // The file of passwords is where they belong.
    QTest::newRow("a password file named")
        << "passfile=/home/ion/.pgpass host=srv dbname=t" << ServerTextProblem::None;
    // Read as libpq reads it: the word inside another keyword's value is no password.
    QTest::newRow("password= inside a quoted value")
        << "application_name='password=x' host=srv" << ServerTextProblem::None;
    QTest::newRow("the password keyword")
        << "host=srv dbname=tarvelo password=secret" << ServerTextProblem::HoldsPassword;
    QTest::newRow("a quoted password with blanks around =")
        << "host=srv password = 'two words'" << ServerTextProblem::HoldsPassword;
    QTest::newRow("an empty password keyword")
        << "host=srv password=''" << ServerTextProblem::HoldsPassword;
    QTest::newRow("a client key's password")
        << "host=srv sslkey=/k.key sslpassword=secret" << ServerTextProblem::HoldsPassword;
    QTest::newRow("a password in the URI's user part")
        << "postgresql://ion:secret@srv/tarvelo" << ServerTextProblem::HoldsPassword;
    QTest::newRow("a password as the URI's parameter")
        << "postgres://ion@srv/tarvelo?sslmode=require&password=secret"
        << ServerTextProblem::HoldsPassword;
    QTest::newRow("nothing typed") << "   " << ServerTextProblem::Empty;
    QTest::newRow("a folder") << "/srv/tarvelo/date" << ServerTextProblem::NotConnectionText;
    QTest::newRow("a plain name") << "tarvelo" << ServerTextProblem::NotConnectionText;
    QTest::newRow("a keyword without its value")
        << "host=srv dbname" << ServerTextProblem::Malformed;
    QTest::newRow("a keyword libpq does not know")
        << "PASSWORD=secret host=srv" << ServerTextProblem::Malformed;
    QTest::newRow("an unclosed quote") << "host='srv dbname=t" << ServerTextProblem::Malformed;
}

void AdministrationTest::serverTextsWithPasswordsAreRefused()
{
    QFETCH(QString, text);
    QFETCH(ServerTextProblem, problem);
    QString detail;
    QCOMPARE(FindServerTextProblem(text, &detail), problem);
    QCOMPARE(detail.isEmpty(), problem != ServerTextProblem::Malformed);
    if (problem == ServerTextProblem::None)
        return; // storing it connects: the server's tests take it from here

    // A refused text is told before any connection is tried, and nothing is stored.
    Fixture data;
    data.machine().WriteMachineSetting(kDatabaseServerSetting, QStringLiteral("service=before"));
    data.machine().WriteMachineSetting(kServerKey, QStringLiteral("/srv/before"));
    ScriptedFeedback feedback;
    QVERIFY(!UseDatabaseServer(data.places, text, feedback));
    QCOMPARE(feedback.questions().size(), 1);
    QCOMPARE(feedback.questions()[0].heading, QStringLiteral("Server de baze de date"));
    QCOMPARE(feedback.questions()[0].kind, MessageKind::Error);
    QCOMPARE(feedback.questions()[0].text, ServerTextProblemMessage(problem, detail));
    if (problem == ServerTextProblem::HoldsPassword) {
        QVERIFY(feedback.questions()[0].text.contains(QStringLiteral("~/.pgpass")));
        QVERIFY(!feedback.questions()[0].text.contains(QStringLiteral("secret")));
    }
    QCOMPARE(data.machineSetting(kDatabaseServerSetting), QStringLiteral("service=before"));
    QCOMPARE(data.machineSetting(kServerKey), QStringLiteral("/srv/before"));
}

void AdministrationTest::stopUsingDatabaseServer_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<bool>("workingOnIt");
    QTest::addColumn<ScriptedAnswer>("answer"); // none: no question
    QTest::addColumn<QString>("told");          // the box after the removal; empty: none
    QTest::newRow("nothing stored") << "" << false << ScriptedAnswer() << "";
    QTest::newRow("Nu") << "service=tarvelo" << true << ScriptedAnswer(Answer::No) << "";
    QTest::newRow("Da, while working on it")
        << "service=tarvelo" << true << ScriptedAnswer(Answer::Yes)
        << "Serverul de baze de date nu mai este folosit!\nPorniti programul din nou !";
    // A server that the start refused: the work is local already.
    QTest::newRow("Da, while working locally")
        << "service=tarvelo" << false << ScriptedAnswer(Answer::Yes)
        << "Serverul de baze de date nu mai este folosit!";
}

void AdministrationTest::stopUsingDatabaseServer()
{
    QFETCH(QString, stored);
    QFETCH(bool, workingOnIt);
    QFETCH(ScriptedAnswer, answer);
    QFETCH(QString, told);
    Fixture data;
    data.machine().WriteMachineSetting(kDatabaseServerSetting, stored);
    data.machine().WriteMachineSetting(kServerKey, QStringLiteral("/srv/tarvelo"));
    if (workingOnIt)
        data.places.dataDir = DataSource::fromText(stored);
    ScriptedFeedback feedback;
    if (answer)
        feedback.answer(*answer, QStringLiteral("Doriti sa renuntati la serverul de baze de date"));
    QObject field;

    QCOMPARE(StopUsingDatabaseServer(data.places, feedback, &field), !told.isEmpty());

    QCOMPARE(feedback.pendingAnswers(), 0);
    if (!answer) {
        QCOMPARE(feedback.problems().size(), 1);
        QCOMPARE(feedback.problems()[0].control.data(), &field);
        QCOMPARE(feedback.problems()[0].text, QStringLiteral("Nu aveti ce sterge."));
    }
    QCOMPARE(data.machineSetting(kDatabaseServerSetting), told.isEmpty() ? stored : QString());
    if (!told.isEmpty()) {
        QCOMPARE(feedback.questions().last().heading, QStringLiteral("Deconectat de la server"));
        QCOMPARE(feedback.questions().last().text, told);
    }
    // The network folder is the business of its own button.
    QCOMPARE(data.machineSetting(kServerKey), QStringLiteral("/srv/tarvelo"));
}

void AdministrationTest::workingModeOnADatabaseServer()
{
    Fixture data;
    data.places.dataDir =
        DataSource::fromText(QStringLiteral("postgresql://ion:secret@srv:5433/tarvelo"));
    const QString text = WorkingModeText(data.places);
    QVERIFY2(text.startsWith(QStringLiteral("Lucru pe serverul de baze de date: postgresql://ion@"
                                            "srv:5433/tarvelo")),
             qPrintable(text));
    QVERIFY(!text.contains(QStringLiteral("secret")));
    data.places.dataDir = DataSource::fromText(QStringLiteral("service=tarvelo"));
    QCOMPARE(WorkingModeText(data.places),
             QStringLiteral("Lucru pe serverul de baze de date: service=tarvelo"));
    // The start's way back to local work forgets the server as it forgets the folder.
    data.machine().WriteMachineSetting(kDatabaseServerSetting, QStringLiteral("service=tarvelo"));
    data.machine().WriteMachineSetting(kServerKey, data.server());
    ReturnToLocalWork(data.places.machineDir);
    QVERIFY(data.machineSetting(kDatabaseServerSetting).isEmpty());
    QVERIFY(data.machineSetting(kServerKey).isEmpty());
}

void AdministrationTest::backupFolderRefusedInNetworkWork()
{
    Fixture data;
    ScriptedFeedback feedback;
    QVERIFY(BackupFolderMayChange(data.places, feedback));
    QVERIFY(feedback.questions().isEmpty());

    data.places.dataDir = DataSource::fromText(data.server());
    QVERIFY(!BackupFolderMayChange(data.places, feedback));
    QCOMPARE(feedback.questions().size(), 1);
    QCOMPARE(feedback.questions()[0].heading, QStringLiteral("Salvare Automata"));
    QCOMPARE(feedback.questions()[0].text, QStringLiteral("Numai Serverul poate salva automat!"));
    QCOMPARE(feedback.questions()[0].kind, MessageKind::Error);
}

void AdministrationTest::backupFolderWriteTest_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<bool>("stored");
    QTest::newRow("a writable folder") << "Salvari" << true;
    QTest::newRow("a folder that is gone") << "Gone" << false;
    QTest::newRow("a file, not a folder") << "file" << false;
}

void AdministrationTest::backupFolderWriteTest()
{
    QFETCH(QString, folder);
    QFETCH(bool, stored);
    Fixture data;
    QVERIFY(QDir().mkpath(data.path(QStringLiteral("Salvari"))));
    touch(data.path(QStringLiteral("file")));
    data.machine().WriteMachineSetting(kBackupFolderKey, QStringLiteral("-"));
    const QString chosen = data.path(folder);
    const QString shown = QDir::toNativeSeparators(chosen);
    ScriptedFeedback feedback;

    QCOMPARE(SetBackupFolder(data.places, chosen, feedback), stored);

    QCOMPARE(feedback.questions().size(), 1);
    if (stored) {
        QCOMPARE(feedback.questions()[0].heading, QStringLiteral("Salvari automate"));
        QCOMPARE(feedback.questions()[0].text,
                 QStringLiteral("Calea pentru Salvari Automate este acum \n") + shown +
                     QLatin1Char('.'));
        QCOMPARE(data.machineSetting(kBackupFolderKey), shown);
        // The write test leaves nothing behind.
        QVERIFY(QDir(chosen).entryList(QDir::Files | QDir::Hidden).isEmpty());
    } else {
        QCOMPARE(feedback.questions()[0].heading, QStringLiteral("Stabilire cale salvari"));
        QCOMPARE(feedback.questions()[0].text,
                 QStringLiteral("Nu pot scrie in ") + shown +
                     QStringLiteral(" !\nAlegeti alta cale, unde sa pot scrie!"));
        QCOMPARE(feedback.questions()[0].kind, MessageKind::Error);
        QCOMPARE(data.machineSetting(kBackupFolderKey), QStringLiteral("-"));
    }
}

void AdministrationTest::backupFolderLeavesTheUsersTestFileAlone()
{
    Fixture data;
    const QString folder = data.path(QStringLiteral("Salvari"));
    QVERIFY(QDir().mkpath(folder));
    touch(folder + QStringLiteral("/test.txt"), "notes kept by the user");
    ScriptedFeedback feedback;
    QVERIFY(SetBackupFolder(data.places, folder, feedback));
    QCOMPARE(contents(folder + QStringLiteral("/test.txt")), QByteArray("notes kept by the user"));
    QCOMPARE(QDir(folder).entryList(QDir::Files).size(), 1);
}

void AdministrationTest::disableBackupFolder_data()
{
    QTest::addColumn<QString>("shown");
    QTest::addColumn<ScriptedAnswer>("answer");
    QTest::addColumn<QString>("after");
    QTest::newRow("already off") << " - " << ScriptedAnswer() << "/srv/salvari";
    QTest::newRow("Nu") << "/srv/salvari" << ScriptedAnswer(Answer::No) << "/srv/salvari";
    QTest::newRow("Da") << "/srv/salvari" << ScriptedAnswer(Answer::Yes) << "-";
}

void AdministrationTest::disableBackupFolder()
{
    QFETCH(QString, shown);
    QFETCH(ScriptedAnswer, answer);
    QFETCH(QString, after);
    Fixture data;
    data.machine().WriteMachineSetting(kBackupFolderKey, QStringLiteral("/srv/salvari"));
    ScriptedFeedback feedback;
    if (answer)
        feedback.answer(*answer, QStringLiteral("Doriti sa dezactivati salvarea automata?"));

    QCOMPARE(DisableBackupFolder(data.places, shown, feedback, nullptr),
             after == QLatin1String("-"));

    QCOMPARE(data.machineSetting(kBackupFolderKey), after);
    if (!answer) {
        QCOMPARE(feedback.problems().size(), 1);
        QCOMPARE(feedback.problems()[0].text,
                 QStringLiteral("Salvarea automata este deja dezactivata."));
    } else if (answer == Answer::Yes) {
        QCOMPARE(feedback.questions().last().text,
                 QStringLiteral("Salvarea automata a fost dezactivata!"));
    }
}

void AdministrationTest::chosenFolderLosesItsTrailingSeparator_data()
{
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("folder");
    QTest::newRow("slash") << "/srv/tarvelo/"
                           << "/srv/tarvelo";
    QTest::newRow("backslash") << "\\\\server\\tarvelo\\"
                               << "\\\\server\\tarvelo";
    QTest::newRow("none") << "/srv/tarvelo"
                          << "/srv/tarvelo";
    QTest::newRow("root") << "/"
                          << "/";
    QTest::newRow("drive root") << "E:\\"
                                << "E:\\";
    QTest::newRow("cancelled") << ""
                               << "";
}

void AdministrationTest::chosenFolderLosesItsTrailingSeparator()
{
    QFETCH(QString, chosen);
    QFETCH(QString, folder);
    QCOMPARE(ChosenFolder(chosen), folder);
}

void AdministrationTest::editingTheReceiptTemplateIsRecorded()
{
    Fixture data;
    QCOMPARE(PrepareTemplateEditing(data.places.dataDir.text(), ReportTemplate::Receipt),
             QString());
    QCOMPARE(data.dataSetting(kReceiptEditedKey), QStringLiteral("DA"));

    touch(data.places.dataDir.folderPath() + QStringLiteral("/modelchitanta.RTF"));
    touch(data.places.dataDir.folderPath() + QStringLiteral("/FisaCalcul.xls"));
    DataSettings(data.places.dataDir)
        .WriteDataSetting(kConstSection, kReceiptEditedKey, QStringLiteral("NU"));
    QCOMPARE(PrepareTemplateEditing(data.places.dataDir.text(), ReportTemplate::CalculationSheet),
             data.places.dataDir.folderPath() + QStringLiteral("/FisaCalcul.xls"));
    QCOMPARE(data.dataSetting(kReceiptEditedKey), QStringLiteral("NU"));
    const QString edited =
        PrepareTemplateEditing(data.places.dataDir.text(), ReportTemplate::Receipt);
    QVERIFY2(
        SamePath(edited, data.places.dataDir.folderPath() + QStringLiteral("/modelchitanta.RTF")),
        qPrintable(edited));
    QCOMPARE(data.dataSetting(kReceiptEditedKey), QStringLiteral("DA"));
}

void AdministrationTest::receiptTemplateIsWrittenAgain()
{
    Fixture data;
    const QString path = data.places.dataDir.folderPath() + QStringLiteral("/ModelChitanta.rtf");
    touch(path, "{\\rtf1 edited by the user}");
    DataSettings(data.places.dataDir)
        .WriteDataSetting(kConstSection, kReceiptEditedKey, QStringLiteral("DA"));
    ScriptedFeedback feedback;

    QVERIFY(RestoreTemplate(data.places.dataDir.text(), ReportTemplate::Receipt, feedback));

    QFile original(QStringLiteral(":/deploy/ModelChitanta.rtf"));
    QVERIFY(original.open(QIODevice::ReadOnly));
    QCOMPARE(contents(path), original.readAll());
    QCOMPARE(data.dataSetting(kReceiptEditedKey), QStringLiteral("NU"));
    QCOMPARE(feedback.questions().size(), 1);
    QCOMPARE(feedback.questions()[0].heading, QStringLiteral("Initializare model"));
    QCOMPARE(feedback.questions()[0].text, QStringLiteral("\nModelul de listare a fost refacut."));
    QCOMPARE(feedback.questions()[0].kind, MessageKind::Information);
}

void AdministrationTest::failedTemplateWriteKeepsTheEditedFile()
{
    Fixture data;
    // A folder in the template's place cannot be replaced by a file.
    const QString path = data.places.dataDir.folderPath() + QStringLiteral("/ModelChitanta.rtf");
    QVERIFY(QDir().mkpath(path + QStringLiteral("/inside")));
    DataSettings(data.places.dataDir)
        .WriteDataSetting(kConstSection, kReceiptEditedKey, QStringLiteral("DA"));
    ScriptedFeedback feedback;

    QVERIFY(!RestoreTemplate(data.places.dataDir.text(), ReportTemplate::Receipt, feedback));

    QVERIFY(QFileInfo(path + QStringLiteral("/inside")).isDir());
    QCOMPARE(data.dataSetting(kReceiptEditedKey), QStringLiteral("DA"));
    QCOMPARE(feedback.questions().size(), 1);
    QCOMPARE(feedback.questions()[0].heading, QStringLiteral("Initializare model"));
    QCOMPARE(feedback.questions()[0].kind, MessageKind::Error);
}

void AdministrationTest::checkLocality_data()
{
    QTest::addColumn<QString>("council");
    QTest::addColumn<ScriptedAnswer>("answer"); // none: not asked
    QTest::addColumn<bool>("opened");
    QTest::newRow("name set") << "BEIUS" << ScriptedAnswer() << false;
    QTest::newRow("blanks only, Da") << "   " << ScriptedAnswer(Answer::Yes) << true;
    QTest::newRow("empty, Nu") << "" << ScriptedAnswer(Answer::No) << false;
}

void AdministrationTest::checkLocality()
{
    QFETCH(QString, council);
    QFETCH(ScriptedAnswer, answer);
    QFETCH(bool, opened);
    ScriptedFeedback feedback;
    if (answer)
        feedback.answer(*answer);
    bool shown = false;

    CheckLocality(council, feedback, [&] { shown = true; });

    QCOMPARE(shown, opened);
    QCOMPARE(feedback.questions().size(), answer ? 1 : 0);
    if (answer) {
        QCOMPARE(feedback.questions()[0].heading, QStringLiteral("Atentionare"));
        QCOMPARE(feedback.questions()[0].text,
                 QStringLiteral("Nu ati completat denumirea primariei la Administrare!\n"
                                "Doriti sa o completati acum?"));
        QCOMPARE(feedback.questions()[0].kind, MessageKind::Warning);
        QCOMPARE(feedback.questions()[0].buttons, Feedback::Yes | Feedback::No);
    }
}

QTEST_GUILESS_MAIN(AdministrationTest)
#include "administration_test.moc"
