/*
 * Parses one command's words against options and positional words declared beforehand, so
 * addOption, addDataFolderOptions and addPositional must run before parse. parse fills a map of
 * option values and a list of positional words, which isSet, value, required, date, number and
 * waitSeconds then read back. A wrong command line is thrown as a usage CliFailure. parse returns
 * false only for --help, after helpText has been written to stdout.
 */
#include "cli_options.h"

#include "cli_failure.h"

#include <QRegularExpression>
#include <QTextStream>

#include <cstdio>

CliOptions::CliOptions(QString usage, QString summary)
    : m_usage(std::move(usage)), m_summary(std::move(summary))
{
}

void CliOptions::addOption(const QString &name, const QString &valueName, const QString &help)
{
    m_options.append({name, valueName, help});
}

void CliOptions::addDataFolderOptions()
{
    addOption(kDataOption, QStringLiteral("DIR"),
              QStringLiteral("directorul de date (tabelele, TVLO.set si sabloanele)"));
    addOption(kWaitOption, QStringLiteral("SECUNDE"),
              QStringLiteral("cat asteapta o tabela folosita de alt program (implicit 30)"));
}

void CliOptions::addPositional(const QString &name, const QString &help)
{
    m_positionalHelp.append({name, help});
}

const CliOptions::Option *CliOptions::find(const QString &name) const
{
    for (const Option &option : m_options) {
        if (option.name == name)
            return &option;
    }
    return nullptr;
}

bool CliOptions::parse(const QStringList &arguments)
{
    bool optionsEnded = false;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &word = arguments[i];
        // A word is positional once "--" has been seen, when it does not start with '-', or when
        // it is a lone "-". So before "--", "-5" is read as an option named "5".
        if (optionsEnded || !word.startsWith(QLatin1Char('-')) || word == QLatin1String("-")) {
            m_positional.append(word);
            continue;
        }
        if (word == QLatin1String("--")) {
            optionsEnded = true;
            continue;
        }
        if (word == QLatin1String("--help") || word == QLatin1String("-h")) {
            QTextStream(stdout) << helpText();
            return false;
        }
        // Both "--name" and "-name" are accepted. "--data=x" splits at the first '=' into "data"
        // and "x", so a value may itself hold '='.
        QString name = word.mid(word.startsWith(QLatin1String("--")) ? 2 : 1);
        QString value;
        bool hasValue = false;
        if (const qsizetype equals = name.indexOf(QLatin1Char('=')); equals >= 0) {
            value = name.mid(equals + 1);
            name.truncate(equals);
            hasValue = true;
        }
        const Option *option = find(name);
        if (!option)
            throw UsageError(QStringLiteral("Optiune necunoscuta: %1").arg(word));
        // A switch given twice is simply inserted again, while an option with a value given twice
        // is refused further down.
        if (option->valueName.isEmpty()) {
            if (hasValue)
                throw UsageError(QStringLiteral("Optiunea --%1 nu primeste o valoare").arg(name));
            m_values.insert(name, QString());
            continue;
        }
        if (!hasValue) {
            if (i + 1 >= arguments.size())
                throw UsageError(QStringLiteral("Lipseste valoarea optiunii --%1").arg(name));
            // The next word becomes the value even when it starts with '-', so "--out --yes" gives
            // out the value "--yes".
            value = arguments[++i];
        }
        if (m_values.contains(name))
            throw UsageError(QStringLiteral("Optiunea --%1 este data de doua ori").arg(name));
        m_values.insert(name, value);
    }
    // The positional count is checked only after every word is read. With two declared and three
    // given, the third word is the one named as extra.
    if (m_positional.size() > m_positionalHelp.size())
        throw UsageError(QStringLiteral("Argument in plus: %1")
                             .arg(m_positional.value(m_positionalHelp.size())));
    if (m_positional.size() < m_positionalHelp.size())
        throw UsageError(
            QStringLiteral("Lipseste %1").arg(m_positionalHelp[m_positional.size()].first));
    return true;
}

bool CliOptions::isSet(const QString &name) const
{
    return m_values.contains(name);
}

QString CliOptions::value(const QString &name) const
{
    return m_values.value(name);
}

QString CliOptions::required(const QString &name) const
{
    const QString text = m_values.value(name);
    // An empty value counts as missing, so "--data=" fails exactly as a missing --data does.
    if (text.isEmpty())
        throw UsageError(QStringLiteral("Lipseste optiunea --%1").arg(name));
    return text;
}

QDate CliOptions::date(const QString &name) const
{
    const QString text = required(name);
    const QDate day = ParseDay(text);
    if (!day.isValid())
        throw UsageError(QStringLiteral("Data incorecta: %1").arg(text));
    return day;
}

qint64 CliOptions::number(const QString &name, qint64 minimum) const
{
    const QString text = required(name);
    bool ok = false;
    // With a minimum of 0, "-1" parses but is refused, and the message repeats the text as
    // written.
    const qint64 value = text.toLongLong(&ok);
    if (!ok || value < minimum)
        throw UsageError(QStringLiteral("Numar incorect pentru --%1: %2").arg(name, text));
    return value;
}

int CliOptions::waitSeconds() const
{
    constexpr int kDefaultWaitSeconds = 30;
    // A given --wait is capped at one day (24 * 3600 = 86400 seconds) before the cast to int, so
    // "--wait 100000" waits 86400 seconds.
    return isSet(kWaitOption) ? int(qMin<qint64>(number(kWaitOption, 0), 24 * 3600))
                              : kDefaultWaitSeconds;
}

QString CliOptions::helpText() const
{
    QString text = QStringLiteral("Utilizare: tarvelo-cli %1\n%2\n").arg(m_usage, m_summary);
    QStringList lefts;
    QStringList helps;
    for (const auto &[name, help] : m_positionalHelp) {
        lefts.append(name);
        helps.append(help);
    }
    for (const Option &option : m_options) {
        lefts.append(
            QStringLiteral("--") + option.name +
            (option.valueName.isEmpty() ? QString() : QLatin1Char(' ') + option.valueName));
        helps.append(option.help);
    }
    lefts.append(QStringLiteral("--help"));
    helps.append(QStringLiteral("acest ajutor"));
    // Every left column is padded to the longest one plus two. With "--data DIR" (10 characters)
    // as the longest, each help text starts at column 12 after the two-space indent.
    qsizetype width = 0;
    for (const QString &left : lefts)
        width = qMax(width, left.size());
    text += QLatin1Char('\n');
    for (qsizetype i = 0; i < lefts.size(); ++i)
        text +=
            QStringLiteral("  ") + lefts[i].leftJustified(width + 2) + helps[i] + QLatin1Char('\n');
    return text;
}

QDate ParseDay(const QString &text)
{
    static const QRegularExpression pattern(QStringLiteral("^(\\d{1,2})\\.(\\d{1,2})\\.(\\d{4})$"));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return {};
    // QDate turns an impossible day such as 31.02.2024 into an invalid date, which date() reports
    // as "Data incorecta". The pattern has already refused other separators and two-digit years.
    return QDate(match.captured(3).toInt(), match.captured(2).toInt(), match.captured(1).toInt());
}
