#include "admin/administration_module.h"

#include "admin/administration_window.h"

AdministrationModule::AdministrationModule(ProgramState &state, Feedback &feedback, QWidget *parent)
    : m_window(new TForm4(state, feedback, parent))
{
    connect(m_window, &TForm4::programEndRequested, this,
            &AdministrationModule::programEndRequested);
}

AdministrationModule::~AdministrationModule()
{
    // Without a parent the window is ours to delete; with one, its parent deletes it.
    if (!m_window->parent())
        delete m_window;
}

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
