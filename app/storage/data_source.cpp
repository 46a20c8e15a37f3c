/*
 * Decides whether a text names a PostgreSQL server or a data folder, and builds the DataSource
 * value from it. The display name is computed once, in the constructor, and any password in a
 * server's text is masked there.
 */
#include "storage/data_source.h"

#include <QRegularExpression>
#include <QUrl>

QString ServerDisplayName(const QString &connection)
{
    if (connection.contains(QLatin1String("://"))) {
        QUrl url(connection);
        // Clearing the password and formatting without it drops a password written as
        // user:secret@host.
        url.setPassword(QString());
        QString shown = url.toString(QUrl::RemovePassword);
        // A password may also travel as a query parameter.
        static const QRegularExpression passwordParameter(
            QStringLiteral("([?&]password=)[^&]*"), QRegularExpression::CaseInsensitiveOption);
        shown.replace(passwordParameter, QStringLiteral("\\1***"));
        return shown;
    }
    // In a keyword string the value after password= is either a quoted string with backslash
    // escapes or everything up to the next whitespace; both become ***, so password='a b' host=x
    // shows as password=*** host=x.
    static const QRegularExpression passwordKeyword(
        QStringLiteral("(password\\s*=\\s*)('([^'\\\\]|\\\\.)*'|\\S*)"),
        QRegularExpression::CaseInsensitiveOption);
    QString shown = connection;
    shown.replace(passwordKeyword, QStringLiteral("\\1***"));
    return shown;
}

bool IsServerSource(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.startsWith(QLatin1String("postgresql://"), Qt::CaseInsensitive) ||
        trimmed.startsWith(QLatin1String("postgres://"), Qt::CaseInsensitive))
        return true;
    // "keyword=value ..." as libpq takes it; no folder name of ours starts that way.
    static const QRegularExpression keywords(QStringLiteral("^[A-Za-z_]+\\s*="));
    return keywords.match(trimmed).hasMatch();
}

DataSource::DataSource(bool server, QString text)
    : m_server(server), m_text(std::move(text)),
      m_displayName(server ? ServerDisplayName(m_text) : m_text)
{
}

DataSource DataSource::fromText(const QString &text)
{
    return IsServerSource(text) ? server(text) : folder(text);
}

DataSource DataSource::folder(const QString &path)
{
    return DataSource(false, path);
}

DataSource DataSource::server(const QString &connection)
{
    // A server's text is trimmed but a folder's path is kept as given, so equality compares
    // trimmed connection texts.
    return DataSource(true, connection.trimmed());
}
