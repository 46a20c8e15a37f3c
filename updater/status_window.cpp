#include "status_window.h"

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QScreen>
#include <QTimer>

TViewUp::TViewUp(QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowStaysOnTopHint | Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(QStringLiteral("TViewUp"));
    // The window comes up by itself while the clerk types in Tarvelo (every start without
    // internet brings "Eroare de conectare."): it only informs, so it must not take the keys.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setWindowTitle(QStringLiteral("Actualizare Tarvelo"));
    setMinimumSize(WindowWidth, 1);
    resize(WindowWidth, FullHeight);

    m_text = new QLabel(this);
    m_text->setObjectName(QStringLiteral("Label1"));
    m_text->setTextFormat(Qt::PlainText);
    m_text->setAlignment(Qt::AlignCenter);
    m_bar = new QProgressBar(this);
    m_bar->setObjectName(QStringLiteral("ProgressBar1"));
    m_bar->setAccessibleName(QStringLiteral("Progres actualizare"));
    m_bar->setRange(0, 100);
    m_bar->setValue(0);
    m_bar->setTextVisible(false);
    m_text->setAccessibleName(QStringLiteral("Stare actualizare"));

    m_closer = new QTimer(this);
    m_closer->setObjectName(QStringLiteral("Closer"));
    m_closer->setSingleShot(true);
    m_closer->setInterval(CloserIntervalMs);
}

void TViewUp::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Children keep their places while the window grows from the bottom edge up.
    m_text->setGeometry(8, 10, WindowWidth - 16, 24);
    m_bar->setGeometry(8, 42, WindowWidth - 16, 18);
}

void TViewUp::setStatusText(const QString &text)
{
    m_text->setText(text);
}

QString TViewUp::statusText() const
{
    return m_text->text();
}

QPoint TViewUp::slidePosition(const QRect &screen, const QRect &available, int width, int height)
{
    // The taskbar's height is what a panel takes off the bottom of the screen; none, none.
    const int taskbarHeight = qMax(0, screen.bottom() - available.bottom());
    return {screen.x() + screen.width() - width - 1,
            screen.y() + screen.height() - taskbarHeight - height - 1};
}

void TViewUp::slideIn()
{
    if (isVisible())
        return;
    QScreen *screen = this->screen();
    const QRect whole = screen ? screen->geometry() : QRect(0, 0, 1024, 768);
    const QRect available = screen ? screen->availableGeometry() : whole;
    move(slidePosition(whole, available, WindowWidth, FullHeight));
    resize(WindowWidth, 1);
    show();
    // The window is placed by its frame, known once it shows: the title bar and borders go
    // above the taskbar too, not under it.
    const QSize frame = frameGeometry().size() - size();
    move(slidePosition(whole, available, WindowWidth + frame.width(), FullHeight + frame.height()));
    for (int height = 1; height <= FullHeight; ++height) {
        resize(WindowWidth, height);
        repaint();
        QCoreApplication::processEvents();
    }
}
