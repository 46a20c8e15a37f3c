#include "shell/progress_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QRadialGradient>
#include <QScreen>

#include <algorithm>
#include <cmath>

TContor::TContor(QWidget *parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("TContor"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    // Disabling the active window is not enough: a window behind it (the main window behind
    // a dialog that hid itself) would still take clicks while the operation runs. Shown
    // application-modal, no other window of the program takes input until HideProgress().
    setWindowModality(Qt::ApplicationModal);
    setFixedSize(WindowWidth, WindowHeight);
    setCursor(Qt::WaitCursor);

    m_description = new QLabel(this);
    m_description->setObjectName(QStringLiteral("Descr"));
    m_description->setTextFormat(Qt::PlainText);
    m_description->setAlignment(Qt::AlignCenter);
    m_description->setGeometry(11, 7, 300, 20);
    QFont bold = m_description->font();
    bold.setBold(true);
    m_description->setFont(bold);
    QPalette slate = m_description->palette();
    slate.setColor(QPalette::WindowText, QColor(0x2F, 0x4F, 0x4F));
    m_description->setPalette(slate);

    m_bar = new QProgressBar(this);
    m_bar->setObjectName(QStringLiteral("Bar"));
    m_bar->setGeometry(11, 33, 300, 24);
    m_bar->setTextVisible(true);
    m_bar->setFormat(QStringLiteral("%p%"));
    m_bar->setAlignment(Qt::AlignCenter);
    syncBar();
}

void TContor::setDescription(const QString &text)
{
    m_counter.setText(text);
    m_description->setText(text);
    // Callers often change the text right before a long call: paint now, without running events.
    if (m_counter.shown())
        m_description->repaint();
}

void TContor::setPosition(int position)
{
    m_counter.setPosition(position);
    syncBar();
    if (!m_counter.shown())
        return;
    m_bar->repaint();
    // Long operations move the bar between pieces of their work (blocks of an archive), not
    // only between items: the moment for the windows to repaint. Input stays blocked.
    QCoreApplication::processEvents();
}

void TContor::setMaximum(int maximum)
{
    m_counter.setMaximum(maximum);
    syncBar();
}

void TContor::syncBar()
{
    // A zero maximum would turn the bar into a busy indicator; show it as complete instead.
    m_bar->setRange(0, std::max(m_counter.maximum(), 1));
    m_bar->setValue(m_counter.maximum() == 0 ? 1 : m_counter.position());
}

void TContor::ShowProgress()
{
    if (!m_counter.show()) {
        syncBar();
        QCoreApplication::processEvents();
        return;
    }
    syncBar();
    QWidget *active = QApplication::activeWindow();
    m_remembered = active == this ? nullptr : active;
    if (m_remembered) {
        m_rememberedHadCursor = m_remembered->testAttribute(Qt::WA_SetCursor);
        m_rememberedCursor = m_remembered->cursor();
        m_remembered->setEnabled(false);
        m_remembered->setCursor(Qt::WaitCursor);
    }
    centreOnScreen();
    show();
    QCoreApplication::processEvents();
}

void TContor::StepProgress()
{
    if (!m_counter.step())
        return;
    syncBar();
    QCoreApplication::processEvents();
}

void TContor::HideProgress()
{
    if (!m_counter.hide())
        return;
    // Taken out first: the events processed below may start another progress.
    QPointer<QWidget> window = m_remembered;
    m_remembered = nullptr;
    hide();
    QCoreApplication::processEvents();
    if (window) {
        window->setEnabled(true);
        if (m_rememberedHadCursor)
            window->setCursor(m_rememberedCursor);
        else
            window->unsetCursor();
        if (window->isVisible())
            window->activateWindow();
        QCoreApplication::processEvents();
    }
}

void TContor::centreOnScreen()
{
    QScreen *screen = m_remembered ? m_remembered->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    QRect frame(QPoint(), size());
    frame.moveCenter(screen->availableGeometry().center());
    move(frame.topLeft());
}

void TContor::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QRectF area = rect();
    const qreal radius = std::hypot(area.width(), area.height()) / 2;
    QRadialGradient gradient(area.center(), radius);
    gradient.setColorAt(0, QColor(0xAC, 0xB8, 0xCC));
    gradient.setColorAt(1, QColor(0x52, 0x66, 0x87));
    painter.fillRect(rect(), gradient);
}

void TContor::closeEvent(QCloseEvent *event)
{
    // Only HideProgress() takes the window away, or the remembered window would stay disabled.
    if (m_counter.shown())
        event->ignore();
    else
        QWidget::closeEvent(event);
}
