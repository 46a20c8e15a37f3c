/*
 * Entry of the command-line program: main hands `run` the arguments after the program name, and
 * `run` matches the first one or two words to a command of the CliCommands registry and passes
 * that command the rest. A help flag or the first word of a group is answered with a listing that
 * commandList builds from the same registry. Every failure reaches main as an exception and
 * becomes one printed line and an exit code: a CliFailure carries its own code, while a
 * StorageError or any other std::exception ends with Failed.
 */
#include "cli_commands.h"
#include "cli_failure.h"
#include "core/storage_error.h"
#include "terminal_feedback.h"

#include <QCoreApplication>
#include <QTextStream>

#include <cstdio>

namespace {

// The commands whose words begin with `prefix` ("" for all), as help lines.
QString commandList(const QString &prefix)
{
    // The width of the longest command name, so every description starts in the same column; with
    // "report debts" (12) and "export" (6), each name is padded to 14.
    qsizetype width = 0;
    for (const CliCommand &command : CliCommands())
        width = qMax(width, command.words.size());
    QString text;
    for (const CliCommand &command : CliCommands()) {
        // For a group `run` passes the word with a space after it, so "report " matches "report
        // debts" but no one-word command that merely begins with "report".
        if (command.words.startsWith(prefix))
            text += QStringLiteral("  ") + command.words.leftJustified(width + 2) + command.help +
                    QLatin1Char('\n');
    }
    return text;
}

QString programHelp()
{
    return QStringLiteral("Utilizare: tarvelo-cli <comanda> [optiuni]\n"
                          "Lucreaza pe un director de date Tarvelo fara ferestre, alaturi de "
                          "statiile deschise.\n\nComenzi:\n") +
           commandList(QString()) +
           QStringLiteral("\nAjutorul unei comenzi: tarvelo-cli <comanda> --help\n"
                          "Iesire: 0 reusit, 1 operatiune esuata, 2 linie de comanda gresita.\n");
}

// The command named by the first one or two words, and how many words name it.
const CliCommand *findCommand(const QStringList &words, qsizetype *wordCount)
{
    // Two words are tried before one, so a two-word command is found even when its first word
    // alone could name another; with a single word the two-word try is skipped.
    for (const qsizetype count : {2, 1}) {
        if (words.size() < count)
            continue;
        const QString name = words.mid(0, count).join(QLatin1Char(' '));
        for (const CliCommand &command : CliCommands()) {
            if (command.words == name) {
                *wordCount = count;
                return &command;
            }
        }
    }
    return nullptr;
}

bool isHelp(const QString &word)
{
    return word == QLatin1String("--help") || word == QLatin1String("-h");
}

int run(const QStringList &words)
{
    if (words.isEmpty())
        throw UsageError(QStringLiteral("Lipseste comanda; vedeti tarvelo-cli --help"));
    // Only the first word is checked here; a "--help" after a command name reaches that command's
    // own options.
    if (isHelp(words.first())) {
        QTextStream(stdout) << programHelp();
        return int(ExitCode::Done);
    }
    qsizetype wordCount = 0;
    if (const CliCommand *command = findCommand(words, &wordCount))
        return command->run(words.mid(wordCount));
    // The first word of a group of commands ("report") lists the group.
    const QString group = commandList(words.first() + QLatin1Char(' '));
    if (!group.isEmpty()) {
        // A group named alone is a wrong command line (the list goes to stderr, exit Usage), while
        // the group with --help is the asked-for output on stdout with Done.
        if (words.size() == 1 || isHelp(words[1])) {
            QTextStream(words.size() == 1 ? stderr : stdout)
                << QStringLiteral("Comenzi %1:\n").arg(words.first()) << group;
            return int(words.size() == 1 ? ExitCode::Usage : ExitCode::Done);
        }
        // A group word followed by an unknown second word is reported with both words.
        throw UsageError(QStringLiteral("Comanda necunoscuta: %1 %2").arg(words[0], words[1]));
    }
    throw UsageError(QStringLiteral("Comanda necunoscuta: %1").arg(words.first()));
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("tarvelo-cli"));
    try {
        return run(QCoreApplication::arguments().mid(1));
    } catch (const CliFailure &failure) {
        PrintLine(OneLine(failure.text()));
        return int(failure.code());
    } catch (const StorageError &error) {
        PrintLine(OneLine(error.message()));
        return int(ExitCode::Failed);
    } catch (const std::exception &error) {
        // The text of what() is decoded in the local 8-bit encoding.
        PrintLine(OneLine(QString::fromLocal8Bit(error.what())));
        return int(ExitCode::Failed);
    }
}
