#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <functional>

class QAbstractItemModel;
struct Places;

// What a grid export writes besides the rows.
struct GridExportOptions
{
    QList<int> columns; // the model columns shown, in their order; all of them when empty
    QString header;     // a line above the table
    QString footer;     // a line below it
};

// The model's rows as the grid shows them (its column titles, display texts, numbers as
// numbers, dates as dates, the column alignments), the header and footer lines and
// "Creat la" with the moment of `created`, as an .xls workbook. Empty with `error` set
// when it cannot be written.
[[nodiscard]] QByteArray GridWorkbook(const QAbstractItemModel &model,
                                      const GridExportOptions &options, const QDateTime &created,
                                      QString *error);

// Writes GridWorkbook into a new file of the temporary folder and opens it; returns the
// file, or an empty text with `error` set.
[[nodiscard]] QString ExportGrid(const Places &places, const QAbstractItemModel &model,
                                 const GridExportOptions &options, const QDateTime &created,
                                 const std::function<void(const QString &)> &opener,
                                 QString *error);
