#pragma once

#include <QWidget>

class QLabel;
class QProgressBar;
class QTimer;

// The small status window that slides up above the taskbar: one line of text and a bar.
// Shown without becoming the active window, so the keys keep going where the user types.
class TViewUp : public QWidget
{
    Q_OBJECT

public:
    static constexpr int FullHeight = 76;
    static constexpr int WindowWidth = 300;
    static constexpr int CloserIntervalMs = 4000;

    explicit TViewUp(QWidget *parent = nullptr);

    void setStatusText(const QString &text);
    QString statusText() const;
    QProgressBar *bar() const { return m_bar; }
    QLabel *label() const { return m_text; }
    // One-shot, 4000 ms: the updater closes itself when it fires.
    QTimer *closer() const { return m_closer; }

    // Places the window at the bottom right corner above the taskbar and grows it from
    // one pixel to its full height, repainting after each step. Nothing when shown already.
    void slideIn();
    // Where slideIn() puts the window's top-left corner on a screen whose whole area is
    // `screen` and whose area left free by panels is `available`.
    static QPoint slidePosition(const QRect &screen, const QRect &available, int width, int height);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QLabel *m_text = nullptr;
    QProgressBar *m_bar = nullptr;
    QTimer *m_closer = nullptr;
};
