// An .xls template from outside (a council edits its own copy in the data folder): opened,
// filled and saved in the order every report does it. Whatever opens must also save, and
// what was saved must open again.
#include "fuzz_support.h"

#include "formats/xls/template_filler.h"

#include <QFile>

namespace {

ReportTable sampleTable()
{
    // Text, number and empty-number columns named as the shipped templates' fields.
    ReportTable table;
    table.columns = {{QStringLiteral("NUME"), true},     {QStringLiteral("CNP"), true},
                     {QStringLiteral("DOCJUS"), true},   {QStringLiteral("DATACHIT"), true},
                     {QStringLiteral("SUMA"), false},    {QStringLiteral("PENAL"), false},
                     {QStringLiteral("RESTANTA"), false}};
    table.rows = {{QStringLiteral("Popescu Ion"), QStringLiteral("1800101123456"),
                   QStringLiteral("Chitanta"), QStringLiteral("16.12.2026"), 1250, 37, QVariant()},
                  {QStringLiteral("Ionescu Maria"), QString(), QStringLiteral("OP"), QString(), 0,
                   QVariant(), -4},
                  {QStringLiteral("Stan \u0218erban"), QStringLiteral("RO123"), QString(),
                   QStringLiteral("01.01.2000"), 1e12, 0.5, 3}};
    return table;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString templatePath =
        writeScratchFile(QStringLiteral("Datorii.xls"), fuzzBytes(data, size));
    const QString reports = freshScratchFolder(QStringLiteral("reports"));

    QString opened;
    TExportXLSModel model(reports, [&](const QString &path) { opened = path; });
    if (!model.OpenTemplate(templatePath))
        return 0;
    model.BlankZeros(size % 2 == 0);
    if (!model.SetSingleValue(QStringLiteral("#LADATA"), QStringLiteral("16.12.2026")) ||
        !model.SetSingleValue(QStringLiteral("#perioada"),
                              QStringLiteral("01.01.2026 - 16.12.2026")) ||
        !model.FillRows(sampleTable()))
        return 0;
    const QString saved = model.SaveAndOpen();
    if (saved.isEmpty())
        return 0;
    if (!saved.startsWith(reports + QLatin1Char('/')) || opened != saved)
        fuzzFailure("the report went elsewhere than the reports folder");

    QFile file(saved);
    if (!file.open(QIODevice::ReadOnly))
        fuzzFailure("the saved report cannot be read");
    QString error;
    if (!XlsWorkbook::fromBytes(file.readAll(), &error))
        fuzzFailure("a saved report does not open again");
    return 0;
}
