/*
 * Tests the administrator password: EnterAdministratorMode asking through a PasswordPrompt and
 * checking against the text stored in the data folder's settings, ChangePassword storing a new
 * hash or removing it, the hash format and its matching, and the TForm5 prompt itself. In most
 * tests a ScriptedPrompt answers for the user from a queue, and ScriptedFeedback records every
 * message box and supplies scripted answers. init points the state's data directory at a new
 * temporary folder, which is where stored() and store() read and write. After a change, tests
 * enter administrator mode again to show what the stored text now opens.
 */
#include "admin/password.h"
#include "admin/password_prompt.h"
#include "core/clock.h"
#include "scripted_feedback.h"
#include "startup/program_state.h"
#include "storage/settings.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>

namespace {

// Types for the user: answers the prompt from a queue and counts how often it was asked.
class ScriptedPrompt final : public PasswordPrompt
{
public:
    // Each queued answer is used by one call, in the order it was queued.
    void queue(bool confirmed, const QString &text) { m_answers.append({confirmed, text}); }
    PromptAnswer InputQuery2() override
    {
        // The count goes up before the empty check, so even an unscripted call shows in asked.
        ++asked;
        if (m_answers.isEmpty()) {
            // A prompt with no scripted answer fails the current test instead of blocking it; the
            // empty answer returned afterwards has no bearing on that failure.
            QTest::qFail("the password prompt was shown without a scripted answer", __FILE__,
                         __LINE__);
            return {};
        }
        return m_answers.takeFirst();
    }
    int asked = 0;

private:
    QList<PromptAnswer> m_answers;
};

// Written once by libsodium in a separate program: the stored text of "Primaria2024" as another
// computer would have left it in TVLO.set.
const QString kForeignHash =
    QStringLiteral("$argon2id$v=19$m=65536,t=2,p=1$GWqxvR6U9GhU/"
                   "sbxJGGqiw$uvlu06QEsTBgzYgWfBpTJXS34p2C2AdoSwvI1A+0M5k");

// What a row puts in WIN first: nothing, the hash of a password, or a text as it stands.
enum class Stored { None, Password, Raw };

} // namespace

// Registered so that these types can serve as columns in the data tables and be read back with
// QFETCH.
Q_DECLARE_METATYPE(AdminEntry)
Q_DECLARE_METATYPE(PasswordChange)
Q_DECLARE_METATYPE(Stored)

class PasswordTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();

    void enterAdministratorMode_data();
    void enterAdministratorMode();
    void alreadyAdministratorOpensAdministration();
    void promptUsableAgainAfterRefusal();

    void changePassword_data();
    void changePassword();

    void storedTextIsAHash_data();
    void storedTextIsAHash();
    void foreignHashStillOpens();
    void damagedStoredTextMatchesNothing_data();
    void damagedStoredTextMatchesNothing();

    void promptLooks();
    void promptAnswers_data();
    void promptAnswers();
    void promptDrivesTheCheck();

private:
    // Reads the password key straight from the data folder's settings, outside the code under
    // test.
    QString stored() const
    {
        return DataSettings(DataSource::folder(m_dir->path()))
            .ReadDataSetting(kPasswordSection, kPasswordKey);
    }
    // Writes the text exactly as given, so a row can store a raw value that is not a hash.
    void store(const QString &text)
    {
        DataSettings(DataSource::folder(m_dir->path()))
            .WriteDataSetting(kPasswordSection, kPasswordKey, text);
    }
    // Stores a real hash; an empty one would mean hashing failed, and the test stops there.
    void setPassword(const QString &password)
    {
        const QString hash = HashPassword(password);
        QVERIFY(!hash.isEmpty());
        store(hash);
    }

    std::unique_ptr<QTemporaryDir> m_dir;
    // A fixed time, so the ProgramState built from it is the same in every test; m_state is
    // declared after it and so is built after it.
    FixedClock m_clock{QDateTime(QDate(2024, 3, 15), QTime(9, 0))};
    ProgramState m_state{m_clock};
};

void PasswordTest::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    // The state is rebuilt for each test, which clears any administratorMode left by the previous
    // one; both data directories then point at the new folder.
    m_state = ProgramState(m_clock);
    m_state.places.dataDir = DataSource::folder(m_dir->path());
    m_state.places.nonNetworkDataDir = m_dir->path();
}

void PasswordTest::enterAdministratorMode_data()
{
    QTest::addColumn<Stored>("storedKind");
    QTest::addColumn<QString>("storedValue");
    QTest::addColumn<bool>("confirmed");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<AdminEntry>("outcome");
    QTest::addColumn<QString>("heading"); // of the one box shown, empty when none
    QTest::addColumn<QString>("text");
    QTest::addColumn<std::optional<MessageKind>>("kind");

    const QString none;
    QTest::newRow("no password set")
        << Stored::None << none << true << none << AdminEntry::NoPasswordSet << kAdminHeading
        << kNoPasswordText << std::optional(MessageKind::Warning);
    // A stored empty value counts as no password: the prompt is not shown and the same warning
    // appears.
    QTest::newRow("password removed to an empty value")
        << Stored::Raw << QString() << true << none << AdminEntry::NoPasswordSet << kAdminHeading
        << kNoPasswordText << std::optional(MessageKind::Warning);
    QTest::newRow("right password")
        << Stored::Password << QStringLiteral("Contabil#7") << true << QStringLiteral("Contabil#7")
        << AdminEntry::PasswordAccepted << none << none << std::optional<MessageKind>();
    QTest::newRow("wrong password")
        << Stored::Password << QStringLiteral("Contabil#7") << true << QStringLiteral("Contabil#8")
        << AdminEntry::PasswordRefused << kWrongPasswordHeading << kWrongPasswordText
        << std::optional(MessageKind::Error);
    // The comparison is case-sensitive, so "contabil#7" does not open "Contabil#7".
    QTest::newRow("other case") << Stored::Password << QStringLiteral("Contabil#7") << true
                                << QStringLiteral("contabil#7") << AdminEntry::PasswordRefused
                                << kWrongPasswordHeading << kWrongPasswordText
                                << std::optional(MessageKind::Error);
    QTest::newRow("empty entry") << Stored::Password << QStringLiteral("Contabil#7") << true
                                 << QString() << AdminEntry::PasswordRefused
                                 << kWrongPasswordHeading << kWrongPasswordText
                                 << std::optional(MessageKind::Error);
    // A closed prompt ends without any box even though the right text was typed, because that text
    // is never checked.
    QTest::newRow("prompt closed with the right text typed")
        << Stored::Password << QStringLiteral("Contabil#7") << false << QStringLiteral("Contabil#7")
        << AdminEntry::PromptClosed << none << none << std::optional<MessageKind>();
    // Blanks are part of the password and are not trimmed, so the text without them is refused.
    QTest::newRow("blanks around the password count")
        << Stored::Password << QStringLiteral("  cu spatii  ") << true
        << QStringLiteral("cu spatii") << AdminEntry::PasswordRefused << kWrongPasswordHeading
        << kWrongPasswordText << std::optional(MessageKind::Error);
    QTest::newRow("blanks around the password typed too")
        << Stored::Password << QStringLiteral("  cu spatii  ") << true
        << QStringLiteral("  cu spatii  ") << AdminEntry::PasswordAccepted << none << none
        << std::optional<MessageKind>();
    QTest::newRow("romanian letters")
        << Stored::Password << QStringLiteral("Șoimărești") << true << QStringLiteral("Șoimărești")
        << AdminEntry::PasswordAccepted << none << none << std::optional<MessageKind>();
    // A stored text that is not a hash matches nothing, not even the same text typed exactly.
    QTest::newRow("a stored text that is the password itself")
        << Stored::Raw << QStringLiteral("parola") << true << QStringLiteral("parola")
        << AdminEntry::PasswordRefused << kWrongPasswordHeading << kWrongPasswordText
        << std::optional(MessageKind::Error);
}

void PasswordTest::enterAdministratorMode()
{
    QFETCH(Stored, storedKind);
    QFETCH(QString, storedValue);
    QFETCH(bool, confirmed);
    QFETCH(QString, typed);
    QFETCH(AdminEntry, outcome);
    QFETCH(QString, heading);
    QFETCH(QString, text);
    QFETCH(std::optional<MessageKind>, kind);

    if (storedKind == Stored::Password)
        setPassword(storedValue);
    else if (storedKind == Stored::Raw)
        store(storedValue);

    ScriptedFeedback feedback;
    ScriptedPrompt prompt;
    prompt.queue(confirmed, typed);
    int administrationShown = 0;
    const AdminEntry result =
        EnterAdministratorMode(m_state, prompt, feedback, [&] { ++administrationShown; });

    QCOMPARE(result, outcome);
    // administratorMode ends up set exactly for the outcomes that AdministratorModeBegan reports
    // as beginning it.
    QCOMPARE(m_state.administratorMode, AdministratorModeBegan(outcome));
    // The administration callback is never called on these paths; only AlreadyAdministrator calls
    // it.
    QCOMPARE(administrationShown, 0);
    // When no password is set, the prompt is never shown.
    QCOMPARE(prompt.asked, outcome == AdminEntry::NoPasswordSet ? 0 : 1);
    if (heading.isEmpty()) {
        // If this fails, the whole feedback log is printed to show which boxes appeared.
        QVERIFY2(feedback.questions().isEmpty(), qPrintable(feedback.log().join(u'\n')));
    } else {
        QCOMPARE(feedback.questions().size(), 1);
        const auto &box = feedback.questions().first();
        QCOMPARE(box.heading, heading);
        QCOMPARE(box.text, text);
        QCOMPARE(box.kind, kind.value());
        // Each box in these rows has an OK button only.
        QCOMPARE(box.buttons, Feedback::Buttons(Feedback::Ok));
    }
}

void PasswordTest::alreadyAdministratorOpensAdministration()
{
    setPassword(QStringLiteral("secret"));
    m_state.administratorMode = true;
    ScriptedFeedback feedback;
    ScriptedPrompt prompt;
    int administrationShown = 0;
    // Already in the mode: administration opens straight away, with no prompt and no box.
    QCOMPARE(EnterAdministratorMode(m_state, prompt, feedback, [&] { ++administrationShown; }),
             AdminEntry::AlreadyAdministrator);
    QCOMPARE(administrationShown, 1);
    QCOMPARE(prompt.asked, 0);
    QVERIFY(feedback.questions().isEmpty());
    QVERIFY(m_state.administratorMode);
    // AlreadyAdministrator does not count as beginning the mode, since it was already on.
    QVERIFY(!AdministratorModeBegan(AdminEntry::AlreadyAdministrator));
}

void PasswordTest::promptUsableAgainAfterRefusal()
{
    setPassword(QStringLiteral("secret"));
    ScriptedFeedback feedback;
    ScriptedPrompt prompt;
    // Three calls share one prompt: a typo, a closed prompt, then the right password. Only the
    // typo brings up a box, so one question is recorded in the end.
    prompt.queue(true, QStringLiteral("secet"));
    prompt.queue(false, QString());
    prompt.queue(true, QStringLiteral("secret"));
    QCOMPARE(EnterAdministratorMode(m_state, prompt, feedback, {}), AdminEntry::PasswordRefused);
    QCOMPARE(EnterAdministratorMode(m_state, prompt, feedback, {}), AdminEntry::PromptClosed);
    QVERIFY(!m_state.administratorMode);
    QCOMPARE(EnterAdministratorMode(m_state, prompt, feedback, {}), AdminEntry::PasswordAccepted);
    QVERIFY(m_state.administratorMode);
    QCOMPARE(feedback.questions().size(), 1);
    QCOMPARE(prompt.asked, 3);
}

void PasswordTest::changePassword_data()
{
    QTest::addColumn<QString>("newPassword");
    QTest::addColumn<QString>("again");
    QTest::addColumn<ScriptedAnswer>("answer"); // to the removal question, if one is asked
    QTest::addColumn<PasswordChange>("outcome");
    QTest::addColumn<QString>("heading");
    QTest::addColumn<QString>("text");
    QTest::addColumn<MessageKind>("kind");
    QTest::addColumn<Feedback::Buttons>("buttons");

    const Feedback::Buttons ok = Feedback::Ok;
    const Feedback::Buttons yesNo = Feedback::Yes | Feedback::No;
    QTest::newRow("same new password twice")
        << QStringLiteral("Nou-2025") << QStringLiteral("Nou-2025") << ScriptedAnswer()
        << PasswordChange::Changed << kChangedHeading << kChangedText << MessageKind::Information
        << ok;
    // Thirty-two characters are still accepted as a change.
    QTest::newRow("longest new password")
        << QString(32, u'z') << QString(32, u'z') << ScriptedAnswer() << PasswordChange::Changed
        << kChangedHeading << kChangedText << MessageKind::Information << ok;
    QTest::newRow("two different new passwords")
        << QStringLiteral("Nou-2025") << QStringLiteral("Nou-2026") << ScriptedAnswer()
        << PasswordChange::Mismatch << kChangeErrorHeading << kMismatchText << MessageKind::Error
        << ok;
    QTest::newRow("differ only in case")
        << QStringLiteral("Nou") << QStringLiteral("nou") << ScriptedAnswer()
        << PasswordChange::Mismatch << kChangeErrorHeading << kMismatchText << MessageKind::Error
        << ok;
    QTest::newRow("second field empty")
        << QStringLiteral("Nou") << QString() << ScriptedAnswer() << PasswordChange::Mismatch
        << kChangeErrorHeading << kMismatchText << MessageKind::Error << ok;
    // Both fields empty asks a Yes/No warning about removing the password; only Yes removes it.
    QTest::newRow("both empty, removal confirmed")
        << QString() << QString() << ScriptedAnswer(Answer::Yes) << PasswordChange::Removed
        << kChangeErrorHeading << kRemoveQuestionText << MessageKind::Warning << yesNo;
    QTest::newRow("both empty, removal declined")
        << QString() << QString() << ScriptedAnswer(Answer::No) << PasswordChange::RemovalDeclined
        << kChangeErrorHeading << kRemoveQuestionText << MessageKind::Warning << yesNo;
    // Closing the question counts the same as answering No.
    QTest::newRow("both empty, question closed")
        << QString() << QString() << ScriptedAnswer(Answer::Cancel)
        << PasswordChange::RemovalDeclined << kChangeErrorHeading << kRemoveQuestionText
        << MessageKind::Warning << yesNo;
}

void PasswordTest::changePassword()
{
    QFETCH(QString, newPassword);
    QFETCH(QString, again);
    QFETCH(ScriptedAnswer, answer);
    QFETCH(PasswordChange, outcome);
    QFETCH(QString, heading);
    QFETCH(QString, text);
    QFETCH(MessageKind, kind);
    QFETCH(Feedback::Buttons, buttons);

    const QString oldPassword = QStringLiteral("Vechi-1");
    setPassword(oldPassword);
    const QString before = stored();

    ScriptedFeedback feedback;
    // An empty ScriptedAnswer tests false, so only the removal rows script an answer, matched to
    // the question's text.
    if (answer)
        feedback.answer(*answer, text);
    int beeps = 0;
    // The callback counts beeps; only a mismatch should beep.
    QCOMPARE(ChangePassword(DataSource::folder(m_dir->path()), newPassword, again, feedback,
                            [&] { ++beeps; }),
             outcome);
    // Every outcome shows exactly one box: either the result message or the removal question.
    QCOMPARE(feedback.questions().size(), 1);
    QCOMPARE(feedback.questions().first().heading, heading);
    QCOMPARE(feedback.questions().first().text, text);
    QCOMPARE(feedback.questions().first().kind, kind);
    QCOMPARE(feedback.questions().first().buttons, buttons);
    QCOMPARE(beeps, outcome == PasswordChange::Mismatch ? 1 : 0);

    // What the next "Administrare" does with what is stored now.
    ScriptedFeedback next;
    ScriptedPrompt prompt;
    // Each case checks what the next entry into administration finds. After a change the old
    // password is refused and the new one opens; after a removal no password is set; in any other
    // case the stored text is unchanged and the old password still opens.
    switch (outcome) {
    case PasswordChange::Changed:
        QVERIFY(stored() != before);
        // The new password does not appear anywhere in the stored text.
        QVERIFY(!stored().contains(newPassword));
        prompt.queue(true, oldPassword);
        prompt.queue(true, newPassword);
        QCOMPARE(EnterAdministratorMode(m_state, prompt, next, {}), AdminEntry::PasswordRefused);
        QCOMPARE(EnterAdministratorMode(m_state, prompt, next, {}), AdminEntry::PasswordAccepted);
        break;
    case PasswordChange::Removed:
        QVERIFY(stored().isEmpty());
        QCOMPARE(EnterAdministratorMode(m_state, prompt, next, {}), AdminEntry::NoPasswordSet);
        QCOMPARE(next.questions().first().text, kNoPasswordText);
        break;
    default:
        QCOMPARE(stored(), before);
        prompt.queue(true, oldPassword);
        QCOMPARE(EnterAdministratorMode(m_state, prompt, next, {}), AdminEntry::PasswordAccepted);
        break;
    }
}

void PasswordTest::storedTextIsAHash_data()
{
    QTest::addColumn<QString>("password");
    QTest::newRow("plain") << QStringLiteral("primaria");
    QTest::newRow("blanks and signs") << QStringLiteral(" a=b; [c] \"d\" ");
    QTest::newRow("romanian letters") << QStringLiteral("țară și câmpie");
    QTest::newRow("one character") << QStringLiteral("x");
}

void PasswordTest::storedTextIsAHash()
{
    QFETCH(QString, password);
    ScriptedFeedback feedback;
    QCOMPARE(ChangePassword(DataSource::folder(m_dir->path()), password, password, feedback),
             PasswordChange::Changed);
    const QString text = stored();

    // The text starts with the argon2id header.
    QVERIFY(text.startsWith(QStringLiteral("$argon2id$")));
    // A short password may turn up in the hash's base64 by chance; a longer one may not.
    if (password.size() >= 8)
        QVERIFY(!text.contains(password.trimmed()));
    // No blanks at either end and only the characters 0x21 to 0x7E, so the value fits unchanged on
    // one line of the settings file.
    QCOMPARE(text.trimmed(), text);
    for (const QChar c : text)
        QVERIFY2(c.unicode() > 0x20 && c.unicode() < 0x7f, qPrintable(text));
    QVERIFY(PasswordMatches(password, text));

    // Salted: the same password stored again gives another text that opens just as well.
    const QString second = HashPassword(password);
    QVERIFY(second != text);
    QVERIFY(PasswordMatches(password, second));

    // The settings file gives back exactly what was written, next to other keys.
    QFile file(DataSettings(DataSource::folder(m_dir->path())).path());
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The file holds "WIN=" followed by exactly the stored text, as raw bytes.
    QVERIFY(file.readAll().contains("WIN=" + text.toLatin1()));
}

void PasswordTest::foreignHashStillOpens()
{
    // A data directory carried over from another computer keeps its password.
    store(kForeignHash);
    // The settings file is copied to another folder and the state pointed there, so the file alone
    // carries the password.
    QTemporaryDir moved;
    QVERIFY(QFile::copy(DataSettings(DataSource::folder(m_dir->path())).path(),
                        moved.filePath(QStringLiteral("TVLO.set"))));
    m_state.places.dataDir = DataSource::folder(moved.path());

    ScriptedFeedback feedback;
    ScriptedPrompt prompt;
    // The lowercase form is refused first, then the exact text opens.
    prompt.queue(true, QStringLiteral("primaria2024"));
    prompt.queue(true, QStringLiteral("Primaria2024"));
    QCOMPARE(EnterAdministratorMode(m_state, prompt, feedback, {}), AdminEntry::PasswordRefused);
    QCOMPARE(EnterAdministratorMode(m_state, prompt, feedback, {}), AdminEntry::PasswordAccepted);
}

void PasswordTest::damagedStoredTextMatchesNothing_data()
{
    QTest::addColumn<QString>("storedText");
    QTest::newRow("cut short") << kForeignHash.left(kForeignHash.size() - 10);
    QTest::newRow("one letter changed") << QString(kForeignHash).replace(u'u', u'v');
    QTest::newRow("header only") << QStringLiteral("$argon2id$");
    QTest::newRow("too long") << kForeignHash + QString(300, u'A');
    QTest::newRow("nul inside") << kForeignHash.left(20) + QChar(0) + kForeignHash.mid(20);
    QTest::newRow("8-bit characters") << QStringLiteral("\u00ff\u00fe$argon2id$\u0103");
    QTest::newRow("blank") << QStringLiteral(" ");
}

// A damaged text must match no password: not the real one, not the empty one, and not itself typed
// back in.
void PasswordTest::damagedStoredTextMatchesNothing()
{
    QFETCH(QString, storedText);
    QVERIFY(!PasswordMatches(QStringLiteral("Primaria2024"), storedText));
    QVERIFY(!PasswordMatches(QString(), storedText));
    QVERIFY(!PasswordMatches(storedText, storedText));
}

void PasswordTest::promptLooks()
{
    TForm5 prompt;
    QCOMPARE(prompt.windowTitle(), QStringLiteral("Autentificare"));
    // The window's size is fixed at ClientWidth by ClientHeight, with its minimum and maximum
    // sizes equal.
    QCOMPARE(prompt.minimumSize(), QSize(TForm5::ClientWidth, TForm5::ClientHeight));
    QCOMPARE(prompt.maximumSize(), prompt.minimumSize());
    QVERIFY(!(prompt.windowFlags() & Qt::WindowMinimizeButtonHint));
    QVERIFY(!(prompt.windowFlags() & Qt::WindowMaximizeButtonHint));
    QCOMPARE(prompt.label()->text(), QStringLiteral("Introduceti parola"));
    QCOMPARE(prompt.label()->buddy(), prompt.field());
    QCOMPARE(prompt.field()->echoMode(), QLineEdit::Password);
    // The field's style must draw '*' for each character typed.
    QCOMPARE(prompt.field()->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, nullptr,
                                                prompt.field()),
             int('*'));
    QCOMPARE(prompt.verifyButton()->text(), QStringLiteral("&Verifica"));
    QCOMPARE(prompt.closeButton()->text(), QStringLiteral("&Inchide"));
    // Every control lies inside the window.
    for (QWidget *w :
         {static_cast<QWidget *>(prompt.label()), static_cast<QWidget *>(prompt.field()),
          static_cast<QWidget *>(prompt.verifyButton()),
          static_cast<QWidget *>(prompt.closeButton())})
        QVERIFY(prompt.rect().contains(w->geometry()));
}

void PasswordTest::promptAnswers_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("confirmed");
    QTest::addColumn<QString>("text");
    QTest::newRow("Verifica") << QStringLiteral("verify") << true << QStringLiteral("parola 1");
    QTest::newRow("Enter in the field")
        << QStringLiteral("enter") << true << QStringLiteral("parola 1");
    QTest::newRow("Inchide") << QStringLiteral("close") << false << QString();
    QTest::newRow("Escape") << QStringLiteral("escape") << false << QString();
    QTest::newRow("close box") << QStringLiteral("closebox") << false << QString();
}

void PasswordTest::promptAnswers()
{
    QFETCH(QString, how);
    QFETCH(bool, confirmed);
    QFETCH(QString, text);

    TForm5 prompt;
    // Text left in the field from an earlier use must be cleared when the prompt opens.
    prompt.field()->setText(QStringLiteral("left from before"));
    bool emptied = false;
    bool shown = false;
    // A zero-delay single shot runs once the modal loop inside InputQuery2 is handling events, so
    // the checks see the prompt while it is shown.
    QTimer::singleShot(0, &prompt, [&] {
        const QPoint middle = prompt.screen()->availableGeometry().center();
        // Shown means visible, modal, and centred on the screen's available area to within 4
        // pixels of Manhattan distance.
        shown = prompt.isVisible() && prompt.isModal() &&
                (prompt.frameGeometry().center() - middle).manhattanLength() <= 4;
        emptied = prompt.field()->text().isEmpty();
        QTest::keyClicks(prompt.field(), QStringLiteral("parola 1"));
        // Verify and Enter confirm with the typed text; Inchide, Escape and the close box return
        // unconfirmed with an empty text.
        if (how == u"verify")
            QTest::mouseClick(prompt.verifyButton(), Qt::LeftButton);
        else if (how == u"enter")
            QTest::keyClick(prompt.field(), Qt::Key_Return);
        else if (how == u"close")
            QTest::mouseClick(prompt.closeButton(), Qt::LeftButton);
        else if (how == u"escape")
            QTest::keyClick(prompt.field(), Qt::Key_Escape);
        else
            prompt.close();
    });
    const PromptAnswer answer = prompt.InputQuery2();
    QVERIFY(shown);
    QVERIFY(emptied);
    QCOMPARE(answer.confirmed, confirmed);
    QCOMPARE(answer.text, text);
    QVERIFY(!prompt.isVisible());
    // The field is emptied again on the way out, so nothing typed remains once the prompt is
    // hidden.
    QVERIFY(prompt.field()->text().isEmpty());
}

void PasswordTest::promptDrivesTheCheck()
{
    // The real prompt in the check: a wrong entry, then the right one at once.
    setPassword(QStringLiteral("Ab12"));
    TForm5 prompt;
    ScriptedFeedback feedback;
    // Each call schedules the typing for the next event loop, so it has to come before
    // EnterAdministratorMode, whose prompt runs that loop. typed is copied because the lambda runs
    // after typeAndVerify has returned.
    const auto typeAndVerify = [&](const QString &typed) {
        QTimer::singleShot(0, &prompt, [&prompt, typed] {
            QTest::keyClicks(prompt.field(), typed);
            QTest::keyClick(prompt.field(), Qt::Key_Return);
        });
    };
    typeAndVerify(QStringLiteral("ab12"));
    // "ab12" differs from "Ab12" only in case, and it is refused with the wrong-password box.
    QCOMPARE(EnterAdministratorMode(m_state, prompt, feedback, {}), AdminEntry::PasswordRefused);
    QCOMPARE(feedback.questions().last().text, kWrongPasswordText);
    typeAndVerify(QStringLiteral("Ab12"));
    QCOMPARE(EnterAdministratorMode(m_state, prompt, feedback, {}), AdminEntry::PasswordAccepted);
    QVERIFY(m_state.administratorMode);
}

// QTEST_MAIN runs each slot with init before it, and for each test that has one, its _data
// function first.
QTEST_MAIN(PasswordTest)
#include "password_test.moc"
