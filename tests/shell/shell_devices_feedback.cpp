/*
 * Pins the numeric codes and answer rules of the Feedback helpers, the clamping of
 * ProgressCounter, the show and restore behaviour of ProgressScope, and the two Feedback
 * implementations that share these rules. ScriptedFeedback takes answers queued with answer()
 * before each mesaj, writes every call as a text line to log(), and reports a mismatch through a
 * failure handler. WidgetFeedback sends the same calls to a real TErori box, a TContor progress
 * window, Balloon children of its owner widget and an optional status sink. ProgressScope shows
 * progress when built and, when destroyed, either hides it or puts back the outer text, position
 * and maximum.
 */
#include "scripted_feedback.h"
#include "shell/balloon.h"
#include "shell/message_box.h"
#include "shell/progress_window.h"
#include "shell/widget_feedback.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <stdexcept>

// QTest runs each private slot as one test; a slot ending in _data fills a table whose rows its
// sibling slot reads with QFETCH.
class FeedbackTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void codes();
    void possibleResults_data();
    void possibleResults();
    void counterRules();
    void scopeAloneShowsAndHides();
    void scopeNestedPutsOuterBack();
    void scopeHidesOnError();

    void scriptedAnswersInOrder();
    void scriptedAcknowledgesNotices();
    void scriptedNoButtons();
    void scriptedRecordsTheSafeMark();
    void scriptedFailsLoudly_data();
    void scriptedFailsLoudly();
    void scriptedRecordsBalloonsAndProgress();

    void widgetFeedbackUsesTheDevices();
    void statusLinesReachTheSinkWhenThereIsOne();
};

// Fixes the raw numbers, since the scripted log prints them and the box's dialog ends with them.
void FeedbackTest::codes()
{
    // The numbers are the box's own: its kinds, request bits and result codes.
    QCOMPARE(int(MessageKind::Warning), 0);
    QCOMPARE(int(MessageKind::Error), 1);
    QCOMPARE(int(MessageKind::Information), 2);
    QCOMPARE(int(MessageKind::Confirmation), 3);
    // Ok is 4 (see the fromInt case below) and Yes|No logs as 3, so Cancel is 8; DefaultNo, 16, is
    // a mark rather than a button.
    QCOMPARE((Feedback::Yes | Feedback::No | Feedback::Ok | Feedback::Cancel).toInt(), 15);
    QCOMPARE(int(Feedback::DefaultNo), 16);
    QCOMPARE(Feedback::requestedButtons(Feedback::Yes | Feedback::No | Feedback::DefaultNo),
             Feedback::Yes | Feedback::No);
    // Answering No is the safe default only when both the No button and the DefaultNo mark are
    // present, as the next two cases show.
    QVERIFY(Feedback::safeAnswerIsNo(Feedback::Yes | Feedback::No | Feedback::DefaultNo));
    QVERIFY(!Feedback::safeAnswerIsNo(Feedback::Yes | Feedback::No));
    QVERIFY(!Feedback::safeAnswerIsNo(Feedback::Ok | Feedback::DefaultNo));
    // The mark alone maps to no answer at all, so answerOfButton's result tests false.
    QVERIFY(!Feedback::answerOfButton(Feedback::DefaultNo));
    QCOMPARE(Feedback::answerOfButton(Feedback::Yes), Answer::Yes);
    QCOMPARE(Feedback::answerOfButton(Feedback::No), Answer::No);
    QCOMPARE(Feedback::answerOfButton(Feedback::Cancel), Answer::Cancel);
    QCOMPARE(Feedback::answerOfButton(Feedback::Ok), Answer::Ok);
    QCOMPARE(int(Answer::Yes), 6);
    QCOMPARE(int(Answer::No), 7);
    QCOMPARE(int(Answer::Cancel), 2);
    QCOMPARE(int(Answer::Ok), 1);
    // 3 is Yes|No together, which is no single button, so it has no answer.
    QVERIFY(!Feedback::answerOfButton(Feedback::Button(3)));
    // Any kind outside the four named ones, above or below the range, is shown as an Error.
    QCOMPARE(Feedback::shownKind(MessageKind(5)), MessageKind::Error);
    QCOMPARE(Feedback::shownKind(MessageKind(-3)), MessageKind::Error);
    QCOMPARE(Feedback::shownKind(MessageKind::Information), MessageKind::Information);
    // requestedButtons drops the DefaultNo bit 16 and the unnamed bit 32 and keeps only Ok, which
    // is 4.
    QCOMPARE(Feedback::requestedButtons(Feedback::Buttons::fromInt(16 | 32 | 4)),
             Feedback::Buttons(Feedback::Ok));
    // The box's dialog codes: anything but those of Ok, Yes and No is a cancel.
    QCOMPARE(Feedback::answerOfCode(6), Answer::Yes);
    QCOMPARE(Feedback::answerOfCode(7), Answer::No);
    QCOMPARE(Feedback::answerOfCode(1), Answer::Ok);
    QCOMPARE(Feedback::answerOfCode(2), Answer::Cancel);
    QCOMPARE(Feedback::answerOfCode(0), Answer::Cancel);
    QCOMPARE(Feedback::answerOfCode(99), Answer::Cancel);
}

// Rows state whether isPossibleAnswer allows a given answer for a given button set.
void FeedbackTest::possibleResults_data()
{
    QTest::addColumn<Feedback::Buttons>("buttons");
    QTest::addColumn<Answer>("result");
    QTest::addColumn<bool>("possible");
    const Feedback::Buttons yesNo = Feedback::Yes | Feedback::No;
    const Feedback::Buttons ok = Feedback::Ok;
    const Feedback::Buttons all = yesNo | Feedback::Ok | Feedback::Cancel;
    QTest::newRow("yes to Da/Nu") << yesNo << Answer::Yes << true;
    QTest::newRow("no to Da/Nu") << yesNo << Answer::No << true;
    QTest::newRow("ok to Da/Nu") << yesNo << Answer::Ok << false;
    // Cancel is possible without a Cancel button, because Escape and the close box give Cancel on
    // an unmarked box.
    QTest::newRow("escape to Da/Nu") << yesNo << Answer::Cancel << true;
    QTest::newRow("yes to OK") << ok << Answer::Yes << false;
    QTest::newRow("ok to OK") << ok << Answer::Ok << true;
    QTest::newRow("nonsense") << all << Answer(5) << false;
    // On a marked question Escape and the close box answer No: Cancel only from "&Renunt".
    const Feedback::Buttons safeYesNo = yesNo | Feedback::DefaultNo;
    QTest::newRow("no to a safe Da/Nu") << safeYesNo << Answer::No << true;
    // With the mark, Escape gives No, so Cancel can only come from the Renunt button, which this
    // set lacks.
    QTest::newRow("escape to a safe Da/Nu") << safeYesNo << Answer::Cancel << false;
    QTest::newRow("renunt of a safe Da/Nu/Renunt")
        << (safeYesNo | Feedback::Cancel) << Answer::Cancel << true;
    // The mark has no effect without a No button, so Escape still gives Cancel.
    QTest::newRow("escape to a safe mark without Nu")
        << (ok | Feedback::DefaultNo) << Answer::Cancel << true;
}

void FeedbackTest::possibleResults()
{
    QFETCH(Feedback::Buttons, buttons);
    QFETCH(Answer, result);
    QFETCH(bool, possible);
    QCOMPARE(Feedback::isPossibleAnswer(buttons, result), possible);
}

// Walks ProgressCounter through its defaults, the show reset, stepping and clamping.
void FeedbackTest::counterRules()
{
    ProgressCounter counter;
    // A fresh counter has maximum 100 and is hidden; hide on a hidden counter returns false.
    QCOMPARE(counter.maximum(), 100);
    QVERIFY(!counter.shown());
    QVERIFY(!counter.hide());

    counter.setMaximum(2);
    counter.setPosition(1);
    // The first show returns true and resets the position from 1 to 0.
    QVERIFY(counter.show());
    QCOMPARE(counter.position(), 0);
    QVERIFY(counter.step());
    QVERIFY(counter.step());
    // Step returns false once the position sits at the maximum, and the position stays at 2.
    QVERIFY(!counter.step());
    QCOMPARE(counter.position(), 2);

    QVERIFY(!counter.show()); // already shown: only the reset
    QCOMPARE(counter.position(), 0);

    counter.setPosition(50);
    // setPosition clamps to the range 0 to maximum: 50 becomes 2 and -4 becomes 0.
    QCOMPARE(counter.position(), 2);
    counter.setPosition(-4);
    QCOMPARE(counter.position(), 0);
    counter.setPosition(2);
    // Lowering the maximum pulls the position down with it, here from 2 to 1.
    counter.setMaximum(1);
    QCOMPARE(counter.position(), 1);
    // A negative maximum is stored as 0.
    counter.setMaximum(-7);
    QCOMPARE(counter.maximum(), 0);
    QVERIFY(counter.hide());
    QVERIFY(!counter.hide());
    QCOMPARE(counter.maximum(), 0); // kept for the next user
}

// A scope with no progress already showing is not nested: it shows its text and hides on leaving.
void FeedbackTest::scopeAloneShowsAndHides()
{
    ScriptedFeedback feedback;
    {
        ProgressScope scope(feedback, QStringLiteral("Calculez Contractul..."));
        QVERIFY(!scope.nested());
        QVERIFY(feedback.progressShown());
        QCOMPARE(feedback.progressText(), QStringLiteral("Calculez Contractul..."));
        feedback.stepProgress();
    }
    QVERIFY(!feedback.progressShown());
    // The step line reads 1/100 because the maximum was never set and defaults to 100.
    QCOMPARE(feedback.log(),
             QStringList({QStringLiteral("progress show \"Calculez Contractul...\""),
                          QStringLiteral("progress step 1/100"), QStringLiteral("progress hide")}));
}

// An outer run at step 7 of 24 is interrupted by a scope with its own text and maximum 3.
void FeedbackTest::scopeNestedPutsOuterBack()
{
    ScriptedFeedback feedback;
    feedback.setProgressMaximum(24);
    feedback.showProgress(QStringLiteral("Deschid baza de date..."));
    for (int i = 0; i < 7; ++i)
        feedback.stepProgress();
    {
        ProgressScope inner(feedback, QStringLiteral("Actualizez ratele..."));
        // Because progress was already shown, the scope reports nested() and starts its own count
        // at 0.
        QVERIFY(inner.nested());
        QCOMPARE(feedback.progressPosition(), 0);
        QCOMPARE(feedback.progressText(), QStringLiteral("Actualizez ratele..."));
        feedback.setProgressMaximum(3);
        for (int i = 0; i < 3; ++i)
            feedback.stepProgress();
    }
    QVERIFY(feedback.progressShown());
    QCOMPARE(feedback.progressText(), QStringLiteral("Deschid baza de date..."));
    QCOMPARE(feedback.progressPosition(), 7);
    // The outer loop goes on to its own end, not the inner one's.
    QCOMPARE(feedback.progressMaximum(), 24);
    // 7 + 20 steps would reach 27, but the position stops at the restored maximum of 24.
    for (int i = 0; i < 20; ++i)
        feedback.stepProgress();
    QCOMPARE(feedback.progressPosition(), 24);
    // Counts the Hide entries in progressCalls; zero means leaving the nested scope restored the
    // outer state without hiding the window.
    const int hides = int(std::count_if(
        feedback.progressCalls().cbegin(), feedback.progressCalls().cend(),
        [](const auto &call) { return call.op == ScriptedFeedback::ProgressOp::Hide; }));
    QCOMPARE(hides, 0);
}

// The scope's destructor runs while the exception unwinds, so progress is hidden even when the
// guarded work throws.
void FeedbackTest::scopeHidesOnError()
{
    ScriptedFeedback feedback;
    try {
        ProgressScope scope(feedback, QStringLiteral("Salvez datele..."));
        throw std::runtime_error("disc plin");
    } catch (const std::runtime_error &) {
    }
    QVERIFY(!feedback.progressShown());
}

// Queued answers are used in the order they were queued, one per mesaj call.
void FeedbackTest::scriptedAnswersInOrder()
{
    ScriptedFeedback feedback;
    const Feedback::Buttons yesNo = Feedback::Yes | Feedback::No;
    // The second argument is the heading the question is expected to have; "Stergere contract" is
    // accepted here, while "Salvare" fails in scriptedFailsLoudly.
    feedback.answer(Answer::Yes, QStringLiteral("Stergere"));
    feedback.answer(Answer::No);
    feedback.answer(Answer::Cancel);
    QCOMPARE(feedback.mesaj(QStringLiteral("Stergere contract"), QStringLiteral("Doriti?"), yesNo,
                            MessageKind::Confirmation),
             Answer::Yes);
    QCOMPARE(feedback.mesaj(QStringLiteral("Salvare"), QStringLiteral("Salvati?"), yesNo,
                            MessageKind::Warning),
             Answer::No);
    QCOMPARE(feedback.mesaj(QStringLiteral("Iesire"), QStringLiteral("Iesiti?"), yesNo,
                            MessageKind::Confirmation),
             Answer::Cancel);
    // All three answers are used up, and each question is recorded with the answer it received.
    QCOMPARE(feedback.pendingAnswers(), 0);
    QCOMPARE(feedback.questions().size(), 3);
    const ScriptedFeedback::Question &second = feedback.questions().at(1);
    QCOMPARE(second.heading, QStringLiteral("Salvare"));
    QCOMPARE(second.text, QStringLiteral("Salvati?"));
    QCOMPARE(second.buttons, yesNo);
    QCOMPARE(second.kind, MessageKind::Warning);
    QCOMPARE(second.answer, Answer::No);
    // The log keeps the box's numbers.
    QCOMPARE(feedback.log().at(1),
             QStringLiteral("mesaj kind 0 buttons 3 \"Salvare\" \"Salvati?\" -> 7"));
}

// Auto-acknowledge is on by default: an Ok-only notice returns Ok without taking from the queue,
// so the queued Yes reaches the question.
void FeedbackTest::scriptedAcknowledgesNotices()
{
    ScriptedFeedback feedback;
    feedback.answer(Answer::Yes);
    // An OK notice before the question does not eat the answer meant for the question.
    QCOMPARE(feedback.mesaj(QStringLiteral("Informatie"), QStringLiteral("Gata"), Feedback::Ok,
                            MessageKind::Information),
             Answer::Ok);
    QCOMPARE(feedback.mesaj(QStringLiteral("Confirmare"), QStringLiteral("Sigur?"),
                            Feedback::Yes | Feedback::No, MessageKind::Confirmation),
             Answer::Yes);

    // Turned off, a notice takes its answer from the script (Escape here).
    feedback.setAutoAcknowledge(false);
    feedback.answer(Answer::Cancel);
    QCOMPARE(feedback.mesaj(QStringLiteral("Eroare"), QStringLiteral("Nu pot"), Feedback::Ok,
                            MessageKind::Error),
             Answer::Cancel);
    // The queued Cancel was used by the notice once auto-acknowledge was off.
    QCOMPARE(feedback.pendingAnswers(), 0);
}

// With no buttons, mesaj returns Cancel without using the queued Yes, yet the question is still
// recorded.
void FeedbackTest::scriptedNoButtons()
{
    ScriptedFeedback feedback;
    feedback.answer(Answer::Yes);
    QCOMPARE(feedback.mesaj(QStringLiteral("Nimic"), QString(), Feedback::Buttons(),
                            MessageKind::Confirmation),
             Answer::Cancel);
    // Nor does the safe mark alone.
    QCOMPARE(feedback.mesaj(QStringLiteral("Nimic"), QString(),
                            Feedback::Buttons(Feedback::DefaultNo), MessageKind::Confirmation),
             Answer::Cancel);
    // The Yes is still waiting after two questions, since neither one had a button.
    QCOMPARE(feedback.pendingAnswers(), 1);
    QCOMPARE(feedback.questions().size(), 2);
    QCOMPARE(feedback.questions().first().answer, Answer::Cancel);
}

// Question::defaultNo() reflects the DefaultNo bit of the recorded buttons.
void FeedbackTest::scriptedRecordsTheSafeMark()
{
    ScriptedFeedback feedback;
    feedback.answer(Answer::No);
    feedback.answer(Answer::No);
    const Feedback::Buttons yesNo = Feedback::Yes | Feedback::No;
    (void)feedback.mesaj(QStringLiteral("Stergere"), QStringLiteral("Stergem?"),
                         yesNo | Feedback::DefaultNo, MessageKind::Confirmation);
    (void)feedback.mesaj(QStringLiteral("Salvare"), QStringLiteral("Salvati?"), yesNo,
                         MessageKind::Confirmation);
    QVERIFY(feedback.questions().at(0).defaultNo());
    QVERIFY(!feedback.questions().at(1).defaultNo());
    // 19 is Yes|No (3) plus DefaultNo (16); the log keeps the mark while Question::buttons still
    // compare per bit.
    QCOMPARE(feedback.log().at(0),
             QStringLiteral("mesaj kind 3 buttons 19 \"Stergere\" \"Stergem?\" -> 7"));
}

// Each row causes exactly one failure, and the failure column is a piece of text the reported
// message must contain.
void FeedbackTest::scriptedFailsLoudly_data()
{
    QTest::addColumn<ScriptedAnswer>("scripted");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<Feedback::Buttons>("buttons");
    QTest::addColumn<QString>("failure");

    const Feedback::Buttons yesNo = Feedback::Yes | Feedback::No;
    QTest::newRow("unscripted question")
        << ScriptedAnswer() << QString() << yesNo << "unscripted question";
    // Only an Ok button, but auto-acknowledge is turned off in the test slot, so this notice also
    // needs a scripted answer.
    QTest::newRow("unscripted with auto-acknowledge off")
        << ScriptedAnswer() << QString() << Feedback::Buttons(Feedback::Ok)
        << "unscripted question";
    QTest::newRow("answer the box cannot give")
        << ScriptedAnswer(Answer::Ok) << QString() << yesNo << "is not a button";
    QTest::newRow("other question than expected")
        << ScriptedAnswer(Answer::Yes) << "Stergere" << yesNo << "expected a question";
    // On a marked Yes/No, Cancel is impossible, so the scripted Cancel is rejected in the same way
    // as an Ok.
    QTest::newRow("escape to a question whose safe answer is Nu")
        << ScriptedAnswer(Answer::Cancel) << QString() << (yesNo | Feedback::DefaultNo)
        << "is not a button";
}

// The failure handler collects messages so they can be checked; each message must quote the
// question text and appear in the log after "FAILED ".
void FeedbackTest::scriptedFailsLoudly()
{
    QFETCH(ScriptedAnswer, scripted);
    QFETCH(QString, expected);
    QFETCH(Feedback::Buttons, buttons);
    QFETCH(QString, failure);

    ScriptedFeedback feedback;
    feedback.setAutoAcknowledge(false);
    QStringList failures;
    feedback.setFailureHandler([&](const QString &message) { failures << message; });
    // An empty ScriptedAnswer queues nothing, so the question arrives unscripted.
    if (scripted)
        feedback.answer(*scripted, expected);
    feedback.mesaj(QStringLiteral("Salvare"), QStringLiteral("Salvati datele?"), buttons,
                   MessageKind::Confirmation);
    QCOMPARE(failures.size(), 1);
    QVERIFY2(failures.first().contains(failure), qPrintable(failures.first()));
    QVERIFY(failures.first().contains(QStringLiteral("Salvati datele?")));
    QVERIFY(feedback.log().contains(QStringLiteral("FAILED ") + failures.first()));
}

// showProblem records the control through a guarded pointer along with its object name and the
// text; a null control is accepted and recorded as null.
void FeedbackTest::scriptedRecordsBalloonsAndProgress()
{
    ScriptedFeedback feedback;
    QObject field;
    field.setObjectName(QStringLiteral("Suma"));
    feedback.showProblem(&field, QStringLiteral("Suma incorecta!"));
    feedback.showProblem(nullptr, QStringLiteral("Fara camp"));
    QCOMPARE(feedback.problems().size(), 2);
    QCOMPARE(feedback.problems().at(0).control.data(), &field);
    QCOMPARE(feedback.problems().at(0).controlName, QStringLiteral("Suma"));
    QCOMPARE(feedback.problems().at(0).text, QStringLiteral("Suma incorecta!"));
    QVERIFY(!feedback.problems().at(1).control);

    feedback.setProgressMaximum(2);
    feedback.setProgressPosition(1);
    feedback.showProgress(QStringLiteral("Transmit mesajul..."));
    feedback.stepProgress();
    feedback.stepProgress();
    feedback.stepProgress();
    feedback.hideProgress();
    feedback.hideProgress();
    // mid(2) skips the two entries logged by the showProblem calls above.
    QCOMPARE(
        feedback.log().mid(2),
        QStringList({QStringLiteral("progress maximum 2"), QStringLiteral("progress position 1"),
                     QStringLiteral("progress show \"Transmit mesajul...\""),
                     QStringLiteral("progress step 1/2"), QStringLiteral("progress step 2/2"),
                     QStringLiteral("progress step 2/2"), QStringLiteral("progress hide"),
                     QStringLiteral("progress hide (not shown)")}));
    // Entry 2 follows the maximum and position entries; its value is 0 because showing resets the
    // position that had been set to 1.
    QCOMPARE(feedback.progressCalls().at(2).op, ScriptedFeedback::ProgressOp::Show);
    QCOMPARE(feedback.progressCalls().at(2).text, QStringLiteral("Transmit mesajul..."));
    QCOMPARE(feedback.progressCalls().at(2).value, 0);
}

// Drives the real devices; the silenced beeper stops error kinds from sounding during the run.
void FeedbackTest::widgetFeedbackUsesTheDevices()
{
    TErori box;
    box.setBeeper([] {});
    TContor progress;
    QWidget owner;
    auto *field = new QLineEdit(&owner);
    owner.show();
    WidgetFeedback feedback(box, progress, &owner);

    // A zero-delay timer fires only once mesaj has entered the box's modal loop, so the click
    // reaches a box that is showing; BE2 is Nu.
    QTimer::singleShot(0, [&] {
        QCOMPARE(box.windowTitle(), QStringLiteral("Confirmare"));
        QTest::mouseClick(box.findChild<QPushButton *>(QStringLiteral("BE2")), Qt::LeftButton);
    });
    QCOMPARE(feedback.mesaj(QStringLiteral("Stergere"), QStringLiteral("Doriti?"),
                            Feedback::Yes | Feedback::No, MessageKind::Confirmation),
             Answer::No);
    // The safe mark reaches the box: Escape there answers No.
    QTimer::singleShot(0, [&] { QTest::keyClick(&box, Qt::Key_Escape); });
    QCOMPARE(feedback.mesaj(QStringLiteral("Stergere"), QStringLiteral("Doriti?"),
                            Feedback::Yes | Feedback::No | Feedback::DefaultNo,
                            MessageKind::Confirmation),
             Answer::No);
    // With no buttons, the box is never shown and mesaj returns Cancel, so no timer is needed to
    // close it.
    QCOMPARE(feedback.mesaj(QStringLiteral("Stergere"), QStringLiteral("Doriti?"),
                            Feedback::Buttons(), MessageKind::Confirmation),
             Answer::Cancel);

    feedback.showProblem(field, QStringLiteral("Suma incorecta!"));
    QObject notAWidget;
    // A QObject that is not a widget still gets a balloon, even though there is no control to
    // place it on.
    feedback.showProblem(&notAWidget, QStringLiteral("Fara loc"));
    // Balloons are created as children of the owner widget, which is how they are found here.
    const QList<Balloon *> balloons = owner.findChildren<Balloon *>();
    QCOMPARE(balloons.size(), 2);
    // The first balloon points at the centre of the field in global coordinates.
    QCOMPARE(balloons.at(0)->tip(), field->mapToGlobal(field->rect().center()));
    QCOMPARE(balloons.at(1)->text(), QStringLiteral("Fara loc"));

    feedback.setProgressMaximum(5);
    feedback.showProgress(QStringLiteral("Salvez datele..."));
    QVERIFY(progress.isVisible());
    QCOMPARE(progress.descriptionLabel()->text(), QStringLiteral("Salvez datele..."));
    feedback.stepProgress();
    // Position and maximum read back through WidgetFeedback agree with the window's own position.
    feedback.setProgressPosition(4);
    QCOMPARE(feedback.progressPosition(), 4);
    QCOMPARE(progress.position(), 4);
    QCOMPARE(feedback.progressMaximum(), 5);
    QVERIFY(feedback.progressShown());
    {
        // The nested scope drives the real window: new text and position 0, then back to "Salvez
        // datele..." at 4 after it ends.
        ProgressScope nested(feedback, QStringLiteral("Actualizez ratele..."));
        QCOMPARE(progress.descriptionLabel()->text(), QStringLiteral("Actualizez ratele..."));
        QCOMPARE(progress.position(), 0);
    }
    QCOMPARE(progress.descriptionLabel()->text(), QStringLiteral("Salvez datele..."));
    QCOMPARE(progress.position(), 4);
    feedback.hideProgress();
    QVERIFY(!progress.isVisible());
    QVERIFY(!feedback.progressShown());
}

// WidgetFeedback drops status lines until a sink is set; lines shown earlier are not delivered
// when a sink arrives later.
void FeedbackTest::statusLinesReachTheSinkWhenThereIsOne()
{
    TErori box;
    TContor progress;
    WidgetFeedback feedback(box, progress);
    // Before the main window gives a sink (at start, in tests) a line goes nowhere.
    feedback.showStatus(QStringLiteral("Raport salvat: /tmp/Rap0.xls"));
    QStringList shown;
    feedback.setStatusSink([&](const QString &text) { shown << text; });
    feedback.showStatus(QStringLiteral("Raport salvat: /tmp/Rap1.xls"));
    QCOMPARE(shown, QStringList{QStringLiteral("Raport salvat: /tmp/Rap1.xls")});

    // ScriptedFeedback keeps each status line and also writes it to the log.
    ScriptedFeedback scripted;
    scripted.showStatus(QStringLiteral("Export salvat: /tmp/Grila.xls"));
    QCOMPARE(scripted.statusLines(), QStringList{QStringLiteral("Export salvat: /tmp/Grila.xls")});
    QCOMPARE(scripted.log().last(), QStringLiteral("status \"Export salvat: /tmp/Grila.xls\""));
}

// QTEST_MAIN supplies the application object and main; the moc include is needed because the
// Q_OBJECT class is declared in this .cpp.
QTEST_MAIN(FeedbackTest)
#include "shell_devices_feedback.moc"
