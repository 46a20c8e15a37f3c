/*
 * Paints each command picture onto a transparent 64-pixel square with antialiasing and wraps it in
 * a QIcon. The switch picks the drawing, and each case sets its own pen and brush because the
 * painter's state carries over from the helpers.
 */
#include "program/command_icons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace {

constexpr int kSize = 64;

void drawDocument(QPainter &p, const QColor &paper)
{
    p.setBrush(paper);
    p.setPen(QPen(QColor(40, 40, 60), 2));
    // The page is a 36 by 50 rectangle, ruled by five lines at y 16, 23, 30, 37 and 44.
    p.drawRect(14, 6, 36, 50);
    p.setPen(QPen(QColor(90, 90, 120), 2));
    for (int y = 16; y <= 44; y += 7)
        p.drawLine(20, y, 44, y);
}

// The shackle is drawn before the body so the body covers its ends; the open one sits 6 pixels
// further left and 2 higher.
void drawLock(QPainter &p, bool open)
{
    p.setPen(QPen(QColor(230, 200, 80), 5));
    p.setBrush(Qt::NoBrush);
    if (open)
        p.drawArc(QRect(14, 4, 24, 30), 0, 180 * 16);
    else
        p.drawArc(QRect(20, 6, 24, 30), 0, 180 * 16);
    p.setPen(QPen(QColor(60, 50, 10), 2));
    p.setBrush(QColor(235, 190, 40));
    p.drawRoundedRect(12, 26, 40, 30, 4, 4);
    p.setBrush(QColor(60, 50, 10));
    p.drawEllipse(QPoint(32, 38), 4, 4);
}

} // namespace

QIcon CommandIcon(CommandPicture picture)
{
    QPixmap pixmap(kSize, kSize);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    switch (picture) {
    case CommandPicture::Contracts:
        drawDocument(p, QColor(250, 250, 235));
        p.setPen(QPen(QColor(20, 120, 40), 3));
        p.drawText(QRect(24, 30, 30, 30), Qt::AlignCenter, QStringLiteral("lei"));
        break;
    case CommandPicture::Reports:
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(90, 170, 240));
        p.drawRect(10, 34, 10, 22);
        p.setBrush(QColor(250, 190, 60));
        p.drawRect(26, 20, 10, 36);
        p.setBrush(QColor(120, 210, 120));
        p.drawRect(42, 10, 10, 46);
        break;
    case CommandPicture::Utilities: {
        p.setPen(QPen(QColor(210, 210, 220), 7, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(16, 48, 44, 20);
        p.setBrush(QColor(210, 210, 220));
        p.setPen(Qt::NoPen);
        p.drawEllipse(QPoint(46, 18), 10, 10);
        p.setBrush(QColor(64, 80, 106));
        p.drawEllipse(QPoint(50, 14), 5, 5);
        break;
    }
    case CommandPicture::AdministrationLocked:
        drawLock(p, false);
        break;
    case CommandPicture::AdministrationOpen:
        drawLock(p, true);
        break;
    case CommandPicture::Exit:
        p.setPen(QPen(QColor(230, 80, 70), 6, Qt::SolidLine, Qt::RoundCap));
        // Angles are in sixteenths of a degree: starting at 120 and spanning 300 leaves a
        // 60-degree gap at the top, where the vertical line stands.
        p.drawArc(QRect(12, 12, 40, 40), 120 * 16, 300 * 16);
        p.drawLine(32, 6, 32, 30);
        break;
    }
    return QIcon(pixmap);
}
