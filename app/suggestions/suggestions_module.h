#pragma once

#include <QObject>

#include <memory>

class Feedback;
class QWidget;
class TSugestii;
struct ProgramState;
struct SuggestionFields;

// "Condica de sugestii": the suggestion window, created once, and the exchange with the
// maker's server behind it.
class SuggestionsModule : public QObject
{
    Q_OBJECT

public:
    SuggestionsModule(ProgramState &state, Feedback &feedback, QWidget *parent = nullptr);
    ~SuggestionsModule() override;

    // Shows the window filled from the settings (or, after a send that failed, with what was
    // typed for it) and, once it closes after a send, says whether the message was taken.
    void SendSuggestion();

    TSugestii *window() const { return m_window.get(); }

private:
    bool deliver(const SuggestionFields &fields);
    QString defaultLocality() const;

    ProgramState &m_state;
    Feedback &m_feedback;
    std::unique_ptr<TSugestii> m_window;
    // Set by a send that did not get through: the fields then hold what the user typed for
    // another try, which the (older or empty) settings must not overwrite.
    bool m_keepTyped = false;
};
