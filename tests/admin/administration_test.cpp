#include "admin/administration.h"
#include "scripted_feedback.h"
#include "storage/program_state.h"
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
        places.dataDir = places.localDataDir();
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
    void defaultBackupFolder();
    void loadAdministrationFields_data();
    void loadAdministrationFields();
    void connectServer_data();
    void connectServer();
    void disconnectServer_data();
    void disconnectServer();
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

    // In network work the server field shows the data directory in use.
    data.machine().WriteMachineSetting(kServerKey, data.server());
    data.places.dataDir = data.server();
    QCOMPARE(LoadAdministrationFields(data.places, {candidate}).serverText,
             QDir::toNativeSeparators(data.server()));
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
        chosen = data.places.dataDir;
    if (folder == QLatin1String("<data upper>"))
        chosen = data.places.dataDir.left(data.places.dataDir.size() - 4) + QStringLiteral("DATA");
    if (folder == QLatin1String("<server>"))
        chosen = data.server();
    if (folder == QLatin1String("<local>")) {
        // Working on another server now: the local data directory is still refused.
        data.places.dataDir = data.path(QStringLiteral("Other"));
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

void AdministrationTest::backupFolderRefusedInNetworkWork()
{
    Fixture data;
    ScriptedFeedback feedback;
    QVERIFY(BackupFolderMayChange(data.places, feedback));
    QVERIFY(feedback.questions().isEmpty());

    data.places.dataDir = data.server();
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
    QCOMPARE(PrepareTemplateEditing(data.places.dataDir, ReportTemplate::Receipt), QString());
    QCOMPARE(data.dataSetting(kReceiptEditedKey), QStringLiteral("DA"));

    touch(data.places.dataDir + QStringLiteral("/modelchitanta.RTF"));
    touch(data.places.dataDir + QStringLiteral("/FisaCalcul.xls"));
    DataSettings(data.places.dataDir)
        .WriteDataSetting(kConstSection, kReceiptEditedKey, QStringLiteral("NU"));
    QCOMPARE(PrepareTemplateEditing(data.places.dataDir, ReportTemplate::CalculationSheet),
             data.places.dataDir + QStringLiteral("/FisaCalcul.xls"));
    QCOMPARE(data.dataSetting(kReceiptEditedKey), QStringLiteral("NU"));
    QCOMPARE(PrepareTemplateEditing(data.places.dataDir, ReportTemplate::Receipt),
             data.places.dataDir + QStringLiteral("/modelchitanta.RTF"));
    QCOMPARE(data.dataSetting(kReceiptEditedKey), QStringLiteral("DA"));
}

void AdministrationTest::receiptTemplateIsWrittenAgain()
{
    Fixture data;
    const QString path = data.places.dataDir + QStringLiteral("/ModelChitanta.rtf");
    touch(path, "{\\rtf1 edited by the user}");
    DataSettings(data.places.dataDir)
        .WriteDataSetting(kConstSection, kReceiptEditedKey, QStringLiteral("DA"));
    ScriptedFeedback feedback;

    QVERIFY(RestoreTemplate(data.places.dataDir, ReportTemplate::Receipt, feedback));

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
    const QString path = data.places.dataDir + QStringLiteral("/ModelChitanta.rtf");
    QVERIFY(QDir().mkpath(path + QStringLiteral("/inside")));
    DataSettings(data.places.dataDir)
        .WriteDataSetting(kConstSection, kReceiptEditedKey, QStringLiteral("DA"));
    ScriptedFeedback feedback;

    QVERIFY(!RestoreTemplate(data.places.dataDir, ReportTemplate::Receipt, feedback));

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
