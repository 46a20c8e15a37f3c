#pragma once

#include "common/feedback.h"

#include <QCursor>
#include <QPointer>
#include <QWidget>

class QLabel;
class QProgressBar;

// The progress window shown around long operations: one instance for the whole run. While it
// is shown it is application-modal and the window that was active when it appeared is
// disabled, so the user cannot act in any window until HideProgress(); pending events are
// processed at every step and every move of the bar so that the windows repaint.
class TContor : public QWidget
{
    Q_OBJECT
public:
    static constexpr int WindowWidth = 323;
    static constexpr int WindowHeight = 65;

    explicit TContor(QWidget *parent = nullptr);

    void ShowProgress();
    void StepProgress();
    void HideProgress();

    QString description() const { return m_counter.text(); }
    void setDescription(const QString &text);
    int position() const { return m_counter.position(); }
    void setPosition(int position);
    int maximum() const { return m_counter.maximum(); }
    void setMaximum(int maximum);
    bool shown() const { return m_counter.shown(); }

    // The window disabled while the progress is shown; null when hidden.
    QWidget *rememberedWindow() const { return m_remembered; }

    QLabel *descriptionLabel() const { return m_description; }
    QProgressBar *bar() const { return m_bar; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void syncBar();
    void centreOnScreen();

    ProgressCounter m_counter;
    QLabel *m_description = nullptr;
    QProgressBar *m_bar = nullptr;
    QPointer<QWidget> m_remembered;
    bool m_rememberedHadCursor = false;
    QCursor m_rememberedCursor;
};
