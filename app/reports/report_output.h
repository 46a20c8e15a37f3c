#pragma once

#include "formats/xls/template_filler.h"

#include <QList>
#include <QString>
#include <memory>
#include <utility>

class Feedback;

using SingleValues = QList<std::pair<QString, QString>>;

// Opens the data directory's template `templateName` and fills it with the single values and
// the rows, leaving the workbook open for SaveAndOpen. Returns why it could not (the workbook
// is then closed), or an empty text.
[[nodiscard]] QString FillTemplate(TExportXLSModel &filler, const QString &dataDir,
                                   const QString &templateName, const SingleValues &singleValues,
                                   const ReportTable &rows, bool blankZeros = false);

[[nodiscard]] QString FillTemplate(TExportXLSModel &filler, const QString &dataDir,
                                   const QString &templateName, const SingleValues &singleValues,
                                   std::shared_ptr<const ReportRows> rows, bool blankZeros = false);

// Fills the data directory's template `templateName` with the single values and the rows,
// saves the report and has it opened. Returns why the report could not be made, or an empty
// text when it was made (or, with no free report name left, silently not made).
[[nodiscard]] QString FillReport(TExportXLSModel &filler, const QString &dataDir,
                                 const QString &templateName, const SingleValues &singleValues,
                                 const ReportTable &rows, bool blankZeros = false);

[[nodiscard]] QString FillReport(TExportXLSModel &filler, const QString &dataDir,
                                 const QString &templateName, const SingleValues &singleValues,
                                 std::shared_ptr<const ReportRows> rows, bool blankZeros = false);

// Tells the user that a report could not be made and why.
void TellReportFailed(Feedback &feedback, const QString &why);
