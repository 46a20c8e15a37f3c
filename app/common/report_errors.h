#pragma once

#include <QString>

#include <functional>

class Feedback;

// How a window or a module turns a failure into the message the user sees. Table operations
// throw StorageError; file formats return their error text. Either way the user gets one error
// box with the operation's heading and the reason, and the operation ends there: statements
// already executed stay, since no transactions are used.

// Shows `text` as an error box headed `heading`, with an Ok button.
void ShowError(Feedback &feedback, const QString &heading, const QString &text);

// Runs `work`. A StorageError ends it: `cleanup` (when given) runs first, so that nothing
// half done is on show behind the box, then the error's text is shown as ShowError does.
// True when the work ran to its end; a caller with nothing left to do may ignore the result,
// since the user has already been told.
bool RunReportingErrors(Feedback &feedback, const QString &heading,
                        const std::function<void()> &work,
                        const std::function<void()> &cleanup = {});
