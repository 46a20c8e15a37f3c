#pragma once

#include <QDate>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

// The options of one command: declared with their help, parsed from the words after the
// command's name, read back by name. "--name value" and "--name=value" both work; "--help"
// (or "-h") prints the command's help. A mistake throws a usage CliFailure in Romanian.
class CliOptions
{
public:
    // `usage` is the command's synopsis after the program's name ("backup --data DIR ..."),
    // `summary` its one-line help.
    CliOptions(QString usage, QString summary);

    // An option that takes a value named `valueName`, or a switch when that is empty.
    void addOption(const QString &name, const QString &valueName, const QString &help);
    // The options every command that works on a data folder takes: --data and --wait.
    void addDataFolderOptions();
    // A word without "--" that the command takes, in order.
    void addPositional(const QString &name, const QString &help);

    // False when the words asked for the help, which has then been printed to stdout.
    [[nodiscard]] bool parse(const QStringList &arguments);

    bool isSet(const QString &name) const;
    QString value(const QString &name) const;
    // The value of an option that must be given; a usage error names it when it is missing.
    QString required(const QString &name) const;
    // The positional words, checked against the count declared.
    const QStringList &positional() const { return m_positional; }

    // A day written dd.mm.yyyy; "Data incorecta: <text>" when it is no day of the calendar.
    QDate date(const QString &name) const;
    // A whole number of at least `minimum`.
    qint64 number(const QString &name, qint64 minimum) const;
    // --wait in seconds; 30 when it is not given.
    int waitSeconds() const;

    QString helpText() const;

private:
    struct Option
    {
        QString name;
        QString valueName;
        QString help;
    };
    const Option *find(const QString &name) const;

    QString m_usage;
    QString m_summary;
    QList<Option> m_options;
    QList<std::pair<QString, QString>> m_positionalHelp;
    QMap<QString, QString> m_values;
    QStringList m_positional;
};

// A day written dd.mm.yyyy (one-digit day and month accepted); an invalid QDate otherwise.
QDate ParseDay(const QString &text);

// The data folder's options: --data DIR is required; --wait is how long a table that another
// program holds may keep the command waiting.
inline const QString kDataOption = QStringLiteral("data");
inline const QString kWaitOption = QStringLiteral("wait");
// Options several commands share: where the output goes, and the answer to their question.
inline const QString kOutOption = QStringLiteral("out");
inline const QString kYesOption = QStringLiteral("yes");
