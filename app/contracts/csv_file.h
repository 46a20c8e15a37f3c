#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// A comma- or semicolon-separated text as a spreadsheet saves it: UTF-8 (a byte order mark is
// dropped), fields in double quotes may hold separators, line breaks and "" for one quote.
struct CsvFile
{
    // One entry per record; record i is the file's row i + 1 as the spreadsheet numbered it,
    // whatever line breaks its quoted fields hold. An empty line is a record of one empty field;
    // the line break that ends the last record makes no record of its own.
    QList<QStringList> records;
    // ';' when the first record, read with semicolons, has more fields (two at least) than read
    // with commas; else ','.
    QChar separator = u',';
};

// Reads `bytes` as a CSV file. Text that is not UTF-8, a quote left open at the end and
// anything but a separator or a line break after a closing quote give no file and `error`
// says what is wrong and in which row.
[[nodiscard]] std::optional<CsvFile> ReadCsv(const QByteArray &bytes, QString *error);
