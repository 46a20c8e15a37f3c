#pragma once

#include <QMap>
#include <QString>
#include <QStringList>

// LibreOffice run headless, with its profile kept in a folder of the test's own, so that tests
// can have a spreadsheet program nobody here wrote read what the program produced.
namespace libreoffice {

// The soffice program; empty when LibreOffice is not installed.
QString program();

// Converts `file` to `format` (a --convert-to argument) into `outDir`; false when LibreOffice
// does not finish. `home` holds the profile.
bool convert(const QString &home, const QString &format, const QString &outDir,
             const QString &file);

// Every sheet of `xls` as CSV lines, as LibreOffice computes and shows its cells, by sheet
// name; empty when the conversion fails.
QMap<QString, QStringList> sheetsAsCsv(const QString &home, const QString &xls);

// The one sheet of `xls` as CSV lines without the empty cells at their ends; empty when the
// conversion fails or the workbook has more sheets.
QStringList onlySheetRows(const QString &home, const QString &xls);

// `file` saved again by LibreOffice as an Excel 97 workbook, as an administrator who edited a
// template in a spreadsheet program would leave it; the new file, empty when it fails.
QString resaveAsXls(const QString &home, const QString &file);

} // namespace libreoffice
