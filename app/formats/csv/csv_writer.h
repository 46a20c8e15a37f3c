#pragma once

#include <QString>
#include <QStringList>

// Writing the CSV that ReadCsv (csv_file.h) and spreadsheet programs read: fields separated by
// commas, records ended by CR LF.

// One field: as it stands, or in double quotes (a quote doubled) when it holds a comma, a quote
// or a line break.
QString CsvText(const QString &text);

// One record of fields already made by CsvText, with its line break.
QString CsvLine(const QStringList &cells);
