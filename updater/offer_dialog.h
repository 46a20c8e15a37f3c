#pragma once

#include <QDialog>

class QLabel;
class QListWidget;
class QPushButton;
struct UpdateOffer;

// The offer of a new version: the running and the new version, the changes, and the
// choice to update or not.
class TDownload : public QDialog
{
    Q_OBJECT

public:
    explicit TDownload(QWidget *parent = nullptr);

    // Fills the dialog from the offer and runs it, centred on the desktop; true on
    // "&Actualizeaza programul".
    [[nodiscard]] bool offerUpdate(const UpdateOffer &offer);
    void fill(const UpdateOffer &offer);

    QLabel *runningVersion() const { return m_running; }
    QLabel *newVersion() const { return m_newest; }
    QListWidget *changes() const { return m_changes; }
    QPushButton *acceptButton() const { return m_accept; }
    QPushButton *declineButton() const { return m_decline; }

private:
    QLabel *m_running = nullptr;
    QLabel *m_newest = nullptr;
    QListWidget *m_changes = nullptr;
    QPushButton *m_accept = nullptr;
    QPushButton *m_decline = nullptr;
};
