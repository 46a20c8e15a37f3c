#pragma once

#include "common/feedback.h"

// The progress window kept as the program keeps it, without anything drawn or recorded per
// step (the tests' double logs every step, which would be timed with the operation). A message
// box is counted and answered with its first button.
class QuietFeedback : public CountingFeedback
{
public:
    Answer mesaj(const QString &heading, const QString &text, Buttons buttons, MessageKind) override
    {
        ++m_boxes;
        m_lastBox = heading + QStringLiteral(": ") + text;
        for (Button button : {Yes, No, Cancel, Ok}) {
            if (buttons.testFlag(button))
                return *answerOfButton(button);
        }
        return Answer::Cancel;
    }
    void showProblem(QObject *, const QString &text) override
    {
        ++m_boxes;
        m_lastBox = text;
    }
    void stepProgress() override
    {
        CountingFeedback::stepProgress();
        ++m_steps;
    }

    int boxes() const { return m_boxes; }
    const QString &lastBox() const { return m_lastBox; }
    qint64 steps() const { return m_steps; }

private:
    int m_boxes = 0;
    QString m_lastBox;
    qint64 m_steps = 0;
};
