#pragma once

#include <QString>

#include <memory>

class Feedback;
class TSugestii;
struct ProgramState;
struct SuggestionFields;

// "Condica de sugestii": the suggestion window, created once, and the exchange with the
// maker's server behind it. The window is owned here and has no Qt parent.
class SuggestionsModule
{
public:
    SuggestionsModule(ProgramState &state, Feedback &feedback);
    ~SuggestionsModule();
    SuggestionsModule(const SuggestionsModule &) = delete;
    SuggestionsModule &operator=(const SuggestionsModule &) = delete;

    // Shows the window filled from the settings (or, after a send that failed, with what was
    // typed for it) and, once it closes after a send, says whether the message was taken.
    void SendSuggestion();

    TSugestii *window() const { return m_window.get(); }

private:
    [[nodiscard]] bool deliver(const SuggestionFields &fields);
    QString defaultLocality() const;

    ProgramState &m_state;
    Feedback &m_feedback;
    std::unique_ptr<TSugestii> m_window;
    // Set by a send that did not get through: the fields then hold what the user typed for
    // another try, which the (older or empty) settings must not overwrite.
    bool m_keepTyped = false;
};
