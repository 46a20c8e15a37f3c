/*
 * Drives the suggestion window through its module against a local HTTP server, each test in its
 * own temporary state folder with that server's address stored as a machine setting. whileShown
 * queues work that runs while SendSuggestion has the window shown and closes it afterwards if it
 * is still open. The tests then check the request that reached the server, the messages
 * ScriptedFeedback recorded, the settings stored after a delivery and what the window shows when
 * opened again. A delivered message clears the message box; a refused one keeps everything typed
 * for another try.
 */
#include "local_http_server.h"
#include "local_state.h"
#include "scripted_feedback.h"
#include "startup/program_state.h"
#include "storage/settings.h"
#include "suggestions/suggestion_window.h"
#include "suggestions/suggestions_module.h"
#include "update/update_settings.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {

// Builds the state folders under `root` and points the module at `server` through the machine
// setting it reads.
ProgramState stateIn(const QString &root, const QString &server)
{
    ProgramState state = LocalStateIn(root);
    MachineSettings(state.places.machineDir).WriteMachineSetting(kServerAddressSetting, server);
    return state;
}

// Runs `inWindow` once the window is up; the window closes itself on a send, and is closed
// by "&Renunt" when it is still open afterwards.
void whileShown(TSugestii *window, std::function<void()> inWindow)
{
    // A zero timeout fires from the event loop that runs while the window is shown, not now; with
    // the window as context the call is dropped if the window is gone.
    QTimer::singleShot(0, window, [window, inWindow] {
        QVERIFY(window->isVisible());
        inWindow();
        // After a failed check the window stays open, so it is closed here and SendSuggestion can
        // return.
        if (window->isVisible())
            window->closeButton()->click();
    });
}

void fill(TSugestii *window, const QString &phone)
{
    // The name carries extra blanks so the cleaning can be seen in the request and the settings.
    window->nume()->setText(QStringLiteral("  Ion   Pop "));
    // Typed rather than set, so one 'x' is added to whatever locality the window filled in; the
    // expected values end in "X".
    QTest::keyClicks(window->comuna(), QStringLiteral("x"));
    window->telefonFax()->setText(phone);
    window->mail()->setText(QStringLiteral("ion@abc.ro"));
    window->produs()->setPlainText(QStringLiteral("Buna ziua & \"multumim\"\nlinia doi"));
}

// Opens the module's window, fills it with a good message and sends it.
void fillAndSend(SuggestionsModule &module)
{
    TSugestii *window = module.window();
    whileShown(window, [window] {
        fill(window, QStringLiteral("0722222777"));
        window->sendButton()->click();
    });
    // Queued first, then shown: the queued work runs only once this call puts the window up.
    module.SendSuggestion();
}

} // namespace

class SuggestionWindowTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void deliveredMessageIsRemembered();
    void refusedMessageStays_data();
    void refusedMessageStays();
    void failedSendKeepsFieldsForAnotherTry();
    void checkFailureKeepsWindowOpen();
    void windowFieldsAndLimits();
};

void SuggestionWindowTest::deliveredMessageIsRemembered()
{
    LocalHttpServer server;
    QVERIFY(server.listen());
    // SUCCES sits among other lines of the body, so the answer counts as delivered when the word
    // is found anywhere in it.
    server.answer("/sugestii.php", {200, "<p>\nSUCCES\n</p>", false});
    QTemporaryDir dir;
    ProgramState state = stateIn(dir.path(), server.address());
    const DataSettings data(state.places.dataDir);
    // From these two data settings the window fills in the locality shown below.
    data.WriteDataSetting(kConstSection, QStringLiteral("COMUNA"), QStringLiteral("SAT NOU"));
    data.WriteDataSetting(kConstSection, QStringLiteral("JUDET"), QStringLiteral("3"));
    ScriptedFeedback feedback;
    SuggestionsModule module(state, feedback);
    TSugestii *window = module.window();

    QString shownLocality;
    whileShown(window, [&] {
        shownLocality = window->comuna()->text();
        fill(window, QStringLiteral("0722222777"));
        window->sendButton()->click();
    });
    module.SendSuggestion();

    QCOMPARE(shownLocality, QStringLiteral("SAT NOU / BACAU"));
    QCOMPARE(server.requests().size(), 1);
    const LocalHttpServer::Request &request = server.requests().constFirst();
    QCOMPARE(request.headers.value("user-agent"), QByteArray("Sugestii"));
    // The name arrives cleaned, the typed 'x' in capitals, '/' as %2F, '@' as %40, '&' as %26, and
    // the quotes are dropped.
    QCOMPARE(request.target,
             QByteArray("/sugestii.php?nume=PELLARO+%3A+Ion+Pop&comuna=SAT+NOU+%2F+BACAUX"
                        "&telefon_fax=0722222777&mail=ion%40abc.ro"
                        "&produs=Buna+ziua+%26+multumim%0D%0Alinia+doi"));
    // Nothing is left in the program folder under this name after a send.
    QVERIFY(!QFile::exists(state.places.programDir + QStringLiteral("/rezultat.txt")));
    QCOMPARE(feedback.questions().size(), 1);
    QCOMPARE(feedback.questions()[0].heading, QStringLiteral("Transmitere Sugestie"));
    QCOMPARE(feedback.questions()[0].kind, MessageKind::Information);
    QVERIFY(feedback.questions()[0].text.startsWith(QStringLiteral("Mesajul a fost transmis!\n")));
    QVERIFY(feedback.questions()[0].text.endsWith(QStringLiteral("\nVa multumim!")));
    QVERIFY(!feedback.progressShown());
    // Only a delivered message empties the message box; a refused one keeps its text.
    QVERIFY(window->produs()->toPlainText().isEmpty());

    const MachineSettings settings(state.places.machineDir);
    // These keys are read in a different letter case than elsewhere in these tests, so the lookup
    // must not depend on case.
    QCOMPARE(settings.ReadMachineSetting(QStringLiteral("sugestienume")),
             QStringLiteral("Ion Pop"));
    QCOMPARE(settings.ReadMachineSetting(QStringLiteral("Telefon_fax")),
             QStringLiteral("0722222777"));
    QCOMPARE(settings.ReadMachineSetting(QStringLiteral("Mail")), QStringLiteral("ion@abc.ro"));
    QCOMPARE(settings.ReadMachineSetting(QStringLiteral("SugestieComuna")),
             QStringLiteral("SAT NOU / BACAUX"));

    // The next opening is filled from what was stored.
    QString nameShown;
    whileShown(window, [&] { nameShown = window->nume()->text(); });
    // Cleared before the call, so a name shown on opening must come from the stored settings, not
    // from the box.
    window->nume()->clear();
    module.SendSuggestion();
    QCOMPARE(nameShown, QStringLiteral("Ion Pop"));
    // Closing without sending adds no message.
    QCOMPARE(feedback.questions().size(), 1);
}

void SuggestionWindowTest::refusedMessageStays_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("serverUp");
    QTest::newRow("answer without SUCCES") << 200 << QByteArray("EROARE") << true;
    // A server error counts as refused even when the body holds SUCCES.
    QTest::newRow("server error") << 500 << QByteArray("SUCCES") << true;
    QTest::newRow("no server") << 200 << QByteArray() << false;
}

void SuggestionWindowTest::refusedMessageStays()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(bool, serverUp);
    LocalHttpServer server;
    QVERIFY(server.listen());
    server.answer("/sugestii.php", {status, body, false});
    QString address = server.address();
    if (!serverUp) {
        // This server is destroyed at the closing brace, leaving an address on which nothing
        // listens.
        LocalHttpServer gone;
        QVERIFY(gone.listen());
        address = gone.address();
    }
    QTemporaryDir dir;
    ProgramState state = stateIn(dir.path(), address);
    ScriptedFeedback feedback;
    SuggestionsModule module(state, feedback);
    TSugestii *window = module.window();
    fillAndSend(module);

    QCOMPARE(feedback.questions().size(), 1);
    QCOMPARE(feedback.questions()[0].kind, MessageKind::Error);
    QVERIFY(
        feedback.questions()[0].text.startsWith(QStringLiteral("Mesajul nu poate fi transmis!\n")));
    QVERIFY(!window->produs()->toPlainText().isEmpty());
    // Nothing is stored after a refused send.
    QVERIFY(MachineSettings(state.places.machineDir)
                .ReadMachineSetting(QStringLiteral("SugestieNume"))
                .isEmpty());
    QVERIFY(!QFile::exists(state.places.programDir + QStringLiteral("/rezultat.txt")));
}

void SuggestionWindowTest::failedSendKeepsFieldsForAnotherTry()
{
    LocalHttpServer server;
    QVERIFY(server.listen());
    server.answer("/sugestii.php", {200, "EROARE", false});
    QTemporaryDir dir;
    ProgramState state = stateIn(dir.path(), server.address());
    const MachineSettings settings(state.places.machineDir);
    // An old stored name, to show that a retry shows what was typed instead.
    settings.WriteMachineSetting(QStringLiteral("SugestieNume"), QStringLiteral("Vechi Nume"));
    ScriptedFeedback feedback;
    SuggestionsModule module(state, feedback);
    TSugestii *window = module.window();
    fillAndSend(module);
    QCOMPARE(feedback.questions().size(), 1);
    QCOMPARE(feedback.questions()[0].kind, MessageKind::Error);

    // Reopened for another try: what was typed is there, not the settings' (old or empty)
    // values, and a message ending in a line break goes without a trailing one.
    server.answer("/sugestii.php", {200, "SUCCES", false});
    QStringList shown;
    whileShown(window, [&] {
        shown = {window->nume()->text(), window->comuna()->text(), window->telefonFax()->text(),
                 window->mail()->text(), window->produs()->toPlainText()};
        // Makes the message end in a line break; the request below shows it is sent without a
        // trailing one.
        window->produs()->appendPlainText(QString());
        window->sendButton()->click();
    });
    module.SendSuggestion();
    // The locality here is the prefilled text with the typed 'x' after it, as typed on the first
    // try.
    QCOMPARE(shown, (QStringList{QStringLiteral("Ion Pop"), QStringLiteral(" / ALBAX"),
                                 QStringLiteral("0722222777"), QStringLiteral("ion@abc.ro"),
                                 QStringLiteral("Buna ziua & \"multumim\"\nlinia doi")}));
    QCOMPARE(server.requests().size(), 2);
    QVERIFY(server.requests()[1].target.endsWith("&produs=Buna+ziua+%26+multumim%0D%0Alinia+doi"));
    QCOMPARE(feedback.questions().size(), 2);
    QCOMPARE(feedback.questions()[1].kind, MessageKind::Information);
    QCOMPARE(settings.ReadMachineSetting(QStringLiteral("SugestieNume")),
             QStringLiteral("Ion Pop"));

    // Once delivered, the next opening is filled from the settings again.
    settings.WriteMachineSetting(QStringLiteral("SugestieNume"), QStringLiteral("Alt Nume"));
    QString nameShown;
    whileShown(window, [&] { nameShown = window->nume()->text(); });
    module.SendSuggestion();
    QCOMPARE(nameShown, QStringLiteral("Alt Nume"));
}

void SuggestionWindowTest::checkFailureKeepsWindowOpen()
{
    LocalHttpServer server;
    QVERIFY(server.listen());
    QTemporaryDir dir;
    ProgramState state = stateIn(dir.path(), server.address());
    ScriptedFeedback feedback;
    SuggestionsModule module(state, feedback);
    TSugestii *window = module.window();
    bool openAfterClick = false;
    whileShown(window, [&] {
        // Nine digits with a blank among them, which fails the phone check.
        fill(window, QStringLiteral("07222 2277"));
        window->sendButton()->click();
        openAfterClick = window->isVisible();
    });
    module.SendSuggestion();

    QVERIFY(openAfterClick);
    QCOMPARE(feedback.problems().size(), 1);
    // The problem names the control, so the window can point to it.
    QCOMPARE(feedback.problems()[0].controlName, QStringLiteral("telefon_fax"));
    QCOMPARE(feedback.problems()[0].text, QStringLiteral("Telefon incorect!"));
    // The cleaned name is shown; nothing was sent and nothing was said after closing.
    QCOMPARE(window->nume()->text(), QStringLiteral("Ion Pop"));
    QVERIFY(server.requests().isEmpty());
    QVERIFY(feedback.questions().isEmpty());
}

void SuggestionWindowTest::windowFieldsAndLimits()
{
    ScriptedFeedback feedback;
    // Built directly, without the module, with a send that always reports success; only its
    // controls and keys are checked.
    TSugestii window(feedback, [](const SuggestionFields &) { return true; });
    QCOMPARE(window.windowTitle(), QStringLiteral("Trimitere sugestie"));
    QCOMPARE(window.nume()->maxLength(), 60);
    QCOMPARE(window.comuna()->maxLength(), 60);
    QCOMPARE(window.telefonFax()->maxLength(), 10);
    QCOMPARE(window.mail()->maxLength(), 60);
    QCOMPARE(window.nume()->accessibleName(), QStringLiteral("Numele dvs."));
    QCOMPARE(window.comuna()->accessibleName(), QStringLiteral("Localitate / Judet"));
    QCOMPARE(window.telefonFax()->accessibleName(), QStringLiteral("Telefon"));
    QCOMPARE(window.mail()->accessibleName(), QStringLiteral("Email"));
    QCOMPARE(window.produs()->accessibleName(), QStringLiteral("Sugestia dvs."));
    QCOMPARE(window.sendButton()->text(), QStringLiteral("&Trimite sugestia"));
    QCOMPARE(window.closeButton()->text(), QStringLiteral("&Renunt"));

    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.comuna()->setFocus();
    QTest::keyClicks(window.comuna(), QStringLiteral("sat nou"));
    // Typed in lower case, the locality is shown in capitals.
    QCOMPARE(window.comuna()->text(), QStringLiteral("SAT NOU"));
    // Enter moves on instead of closing the window.
    QTest::keyClick(window.comuna(), Qt::Key_Return);
    QVERIFY(window.isVisible());
    QCOMPARE(QApplication::focusWidget(), window.telefonFax());
    QTest::keyClick(&window, Qt::Key_Escape);
    QVERIFY(!window.isVisible());

    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.produs()->setPlainText(QStringLiteral("o sugestie lunga"));
    window.nume()->setText(QStringLiteral("Ana Maria"));
    window.telefonFax()->setText(QStringLiteral("0211234567"));
    window.mail()->setText(QStringLiteral("ana@abc.ro"));
    // Only saves a picture of the filled window; nothing is checked against it.
    window.grab().save(QDir::tempPath() + QStringLiteral("/tsugestii.png"));
}

QTEST_MAIN(SuggestionWindowTest)
#include "suggestion_window_test.moc"
