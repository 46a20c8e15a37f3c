#pragma once

#include "platform/form_encoding.h"

#include <QString>
#include <QStringList>
#include <QUrl>

class QIODevice;

// What the suggestion window collects.
struct SuggestionFields
{
    QString name;             // nume
    QString locality;         // comuna
    QString phone;            // telefon_fax
    QString mail;             // mail
    QStringList messageLines; // produs
};

enum class SuggestionField { None, Name, Phone, Mail, Message };

struct SuggestionProblem
{
    SuggestionField field = SuggestionField::None;
    QString text;
};

// The four checks in their order. The name and the telephone are replaced by their cleaned
// text, as the window shows them. The first failing check is returned.
SuggestionProblem CheckSuggestion(SuggestionFields &fields);

// <server>/sugestii.php?nume=..&comuna=..&telefon_fax=..&mail=..&produs=.. with each value
// cleaned and form-encoded, the message lines joined by "%0D%0A". Lines left empty by the
// cleaning at the end of the message are not sent.
QUrl SuggestionAddress(const QString &serverAddress, const SuggestionFields &fields);

// The answer is read line by line, each line cleaned, the lines joined without separator;
// it was taken when that text holds "SUCCES".
[[nodiscard]] bool AnswerDelivered(QIODevice &answer);

inline const QString kAnswerFile = QStringLiteral("rezultat.txt");
inline const QString kSuggestionHeading = QStringLiteral("Transmitere Sugestie");
QString DeliveredText();
QString NotDeliveredText();
