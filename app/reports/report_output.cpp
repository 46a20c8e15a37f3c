/*
 * Fills an .xls template through TExportXLSModel from either kind of rows, a ready ReportTable or
 * rows read on demand, with one template body per step so that the two overloads behave alike.
 * FillTemplate stops at a filled, open workbook, while FillReport goes on to SaveAndOpen. Every
 * failure comes back as the filler's lastError text, which TellReportFailed shows in an error box.
 */
#include "reports/report_output.h"

#include "common/feedback.h"
#include "platform/machine_paths.h"

namespace {

template <class Rows>
QString fillTemplate(TExportXLSModel &filler, const QString &dataDir, const QString &templateName,
                     const SingleValues &singleValues, const Rows &rows, bool blankZeros)
{
    // A template that does not open leaves nothing to close.
    if (!filler.OpenTemplate(ResolveNoCase(dataDir, templateName)))
        return filler.lastError();
    // This is set on every fill, so a previous report's choice on the same filler does not carry
    // over.
    filler.BlankZeros(blankZeros);
    bool filled = true;
    for (const auto &[placeholder, text] : singleValues)
        filled = filled && filler.SetSingleValue(placeholder, text);
    if (!filled || !filler.FillRows(rows)) {
        // The reason is read first and the workbook is then closed, so a failed fill never leaves
        // the workbook open for a later SaveAndOpen.
        const QString why = filler.lastError();
        filler.close();
        return why;
    }
    return {};
}

template <class Rows>
QString fillReport(TExportXLSModel &filler, const QString &dataDir, const QString &templateName,
                   const SingleValues &singleValues, const Rows &rows, bool blankZeros)
{
    const QString why = fillTemplate(filler, dataDir, templateName, singleValues, rows, blankZeros);
    if (!why.isEmpty())
        return why;
    // No free report name leaves nothing written and no error: the report is silently not made.
    if (filler.SaveAndOpen().isEmpty())
        return filler.lastError();
    return {};
}

} // namespace

QString FillTemplate(TExportXLSModel &filler, const QString &dataDir, const QString &templateName,
                     const SingleValues &singleValues, const ReportTable &rows, bool blankZeros)
{
    return fillTemplate(filler, dataDir, templateName, singleValues, rows, blankZeros);
}

QString FillTemplate(TExportXLSModel &filler, const QString &dataDir, const QString &templateName,
                     const SingleValues &singleValues, std::shared_ptr<const ReportRows> rows,
                     bool blankZeros)
{
    return fillTemplate(filler, dataDir, templateName, singleValues, rows, blankZeros);
}

QString FillReport(TExportXLSModel &filler, const QString &dataDir, const QString &templateName,
                   const SingleValues &singleValues, const ReportTable &rows, bool blankZeros)
{
    return fillReport(filler, dataDir, templateName, singleValues, rows, blankZeros);
}

QString FillReport(TExportXLSModel &filler, const QString &dataDir, const QString &templateName,
                   const SingleValues &singleValues, std::shared_ptr<const ReportRows> rows,
                   bool blankZeros)
{
    return fillReport(filler, dataDir, templateName, singleValues, rows, blankZeros);
}

void TellReportFailed(Feedback &feedback, const QString &why)
{
    feedback.mesaj(QStringLiteral("Raport"),
                   QStringLiteral("Raportul nu poate fi realizat!\n") + why, Feedback::Ok,
                   MessageKind::Error);
}
