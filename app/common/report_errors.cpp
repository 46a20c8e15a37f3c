/*
 * Turns a failure into one Ok error box under a heading, either directly or by catching a
 * StorageError thrown from the work.
 */
#include "common/report_errors.h"

#include "common/feedback.h"
#include "core/storage_error.h"

void ShowError(Feedback &feedback, const QString &heading, const QString &text)
{
    feedback.mesaj(heading, text, Feedback::Ok, MessageKind::Error);
}

bool RunReportingErrors(Feedback &feedback, const QString &heading,
                        const std::function<void()> &work, const std::function<void()> &cleanup)
{
    try {
        work();
        return true;
    } catch (const StorageError &error) {
        // Other exceptions pass through, with no cleanup and no box.
        if (cleanup)
            cleanup();
        ShowError(feedback, heading, error.message());
        return false;
    }
}
