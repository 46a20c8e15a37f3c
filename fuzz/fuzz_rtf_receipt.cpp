// The receipt template from outside (a council edits ModelChitanta.rtf): filled with a
// payment's values as a printed receipt is.
#include "fuzz_support.h"

#include "formats/rtf/receipt_rtf.h"
#include "payments/receipt.h"

#include <QFile>

namespace {

QList<QPair<QString, QString>> sampleReplacements()
{
    ReceiptData data;
    data.county = QStringLiteral("Bihor");
    data.locality = QStringLiteral("Comuna Sânmartin");
    data.contract.NRCON = 14;
    // Braces and a backslash are characters RTF treats as markup, so every filled document
    // receives values of that kind.
    data.contract.NUME = QStringLiteral("Popescu {Ion} \\par");
    data.contract.ADRESA = QStringLiteral("Str. Lunga nr. 3");
    data.payment.DOCJUS = QStringLiteral("Chitanta");
    data.payment.NRCHIT = 118;
    data.payment.DATACHIT = DayNumber(46000);
    data.payment.SUMA = Amount(1500);
    data.payment.PENAL = Amount(37);
    // Two installment lines, one with a zero penalty.
    data.lines = {ReceiptLine{Amount(1000), Amount(37), 1, DayNumber(45700), DayNumber(45730)},
                  ReceiptLine{Amount(500), Amount(0), 2, DayNumber(46065), DayNumber(46095)}};
    return ReceiptReplacements(data);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Built once per process, not for each input.
    static const QList<QPair<QString, QString>> replacements = sampleReplacements();
    const QByteArray bytes = fuzzBytes(data, size);
    const QString templatePath = writeScratchFile(QStringLiteral("ModelChitanta.rtf"), bytes);
    const QString destination = scratchFolder() + QStringLiteral("/Chitanta0.rtf");
    // Clears the previous input's receipt, so a leftover is never taken for one this input failed
    // to make.
    QFile::remove(destination);
    const QString error = FillReceipt(templatePath, destination, replacements);
    if (!error.isEmpty() && QFile::exists(destination))
        fuzzFailure("a receipt that failed was left behind");

    // The same filler over the bytes, with more than one copy.
    TRTFReplace filler;
    // Only a template the filler accepts is filled; a refused one ends the run here.
    if (filler.setTemplate(bytes)) {
        for (const auto &[key, value] : replacements)
            filler.AddReplacement(key, value);
        // Asking for three copies of the body also exercises the repetition the one-copy path
        // above never reaches.
        const QByteArray document = filler.header() + filler.body(3) + TRTFReplace::documentEnd();
        if (document.isEmpty())
            fuzzFailure("an accepted template gives no document");
    }
    return 0;
}
