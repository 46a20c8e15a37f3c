/*
 * An application-wide event filter gives each widget that asks for a hint the shared display time,
 * unless the widget set its own; every event passes on unchanged.
 */
#include "shell/hint_pause.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>

HintPause::HintPause(int milliseconds, QObject *parent)
    : QObject(parent), m_milliseconds(milliseconds)
{
}

bool HintPause::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::ToolTip && watched->isWidgetType()) {
        auto *widget = static_cast<QWidget *>(watched);
        // A negative duration is Qt's unset default.
        if (widget->toolTipDuration() < 0)
            widget->setToolTipDuration(m_milliseconds);
    }
    return false;
}

void SetHintHidePause(QObject *owner, int milliseconds)
{
    QCoreApplication::instance()->installEventFilter(new HintPause(milliseconds, owner));
}
