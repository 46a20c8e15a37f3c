/*
 * Picks the holders who owe arrears or penalties on a day and writes one RTF page per holder from
 * a template. SelectPaymentNotices reads every contract once for its address and locality. It then
 * walks the debts list through ForEachDebtLine, gathers the lines by name and CNP in the order
 * each holder first appears, and drops notices not above the minimum. BuildNoticesDocument fills
 * the template body once per notice, repeating the part between [RANDURI] and [/RANDURI] once per
 * line. MakePaymentNotices reads the template, builds the document, writes it whole and logs the
 * count.
 */
#include "reports/payment_notices.h"

#include "formats/rtf/receipt_rtf.h"
#include "platform/machine_paths.h"
#include "platform/safe_file.h"
#include "reports/address_locality.h"
#include "reports/debts_list.h"
#include "startup/program_state.h"
#include "storage/change_log.h"
#include "storage/tables.h"

#include <QFile>
#include <QHash>
#include <QPair>

#include <numeric>

namespace {

const QByteArray kRowsStart = QByteArrayLiteral("[RANDURI]");
const QByteArray kRowsEnd = QByteArrayLiteral("[/RANDURI]");
// The marks are swapped for control bytes before anything is filled: a value is escaped into
// printable text only, so a name typed as "[/RANDURI]" can never move where a block ends.
constexpr char kRowsStartByte = '\x01';
constexpr char kRowsEndByte = '\x02';

// A template larger than this is not a notice model.
constexpr qint64 kMostTemplateSize = 64 * 1024 * 1024;

// The texts of a contract that a notice needs, kept by IDCON so that each debt line finds them
// without reading the contract again. An IDCON not found yields one with empty texts.
struct HolderContract
{
    QString address;
    QString locality;
};

// Joins the nonblank street and locality with ", " and adds the county as "jud. X". E.g. ADRESA
// "Str. Mare 3", a blank LOC and JUD "Olt" give "Str. Mare 3, jud. Olt".
QString holderAddress(const Contract &contract)
{
    QStringList parts;
    for (const QString &part : {contract.ADRESA.trimmed(), contract.LOC.trimmed()}) {
        if (!part.isEmpty())
            parts.append(part);
    }
    if (!contract.JUD.trimmed().isEmpty())
        parts.append(QStringLiteral("jud. ") + contract.JUD.trimmed());
    return parts.join(QStringLiteral(", "));
}

// An empty village list takes every locality; otherwise the locality must match one village
// through SameLocality.
bool inVillages(const QString &locality, const QStringList &villages)
{
    return villages.isEmpty() ||
           std::any_of(villages.begin(), villages.end(),
                       [&](const QString &village) { return SameLocality(village, locality); });
}

QString contractText(qint64 number, DayNumber signedOn)
{
    return QString::number(number) + u'/' + DayText(signedOn);
}

// The index of `mark` in `text` without regard to case, or -1.
qsizetype findMark(const QByteArray &text, const QByteArray &mark)
{
    // Upper-casing bytes keeps their count, so the index found also points into the unchanged
    // text; the marks themselves must be given in upper case.
    return text.toUpper().indexOf(mark);
}

} // namespace

Amount PaymentNotice::arrears() const
{
    return std::accumulate(lines.begin(), lines.end(), Amount(0),
                           [](Amount sum, const NoticeLine &line) { return sum + line.RESTANTA; });
}

Amount PaymentNotice::penalties() const
{
    return std::accumulate(lines.begin(), lines.end(), Amount(0),
                           [](Amount sum, const NoticeLine &line) { return sum + line.PENTOTAL; });
}

QList<PaymentNotice> SelectPaymentNotices(const ProgramState &state, const NoticeOptions &options,
                                          Feedback &feedback)
{
    const DataSource &dataDir = state.places.dataDir;
    // Filled from the whole contract table before the debt lines are walked, so the callback only
    // looks contracts up.
    QHash<qint64, HolderContract> contracts;
    Table<Contract>(dataDir).forEach([&](const Contract &contract) {
        contracts.insert(contract.IDCON,
                         {holderAddress(contract), AddressLocality(contract.ADRESA, contract.LOC)});
    });

    QList<PaymentNotice> notices;
    // Maps a holder's (NUME, CNP) to the holder's notice in `notices`. Lines of one holder on
    // several contracts thus share a page, and pages keep the order of the debts list.
    QHash<QPair<QString, QString>, qsizetype> noticeOf;
    ForEachDebtLine(state.places, options.asOf, feedback,
                    [&](const DebtContract &contract, const DebtLine &line) {
                        if (line.RESTANTA == Amount(0) && line.PENTOTAL == Amount(0))
                            return; // only the current part is owed: not yet a matter for a notice
                        const HolderContract where = contracts.value(contract.IDCON);
                        if (!inVillages(where.locality, options.villages))
                            return;
                        const QPair<QString, QString> holder{line.NUME, line.CNP};
                        auto found = noticeOf.constFind(holder);
                        if (found == noticeOf.cend()) {
                            found = noticeOf.insert(holder, notices.size());
                            notices.append({line.NUME, line.CNP, where.address, {}});
                        }
                        notices[found.value()].lines.append({contract.NRCON, contract.DATACON,
                                                             line.DATAPEN, line.RESTANTA,
                                                             line.PENTOTAL});
                    });
    // Keeps a notice only when its total is strictly above the minimum: with a minimum of 100, a
    // holder owing exactly 100 gets none.
    notices.removeIf(
        [&](const PaymentNotice &notice) { return !(notice.total() > options.minimum); });
    return notices;
}

QList<QPair<QString, QString>> NoticeReplacements(const PaymentNotice &notice, DayNumber asOf,
                                                  const CouncilData &council)
{
    // Each contract is listed once, in the order its lines come, since a contract with several
    // overdue installments gives several lines.
    QStringList contracts;
    for (const NoticeLine &line : notice.lines) {
        const QString text = contractText(line.NRCON, line.DATACON);
        if (!contracts.contains(text))
            contracts.append(text);
    }
    return {
        {QStringLiteral("[JUDET]"), council.county},
        {QStringLiteral("[COMUNA]"), council.name},
        {QStringLiteral("[CODFISCAL]"), council.fiscalCode},
        {QStringLiteral("[ADRESAPRIMARIE]"), council.address},
        {QStringLiteral("[LADATA]"), DayText(asOf)},
        {QStringLiteral("[NUME]"), notice.NUME},
        {QStringLiteral("[CNP]"), notice.CNP},
        {QStringLiteral("[ADRESA]"), notice.address},
        {QStringLiteral("[CONTRACTE]"), contracts.join(QStringLiteral(", "))},
        {QStringLiteral("[TOTALRESTANTE]"), AmountText(notice.arrears())},
        {QStringLiteral("[TOTALMAJORARI]"), AmountText(notice.penalties())},
        {QStringLiteral("[TOTAL]"), AmountText(notice.total())},
    };
}

QList<QPair<QString, QString>> NoticeLineReplacements(const NoticeLine &line)
{
    return {
        {QStringLiteral("[CONTRACT]"), contractText(line.NRCON, line.DATACON)},
        {QStringLiteral("[SCADENTA]"), DayText(line.DATAPEN)},
        {QStringLiteral("[RESTANTA]"), AmountText(line.RESTANTA)},
        {QStringLiteral("[MAJORARI]"), AmountText(line.PENTOTAL)},
        {QStringLiteral("[DATORAT]"), AmountText(line.RESTANTA + line.PENTOTAL)},
    };
}

QByteArray BuildNoticesDocument(const QByteArray &templateBytes,
                                const QList<PaymentNotice> &notices, DayNumber asOf,
                                const CouncilData &council, QString *error)
{
    TRTFReplace filler;
    if (!filler.setTemplate(templateBytes)) {
        *error = filler.errorString();
        return {};
    }
    // The body as the template wrote it, with its block marks made into bytes no value can hold;
    // filled again through the same filler, so a page and a line are filled the same way.
    QByteArray body = filler.body(1);
    const qsizetype start = findMark(body, kRowsStart);
    const qsizetype end = findMark(body, kRowsEnd);
    // Refuses either mark alone, or the end mark before the start mark; with neither mark, hasRows
    // is false and each page is filled whole.
    if ((start < 0) != (end < 0) || end < start) {
        *error = QStringLiteral("Modelul instiintarii are marcajele randurilor gresite: "
                                "[RANDURI] trebuie sa stea inaintea lui [/RANDURI].");
        return {};
    }
    const bool hasRows = start >= 0;
    if (hasRows) {
        // The end mark is replaced first: shortening the text at `start` first would shift the
        // bytes that `end` points at.
        body.replace(end, kRowsEnd.size(), QByteArray(1, kRowsEndByte));
        body.replace(start, kRowsStart.size(), QByteArray(1, kRowsStartByte));
    }
    const QByteArray header = filler.header();
    // The filler is loaded again with the marked body, so that every body(1) below fills that body
    // and not the original one.
    if (!filler.setTemplate(header + body + TRTFReplace::documentEnd())) {
        *error = filler.errorString();
        return {};
    }

    // Replacements are cleared on each call so that values from one page or line never fill the
    // next.
    const auto filled = [&](const QList<QPair<QString, QString>> &values) {
        filler.clearReplacements();
        for (const auto &[key, value] : values)
            filler.AddReplacement(key, value);
        return filler.body(1);
    };

    QByteArray document = header;
    bool first = true;
    for (const PaymentNotice &notice : notices) {
        // An RTF page break goes between notices only, so the document neither starts nor ends
        // with an empty page.
        if (!first)
            document += QByteArrayLiteral("\\page\r\n");
        first = false;
        const QList<QPair<QString, QString>> pageValues = NoticeReplacements(notice, asOf, council);
        const QByteArray page = filled(pageValues);
        if (!hasRows) {
            document += page;
            continue;
        }
        // The control bytes survive filling, so they still bound the line block in the filled
        // page.
        const qsizetype rowsAt = page.indexOf(kRowsStartByte);
        const qsizetype rowsEnd = page.indexOf(kRowsEndByte);
        document += page.left(rowsAt);
        for (const NoticeLine &line : notice.lines) {
            // A line's block may name the page's placeholders too; the line's own come first.
            const QByteArray row = filled(NoticeLineReplacements(line) + pageValues);
            const qsizetype from = row.indexOf(kRowsStartByte) + 1;
            document += row.mid(from, row.indexOf(kRowsEndByte) - from);
        }
        document += page.mid(rowsEnd + 1);
    }
    document += TRTFReplace::documentEnd();
    return document;
}

QString NoticesLogText(int count, DayNumber asOf)
{
    return QStringLiteral("Instiintari de plata: ") + QString::number(count) +
           QStringLiteral(" la data de ") + DayText(asOf) + u'.';
}

NoticesResult MakePaymentNotices(const ProgramState &state, const NoticeOptions &options,
                                 const QString &destination, Feedback &feedback)
{
    NoticesResult result;
    const QList<PaymentNotice> notices = SelectPaymentNotices(state, options, feedback);
    // Nobody to notify: count 0 and no error, with no template read, no file written and no log
    // entry.
    if (notices.isEmpty())
        return result;

    const DataSource &dataDir = state.places.dataDir;
    const QString templatePath = ResolveNoCase(state.places.dataFilesDir(), kNoticesTemplateFile);
    QFile source(templatePath);
    if (!source.exists()) {
        result.error = QStringLiteral("Lipseste modelul ") + templatePath + u'!';
        return result;
    }
    // The size is checked only after a successful open, so a template that exists but cannot be
    // opened gets the same message as one that is too large.
    if (!source.open(QIODevice::ReadOnly) || source.size() > kMostTemplateSize) {
        result.error = QStringLiteral("Nu pot citi modelul ") + templatePath + u'!';
        return result;
    }
    const QByteArray templateBytes = source.readAll();
    source.close();

    const QByteArray document = BuildNoticesDocument(templateBytes, notices, options.asOf,
                                                     ReadCouncilData(dataDir), &result.error);
    // An empty document means BuildNoticesDocument failed and has already set result.error.
    if (document.isEmpty())
        return result;

    result.error =
        SafeFile::writeWhole(destination, document, QStringLiteral("Nu pot scrie fisierul %1: %2"),
                             QStringLiteral("Nu pot scrie instiintarile."));
    if (!result.error.isEmpty())
        return result;
    // The count is set only after the file is written, so a failed write reports 0 notices
    // alongside its error.
    result.count = int(notices.size());
    WriteLogEntry(state, NoticesLogText(result.count, options.asOf));
    return result;
}
