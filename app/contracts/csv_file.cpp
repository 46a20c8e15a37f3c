/*
 * Turns the bytes of a spreadsheet's CSV export into records. The byte order mark is dropped, the
 * text is decoded as UTF-8, the separator is chosen from the header line, and the text is then
 * walked once, character by character. Each field is either quoted or plain, and a row counter
 * kept along the way names the row in error messages.
 */
#include "contracts/csv_file.h"

#include <QStringDecoder>

namespace {

bool isLineBreak(QChar c)
{
    return c == u'\n' || c == u'\r';
}

// A spreadsheet set to a decimal comma saves with semicolons; its header line tells which
// one this file uses, as a header name holds neither.
QChar detectSeparator(const QString &text)
{
    qsizetype commas = 0;
    qsizetype semicolons = 0;
    bool quoted = false;
    // Only the header line is counted. A line break inside quotes does not end it, and a separator
    // inside quotes is not counted.
    for (const QChar c : text) {
        if (c == u'"') {
            quoted = !quoted; // "" inside quotes flips twice and leaves the state as it was
        } else if (!quoted) {
            if (isLineBreak(c))
                break;
            if (c == u',')
                ++commas;
            else if (c == u';')
                ++semicolons;
        }
    }
    // A tie, such as a one-column header with neither sign, gives a comma; "Nume;CNP;ROL" has two
    // semicolons to no commas and gives ';'.
    return semicolons > commas ? QChar(u';') : QChar(u',');
}

} // namespace

std::optional<CsvFile> ReadCsv(const QByteArray &bytes, QString *error)
{
    const auto fail = [error](const QString &text) -> std::optional<CsvFile> {
        if (error)
            *error = text;
        return std::nullopt;
    };

    QByteArrayView body(bytes);
    // Without this the mark would decode to U+FEFF at the start of the first header name.
    if (body.startsWith("\xEF\xBB\xBF"))
        body = body.sliced(3);
    QStringDecoder decoder(QStringConverter::Utf8);
    const QString text = decoder.decode(body);
    // One bad byte sequence anywhere refuses the whole file.
    if (decoder.hasError())
        return fail(QStringLiteral("Fisierul nu este text UTF-8. Salvati-l din foaia de calcul ca "
                                   "\"CSV UTF-8\"."));

    CsvFile file;
    // No records, and the separator stays ','.
    if (text.isEmpty())
        return file;
    const QChar separator = detectSeparator(text);
    file.separator = separator;

    const qsizetype size = text.size();
    qsizetype at = 0;
    // Advances only when a record ends, so line breaks inside quoted fields do not change the row
    // numbers in messages.
    int row = 1;
    QStringList record;
    for (;;) {
        QString field;
        // A quote opens a quoted field only as the field's first character; inside a plain field
        // it is kept as text.
        if (at < size && text[at] == u'"') {
            const int openedIn = row;
            ++at;
            for (;;) {
                if (at >= size)
                    return fail(QStringLiteral("Ghilimelele deschise in randul %1 nu se mai "
                                               "inchid.")
                                    .arg(openedIn));
                const QChar c = text[at++];
                if (c != u'"') {
                    field.append(c);
                } else if (at < size && text[at] == u'"') {
                    field.append(c);
                    ++at;
                } else {
                    break;
                }
            }
            // The end of the text also closes the field here.
            if (at < size && text[at] != separator && !isLineBreak(text[at]))
                return fail(QStringLiteral("Randul %1: dupa ghilimelele de inchidere urmeaza "
                                           "altceva decat separatorul \"%2\".")
                                .arg(row)
                                .arg(separator));
        } else {
            const qsizetype start = at;
            while (at < size && text[at] != separator && !isLineBreak(text[at]))
                ++at;
            field = text.mid(start, at - start);
        }
        record.append(field);

        // The end of the text closes the last record, including an empty field after a trailing
        // separator: "a," gives the record a and an empty field.
        if (at >= size) {
            file.records.append(record);
            break;
        }
        const QChar ended = text[at++];
        if (ended == separator)
            continue;
        // CR LF counts as one break; a lone CR or LF also ends a record.
        if (ended == u'\r' && at < size && text[at] == u'\n')
            ++at;
        file.records.append(record);
        record.clear();
        ++row;
        // A break at the very end adds no empty record, while "a\n\n" gives the record a and then
        // one empty field.
        if (at >= size)
            break;
    }
    return file;
}
