/*
 * Drives the administration window through its public controls and settings. Each test builds its
 * own Fixture, which is a temporary program, machine and backup folder with rate tables and a
 * backup path already written. A ScriptedFeedback collects every question and problem the window
 * raises, and it answers the questions the test has scripted. Folder choosers, document openers
 * and beeps are swapped for lambdas, so that each click can be checked against what was asked and
 * what was stored. Tests that open the window queue their checks with a zero-delay timer, so the
 * checks run while the window is showing.
 */
#include "admin/administration_window.h"
#include "admin/data_copy_window.h"
#include "admin/password.h"
#include "core/clock.h"
#include "rates/rate_panel.h"
#include "scripted_feedback.h"
#include "startup/program_state.h"
#include "storage/settings.h"
#include "storage/tables.h"

#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

namespace {

// A local start in a temporary folder, with both rate histories and a backup folder chosen.
class Fixture
{
public:
    // The clock is fixed so that anything the program derives from "today" is the same at every
    // run.
    Fixture() : clock(QDateTime(QDate(2024, 3, 15), QTime(9, 0)))
    {
        QDir root(m_root.path());
        root.mkpath(QStringLiteral("Program/Data"));
        root.mkpath(QStringLiteral("Machine"));
        root.mkpath(QStringLiteral("Salvari"));
        state.places.programDir = path(QStringLiteral("Program"));
        state.places.machineDir = path(QStringLiteral("Machine"));
        // The data source and the non-network folder both point at the local data folder, so the
        // window starts with no network database set.
        state.places.dataDir = DataSource::folder(state.places.localDataDir());
        state.places.nonNetworkDataDir = state.places.localDataDir();
        Table<PenaltyRate>(dataDir()).create();
        // The three penalty rows are not in date order. Sorted by day number they read id 1
        // (38718), id 3 (40360), id 2 (42005), so the test expects id 2 in row 2, shown as
        // 01.01.2015.
        Table<PenaltyRate>(dataDir()).insert(QList<PenaltyRate>{{1, DayNumber(38718), 0.1, 2},
                                                                {2, DayNumber(42005), 0, 1},
                                                                {3, DayNumber(40360), 0, 2}});
        Table<InflationRate>(dataDir()).create();
        // With a single inflation row, that row is the one the panel selects.
        Table<InflationRate>(dataDir()).insert(QList<InflationRate>{{1, DayNumber(41275), 3.33}});
        Table<Installment>(dataDir()).create();
        // The backup path is stored with native separators, which is the exact text the backup
        // label is expected to show after loading.
        MachineSettings(state.places.machineDir)
            .WriteMachineSetting(QStringLiteral("CALESALVARI"),
                                 QDir::toNativeSeparators(path(QStringLiteral("Salvari"))));
    }

    // Each helper below opens the settings afresh, so a read sees whatever the window has just
    // written.
    QString path(const QString &name) const { return m_root.filePath(name); }
    const DataSource &dataDir() const { return state.places.dataDir; }
    QString dataSetting(const QString &section, const QString &key) const
    {
        return DataSettings(dataDir()).ReadDataSetting(section, key);
    }
    QString machineSetting(const QString &key) const
    {
        return MachineSettings(state.places.machineDir).ReadMachineSetting(key);
    }

    // The clock is declared before the state because the state keeps it from construction on, and
    // members are built in declaration order.
    FixedClock clock;
    ProgramState state{clock};

private:
    // The constructor body uses m_root, which is safe because every member is built before the
    // body runs.
    QTemporaryDir m_root;
};

} // namespace

// No test shares state with another: each one makes its own Fixture, feedback and window.
class AdministrationWindowTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void showLoadsTheRatesAndMemoreazaStoresTheLocality();
    void renuntStoresNothing();
    void councilDataAreShownCheckedAndStored();
    void networkDatabaseRefusedAndAccepted();
    void unwritableBackupFolderIsRefused();
    void passwordPanel();
    void templatesOpenAndRestore();
    void checkLocalityOpensTheWindowOnDa();
    void databaseServerGroup();
};

void AdministrationWindowTest::showLoadsTheRatesAndMemoreazaStoresTheLocality()
{
    Fixture data;
    ScriptedFeedback feedback;
    TForm4 window(data.state, feedback);
    QCOMPARE(window.windowTitle(), QStringLiteral("Administrare program"));
    // LoadAdministration fills the labels and the county list before the window is shown. The
    // checks just below rely on that.
    window.LoadAdministration();
    QCOMPARE(window.backupLabel()->text(),
             QDir::toNativeSeparators(data.path(QStringLiteral("Salvari"))));
    QCOMPARE(window.serverLabel()->text(), QStringLiteral("-"));
    QCOMPARE(window.countyField()->currentText(), QStringLiteral("ALBA"));
    // Text left in the new password field from before must be gone once the window is shown, as
    // checked inside the timer.
    window.newPasswordField()->setText(QStringLiteral("left over"));

    // The lambda runs from the event loop that ShowAdministration keeps going while the window is
    // open. A failing QVERIFY or QCOMPARE in it only returns from the lambda.
    QTimer::singleShot(0, &window, [&] {
        QVERIFY(window.newPasswordField()->text().isEmpty());
        // Both lists read in date order, the most recent row selected.
        QCOMPARE(window.penaltyPanel()->model()->rowCount(), 3);
        QCOMPARE(window.penaltyPanel()->selectedId(), 2);
        QCOMPARE(window.penaltyPanel()->model()->index(2, 0).data().toString(),
                 QStringLiteral("01.01.2015"));
        QCOMPARE(window.inflationPanel()->selectedId(), 1);
        // The screenshot goes to the temporary folder for a person to look at; nothing compares
        // it.
        window.grab().save(QDir::tempPath() + QStringLiteral("/tarvelo_administration.png"));

        // Locality type index 1 is stored as TIPLOC "1". Choosing BUCURESTI is stored as JUDET
        // "41", the same number countyPosition returns afterwards.
        window.localityTypeField()->setCurrentIndex(1);
        window.countyField()->setCurrentIndex(
            window.countyField()->findText(QStringLiteral("BUCURESTI")));
        // Typed "  sat   nou " shows in capitals but is stored as "SAT NOU", with the outer spaces
        // dropped and the inner run of spaces made one.
        QTest::keyClicks(window.councilField(), QStringLiteral("  sat   nou "));
        // What is typed shows in capitals.
        QCOMPARE(window.councilField()->text(), QStringLiteral("  SAT   NOU "));
        QTest::mouseClick(window.saveButton(), Qt::LeftButton);
        // If saving left the window open, reject closes it so that ShowAdministration returns
        // rather than waiting forever.
        if (window.isVisible())
            window.reject();
    });
    window.ShowAdministration();

    QCOMPARE(data.dataSetting(kConstSection, QStringLiteral("JUDET")), QStringLiteral("41"));
    QCOMPARE(data.dataSetting(kConstSection, QStringLiteral("TIPLOC")), QStringLiteral("1"));
    QCOMPARE(data.dataSetting(kConstSection, QStringLiteral("COMUNA")), QStringLiteral("SAT NOU"));
    // The lists are let go when the window closes.
    QCOMPARE(window.penaltyPanel()->model()->rowCount(), 0);
    QCOMPARE(window.countyName(), QStringLiteral("BUCURESTI"));
    QCOMPARE(window.countyPosition(), 41);
}

// Cancel must write nothing to the settings, even though the typed name stays in the window
// object.
void AdministrationWindowTest::renuntStoresNothing()
{
    Fixture data;
    ScriptedFeedback feedback;
    TForm4 window(data.state, feedback);
    window.LoadAdministration();
    QTimer::singleShot(0, &window, [&] {
        window.councilField()->setText(QStringLiteral("BEIUS"));
        QTest::mouseClick(window.cancelButton(), Qt::LeftButton);
        if (window.isVisible())
            window.reject();
    });
    window.ShowAdministration();
    QVERIFY(data.dataSetting(kConstSection, QStringLiteral("COMUNA")).isEmpty());
    // The field keeps what was typed for the rest of the run.
    QCOMPARE(window.councilName(), QStringLiteral("BEIUS"));
}

void AdministrationWindowTest::councilDataAreShownCheckedAndStored()
{
    Fixture data;
    // The values are written before the window is created, so loading has to read them back into
    // their fields. The receipt series was never written and loads empty.
    const DataSettings settings(data.dataDir());
    settings.WriteDataSetting(kConstSection, QStringLiteral("COMUNA"), QStringLiteral("HALCHIU"));
    settings.WriteDataSetting(kConstSection, QStringLiteral("CODFISCAL"),
                              QStringLiteral("4305857"));
    settings.WriteDataSetting(kConstSection, QStringLiteral("ADRESA_PRIMARIE"),
                              QStringLiteral("Str. Morii 1"));
    ScriptedFeedback feedback;
    TForm4 window(data.state, feedback);
    window.LoadAdministration();
    QCOMPARE(window.fiscalCodeField()->text(), QStringLiteral("4305857"));
    QCOMPARE(window.councilAddressField()->text(), QStringLiteral("Str. Morii 1"));
    QVERIFY(window.receiptSeriesField()->text().isEmpty());
    QCOMPARE(window.fiscalCodeField()->accessibleName(), QStringLiteral("Cod fiscal"));
    QCOMPARE(window.councilAddressField()->accessibleName(), QStringLiteral("Adresa primariei"));
    QCOMPARE(window.receiptSeriesField()->accessibleName(), QStringLiteral("Seria chitantelor"));

    bool refusedWhileOpen = false;
    QTimer::singleShot(0, &window, [&] {
        window.fiscalCodeField()->clear();
        // "ro 4305858" is shown as "RO 4305858". It differs from the stored 4305857 only in its
        // last digit, and the save refuses it.
        QTest::keyClicks(window.fiscalCodeField(), QStringLiteral("ro 4305858"));
        QCOMPARE(window.fiscalCodeField()->text(), QStringLiteral("RO 4305858"));
        QTest::keyClicks(window.receiptSeriesField(), QStringLiteral("hlc"));
        QCOMPARE(window.receiptSeriesField()->text(), QStringLiteral("HLC"));
        window.councilAddressField()->setText(QStringLiteral(" Str. Morii  1, Halchiu "));
        // A fiscal code with a wrong control digit is refused at its field; nothing is stored.
        QTest::mouseClick(window.saveButton(), Qt::LeftButton);
        // The flag carries the visibility out of the lambda, because a failed check inside the
        // lambda would not stop the test.
        refusedWhileOpen = window.isVisible();
        QCOMPARE(feedback.problems().size(), 1);
        QCOMPARE(feedback.problems()[0].control.data(), window.fiscalCodeField());
        QCOMPARE(feedback.problems()[0].text, kCouncilFiscalCodeProblem);
        // The series "HLC" typed before the refused save must not reach the settings: a refusal
        // stores none of the fields.
        QVERIFY(data.dataSetting(kConstSection, QStringLiteral("SERIA_CHITANTA")).isEmpty());

        // Once the code is corrected, every field is saved. " Str. Morii  1, Halchiu " is stored
        // as "Str. Morii 1, Halchiu", and COMUNA keeps the HALCHIU it had.
        window.fiscalCodeField()->setText(QStringLiteral("RO 4305857"));
        QTest::mouseClick(window.saveButton(), Qt::LeftButton);
        if (window.isVisible())
            window.reject();
    });
    window.ShowAdministration();
    QVERIFY(refusedWhileOpen);
    QCOMPARE(data.dataSetting(kConstSection, QStringLiteral("CODFISCAL")),
             QStringLiteral("RO 4305857"));
    QCOMPARE(data.dataSetting(kConstSection, QStringLiteral("ADRESA_PRIMARIE")),
             QStringLiteral("Str. Morii 1, Halchiu"));
    QCOMPARE(data.dataSetting(kConstSection, QStringLiteral("SERIA_CHITANTA")),
             QStringLiteral("HLC"));
    QCOMPARE(data.dataSetting(kConstSection, QStringLiteral("COMUNA")), QStringLiteral("HALCHIU"));
}

void AdministrationWindowTest::networkDatabaseRefusedAndAccepted()
{
    Fixture data;
    ScriptedFeedback feedback;
    TForm4 window(data.state, feedback);
    window.LoadAdministration();
    // The spy counts how often the window asks for the program to end, which it does only when the
    // database place has changed.
    QSignalSpy ended(&window, &TForm4::programEndRequested);
    QString chosen;
    QStringList titles;
    QStringList starts;
    // The chooser records its title and starting folder and returns whatever chosen holds at that
    // click. An empty string acts as a cancelled chooser.
    window.setFolderChooser([&](const QString &title, const QString &startFolder) {
        titles.append(title);
        starts.append(startFolder);
        return chosen;
    });

    // Choosing the local data folder itself, even with a trailing slash, is refused with "Nu
    // puteti salva aici!".
    chosen = data.dataDir().folderPath() + QLatin1Char('/');
    QTest::mouseClick(window.changeServerButton(), Qt::LeftButton);
    QCOMPARE(titles.last(), QStringLiteral("Indicati baza de date din retea"));
    QCOMPARE(feedback.questions().last().text, QStringLiteral("Nu puteti salva aici!"));

    // An empty folder is refused as not correct. The label stays "-", no end is requested and
    // SERVER stays unset.
    const QString server = data.path(QStringLiteral("Server"));
    QVERIFY(QDir().mkpath(server));
    chosen = server;
    QTest::mouseClick(window.changeServerButton(), Qt::LeftButton);
    QVERIFY(feedback.questions().last().text.contains(QStringLiteral("NU este corecta!")));
    QCOMPARE(ended.count(), 0);
    QCOMPARE(window.serverLabel()->text(), QStringLiteral("-"));
    QVERIFY(data.machineSetting(QStringLiteral("SERVER")).isEmpty());

    // Each name becomes an empty file in the server folder; only the presence of the names is
    // checked here. A failed open only returns from the lambda.
    const auto addFiles = [&server](std::initializer_list<const char *> names) {
        for (const char *name : names) {
            QFile file(server + QLatin1Char('/') + QLatin1String(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
    };
    // The four core tables alone are not a database a start can work on.
    addFiles({"Contract.dbf", "Rate.dbf", "Chitante.dbf", "UndoRate.dbf"});
    QTest::mouseClick(window.changeServerButton(), Qt::LeftButton);
    QVERIFY(feedback.questions().last().text.contains(QStringLiteral("NU este corecta!")));
    QCOMPARE(ended.count(), 0);

    // With all eight names present the folder is accepted. The window reports "Conectat la
    // server", requests one end, and stores the native path both in the label and in SERVER.
    addFiles({"LOG.dbf", "PenalIst.dbf", "Inflatie.dbf", "TVLO.set"});
    QTest::mouseClick(window.changeServerButton(), Qt::LeftButton);
    QCOMPARE(feedback.questions().last().heading, QStringLiteral("Conectat la server"));
    QCOMPARE(ended.count(), 1);
    QCOMPARE(window.serverLabel()->text(), QDir::toNativeSeparators(server));
    QCOMPARE(data.machineSetting(QStringLiteral("SERVER")), QDir::toNativeSeparators(server));
    // With no server the chooser opens where the system puts it; with one, at the server.
    QCOMPARE(starts.first(), QString());
    // A cancelled chooser after a server is set opens at that server and changes nothing, so the
    // end count stays 1.
    chosen.clear();
    QTest::mouseClick(window.changeServerButton(), Qt::LeftButton);
    QCOMPARE(starts.last(), server);
    QCOMPARE(ended.count(), 1);

    // The removal asks first; "&Nu" keeps the server.
    feedback.answer(Answer::No, QStringLiteral("Doriti sa va deconectati de la server?"));
    QTest::mouseClick(window.removeServerButton(), Qt::LeftButton);
    QCOMPARE(ended.count(), 1);
    feedback.answer(Answer::Yes, QStringLiteral("Doriti sa va deconectati de la server?"));
    QTest::mouseClick(window.removeServerButton(), Qt::LeftButton);
    QCOMPARE(ended.count(), 2);
    QCOMPARE(window.serverLabel()->text(), QStringLiteral("  -"));
    QVERIFY(data.machineSetting(QStringLiteral("SERVER")).isEmpty());
    // A third removal with no server set raises a problem attached to the server label, not a
    // question.
    QTest::mouseClick(window.removeServerButton(), Qt::LeftButton);
    QCOMPARE(feedback.problems().last().text, QStringLiteral("Nu aveti ce sterge."));
    QCOMPARE(feedback.problems().last().control.data(), window.serverLabel());
}

void AdministrationWindowTest::unwritableBackupFolderIsRefused()
{
    Fixture data;
    ScriptedFeedback feedback;
    TForm4 window(data.state, feedback);
    window.LoadAdministration();
    const QString before = window.backupLabel()->text();
    // "Gone" is never created, so the chosen backup folder cannot be written to.
    QString chosen = data.path(QStringLiteral("Gone"));
    QStringList starts;
    window.setFolderChooser([&](const QString &title, const QString &startFolder) {
        Q_UNUSED(title);
        starts.append(startFolder);
        return chosen;
    });

    QTest::mouseClick(window.changeBackupButton(), Qt::LeftButton);
    // The chooser opens at the folder set now, not at the one refused.
    QCOMPARE(starts, QStringList{data.path(QStringLiteral("Salvari"))});
    // The refusal comes as a question headed "Stabilire cale salvari", and both the label and
    // CALESALVARI keep the earlier folder.
    QCOMPARE(feedback.questions().last().heading, QStringLiteral("Stabilire cale salvari"));
    QCOMPARE(window.backupLabel()->text(), before);
    QCOMPARE(data.machineSetting(QStringLiteral("CALESALVARI")), before);

    // A cancelled chooser does nothing.
    const qsizetype asked = feedback.questions().size();
    chosen.clear();
    QTest::mouseClick(window.changeBackupButton(), Qt::LeftButton);
    QCOMPARE(feedback.questions().size(), asked);

    // Disabling the automatic backup stores "-" in CALESALVARI rather than clearing the key.
    feedback.answer(Answer::Yes, QStringLiteral("Doriti sa dezactivati salvarea automata?"));
    QTest::mouseClick(window.removeBackupButton(), Qt::LeftButton);
    QCOMPARE(window.backupLabel()->text(), QStringLiteral("-"));
    QCOMPARE(data.machineSetting(QStringLiteral("CALESALVARI")), QStringLiteral("-"));
}

void AdministrationWindowTest::passwordPanel()
{
    Fixture data;
    ScriptedFeedback feedback;
    TForm4 window(data.state, feedback);
    int beeps = 0;
    // The beep is counted instead of sounded, so the mismatch can be checked as exactly one beep.
    window.setBeep([&] { ++beeps; });
    QCOMPARE(window.newPasswordField()->maxLength(), 32);
    QCOMPARE(window.newPasswordField()->echoMode(), QLineEdit::Password);

    // "primaria" and "primarie" differ, so the change is refused. The second field keeps its text
    // and nothing is stored.
    QTest::keyClicks(window.newPasswordField(), QStringLiteral("primaria"));
    QTest::keyClicks(window.againField(), QStringLiteral("primarie"));
    QTest::mouseClick(window.changePasswordButton(), Qt::LeftButton);
    QCOMPARE(feedback.questions().last().text, kMismatchText);
    QCOMPARE(beeps, 1);
    QCOMPARE(window.againField()->text(), QStringLiteral("primarie"));
    QVERIFY(data.dataSetting(kPasswordSection, kPasswordKey).isEmpty());

    // Enter in "Inca odata" changes the password too.
    window.againField()->setText(QStringLiteral("primaria"));
    // Return in the second field triggers the same change as the button, after which both fields
    // are emptied.
    QTest::keyClick(window.againField(), Qt::Key_Return);
    QCOMPARE(feedback.questions().last().text, kChangedText);
    // The stored value is checked through PasswordMatches rather than by equality, so the test
    // does not depend on the form it is stored in.
    QVERIFY(PasswordMatches(QStringLiteral("primaria"),
                            data.dataSetting(kPasswordSection, kPasswordKey)));
    QVERIFY(window.newPasswordField()->text().isEmpty());
    QVERIFY(window.againField()->text().isEmpty());
}

void AdministrationWindowTest::templatesOpenAndRestore()
{
    Fixture data;
    ScriptedFeedback feedback;
    TForm4 window(data.state, feedback);
    QStringList opened;
    // The opener records paths instead of opening documents, so the test can see which file an
    // edit would open.
    window.setDocumentOpener([&](const QString &path) { opened.append(path); });
    QCOMPARE(window.templateButton()->text(), QStringLiteral("Model Chitanta"));

    // With no template file present nothing opens, yet EDITAT_CHITANTA is still set to "DA".
    window.EditTemplate(ReportTemplate::Receipt); // missing: nothing opens
    QVERIFY(opened.isEmpty());
    QCOMPARE(data.dataSetting(kConstSection, QStringLiteral("EDITAT_CHITANTA")),
             QStringLiteral("DA"));

    // Restoring writes the initial template and sets EDITAT_CHITANTA to "NU". Only then does
    // editing open ModelChitanta.rtf in the data folder.
    window.RestoreInitialTemplate(ReportTemplate::Receipt);
    QCOMPARE(feedback.questions().last().text,
             QStringLiteral("\nModelul de listare a fost refacut."));
    QCOMPARE(data.dataSetting(kConstSection, QStringLiteral("EDITAT_CHITANTA")),
             QStringLiteral("NU"));
    window.EditTemplate(ReportTemplate::Receipt);
    QCOMPARE(opened,
             QStringList{data.dataDir().folderPath() + QStringLiteral("/ModelChitanta.rtf")});

    // The menu under the button holds every template with their two items.
    const QList<QAction *> menus = window.templateMenu()->actions();
    QCOMPARE(menus.size(), 4);
    QCOMPARE(menus[0]->text(), QStringLiteral("Model Chitanta"));
    QCOMPARE(menus[1]->text(), QStringLiteral("Model Fisa de calcul"));
    QCOMPARE(menus[2]->text(), QStringLiteral("Model Datorii pe vechime"));
    QCOMPARE(menus[3]->text(), QStringLiteral("Model Instiintare de plata"));
    QCOMPARE(menus[1]->menu()->actions().at(0)->text(), QStringLiteral("Editare Model"));
    QCOMPARE(menus[1]->menu()->actions().at(1)->text(), QStringLiteral("Refa Modelul initial"));
}

void AdministrationWindowTest::checkLocalityOpensTheWindowOnDa()
{
    Fixture data;
    ScriptedFeedback feedback;
    TForm4 window(data.state, feedback);
    window.LoadAdministration();
    // With no council name set, checkCouncilName asks to fill it in. The scripted Yes opens the
    // window, which the timer records as visible and then closes.
    feedback.answer(Answer::Yes, QStringLiteral("Doriti sa o completati acum?"));
    bool shown = false;
    QTimer::singleShot(0, &window, [&] {
        shown = window.isVisible();
        window.reject();
    });
    window.checkCouncilName();
    QVERIFY(shown);

    window.councilField()->setText(QStringLiteral("BEIUS"));
    // Once a name is set, no question is asked, so the question count stays at the single one from
    // before.
    window.checkCouncilName(); // set: no question
    QCOMPARE(feedback.questions().size(), 1);
}

// Beside the network folder: the database server's text, refused here when it holds a password,
// "Lucru local" with nothing to forget, and the copy of the data in a dialog of its own.
void AdministrationWindowTest::databaseServerGroup()
{
    Fixture data;
    ScriptedFeedback feedback;
    TForm4 window(data.state, feedback);
    window.LoadAdministration();
    QSignalSpy ended(&window, &TForm4::programEndRequested);

    // Connection text holding a password is refused with a pointer to ~/.pgpass. SERVERDB stays
    // unset and no end is requested.
    QTest::keyClicks(window.databaseServerField(), QStringLiteral("host=srv password=secret"));
    QTest::mouseClick(window.useDatabaseServerButton(), Qt::LeftButton);
    QCOMPARE(feedback.questions().last().heading, QStringLiteral("Server de baze de date"));
    QVERIFY(feedback.questions().last().text.contains(QStringLiteral("~/.pgpass")));
    QCOMPARE(ended.count(), 0);
    QVERIFY(data.machineSetting(QStringLiteral("SERVERDB")).isEmpty());

    // "Lucru local" with no database server set reports that there is nothing to remove, and it
    // requests no end.
    QTest::mouseClick(window.localWorkButton(), Qt::LeftButton);
    QCOMPARE(feedback.problems().last().text, QStringLiteral("Nu aveti ce sterge."));
    QCOMPARE(ended.count(), 0);

    QString shownTitle;
    // The copy dialog is found among the top-level widgets while it is open. A non-empty title
    // read from it proves the button showed it before the timer closed it.
    QTimer::singleShot(0, &window, [&] {
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            if (auto *dialog = qobject_cast<TCopiereDate *>(widget);
                dialog && dialog->isVisible()) {
                shownTitle = dialog->windowTitle();
                dialog->reject();
            }
        }
    });
    QTest::mouseClick(window.copyDataButton(), Qt::LeftButton);
    QVERIFY(!shownTitle.isEmpty());
}

// QTEST_MAIN makes the application object the widgets need. The moc include is there because the
// Q_OBJECT class is declared in this file.
QTEST_MAIN(AdministrationWindowTest)
#include "administration_window_test.moc"
