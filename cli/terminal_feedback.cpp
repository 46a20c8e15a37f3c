/*
 * Keeps the command line's messages, questions and progress on stderr, never on stdout. mesaj
 * sorts each message box by its buttons and kind: questions are answered from --yes, errors are
 * kept for lastError, and everything else is printed as one line. Each progress call first updates
 * the counts in CountingFeedback, then redraws the single line that starts with a carriage return.
 * clearProgressLine wipes that line before any printed message and when the object is destroyed,
 * so a message never lands in the middle of the bar.
 */
#include "terminal_feedback.h"

#include <QStringList>
#include <QTextStream>

#include <cstdio>
#include <unistd.h>

namespace {

QTextStream &errorStream()
{
    static QTextStream stream(stderr);
    return stream;
}

} // namespace

// Trims every line and drops the blank ones, so "a\n  b \n\n" becomes "a b".
QString OneLine(const QString &text)
{
    QStringList parts;
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        const QString trimmed = line.trimmed();
        if (!trimmed.isEmpty())
            parts.append(trimmed);
    }
    return parts.join(QLatin1Char(' '));
}

void PrintLine(const QString &line)
{
    errorStream() << line << '\n';
    errorStream().flush();
}

TerminalFeedback::TerminalFeedback(bool assumeYes, bool drawProgress)
    : m_assumeYes(assumeYes), m_drawProgress(drawProgress)
{
}

TerminalFeedback::~TerminalFeedback()
{
    // Without this, a bar still drawn would leave the shell prompt on a half-written line.
    clearProgressLine();
}

bool TerminalFeedback::StderrIsTerminal()
{
    return isatty(STDERR_FILENO) == 1;
}

Answer TerminalFeedback::mesaj(const QString &heading, const QString &text, Buttons buttons,
                               MessageKind kind)
{
    Q_UNUSED(heading);
    const Buttons offered = requestedButtons(buttons);
    // When requestedButtons leaves no buttons, the message is neither printed nor kept.
    if (offered == Buttons())
        return Answer::Cancel;
    const QString line = OneLine(text);
    if (offered.testFlag(Yes)) {
        if (m_assumeYes)
            return Answer::Yes;
        m_refusedQuestion = line;
        // The question's text is kept for refusedQuestion, which the command turns into its usage
        // error.
        return offered.testFlag(No) ? Answer::No : Answer::Cancel;
    }
    if (shownKind(kind) == MessageKind::Error) {
        // Errors are not printed here; the command ends with them as its one line.
        m_lastError = line;
    } else {
        // Wipes the bar first, so the notice starts at column zero.
        clearProgressLine();
        PrintLine(line);
    }
    return offered.testFlag(Ok) ? Answer::Ok : Answer::Cancel;
}

void TerminalFeedback::showProblem(QObject *control, const QString &text)
{
    Q_UNUSED(control);
    m_lastError = OneLine(text);
}

void TerminalFeedback::showProgress(const QString &text)
{
    CountingFeedback::showProgress(text);
    drawProgress();
}

void TerminalFeedback::stepProgress()
{
    CountingFeedback::stepProgress();
    drawProgress();
}

void TerminalFeedback::hideProgress()
{
    CountingFeedback::hideProgress();
    clearProgressLine();
}

void TerminalFeedback::setProgressText(const QString &text)
{
    CountingFeedback::setProgressText(text);
    drawProgress();
}

void TerminalFeedback::setProgressPosition(int position)
{
    CountingFeedback::setProgressPosition(position);
    drawProgress();
}

void TerminalFeedback::setProgressMaximum(int maximum)
{
    CountingFeedback::setProgressMaximum(maximum);
    drawProgress();
}

void TerminalFeedback::drawProgress()
{
    if (!m_drawProgress || !progressShown())
        return;
    const int maximum = progressMaximum();
    // The product is taken in 64 bits: at 30,000,000 lines the position times 100 would pass the
    // int range. With position 50 and maximum 200 the figure is 25.
    const int percent = maximum > 0 ? int(qint64(progressPosition()) * 100 / maximum) : 0;
    // A step of millions of lines redraws only when the figure shown changes.
    if (percent == m_drawnPercent && progressText() == m_drawnText)
        return;
    m_drawnPercent = percent;
    m_drawnText = progressText();
    const QString line = QStringLiteral("%1 %2%").arg(OneLine(m_drawnText)).arg(percent, 3);
    // Pads over what is left of a longer previous line: 20 columns drawn before and 15 now gives 5
    // spaces.
    const qsizetype padding = qMax<qsizetype>(0, m_drawnWidth - line.size());
    errorStream() << '\r' << line << QString(padding, QLatin1Char(' '));
    errorStream().flush();
    m_drawnWidth = line.size();
}

void TerminalFeedback::clearProgressLine()
{
    // A width of zero means nothing is on screen.
    if (m_drawnWidth == 0)
        return;
    errorStream() << '\r' << QString(m_drawnWidth, QLatin1Char(' ')) << '\r';
    errorStream().flush();
    m_drawnWidth = 0;
    // Resetting to -1 makes the next drawProgress draw even when the figure has not changed.
    m_drawnPercent = -1;
    m_drawnText.clear();
}
