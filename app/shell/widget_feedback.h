#pragma once

#include "common/feedback.h"

#include <QPointer>

#include <functional>

class QWidget;
class TContor;
class TErori;

// Feedback through the program's own devices: the message box, the progress window and the
// balloon. The devices are created once at start and outlive this object.
class WidgetFeedback : public Feedback
{
public:
    WidgetFeedback(TErori &messageBox, TContor &progress, QWidget *balloonOwner = nullptr);

    Answer mesaj(const QString &heading, const QString &text, Buttons buttons,
                 MessageKind kind) override;
    void showProblem(QObject *control, const QString &text) override;
    // Status lines go to `sink`, which the main window provides; none shows nothing.
    void setStatusSink(std::function<void(const QString &)> sink)
    {
        m_statusSink = std::move(sink);
    }
    void showStatus(const QString &text) override;

    void showProgress(const QString &text) override;
    void stepProgress() override;
    void hideProgress() override;
    bool progressShown() const override;
    QString progressText() const override;
    void setProgressText(const QString &text) override;
    int progressPosition() const override;
    void setProgressPosition(int position) override;
    int progressMaximum() const override;
    void setProgressMaximum(int maximum) override;

private:
    TErori &m_messageBox;
    TContor &m_progress;
    QPointer<QWidget> m_balloonOwner;
    std::function<void(const QString &)> m_statusSink;
};
