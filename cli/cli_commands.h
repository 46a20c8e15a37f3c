#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// One command of tarvelo-cli: the words that name it ("backup", "report debts"), its help in
// one line, and the function that runs it on the words after its name and returns the exit
// code. A command prints its own --help; a failure is thrown as a CliFailure.
struct CliCommand
{
    QString words;
    QString help;
    int (*run)(const QStringList &arguments);
};

// Every command, in the order the program's help lists them.
const QList<CliCommand> &CliCommands();
