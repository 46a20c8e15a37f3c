/*
 * Gives the rest of the program one object for the administration commands, each call forwarded to
 * the single TForm4 it owns.
 */
#include "admin/administration_module.h"

#include "admin/administration_window.h"

AdministrationModule::AdministrationModule(ProgramState &state, Feedback &feedback)
    : m_window(std::make_unique<TForm4>(state, feedback))
{
    // The window's request to end is passed on as this object's own signal.
    connect(m_window.get(), &TForm4::programEndRequested, this,
            &AdministrationModule::programEndRequested);
}

AdministrationModule::~AdministrationModule() = default;

void AdministrationModule::LoadAdministration()
{
    m_window->LoadAdministration();
}

void AdministrationModule::ShowAdministration()
{
    m_window->ShowAdministration();
}

void AdministrationModule::CheckLocality()
{
    m_window->checkCouncilName();
}

QString AdministrationModule::councilName() const
{
    return m_window->councilName();
}

QString AdministrationModule::countyName() const
{
    return m_window->countyName();
}

int AdministrationModule::countyPosition() const
{
    return m_window->countyPosition();
}
