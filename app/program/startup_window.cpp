/*
 * Builds a fixed-size, always-on-top start-up dialog with a slate-blue-to-black gradient behind a
 * title, a shadowed version label, a status line and a progress bar. Callers drive it through
 * setStatus, setProgressMaximum and setProgress, and each one runs pending events so the window
 * repaints while the blocking steps hold the interface thread. Escape and close requests are
 * swallowed, so the window stays up until its owner hides it.
 */
#include "program/startup_window.h"

#include "storage/version.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGraphicsDropShadowEffect>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QProgressBar>
#include <QScreen>

namespace {
const QColor kSlateBlue(0x6A, 0x5A, 0xCD);
const QColor kNavy(0x00, 0x00, 0x80);
} // namespace

TForm1::TForm1(QWidget *parent)
    : QDialog(parent,
              Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint)
{
    setWindowTitle(kProductTitle);
    // The labels and bar below are placed at absolute positions that assume exactly these
    // dimensions.
    setFixedSize(ClientWidth, ClientHeight);
    setCursor(Qt::WaitCursor);

    auto *title = new QLabel(kProductTitle, this);
    QFont titleFont(QStringLiteral("Times New Roman"), 36, QFont::Bold);
    titleFont.setItalic(true);
    title->setFont(titleFont);
    title->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
    title->setAlignment(Qt::AlignCenter);
    title->setGeometry(0, 40, ClientWidth, 64);

    m_version = new QLabel(versionLabelText(VersionText()), this);
    m_version->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
    QFont versionFont = m_version->font();
    versionFont.setBold(true);
    m_version->setFont(versionFont);
    auto *shadow = new QGraphicsDropShadowEffect(m_version);
    shadow->setColor(kNavy);
    shadow->setOffset(1, 1);
    // A zero blur radius gives a hard copy offset by one pixel, not a soft shadow.
    shadow->setBlurRadius(0);
    m_version->setGraphicsEffect(shadow);
    m_version->setGeometry(8, 6, 120, 18);

    m_status = new QLabel(QStringLiteral("Incarcare date"), this);
    m_status->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
    // With ClientHeight 175 the status line sits at y 131 and the bar at y 153, ending 6 pixels
    // above the bottom edge.
    m_status->setGeometry(8, ClientHeight - 44, ClientWidth - 16, 18);

    m_bar = new QProgressBar(this);
    m_bar->setRange(0, 100);
    m_bar->setValue(0);
    m_bar->setTextVisible(false);
    m_bar->setGeometry(6, ClientHeight - 22, ClientWidth - 12, 16);
    m_bar->setAccessibleName(QStringLiteral("Progres"));

    // The window is centred on the primary screen's available area; without a primary screen it
    // stays where Qt placed it.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

QString TForm1::versionLabelText(const QString &version)
{
    // leftJustified pads but does not truncate: "3.1" becomes "ver. 3.1000", and "1.2.345" stays
    // as it is.
    return QStringLiteral("ver. ") + version.leftJustified(6, QLatin1Char('0'));
}

void TForm1::setStatus(const QString &text)
{
    m_status->setText(text);
    repaintNow();
}

void TForm1::setProgressMaximum(int maximum)
{
    m_bar->setMaximum(maximum);
    repaintNow();
}

void TForm1::setProgress(int value)
{
    // QProgressBar ignores out-of-range values, so clamping makes 80 against a maximum of 50 show
    // a full bar rather than the old value.
    m_bar->setValue(qBound(m_bar->minimum(), value, m_bar->maximum()));
    repaintNow();
}

// ExcludeUserInputEvents keeps clicks and keys queued rather than handled in the middle of a step.
void TForm1::repaintNow()
{
    // The steps run on the interface thread: let the window show where they are.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void TForm1::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // The gradient runs vertically from the top edge to the bottom edge of the current height.
    QLinearGradient gradient(0, 0, 0, height());
    gradient.setColorAt(0, kSlateBlue);
    gradient.setColorAt(1, Qt::black);
    painter.fillRect(rect(), gradient);
}

void TForm1::keyPressEvent(QKeyEvent *)
{
    // Escape must not close the window while the steps run.
}

void TForm1::closeEvent(QCloseEvent *event)
{
    // Ignoring the event blocks Alt+F4 and close(), but hide() still removes the window.
    event->ignore();
}
