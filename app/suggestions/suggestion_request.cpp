/*
 * Checks the suggestion window's fields, builds the request address for the server's suggestion
 * page, and reads the server's answer. CheckSuggestion writes cleaned text back into the fields.
 * SuggestionAddress cleans every value again by itself, so it does not depend on the check having
 * run first.
 */
#include "suggestions/suggestion_request.h"

#include "common/input_checks.h"

#include <QIODevice>

namespace {
constexpr int kMinimumNameLength = 3;
constexpr int kMinimumMessageLength = 10;
} // namespace

SuggestionProblem CheckSuggestion(SuggestionFields &fields)
{
    fields.name = CleanText(fields.name);
    if (fields.name.size() < kMinimumNameLength)
        return {SuggestionField::Name, QStringLiteral("Nume incorect!")};
    fields.phone = CleanText(fields.phone);
    if (!IsValidPhone(fields.phone))
        return {SuggestionField::Phone, QStringLiteral("Telefon incorect!")};
    if (!IsValidEmail(fields.mail))
        return {SuggestionField::Mail, QStringLiteral("Email incorect!")};
    // Only the cleaned characters of the lines count, not the breaks between them: the lines "abc"
    // and "defgh" total 8 and fail the minimum of 10.
    qsizetype total = 0;
    for (const QString &line : fields.messageLines)
        total += CleanText(line).size();
    if (total < kMinimumMessageLength)
        return {SuggestionField::Message, QStringLiteral("Sugestia dvs e prea scurta!")};
    // A default problem has field None and empty text, which the window reads as all checks
    // passed.
    return {};
}

QUrl SuggestionAddress(const QString &serverAddress, const SuggestionFields &fields)
{
    QList<QByteArray> lines;
    for (const QString &line : fields.messageLines)
        lines.append(FormEncode(CleanText(line)));
    // A message that ends in a line break (or in blank lines) would otherwise end in "%0D%0A":
    // the breaks go between lines only.
    while (!lines.isEmpty() && lines.constLast().isEmpty())
        lines.removeLast();
    // Built by hand rather than with QUrlQuery: that one leaves a typed "+" as it is, which
    // the server would read as a blank.
    const QByteArray query =
        "nume=" + FormEncode(QStringLiteral("PELLARO : ") + CleanText(fields.name)) +
        "&comuna=" + FormEncode(CleanText(fields.locality)) +
        "&telefon_fax=" + FormEncode(CleanText(fields.phone)) +
        "&mail=" + FormEncode(CleanText(fields.mail)) + "&produs=" + lines.join("%0D%0A");
    // Every trailing slash is dropped so that exactly one joins the base to the page: a server
    // address ending in "//" loses both before "/sugestii.php" is added.
    QString base = serverAddress.trimmed();
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    QUrl url(base + QStringLiteral("/sugestii.php"), QUrl::StrictMode);
    url.setQuery(QString::fromLatin1(query), QUrl::StrictMode);
    return url;
}

bool AnswerDelivered(QIODevice &answer)
{
    QString joined;
    // Lines are cleaned one by one and glued with no separator, so a marker split across two
    // lines, "SUC" then "CES", still counts; an empty answer gives false.
    while (!answer.atEnd())
        joined += CleanText(QString::fromUtf8(answer.readLine()).trimmed());
    return joined.contains(QStringLiteral("SUCCES"));
}

QString DeliveredText()
{
    return QStringLiteral("Mesajul a fost transmis!\nRaspunsul il veti primi in curand in emailul "
                          "dvs. sau la telefon.\nVa multumim!");
}

QString NotDeliveredText()
{
    return QStringLiteral("Mesajul nu poate fi transmis!\nVerificati daca aveti internet sau "
                          "daca nu ati restrictionat accesul la internet al programului!");
}
