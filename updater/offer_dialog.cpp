/*
 * Builds a modal, always-on-top dialog that shows the running and the offered version, the list of
 * changes, and two buttons that end it as accepted or rejected. fill() copies an UpdateOffer into
 * the labels and the list. offerUpdate() calls fill(), centres the dialog on the primary screen,
 * focuses the accept button and runs the dialog until it closes.
 */
#include "offer_dialog.h"

#include "update_exchange.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

TDownload::TDownload(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint |
                          Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("TDownload"));
    setWindowTitle(QStringLiteral("Tarvelo"));
    setModal(true);

    auto *versions = new QGridLayout;
    auto *runningCaption = new QLabel(QStringLiteral("Versiunea dumneavoastra :"), this);
    m_running = new QLabel(this);
    m_running->setObjectName(QStringLiteral("VersiuneaVeche"));
    // Each caption is the buddy of its value and lends it its text as accessible name, so a screen
    // reader reads the value together with its caption.
    runningCaption->setBuddy(m_running);
    m_running->setAccessibleName(runningCaption->text());
    auto *newestCaption = new QLabel(QStringLiteral("A aparut versiunea"), this);
    m_newest = new QLabel(this);
    m_newest->setObjectName(QStringLiteral("VersiuneaNoua"));
    newestCaption->setBuddy(m_newest);
    m_newest->setAccessibleName(newestCaption->text());
    QFont bold = m_newest->font();
    bold.setBold(true);
    m_newest->setFont(bold);
    versions->addWidget(runningCaption, 0, 0);
    versions->addWidget(m_running, 0, 1);
    versions->addWidget(newestCaption, 1, 0);
    versions->addWidget(m_newest, 1, 1);
    // Only the value column stretches, so captions keep their width and the values take the rest.
    versions->setColumnStretch(1, 1);

    auto *changesCaption = new QLabel(QStringLiteral("Modificari aduse programului:"), this);
    m_changes = new QListWidget(this);
    m_changes->setObjectName(QStringLiteral("Modificari"));
    m_changes->setAccessibleName(changesCaption->text());
    m_changes->setSelectionMode(QAbstractItemView::NoSelection);
    m_changes->setEditTriggers(QAbstractItemView::NoEditTriggers);
    changesCaption->setBuddy(m_changes);

    m_accept = new QPushButton(QStringLiteral("&Actualizeaza programul"), this);
    m_accept->setObjectName(QStringLiteral("Actualizeaza"));
    m_decline = new QPushButton(QStringLiteral("&Nu ma intereseaza"), this);
    m_decline->setObjectName(QStringLiteral("Renunta"));
    // accept() makes exec() return Accepted; the decline button and the title bar's close button
    // both end it as Rejected.
    connect(m_accept, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_decline, &QPushButton::clicked, this, &QDialog::reject);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_accept);
    buttons->addWidget(m_decline);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(versions);
    layout->addWidget(changesCaption);
    layout->addWidget(m_changes, 1);
    layout->addLayout(buttons);
    resize(420, 300);
}

void TDownload::fill(const UpdateOffer &offer)
{
    m_running->setText(VersionUnitsText(offer.runningVersion));
    // Without a listed version the label stays empty; 12345 units would read "1.2345".
    m_newest->setText(offer.shownVersion ? VersionUnitsText(*offer.shownVersion) : QString());
    // Cleared first so a second fill replaces the list instead of adding to it.
    m_changes->clear();
    m_changes->addItems(offer.changes);
}

bool TDownload::offerUpdate(const UpdateOffer &offer)
{
    fill(offer);
    if (QScreen *screen = QApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        move(area.center() - QPoint(width() / 2, height() / 2));
    }
    m_accept->setFocus();
    return exec() == QDialog::Accepted;
}
