#pragma once

#include <QString>

#include <exception>

// How the program ends: 0 when the command did its work, 1 when it could not, 2 when the
// command line itself was wrong (a missing option, a bad date, a confirmation not given).
enum class ExitCode { Done = 0, Failed = 1, Usage = 2 };

// Ends a command with one line for stderr and the exit code; main() prints it. Commands throw
// it instead of printing, so that a failure is always exactly one line.
class CliFailure : public std::exception
{
public:
    CliFailure(ExitCode code, QString text) : m_code(code), m_text(std::move(text)) {}
    ExitCode code() const { return m_code; }
    const QString &text() const { return m_text; }
    const char *what() const noexcept override { return "tarvelo-cli failure"; }

private:
    ExitCode m_code;
    QString m_text;
};

// A CliFailure for a wrong command line.
inline CliFailure UsageError(QString text)
{
    return CliFailure(ExitCode::Usage, std::move(text));
}

// A CliFailure for work that could not be done.
inline CliFailure WorkFailed(QString text)
{
    return CliFailure(ExitCode::Failed, std::move(text));
}
