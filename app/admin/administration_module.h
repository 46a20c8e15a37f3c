#pragma once

#include <QObject>

#include <memory>

class Feedback;
class TForm4;
struct ProgramState;

// The administration commands the program and other windows call. Owns the administration
// window (with its rate panels and dialogs), created once; the window has no Qt parent.
class AdministrationModule : public QObject
{
    Q_OBJECT
public:
    AdministrationModule(ProgramState &state, Feedback &feedback);
    ~AdministrationModule() override;

    // Start-up, before the main window: fills the window from the settings.
    // StorageError reaches the caller.
    void LoadAdministration();
    // "Administrare" once in administrator mode.
    void ShowAdministration();
    // "Contracte / Incasari", before the contract list opens.
    void CheckLocality();

    // The council and county as shown in the window (receipt, contract dialog, suggestions).
    QString councilName() const;
    QString countyName() const;
    int countyPosition() const;

    TForm4 &window() { return *m_window; }

Q_SIGNALS:
    // The network folder was changed or removed: the program must end now.
    void programEndRequested();

private:
    std::unique_ptr<TForm4> m_window;
};
