/*
 * Keeps windows within their screen's available geometry. KeepOnScreen installs an event filter,
 * owned by the window, that runs FitToWorkArea on each Show the program itself triggers.
 * FitToWorkArea estimates the frame, caps the client size at the room left inside the work area,
 * centres a window it shrank, and clamps the frame's top-left corner so the frame lies inside.
 */
#include "shell/window_fit.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QStyle>
#include <QWidget>

namespace {

class ScreenFitter : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // A show the window system reports (a window brought back from the task bar) keeps
        // the place the user left the window at.
        if (event->type() == QEvent::Show && !event->spontaneous())
            FitToWorkArea(static_cast<QWidget *>(watched));
        // Returning false lets the Show reach the window as usual; the filter only adjusts
        // geometry.
        return false;
    }
};

const QScreen *screenOf(const QWidget *window)
{
    // A window with a parent follows the screen of the parent's top-level window.
    if (const QWidget *parent = window->parentWidget())
        return parent->window()->screen();
    if (const QScreen *own = window->screen())
        return own;
    return QGuiApplication::primaryScreen();
}

QPoint insideArea(const QRect &frame, const QRect &area)
{
    QPoint topLeft = frame.topLeft();
    // For example, with an area from x 0 to 1023 and a 400-wide frame at x 800, the right limit is
    // 1023 - 400 + 1 = 624, so x becomes 624. A frame wider than the area is put at area.left().
    topLeft.setX(std::max(area.left(), std::min(topLeft.x(), area.right() - frame.width() + 1)));
    topLeft.setY(std::max(area.top(), std::min(topLeft.y(), area.bottom() - frame.height() + 1)));
    return topLeft;
}

} // namespace

void KeepOnScreen(QWidget *window)
{
    window->installEventFilter(new ScreenFitter(window));
}

QRect WorkAreaOf(const QWidget *window)
{
    const QScreen *screen = screenOf(window);
    return screen ? screen->availableGeometry() : QRect();
}

QMargins FrameMarginsOf(const QWidget *window)
{
    const QRect frame = window->frameGeometry();
    const QRect client = window->geometry();
    // The real frame is used only once the native window exists and reports a frame that differs
    // from the client rect.
    if (window->testAttribute(Qt::WA_WState_Created) && frame != client)
        return QMargins(client.left() - frame.left(), client.top() - frame.top(),
                        frame.right() - client.right(), frame.bottom() - client.bottom());
    if (window->windowFlags() & Qt::FramelessWindowHint)
        return {};
    const int border = window->style()->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth);
    const int titleBar = window->style()->pixelMetric(QStyle::PM_TitleBarHeight);
    return QMargins(border, titleBar + border, border, border);
}

void FitToWorkArea(QWidget *window)
{
    if (window->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen))
        return;
    const QRect area = WorkAreaOf(window);
    if (area.isEmpty())
        return;
    const QMargins frame = FrameMarginsOf(window);
    const QSize room = area.marginsRemoved(frame).size();
    const QSize wanted = window->size();
    // The minimum size is applied last, so it wins over the room and can leave a window larger
    // than the area.
    const QSize fitted = wanted.boundedTo(room).expandedTo(window->minimumSize());
    if (fitted != wanted)
        window->resize(fitted);
    QRect frameRect(window->pos(), fitted.grownBy(frame));
    if (fitted != wanted)
        frameRect.moveCenter(area.center());
    const QPoint topLeft = insideArea(frameRect, area);
    if (topLeft != window->pos())
        window->move(topLeft);
}
