/*
 * Holds the rules behind the progress window and the check of message answers. ProgressCounter
 * keeps the bar inside [0, maximum]. ProgressScope drives a Feedback only through its progress
 * calls, so it works the same on any Feedback; CountingFeedback passes those calls on to a
 * ProgressCounter.
 */
#include "common/feedback.h"

#include <algorithm>

bool Feedback::isPossibleAnswer(Buttons buttons, Answer answer)
{
    // Escape and the close box give Cancel on every box except a DefaultNo question that also
    // offers No, where they answer No. For Yes|No|DefaultNo, Cancel is therefore impossible.
    if (answer == Answer::Cancel && !safeAnswerIsNo(buttons))
        return true;
    for (Button button : {Yes, No, Ok, Cancel}) {
        if (buttons.testFlag(button) && answerOfButton(button) == answer)
            return true;
    }
    return false;
}

bool ProgressCounter::show()
{
    // The bar resets even when the window is already shown, but false then tells the caller not to
    // show it again.
    m_position = 0;
    if (m_shown)
        return false;
    m_shown = true;
    return true;
}

bool ProgressCounter::step()
{
    // With the default maximum 100, the 101st step returns false and leaves the bar at 100.
    if (m_position >= m_maximum)
        return false;
    ++m_position;
    return true;
}

bool ProgressCounter::hide()
{
    if (!m_shown)
        return false;
    m_shown = false;
    return true;
}

void ProgressCounter::setPosition(int position)
{
    // setMaximum never lets the maximum fall below 0, so the range handed to std::clamp is never
    // inverted.
    m_position = std::clamp(position, 0, m_maximum);
}

void ProgressCounter::setMaximum(int maximum)
{
    m_maximum = std::max(maximum, 0);
    // A bar at 80 under a new maximum of 50 drops to 50.
    m_position = std::min(m_position, m_maximum);
}

ProgressScope::ProgressScope(Feedback &feedback, const QString &text) : m_feedback(feedback)
{
    if (!m_feedback.progressShown()) {
        m_feedback.showProgress(text);
        return;
    }
    // The outer state is saved before showProgress, because showProgress resets the bar to 0 and
    // changes the text.
    m_nested = true;
    m_outerText = m_feedback.progressText();
    m_outerPosition = m_feedback.progressPosition();
    m_outerMaximum = m_feedback.progressMaximum();
    m_feedback.showProgress(text);
}

ProgressScope::~ProgressScope()
{
    // Only the outermost scope hides the window.
    if (!m_nested) {
        m_feedback.hideProgress();
        return;
    }
    // The maximum goes back before the position, or a smaller inner maximum would clip it.
    m_feedback.setProgressText(m_outerText);
    m_feedback.setProgressMaximum(m_outerMaximum);
    m_feedback.setProgressPosition(m_outerPosition);
}
