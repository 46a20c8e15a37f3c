#pragma once

#include <QObject>

class QEvent;

// How long a hint stays on screen, for the whole application. Qt keeps that time per widget
// (and otherwise lets it grow with the text), so the time is given to each widget the moment
// its hint is asked for, unless the widget has a time of its own.
class HintPause final : public QObject
{
public:
    HintPause(int milliseconds, QObject *parent);

    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    int m_milliseconds;
};

// Both programs keep their hints up for five seconds.
inline constexpr int kHintHidePauseMs = 5000;

// Sets the hint time of every widget of the application; the filter lives as long as `owner`.
void SetHintHidePause(QObject *owner, int milliseconds = kHintHidePauseMs);
