/*
 * Provides a Feedback for tests: each call is appended to a typed record and to a one-line text
 * log. Message boxes are answered from a queue of scripted answers. Mismatches go to a replaceable
 * handler, which by default fails the running Qt Test function. Progress calls drive a
 * ProgressCounter and record what it holds after each change.
 */
#include "scripted_feedback.h"

#include <QTest>

#include <optional>

// qFail records the failure without returning from the caller, so mesaj still returns an answer;
// the location it reports is this file's.
ScriptedFeedback::ScriptedFeedback()
    : m_failure(
          [](const QString &message) { QTest::qFail(qPrintable(message), __FILE__, __LINE__); })
{
}

void ScriptedFeedback::answer(Answer result, const QString &expected)
{
    m_answers.append({result, expected});
}

void ScriptedFeedback::setFailureHandler(std::function<void(const QString &)> handler)
{
    m_failure = std::move(handler);
}

void ScriptedFeedback::fail(const QString &message)
{
    // Logged before the handler runs, so a handler that only collects messages still leaves the
    // failure in the sequence.
    m_log.append(QStringLiteral("FAILED ") + message);
    m_failure(message);
}

Answer ScriptedFeedback::mesaj(const QString &heading, const QString &text, Buttons buttons,
                               MessageKind kind)
{
    Question question{heading, text, buttons, kind, Answer::Cancel};
    // The log speaks in the box's numbers, short enough to compare whole lines.
    const QString asked = QStringLiteral("mesaj kind %1 buttons %2 \"%3\" \"%4\"")
                              .arg(int(kind))
                              .arg(buttons.toInt())
                              .arg(heading, text);
    const Buttons offered = requestedButtons(buttons);
    if (!offered) {
        // The real box shows nothing and answers Cancel; no scripted answer is used up.
        m_questions.append(question);
        m_log.append(asked + QStringLiteral(" -> 2 (no buttons)"));
        return Answer::Cancel;
    }
    const std::optional<Answer> single = answerOfButton(Button(offered.toInt()));
    // With auto-acknowledge on, a box whose offered buttons give a single answer is answered with
    // it and the queue is left untouched.
    if (m_autoAcknowledge && single) {
        question.answer = *single;
    } else if (m_answers.isEmpty()) {
        m_questions.append(question);
        fail(QStringLiteral("unscripted question: ") + asked);
        return Answer::Cancel;
    } else {
        // Answers are taken in order, one per question, and the scripted answer is returned even
        // when a check below fails.
        const Scripted scripted = m_answers.takeFirst();
        // An empty expected text skips this check; otherwise it may appear anywhere in the heading
        // or the text.
        if (!scripted.expected.isEmpty() && !heading.contains(scripted.expected) &&
            !text.contains(scripted.expected)) {
            fail(QStringLiteral("expected a question about \"%1\", got: ").arg(scripted.expected) +
                 asked);
        }
        // The whole request: a question marked DefaultNo cannot be cancelled with Escape.
        if (!isPossibleAnswer(buttons, scripted.result)) {
            fail(QStringLiteral("scripted answer %1 is not a button of: ")
                     .arg(int(scripted.result)) +
                 asked);
        }
        question.answer = scripted.result;
    }
    m_questions.append(question);
    m_log.append(asked + QStringLiteral(" -> %1").arg(int(question.answer)));
    return question.answer;
}

void ScriptedFeedback::showProblem(QObject *control, const QString &text)
{
    // The name is copied now because the QPointer in Problem becomes null if the control is
    // destroyed later.
    const QString name = control ? control->objectName() : QString();
    m_problems.append({control, name, text});
    m_log.append(
        QStringLiteral("problem %1 \"%2\"").arg(control ? name : QStringLiteral("-"), text));
}

void ScriptedFeedback::showStatus(const QString &text)
{
    m_statusLines.append(text);
    m_log.append(QStringLiteral("status \"%1\"").arg(text));
}

void ScriptedFeedback::recordProgress(ProgressOp op, const QString &line, int value)
{
    // The description is the counter's after the operation, so a Show call records its new text.
    m_progressCalls.append({op, m_counter.text(), value});
    m_log.append(line);
}

void ScriptedFeedback::showProgress(const QString &text)
{
    m_counter.setText(text);
    m_counter.show();
    recordProgress(ProgressOp::Show, QStringLiteral("progress show \"%1\"").arg(text), 0);
}

void ScriptedFeedback::stepProgress()
{
    m_counter.step();
    recordProgress(
        ProgressOp::Step,
        QStringLiteral("progress step %1/%2").arg(m_counter.position()).arg(m_counter.maximum()),
        m_counter.position());
}

void ScriptedFeedback::hideProgress()
{
    // hide() tells whether the counter was shown, so a hide without a show is still recorded but
    // logged apart.
    const bool wasShown = m_counter.hide();
    recordProgress(ProgressOp::Hide,
                   wasShown ? QStringLiteral("progress hide")
                            : QStringLiteral("progress hide (not shown)"),
                   m_counter.position());
}

void ScriptedFeedback::setProgressText(const QString &text)
{
    m_counter.setText(text);
    recordProgress(ProgressOp::SetText, QStringLiteral("progress text \"%1\"").arg(text),
                   m_counter.position());
}

void ScriptedFeedback::setProgressPosition(int position)
{
    // The log and the value use the position the counter holds after the call, not the argument.
    m_counter.setPosition(position);
    recordProgress(ProgressOp::SetPosition,
                   QStringLiteral("progress position %1").arg(m_counter.position()),
                   m_counter.position());
}

void ScriptedFeedback::setProgressMaximum(int maximum)
{
    m_counter.setMaximum(maximum);
    recordProgress(ProgressOp::SetMaximum,
                   QStringLiteral("progress maximum %1").arg(m_counter.maximum()),
                   m_counter.maximum());
}
