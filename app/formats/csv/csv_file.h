#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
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

// What ReadCsvRecords hands on: each record with its row number in the file (1 for the first).
using CsvRecordSink = std::function<void(int row, QStringList &&record)>;

// Reads `bytes` as ReadCsv does, handing each record to `take` as soon as it is read instead of
// keeping them all: a file of a million empty lines then costs the memory of its text alone. The
// separator found, or nothing (with `error` set) for a file that cannot be read; records handed
// on before the fault are then to be dropped.
[[nodiscard]] std::optional<QChar> ReadCsvRecords(const QByteArray &bytes,
                                                  const CsvRecordSink &take, QString *error);
