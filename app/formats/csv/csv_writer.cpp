/*
 * Turns text into CSV for ReadCsv and spreadsheets: CsvText quotes a field only when it must, and
 * CsvLine joins such fields with commas.
 */
#include "formats/csv/csv_writer.h"

QString CsvText(const QString &text)
{
    if (!text.contains(QLatin1Char(',')) && !text.contains(QLatin1Char('"')) &&
        !text.contains(QLatin1Char('\n')) && !text.contains(QLatin1Char('\r')))
        return text;
    QString quoted = text;
    // Doubling each quote lets a reader tell it from the closing one, so a"b is written as "a""b".
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

QString CsvLine(const QStringList &cells)
{
    return cells.join(QLatin1Char(',')) + QStringLiteral("\r\n");
}
