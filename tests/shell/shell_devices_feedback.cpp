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
    void scriptedFailsLoudly_data();
    void scriptedFailsLoudly();
    void scriptedRecordsBalloonsAndProgress();

    void widgetFeedbackUsesTheDevices();
};

void FeedbackTest::codes()
{
    QCOMPARE(int(Feedback::Warning), 0);
    QCOMPARE(int(Feedback::Error), 1);
    QCOMPARE(int(Feedback::Information), 2);
    QCOMPARE(int(Feedback::Confirmation), 3);
    QCOMPARE(Feedback::YesButton | Feedback::NoButton | Feedback::OkButton | Feedback::CancelButton,
             15);
    QCOMPARE(Feedback::resultOfButton(Feedback::YesButton), 6);
    QCOMPARE(Feedback::resultOfButton(Feedback::NoButton), 7);
    QCOMPARE(Feedback::resultOfButton(Feedback::CancelButton), 2);
    QCOMPARE(Feedback::resultOfButton(Feedback::OkButton), 1);
    QCOMPARE(Feedback::resultOfButton(3), 0);
    QCOMPARE(Feedback::normalisedKind(5), int(Feedback::Error));
    QCOMPARE(Feedback::normalisedKind(-3), int(Feedback::Error));
    QCOMPARE(Feedback::normalisedKind(2), int(Feedback::Information));
    QCOMPARE(Feedback::requestedButtons(16 | 32 | 4), 4);
}

void FeedbackTest::possibleResults_data()
{
    QTest::addColumn<int>("buttons");
    QTest::addColumn<int>("result");
    QTest::addColumn<bool>("possible");
    QTest::newRow("yes to Da/Nu") << 3 << 6 << true;
    QTest::newRow("no to Da/Nu") << 3 << 7 << true;
    QTest::newRow("ok to Da/Nu") << 3 << 1 << false;
    QTest::newRow("escape to Da/Nu") << 3 << 2 << true;
    QTest::newRow("yes to OK") << 4 << 6 << false;
    QTest::newRow("ok to OK") << 4 << 1 << true;
    QTest::newRow("nonsense") << 15 << 5 << false;
}

void FeedbackTest::possibleResults()
{
    QFETCH(int, buttons);
    QFETCH(int, result);
    QFETCH(bool, possible);
    QCOMPARE(Feedback::isPossibleResult(buttons, result), possible);
}

void FeedbackTest::counterRules()
{
    ProgressCounter counter;
    QCOMPARE(counter.maximum(), 100);
    QVERIFY(!counter.shown());
    QVERIFY(!counter.hide());

    counter.setMaximum(2);
    counter.setPosition(1);
    QVERIFY(counter.show());
    QCOMPARE(counter.position(), 0);
    QVERIFY(counter.step());
    QVERIFY(counter.step());
    QVERIFY(!counter.step());
    QCOMPARE(counter.position(), 2);

    QVERIFY(!counter.show()); // already shown: only the reset
    QCOMPARE(counter.position(), 0);

    counter.setPosition(50);
    QCOMPARE(counter.position(), 2);
    counter.setPosition(-4);
    QCOMPARE(counter.position(), 0);
    counter.setPosition(2);
    counter.setMaximum(1);
    QCOMPARE(counter.position(), 1);
    counter.setMaximum(-7);
    QCOMPARE(counter.maximum(), 0);
    QVERIFY(counter.hide());
    QVERIFY(!counter.hide());
    QCOMPARE(counter.maximum(), 0); // kept for the next user
}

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
    QCOMPARE(feedback.log(),
             QStringList({QStringLiteral("progress show \"Calculez Contractul...\""),
                          QStringLiteral("progress step 1/100"), QStringLiteral("progress hide")}));
}

void FeedbackTest::scopeNestedPutsOuterBack()
{
    ScriptedFeedback feedback;
    feedback.setProgressMaximum(24);
    feedback.showProgress(QStringLiteral("Deschid baza de date..."));
    for (int i = 0; i < 7; ++i)
        feedback.stepProgress();
    {
        ProgressScope inner(feedback, QStringLiteral("Actualizez ratele..."));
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
    for (int i = 0; i < 20; ++i)
        feedback.stepProgress();
    QCOMPARE(feedback.progressPosition(), 24);
    const int hides = int(std::count_if(
        feedback.progressCalls().cbegin(), feedback.progressCalls().cend(),
        [](const auto &call) { return call.op == ScriptedFeedback::ProgressOp::Hide; }));
    QCOMPARE(hides, 0);
}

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

void FeedbackTest::scriptedAnswersInOrder()
{
    ScriptedFeedback feedback;
    feedback.answer(Feedback::Yes, QStringLiteral("Stergere"));
    feedback.answer(Feedback::No);
    feedback.answer(Feedback::Cancel);
    QCOMPARE(feedback.mesaj(QStringLiteral("Stergere contract"), QStringLiteral("Doriti?"), 3, 3),
             6);
    QCOMPARE(feedback.mesaj(QStringLiteral("Salvare"), QStringLiteral("Salvati?"), 3, 0), 7);
    QCOMPARE(feedback.mesaj(QStringLiteral("Iesire"), QStringLiteral("Iesiti?"), 3, 3), 2);
    QCOMPARE(feedback.pendingAnswers(), 0);
    QCOMPARE(feedback.questions().size(), 3);
    const ScriptedFeedback::Question &second = feedback.questions().at(1);
    QCOMPARE(second.heading, QStringLiteral("Salvare"));
    QCOMPARE(second.text, QStringLiteral("Salvati?"));
    QCOMPARE(second.buttons, 3);
    QCOMPARE(second.kind, 0);
    QCOMPARE(second.answer, 7);
}

void FeedbackTest::scriptedAcknowledgesNotices()
{
    ScriptedFeedback feedback;
    feedback.answer(Feedback::Yes);
    // An OK notice before the question does not eat the answer meant for the question.
    QCOMPARE(feedback.mesaj(QStringLiteral("Informatie"), QStringLiteral("Gata"), 4, 2), 1);
    QCOMPARE(feedback.mesaj(QStringLiteral("Confirmare"), QStringLiteral("Sigur?"), 3, 3), 6);

    // Turned off, a notice takes its answer from the script (Escape here).
    feedback.setAutoAcknowledge(false);
    feedback.answer(Feedback::Cancel);
    QCOMPARE(feedback.mesaj(QStringLiteral("Eroare"), QStringLiteral("Nu pot"), 4, 1), 2);
    QCOMPARE(feedback.pendingAnswers(), 0);
}

void FeedbackTest::scriptedNoButtons()
{
    ScriptedFeedback feedback;
    feedback.answer(Feedback::Yes);
    QCOMPARE(feedback.mesaj(QStringLiteral("Nimic"), QString(), 0, 3), 2);
    QCOMPARE(feedback.pendingAnswers(), 1);
    QCOMPARE(feedback.questions().size(), 1);
    QCOMPARE(feedback.questions().first().answer, 2);
}

void FeedbackTest::scriptedFailsLoudly_data()
{
    QTest::addColumn<int>("scripted"); // 0: nothing scripted
    QTest::addColumn<QString>("expected");
    QTest::addColumn<int>("buttons");
    QTest::addColumn<QString>("failure");

    QTest::newRow("unscripted question") << 0 << QString() << 3 << "unscripted question";
    QTest::newRow("unscripted with auto-acknowledge off")
        << 0 << QString() << 4 << "unscripted question";
    QTest::newRow("answer the box cannot give") << 1 << QString() << 3 << "is not a button";
    QTest::newRow("other question than expected") << 6 << "Stergere" << 3 << "expected a question";
}

void FeedbackTest::scriptedFailsLoudly()
{
    QFETCH(int, scripted);
    QFETCH(QString, expected);
    QFETCH(int, buttons);
    QFETCH(QString, failure);

    ScriptedFeedback feedback;
    feedback.setAutoAcknowledge(false);
    QStringList failures;
    feedback.setFailureHandler([&](const QString &message) { failures << message; });
    if (scripted)
        feedback.answer(scripted, expected);
    feedback.mesaj(QStringLiteral("Salvare"), QStringLiteral("Salvati datele?"), buttons, 3);
    QCOMPARE(failures.size(), 1);
    QVERIFY2(failures.first().contains(failure), qPrintable(failures.first()));
    QVERIFY(failures.first().contains(QStringLiteral("Salvati datele?")));
    QVERIFY(feedback.log().contains(QStringLiteral("FAILED ") + failures.first()));
}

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
    QCOMPARE(
        feedback.log().mid(2),
        QStringList({QStringLiteral("progress maximum 2"), QStringLiteral("progress position 1"),
                     QStringLiteral("progress show \"Transmit mesajul...\""),
                     QStringLiteral("progress step 1/2"), QStringLiteral("progress step 2/2"),
                     QStringLiteral("progress step 2/2"), QStringLiteral("progress hide"),
                     QStringLiteral("progress hide (not shown)")}));
    QCOMPARE(feedback.progressCalls().at(2).op, ScriptedFeedback::ProgressOp::Show);
    QCOMPARE(feedback.progressCalls().at(2).text, QStringLiteral("Transmit mesajul..."));
    QCOMPARE(feedback.progressCalls().at(2).value, 0);
}

void FeedbackTest::widgetFeedbackUsesTheDevices()
{
    TErori box;
    box.setBeeper([] {});
    TContor progress;
    QWidget owner;
    auto *field = new QLineEdit(&owner);
    owner.show();
    WidgetFeedback feedback(box, progress, &owner);

    QTimer::singleShot(0, [&] {
        QCOMPARE(box.windowTitle(), QStringLiteral("Confirmare"));
        QTest::mouseClick(box.findChild<QPushButton *>(QStringLiteral("BE2")), Qt::LeftButton);
    });
    QCOMPARE(feedback.mesaj(QStringLiteral("Stergere"), QStringLiteral("Doriti?"), 3, 3), 7);
    QCOMPARE(feedback.mesaj(QStringLiteral("Stergere"), QStringLiteral("Doriti?"), 0, 3), 2);

    feedback.showProblem(field, QStringLiteral("Suma incorecta!"));
    QObject notAWidget;
    feedback.showProblem(&notAWidget, QStringLiteral("Fara loc"));
    const QList<Balloon *> balloons = owner.findChildren<Balloon *>();
    QCOMPARE(balloons.size(), 2);
    QCOMPARE(balloons.at(0)->tip(), field->mapToGlobal(field->rect().center()));
    QCOMPARE(balloons.at(1)->text(), QStringLiteral("Fara loc"));

    feedback.setProgressMaximum(5);
    feedback.showProgress(QStringLiteral("Salvez datele..."));
    QVERIFY(progress.isVisible());
    QCOMPARE(progress.descriptionLabel()->text(), QStringLiteral("Salvez datele..."));
    feedback.stepProgress();
    feedback.setProgressPosition(4);
    QCOMPARE(feedback.progressPosition(), 4);
    QCOMPARE(progress.position(), 4);
    QCOMPARE(feedback.progressMaximum(), 5);
    QVERIFY(feedback.progressShown());
    {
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

QTEST_MAIN(FeedbackTest)
#include "shell_devices_feedback.moc"
