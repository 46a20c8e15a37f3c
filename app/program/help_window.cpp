#include "program/help_window.h"

#include <QFile>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTextBrowser>
#include <QVBoxLayout>

// Resources of a static library are registered by hand; this must stand outside a namespace.
static void registerGuideResources()
{
    Q_INIT_RESOURCE(help);
}

HelpWindow::HelpWindow(QWidget *parent)
    : QDialog(parent), m_text(new QTextBrowser(this)), m_close(new QPushButton(this))
{
    registerGuideResources();
    setObjectName(QStringLiteral("Ajutor"));
    setWindowTitle(QStringLiteral("Ajutor"));
    m_text->setOpenLinks(false);
    QFile guide(QStringLiteral(":/help/ajutor.html"));
    if (guide.open(QIODevice::ReadOnly))
        m_text->setHtml(QString::fromUtf8(guide.readAll()));
    m_close->setText(QStringLiteral("&Inchide"));
    m_close->setDefault(true);
    connect(m_close, &QPushButton::clicked, this, &QDialog::accept);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_close);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_text, 1);
    layout->addLayout(buttons);
    // Fits a 1366x768 screen at 125 %; the text scrolls.
    resize(640, 520);
}
