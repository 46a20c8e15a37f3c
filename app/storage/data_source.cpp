#include "storage/data_source.h"

#include <QRegularExpression>
#include <QUrl>

bool IsServerSource(const QString &dataSource)
{
    const QString text = dataSource.trimmed();
    if (text.startsWith(QLatin1String("postgresql://"), Qt::CaseInsensitive) ||
        text.startsWith(QLatin1String("postgres://"), Qt::CaseInsensitive))
        return true;
    // "keyword=value ..." as libpq takes it; no folder name of ours starts that way.
    static const QRegularExpression keywords(QStringLiteral("^[A-Za-z_]+\\s*="));
    return keywords.match(text).hasMatch();
}

QString DataSourceDisplayName(const QString &dataSource)
{
    if (!IsServerSource(dataSource))
        return dataSource;
    const QString text = dataSource.trimmed();
    if (text.contains(QLatin1String("://"))) {
        QUrl url(text);
        url.setPassword(QString());
        QString shown = url.toString(QUrl::RemovePassword);
        // A password may also travel as a query parameter.
        static const QRegularExpression passwordParameter(
            QStringLiteral("([?&]password=)[^&]*"), QRegularExpression::CaseInsensitiveOption);
        shown.replace(passwordParameter, QStringLiteral("\\1***"));
        return shown;
    }
    static const QRegularExpression passwordKeyword(
        QStringLiteral("(password\\s*=\\s*)('([^'\\\\]|\\\\.)*'|\\S*)"),
        QRegularExpression::CaseInsensitiveOption);
    QString shown = text;
    shown.replace(passwordKeyword, QStringLiteral("\\1***"));
    return shown;
}
