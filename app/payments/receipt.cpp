/*
 * Produces a printed receipt for one payment. It joins the payment's Chitante lines to their
 * installment rows, merges in the council data, and maps each template placeholder to its text.
 * The filled RTF template is written to a fresh file in the temp folder. PrintReceipt first checks
 * the selection, confirms a document type other than Chitanta, and may show a one-time reminder
 * about missing council data. It then fills the receipt and returns the file's path; on any
 * refusal or error it returns an empty text.
 */
#include "payments/receipt.h"

#include "common/amount_words.h"
#include "common/feedback.h"
#include "formats/rtf/document_name.h"
#include "formats/rtf/receipt_rtf.h"
#include "platform/machine_paths.h"
#include "startup/program_state.h"
#include "storage/settings.h"

#include <QFile>
#include <QHash>

#include <algorithm>

namespace {

// This is the number of installment rows the template is numbered for; slots past the payment's
// lines, up to this count, are filled with "-".
constexpr int kTemplateLines = 7;

} // namespace

QList<ReceiptLine> LoadReceiptLines(const DataSource &dataDir, qint64 paymentId)
{
    const QList<PaymentLine> paid =
        Table<PaymentLine>(dataDir).selectByKey(&PaymentLine::IDCHIT, paymentId);
    QList<ReceiptLine> lines;
    if (paid.isEmpty())
        return lines;
    // The pointers lead into `paid`, which stays unchanged until the function returns; a later
    // line with the same IDRATA replaces an earlier one.
    QHash<qint64, const PaymentLine *> byInstallment;
    for (const PaymentLine &line : paid)
        byInstallment.insert(line.IDRATA, &line);

    // A payment's lines all belong to one contract; only its installments are read.
    Table<Installment>(dataDir).forEachByKey(
        &Installment::IDCON, paid.first().IDCON, [&](const Installment &row) {
            const auto found = byInstallment.constFind(row.IDRATA);
            // Installments that the payment did not reach are skipped, as is a payment line whose
            // contract differs from the row's.
            if (found == byInstallment.constEnd() || (*found)->IDCON != row.IDCON)
                return;
            // The amounts come from the payment line, while the number and dates come from the
            // installment row.
            lines.append({(*found)->SUMA, (*found)->PENAL, row.NRRATA, row.DATARATA, row.DATAPEN});
        });
    // The installments are read in table order, so the receipt lines are put in installment-number
    // order here.
    std::stable_sort(lines.begin(), lines.end(), [](const ReceiptLine &a, const ReceiptLine &b) {
        return a.NRRATA < b.NRRATA;
    });
    return lines;
}

void SetReceiptCouncil(ReceiptData &data, const CouncilData &council)
{
    data.county = council.county;
    data.locality = council.name;
    data.fiscalCode = council.fiscalCode;
    data.councilAddress = council.address;
    data.receiptSeries = council.receiptSeries;
}

QList<QPair<QString, QString>> ReceiptReplacements(const ReceiptData &data)
{
    const Contract &contract = data.contract;
    const PaymentSummary &payment = data.payment;
    QList<QPair<QString, QString>> values = {
        {QStringLiteral("[JUDET]"), data.county},
        {QStringLiteral("[COMUNA]"), data.locality},
        {QStringLiteral("[NRC]"), QString::number(payment.NRCHIT)},
        {QStringLiteral("[DATA]"), DayText(payment.DATACHIT)},
        {QStringLiteral("[TOTAL]"), AmountText(payment.TOTAL())},
        {QStringLiteral("[NUME]"), contract.NUME},
        {QStringLiteral("[ADRESA]"), contract.ADRESA + QStringLiteral(", ") + contract.LOC +
                                         QStringLiteral(", jud.") + contract.JUD},
        {QStringLiteral("[ROL]"), contract.ROL},
        {QStringLiteral("[CNP]"), contract.CNP},
        {QStringLiteral("[CODFISCAL]"), data.fiscalCode},
        {QStringLiteral("[ADRESAPRIMARIE]"), data.councilAddress},
        {QStringLiteral("[SERIA]"), data.receiptSeries},
        {QStringLiteral("[SUMAINLITERE]"), AmountInWords(payment.TOTAL().value())},
    };
    // Example: key("MAJ", 2) gives "[MAJ2]".
    const auto key = [](const char *name, qsizetype n) {
        return u'[' + QLatin1StringView(name) + QString::number(n) + u']';
    };
    qsizetype n = 0;
    for (const ReceiptLine &line : data.lines) {
        ++n;
        values.append(
            {key("LINIA", n), QStringLiteral("CvC.nr.") + QString::number(contract.NRCON) +
                                  QStringLiteral("-Rata ") + QString::number(line.NRRATA) + u'/' +
                                  DayText(line.DATARATA)});
        // Overdue on the payment date means its DATAPEN has passed; paid on that very day it
        // still counts as current.
        const bool overdue = line.DATAPEN < payment.DATACHIT;
        // Each line's SUMA goes either to the current column or to the overdue column, never to
        // both; the other column shows "-".
        values.append({key("CURENT", n), overdue ? QStringLiteral("-") : AmountText(line.SUMA)});
        values.append({key("REST", n), overdue ? AmountText(line.SUMA) : QStringLiteral("-")});
        values.append({key("MAJ", n), AmountText(line.PENAL)});
        values.append({key("TOTAL", n), AmountText(line.SUMA + line.PENAL)});
    }
    // Example: with two lines, slots 3 to 7 each get "-" for all five names, which makes 25 pairs.
    for (++n; n <= kTemplateLines; ++n) {
        for (const char *name : {"LINIA", "CURENT", "REST", "MAJ", "TOTAL"})
            values.append({key(name, n), QStringLiteral("-")});
    }
    return values;
}

QString PrintReceipt(const ProgramState &state, const Contract &contract,
                     const PaymentSummary *payment, QObject *button, Feedback &feedback,
                     ReceiptReminder &reminder)
{
    // When no payment is selected, a balloon appears at the button and no file is made.
    if (!payment) {
        feedback.showProblem(button, kNothingToPrintText);
        return {};
    }
    // The question is asked only for other document types, and declining it stops the printing.
    if (payment->DOCJUS != QStringLiteral("Chitanta") &&
        feedback.mesaj(kReceiptHeading,
                       QStringLiteral("Incasarea selectata este ") + payment->DOCJUS.toUpper() +
                           QStringLiteral("!\nDoriti sa o afisez sub forma de Chitanta?"),
                       Feedback::Yes | Feedback::No, MessageKind::Warning) != Answer::Yes)
        return {};

    const DataSource &dataDir = state.places.dataDir;
    const CouncilData council = ReadCouncilData(dataDir);
    // A template the clerk edited may carry the council's data itself; one never edited prints
    // dots where the administration window has nothing.
    if (!reminder.shown() && !council.isComplete() &&
        DataSettings(dataDir).ReadDataSetting(kConstSection, QStringLiteral("EDITAT_CHITANTA")) !=
            QStringLiteral("DA")) {
        // Marked before the message is shown, so this reminder object shows it at most once even
        // while data stays incomplete.
        reminder.markShown();
        feedback.mesaj(kReceiptNoticeHeading,
                       QStringLiteral("Datele lipsa de pe chitanta le puteti completa\n"
                                      "de la butonul Administrare > Modele formulare pentru "
                                      "listare!"),
                       Feedback::Ok, MessageKind::Warning);
    }

    ReceiptData data;
    SetReceiptCouncil(data, council);
    data.contract = contract;
    data.payment = *payment;
    data.lines = LoadReceiptLines(dataDir, payment->IDCHIT);

    // An empty result means no free file name was found in the temp folder.
    const QString destination =
        NextDocumentName(state.places.ensureTempFolder(), kReceiptFileBase, QStringLiteral(".rtf"));
    QString error;
    if (destination.isEmpty())
        error = QStringLiteral("Nu gasesc un nume liber pentru chitanta in ") +
                state.places.tempFolder() + u'!';
    else
        error = FillReceipt(ResolveNoCase(state.places.dataFilesDir(), kReceiptTemplateFile),
                            destination, ReceiptReplacements(data));
    // A failure either to find a name or to fill the template is shown as one message, and the
    // caller gets an empty path.
    if (!error.isEmpty()) {
        feedback.mesaj(kReceiptHeading, error, Feedback::Ok, MessageKind::Error);
        return {};
    }
    // On success the caller gets the path of the filled RTF file.
    return destination;
}
