#pragma once

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>

// How long a hint stays on screen, for the whole application. Qt keeps that time per widget
// (and otherwise lets it grow with the text), so the time is given to each widget the moment
// its hint is asked for, unless the widget has a time of its own.
//
// Everything is in this header because the updater builds a fixed list of the main program's
// sources and has to take it from here.
class HintPause final : public QObject
{
public:
    HintPause(int milliseconds, QObject *parent) : QObject(parent), m_milliseconds(milliseconds) {}

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::ToolTip && watched->isWidgetType()) {
            auto *widget = static_cast<QWidget *>(watched);
            if (widget->toolTipDuration() < 0)
                widget->setToolTipDuration(m_milliseconds);
        }
        return false;
    }

private:
    int m_milliseconds;
};

// Both programs keep their hints up for five seconds.
inline constexpr int kHintHidePauseMs = 5000;

// Sets the hint time of every widget of the application; the filter lives as long as `owner`.
inline void SetHintHidePause(QObject *owner, int milliseconds = kHintHidePauseMs)
{
    QCoreApplication::instance()->installEventFilter(new HintPause(milliseconds, owner));
}
