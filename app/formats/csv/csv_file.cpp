#include "formats/csv/csv_file.h"

#include <QStringDecoder>

namespace {

bool isLineBreak(QChar c)
{
    return c == u'\n' || c == u'\r';
}

// Reads the record that starts at `at` into `record` and leaves `at` past its line break.
// False, with `error` set, for a file that cannot be read on from there.
bool readRecord(const QString &text, qsizetype &at, QChar separator, int row, QStringList &record,
                QString *error)
{
    const qsizetype size = text.size();
    record.clear();
    for (;;) {
        QString field;
        if (at < size && text[at] == u'"') {
            ++at;
            for (;;) {
                if (at >= size) {
                    *error = QStringLiteral("Ghilimelele deschise in randul %1 nu se mai inchid.")
                                 .arg(row);
                    return false;
                }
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
            if (at < size && text[at] != separator && !isLineBreak(text[at])) {
                *error = QStringLiteral("Randul %1: dupa ghilimelele de inchidere urmeaza altceva "
                                        "decat separatorul \"%2\".")
                             .arg(row)
                             .arg(separator);
                return false;
            }
        } else {
            // A quote inside a field that did not open with one is part of the text, as
            // spreadsheets read it.
            const qsizetype start = at;
            while (at < size && text[at] != separator && !isLineBreak(text[at]))
                ++at;
            field = text.mid(start, at - start);
        }
        record.append(field);

        if (at >= size)
            return true;
        const QChar ended = text[at++];
        if (ended == separator)
            continue;
        if (ended == u'\r' && at < size && text[at] == u'\n')
            ++at;
        return true;
    }
}

// A spreadsheet set to a decimal comma saves with semicolons; the header record tells which
// one this file uses, read both ways exactly as the records will be read. Semicolons win only
// when they split the header into more names than commas do.
QChar detectSeparator(const QString &text)
{
    const auto headerFields = [&text](QChar separator) {
        qsizetype at = 0;
        QStringList record;
        QString ignored;
        return readRecord(text, at, separator, 1, record, &ignored) ? record.size() : 0;
    };
    const qsizetype bySemicolons = headerFields(u';');
    return bySemicolons >= 2 && bySemicolons > headerFields(u',') ? QChar(u';') : QChar(u',');
}

} // namespace

std::optional<QChar> ReadCsvRecords(const QByteArray &bytes, const CsvRecordSink &take,
                                    QString *error)
{
    QString ignored;
    QString &reason = error ? *error : ignored;

    QByteArrayView body(bytes);
    if (body.startsWith("\xEF\xBB\xBF"))
        body = body.sliced(3);
    QStringDecoder decoder(QStringConverter::Utf8);
    const QString text = decoder.decode(body);
    if (decoder.hasError()) {
        reason = QStringLiteral("Fisierul nu este text UTF-8. Salvati-l din foaia de calcul ca "
                                "\"CSV UTF-8\".");
        return std::nullopt;
    }
    if (text.isEmpty())
        return QChar(u',');

    const QChar separator = detectSeparator(text);
    qsizetype at = 0;
    int row = 0;
    while (at < text.size()) {
        // A list of its own for every record: one list cleared and reused would hand each of
        // a million empty lines a copy with room for the widest record read so far.
        QStringList record;
        if (!readRecord(text, at, separator, ++row, record, &reason))
            return std::nullopt;
        take(row, std::move(record));
    }
    return separator;
}

std::optional<CsvFile> ReadCsv(const QByteArray &bytes, QString *error)
{
    CsvFile file;
    const std::optional<QChar> separator = ReadCsvRecords(
        bytes, [&file](int, QStringList &&record) { file.records.append(std::move(record)); },
        error);
    if (!separator)
        return std::nullopt;
    file.separator = *separator;
    return file;
}
