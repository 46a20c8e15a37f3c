// The receipt template from outside (a council edits ModelChitanta.rtf): filled with a
// payment's values as a printed receipt is.
#include "fuzz_support.h"

#include "formats/rtf/receipt_rtf.h"

#include <QFile>

namespace {

// The receipt's own fields as a filled receipt has them (payments/receipt.cpp), written out so
// that the target links the RTF engine alone: a name with the RTF's special characters, two
// lines paid and the template's other lines "-".
QList<QPair<QString, QString>> sampleReplacements()
{
    QList<QPair<QString, QString>> values = {
        {QStringLiteral("[JUDET]"), QStringLiteral("Bihor")},
        {QStringLiteral("[COMUNA]"), QStringLiteral("Comuna Sânmartin")},
        {QStringLiteral("[NRC]"), QStringLiteral("118")},
        {QStringLiteral("[DATA]"), QStringLiteral("08.12.2025")},
        {QStringLiteral("[TOTAL]"), QStringLiteral("1537")},
        {QStringLiteral("[NUME]"), QStringLiteral("Popescu {Ion} \\par")},
        {QStringLiteral("[ADRESA]"), QStringLiteral("Str. Lunga nr. 3, Sânmartin, jud.BIHOR")},
        {QStringLiteral("[ROL]"), QStringLiteral("0012")},
        {QStringLiteral("[CNP]"), QStringLiteral("1800101050011")},
    };
    const QStringList paid[] = {
        {QStringLiteral("CvC.nr.14-Rata 1/15.01.2025"), QStringLiteral("-"), QStringLiteral("1000"),
         QStringLiteral("37"), QStringLiteral("1037")},
        {QStringLiteral("CvC.nr.14-Rata 2/15.02.2026"), QStringLiteral("500"), QStringLiteral("-"),
         QStringLiteral("0"), QStringLiteral("500")},
    };
    constexpr int kTemplateLines = 7;
    for (int n = 1; n <= kTemplateLines; ++n) {
        int column = 0;
        for (const char *name : {"LINIA", "CURENT", "REST", "MAJ", "TOTAL"}) {
            const QString value = n <= 2 ? paid[n - 1][column] : QStringLiteral("-");
            values.append({u'[' + QLatin1StringView(name) + QString::number(n) + u']', value});
            ++column;
        }
    }
    return values;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const QList<QPair<QString, QString>> replacements = sampleReplacements();
    const QByteArray bytes = fuzzBytes(data, size);
    const QString templatePath = writeScratchFile(QStringLiteral("ModelChitanta.rtf"), bytes);
    const QString destination = scratchFolder() + QStringLiteral("/Chitanta0.rtf");
    QFile::remove(destination);
    const QString error = FillReceipt(templatePath, destination, replacements);
    if (!error.isEmpty() && QFile::exists(destination))
        fuzzFailure("a receipt that failed was left behind");

    // The same filler over the bytes, with more than one copy.
    TRTFReplace filler;
    if (filler.setTemplate(bytes)) {
        for (const auto &[key, value] : replacements)
            filler.AddReplacement(key, value);
        const QByteArray document = filler.header() + filler.body(3) + TRTFReplace::documentEnd();
        if (document.isEmpty())
            fuzzFailure("an accepted template gives no document");
    }
    return 0;
}
