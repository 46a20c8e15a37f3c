/*
 * Implements the Feedback interface by forwarding each call to a message box or progress window
 * held by reference, or to the balloon function. The only state kept here is the optional status
 * sink and the balloon owner. The progress accessors read and write the progress window's own
 * description, position and maximum, so a value set through this object is the one the window
 * shows.
 */
#include "shell/widget_feedback.h"

#include "shell/balloon.h"
#include "shell/message_box.h"
#include "shell/progress_window.h"

WidgetFeedback::WidgetFeedback(TErori &messageBox, TContor &progress, QWidget *balloonOwner)
    : m_messageBox(messageBox), m_progress(progress), m_balloonOwner(balloonOwner)
{
}

Answer WidgetFeedback::mesaj(const QString &heading, const QString &text, Buttons buttons,
                             MessageKind kind)
{
    return m_messageBox.Mesaj(heading, text, buttons, kind);
}

// The balloon owner is held in a QPointer, so an owner that has been deleted reaches ShowProblem
// as null.
void WidgetFeedback::showProblem(QObject *control, const QString &text)
{
    // Something that is not a widget has no place on screen: the balloon then points at the
    // middle of the active window rather than nowhere.
    ShowProblem(text, qobject_cast<QWidget *>(control), m_balloonOwner);
}

void WidgetFeedback::showStatus(const QString &text)
{
    if (m_statusSink)
        m_statusSink(text);
}

void WidgetFeedback::showProgress(const QString &text)
{
    // The description is set before the window is shown, so the window opens with the new text.
    m_progress.setDescription(text);
    m_progress.ShowProgress();
}

void WidgetFeedback::stepProgress()
{
    m_progress.StepProgress();
}

void WidgetFeedback::hideProgress()
{
    m_progress.HideProgress();
}

bool WidgetFeedback::progressShown() const
{
    return m_progress.shown();
}

QString WidgetFeedback::progressText() const
{
    return m_progress.description();
}

void WidgetFeedback::setProgressText(const QString &text)
{
    m_progress.setDescription(text);
}

int WidgetFeedback::progressPosition() const
{
    return m_progress.position();
}

void WidgetFeedback::setProgressPosition(int position)
{
    m_progress.setPosition(position);
}

int WidgetFeedback::progressMaximum() const
{
    return m_progress.maximum();
}

void WidgetFeedback::setProgressMaximum(int maximum)
{
    m_progress.setMaximum(maximum);
}
