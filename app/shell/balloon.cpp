/*
 * Shows a frameless tooltip window with an icon, a bold title and wrapped text, plus a tail
 * pointing at a screen point. popUp first picks the screen quarter with the most room around the
 * tip and sizes the body. It then places the window so the tail reaches the tip, cuts the window
 * to outline() with a mask, fades it in and starts the life timer. popUp must set m_body,
 * m_localTip and m_quarter before anything is drawn, because the mask and paintEvent both build
 * the same outline from them. The timer or a click closes the balloon, and closing deletes it.
 */
#include "shell/balloon.h"

#include <QApplication>
#include <QBitmap>
#include <QPainter>
#include <QPropertyAnimation>
#include <QScreen>
#include <QStyle>

#include <algorithm>

namespace {

constexpr int Margin = 8;
constexpr int IconSize = 16;
constexpr int TailOffset = 24; // from the body's near edge to the tip
constexpr int TailBase = 16;
constexpr int Corner = 6;

QFont titleFont(const QFont &base)
{
    QFont font = base;
    font.setBold(true);
    return font;
}

} // namespace

Balloon::Balloon(const QString &title, const QString &text, QWidget *owner)
    : QWidget(owner, Qt::ToolTip | Qt::FramelessWindowHint), m_title(title), m_text(text)
{
    setObjectName(QStringLiteral("Balloon"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_DeleteOnClose);
    setFocusPolicy(Qt::NoFocus);
    m_life.setSingleShot(true);
    m_life.setInterval(LifeMs);
    connect(&m_life, &QTimer::timeout, this, &QWidget::close);
}

// The point is clamped onto the screen first, and ties go right and below. Example: on a screen
// spanning x 0–1919, x = 1000 has 919 pixels to its right and 1000 to its left, so a left quarter
// wins.
Balloon::Quarter Balloon::roomiestQuarter(const QRect &screen, const QPoint &point)
{
    const QPoint p(std::clamp(point.x(), screen.left(), screen.right()),
                   std::clamp(point.y(), screen.top(), screen.bottom()));
    const bool right = screen.right() - p.x() >= p.x() - screen.left();
    const bool below = screen.bottom() - p.y() >= p.y() - screen.top();
    if (below)
        return right ? BelowRight : BelowLeft;
    return right ? AboveRight : AboveLeft;
}

QSize Balloon::bodySize() const
{
    const QFontMetrics titleMetrics(titleFont(font()));
    const QFontMetrics textMetrics(font());
    // The gaps used here (6 after the icon, 4 under the head line) must match paintEvent, or text
    // gets clipped.
    const int titleWidth = Margin + IconSize + 6 + titleMetrics.horizontalAdvance(m_title) + Margin;
    const int wrapWidth = PreferredWidth - 2 * Margin;
    const QRect textBox =
        textMetrics.boundingRect(QRect(0, 0, wrapWidth, 10000), Qt::TextWordWrap, m_text);
    // The width is the title line or the wrapped text plus margins, whichever is wider, capped at
    // PreferredWidth. The 10000-pixel box leaves the text height unbounded.
    const int width = std::min(PreferredWidth, std::max(titleWidth, textBox.width() + 2 * Margin));
    const int headLine = std::max(IconSize, titleMetrics.height());
    return {width, Margin + headLine + 4 + textBox.height() + Margin};
}

void Balloon::popUp(const QPoint &tip, const QRect &screen)
{
    m_tip = tip;
    m_quarter = roomiestQuarter(screen, tip);
    const QSize body = bodySize();
    const bool right = m_quarter == AboveRight || m_quarter == BelowRight;
    const bool below = m_quarter == BelowLeft || m_quarter == BelowRight;

    // Toward the right the body starts TailOffset left of the tip, so a tip at x 500 gives 476.
    // Toward the left the body ends TailOffset right of the tip.
    int left = right ? tip.x() - TailOffset : tip.x() + TailOffset - body.width() + 1;
    // The clamp keeps the body on screen. The max makes a body wider than the screen pin to its
    // left edge instead of handing std::clamp an inverted range.
    left =
        std::clamp(left, screen.left(), std::max(screen.left(), screen.right() - body.width() + 1));
    // Below the tip the window starts at the tip and the tail fills its first TailHeight rows;
    // above it the window ends at the tip.
    const int top = below ? tip.y() : tip.y() - body.height() - TailHeight;
    setGeometry(left, top, body.width(), body.height() + TailHeight);

    m_localTip = tip - QPoint(left, top);
    m_body = below ? QRect(0, TailHeight, body.width(), body.height())
                   : QRect(0, 0, body.width(), body.height());

    // Pixels painted color1 stay visible and the rest of the window is cut away, so only the body
    // and tail show.
    QBitmap mask(size());
    mask.fill(Qt::color0);
    {
        QPainter painter(&mask);
        painter.setPen(Qt::color1);
        painter.setBrush(Qt::color1);
        painter.drawPath(outline());
    }
    setMask(mask);

    setWindowOpacity(0.0);
    show();
    // The animation is a child of the balloon and deletes itself when it stops.
    auto *fade = new QPropertyAnimation(this, "windowOpacity", this);
    fade->setDuration(AnimationMs);
    fade->setStartValue(0.0);
    fade->setEndValue(1.0);
    fade->start(QAbstractAnimation::DeleteWhenStopped);
    // After LifeMs the timer closes the balloon, and WA_DeleteOnClose then deletes it.
    m_life.start();
}

QRect Balloon::bodyGeometry() const
{
    // m_body is in window coordinates, so adding the window position gives it on the screen.
    return m_body.translated(pos());
}

QPainterPath Balloon::outline() const
{
    QPainterPath path;
    // The half-pixel inset makes the 1-pixel pen fall on whole pixels.
    path.addRoundedRect(QRectF(m_body).adjusted(0.5, 0.5, -0.5, -0.5), Corner, Corner);

    const bool right = m_quarter == AboveRight || m_quarter == BelowRight;
    const bool below = m_quarter == BelowLeft || m_quarter == BelowRight;
    // The tail leans into the body so that its base stays on the straight part of the edge.
    const int lowest = Corner + 1;
    // The base may start anywhere from Corner + 1 up to this value, clear of the rounded corners.
    // The max keeps the range valid on a narrow body.
    const int highest = std::max(lowest, m_body.width() - Corner - 1 - TailBase);
    int baseStart = right ? m_localTip.x() : m_localTip.x() - TailBase;
    baseStart = std::clamp(baseStart, lowest, highest);
    // The tail's base lies on the body edge that faces the tip.
    const qreal edge = below ? m_body.top() + 1.0 : m_body.bottom();
    QPolygonF tail;
    tail << QPointF(m_localTip) << QPointF(baseStart, edge) << QPointF(baseStart + TailBase, edge);
    QPainterPath tailPath;
    tailPath.addPolygon(tail);
    tailPath.closeSubpath();
    return path.united(tailPath);
}

void Balloon::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::black, 1));
    painter.setBrush(QColor(0xFF, 0xFF, 0xE1));
    painter.drawPath(outline());

    const QRect inner = m_body.adjusted(Margin, Margin, -Margin, -Margin);
    const QFont bold = titleFont(font());
    const int headLine = std::max(IconSize, QFontMetrics(bold).height());
    const QPixmap icon = style()->standardIcon(QStyle::SP_MessageBoxCritical).pixmap(IconSize);
    // The icon is centred vertically on the head line, which is as tall as the taller of icon and
    // title.
    painter.drawPixmap(inner.left(), inner.top() + (headLine - IconSize) / 2, icon);

    painter.setPen(Qt::black);
    painter.setFont(bold);
    painter.drawText(QRect(inner.left() + IconSize + 6, inner.top(), inner.width(), headLine),
                     Qt::AlignLeft | Qt::AlignVCenter, m_title);
    painter.setFont(font());
    painter.drawText(QRect(inner.left(), inner.top() + headLine + 4, inner.width(), 10000),
                     Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, m_text);
}

// Any click closes the balloon and so deletes it.
void Balloon::mousePressEvent(QMouseEvent *)
{
    close();
}

Balloon *ShowProblem(const QString &text, QWidget *control, QWidget *owner)
{
    // Without a control, the tip is the centre of the active window, or else of the primary
    // screen's available area. With no screen at all, an 800×600 area around the tip is used.
    QPoint tip;
    QScreen *screen = nullptr;
    if (control) {
        tip = control->mapToGlobal(control->rect().center());
        screen = control->screen();
    } else {
        QWidget *active = QApplication::activeWindow();
        screen = active ? active->screen() : QGuiApplication::primaryScreen();
        tip = active ? active->geometry().center()
                     : (screen ? screen->availableGeometry().center() : QPoint());
    }
    const QRect area =
        screen ? screen->availableGeometry() : QRect(tip - QPoint(400, 300), QSize(800, 600));
    // The balloon is a child of owner and deletes itself on close, so the returned pointer must
    // not be used after it closes.
    auto *balloon = new Balloon(QStringLiteral("Problema !"), text, owner);
    balloon->popUp(tip, area);
    return balloon;
}
