#pragma once

#include "common/feedback.h"

#include <QString>

// The Feedback of the command line, where nobody sits at a window to answer. Questions are
// answered by rule: "Da" only when the command line said --yes, otherwise the safe answer.
// Errors are kept for the command to end with, as its one line on stderr; warnings and notices
// go to stderr at once, one line each. The progress bar is drawn as one line rewritten in place,
// only when stderr is a terminal: a log of a timer's run must not fill with it.
class TerminalFeedback final : public CountingFeedback
{
public:
    // `assumeYes`: the user confirmed on the command line what the questions would ask.
    explicit TerminalFeedback(bool assumeYes, bool drawProgress = StderrIsTerminal());
    ~TerminalFeedback() override;

    Answer mesaj(const QString &heading, const QString &text, Buttons buttons,
                 MessageKind kind) override;
    void showProblem(QObject *control, const QString &text) override;

    void showProgress(const QString &text) override;
    void stepProgress() override;
    void hideProgress() override;
    void setProgressText(const QString &text) override;
    void setProgressPosition(int position) override;
    void setProgressMaximum(int maximum) override;

    // The last error box's text as one line; empty when none was shown.
    const QString &lastError() const { return m_lastError; }
    // The last question answered "Nu" because --yes was missing; empty when none was.
    const QString &refusedQuestion() const { return m_refusedQuestion; }

    static bool StderrIsTerminal();

private:
    void drawProgress();
    void clearProgressLine();

    bool m_assumeYes;
    bool m_drawProgress;
    int m_drawnPercent = -1;
    QString m_drawnText;
    qsizetype m_drawnWidth = 0;
    QString m_lastError;
    QString m_refusedQuestion;
};

// A message box's text as one line: its lines joined by a space.
QString OneLine(const QString &text);

// Writes one line to stderr.
void PrintLine(const QString &line);
