#pragma once

#include "common/feedback.h"

#include <QList>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <optional>

// An answer in a table of cases, or none where the case asks no question.
using ScriptedAnswer = std::optional<Answer>;

// A Feedback for tests: answers message boxes from a queue of scripted answers and records every
// call. A question nobody scripted an answer for, an answer the box could not give, or a box
// whose text is not the one the script expected fails the running test.
class ScriptedFeedback : public Feedback
{
public:
    struct Question
    {
        QString heading;
        QString text;
        Buttons buttons;
        MessageKind kind = MessageKind::Warning;
        Answer answer = Answer::Cancel;
        // Asked with "Nu" as the safe answer (the DefaultNo mark).
        bool defaultNo() const { return buttons.testFlag(Feedback::DefaultNo); }
    };
    struct Problem
    {
        QPointer<QObject> control;
        QString controlName; // objectName at the time of the call
        QString text;
    };
    enum class ProgressOp { Show, Step, Hide, SetText, SetPosition, SetMaximum };
    struct ProgressCall
    {
        ProgressOp op;
        QString text;  // the description at the time of the call
        int value = 0; // the position after the call (the new maximum for SetMaximum)
    };

    ScriptedFeedback();

    // Queues the answer to the next question. When `expected` is given, the question's heading
    // or text must contain it.
    void answer(Answer result, const QString &expected = QString());
    int pendingAnswers() const { return int(m_answers.size()); }

    // On by default: a box offering one button only (an "&OK" notice) is answered with that
    // button without taking an answer from the queue.
    void setAutoAcknowledge(bool on) { m_autoAcknowledge = on; }
    // Where failures go; the default fails the running Qt Test function.
    void setFailureHandler(std::function<void(const QString &)> handler);

    const QList<Question> &questions() const { return m_questions; }
    const QList<Problem> &problems() const { return m_problems; }
    const QList<ProgressCall> &progressCalls() const { return m_progressCalls; }
    // Every status line shown, in order.
    const QStringList &statusLines() const { return m_statusLines; }
    // Every call in order, one short line each, for checks on the sequence.
    const QStringList &log() const { return m_log; }

    Answer mesaj(const QString &heading, const QString &text, Buttons buttons,
                 MessageKind kind) override;
    void showProblem(QObject *control, const QString &text) override;
    void showStatus(const QString &text) override;

    void showProgress(const QString &text) override;
    void stepProgress() override;
    void hideProgress() override;
    bool progressShown() const override { return m_counter.shown(); }
    QString progressText() const override { return m_counter.text(); }
    void setProgressText(const QString &text) override;
    int progressPosition() const override { return m_counter.position(); }
    void setProgressPosition(int position) override;
    int progressMaximum() const override { return m_counter.maximum(); }
    void setProgressMaximum(int maximum) override;

private:
    struct Scripted
    {
        Answer result;
        QString expected;
    };
    void fail(const QString &message);
    void recordProgress(ProgressOp op, const QString &line, int value);

    QList<Scripted> m_answers;
    bool m_autoAcknowledge = true;
    std::function<void(const QString &)> m_failure;
    ProgressCounter m_counter;
    QList<Question> m_questions;
    QList<Problem> m_problems;
    QList<ProgressCall> m_progressCalls;
    QStringList m_statusLines;
    QStringList m_log;
};
