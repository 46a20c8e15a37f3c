#pragma once

#include "update_exchange.h"
#include "updater_places.h"

#include <QObject>
#include <QStringList>

#include <functional>
#include <memory>

class QMenu;
class QSystemTrayIcon;
class QTimer;
class TDownload;
class TErori;
class TViewUp;

// The updater's hidden main form: the notification-area icon and its menu, the start and
// check timers, the check sequence and the closing sequence.
class UpdaterShell : public QObject
{
    Q_OBJECT

public:
    static constexpr int StartIntervalMs = 4000;
    static constexpr int CheckIntervalMs = 5000;
    static inline const QString Title = QStringLiteral("Actualizare 2013");

    // `parameters` without the program name; `programFile` the updater's own file.
    UpdaterShell(QStringList parameters, QString programFile, QString machineDir,
                 QObject *parent = nullptr);
    ~UpdaterShell() override;

    // Shows the icon (when there is a notification area) and starts the start timer.
    void start();

    // Start timer: the parameters, then the check timer; fewer than four end the program.
    void StartTimer();
    void CheckUpTimer();
    void CloserTimer();
    // "Inchide.": stops what is running and ends the program, leaving its file in place.
    void Opreste1Click();
    // Another copy was started: come to the front.
    void raise();

    // Whether the desktop has a notification area; asked of the system at construction.
    void setTrayAvailable(bool available);
    bool trayAvailable() const { return m_trayAvailable; }

    // Starts the self-removal script; the program's own way is a detached process.
    void setScriptStarter(std::function<bool(const ScriptCommand &)> starter);

    QTimer *startTimer() const { return m_startTimer; }
    QTimer *checkTimer() const { return m_checkTimer; }
    TViewUp *statusWindow() const { return m_status.get(); }
    TDownload *offerDialog() const { return m_offer.get(); }
    TErori *messageBox() const { return m_box.get(); }
    QSystemTrayIcon *trayIcon() const { return m_tray; }
    QMenu *trayMenu() const { return m_menu.get(); }
    UpdateExchange *exchange() const { return m_exchange; }
    QString trayTip() const { return m_tip; }
    const QString &directory() const { return m_directory; }

Q_SIGNALS:
    // The program ends with this code.
    void quitRequested(int code);

private:
    void setTip(const QString &tip);
    void offerAndDownload();
    void waitForMessageBoxes();

    QStringList m_parameters;
    QString m_programFile;
    QString m_machineDir;
    QString m_directory;
    QString m_tip;
    bool m_closing = false;
    bool m_trayAvailable = false;
    QTimer *m_startTimer = nullptr;
    QTimer *m_checkTimer = nullptr;
    QSystemTrayIcon *m_tray = nullptr;
    std::unique_ptr<QMenu> m_menu;
    std::unique_ptr<TViewUp> m_status;
    std::unique_ptr<TDownload> m_offer;
    std::unique_ptr<TErori> m_box;
    UpdateExchange *m_exchange = nullptr;
    std::function<bool(const ScriptCommand &)> m_scriptStarter;
};
