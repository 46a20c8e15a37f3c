/*
 * Builds the payments register of a period in two forms from one filter. RegisterLines gives full
 * rows, which RegisterTable turns into a report table. RegisterRows keeps each row as numbers plus
 * indexes into shared lists of document types and holders, and expands a row only when the report
 * asks for that record. Both keep payments dated within the given days and of the chosen type,
 * order them by day then receipt number, and drop those whose contract is not found.
 * MakePaymentsRegister feeds the compact rows and the period text to the Incas.xls template.
 */
#include "reports/payments_register.h"

#include "reports/report_output.h"
#include "startup/program_state.h"
#include "storage/tables.h"

#include <QHash>
#include <algorithm>
#include <vector>

QList<RegisterLine> RegisterLines(const DataSource &dataDir, DayNumber first, DayNumber last,
                                  const QString &documentType)
{
    // Comparing with kAnyDocumentType, the dialog's first choice, turns the type filter off.
    const bool anyType = documentType == kAnyDocumentType;
    const QList<PaymentLine> payments = Table<PaymentLine>(dataDir).select(
        [&](const PaymentLine &p) {
            return p.DATACHIT >= first && p.DATACHIT <= last &&
                   (anyType || p.DOCJUS == documentType);
        },
        [](const PaymentLine &a, const PaymentLine &b) {
            return a.DATACHIT != b.DATACHIT ? a.DATACHIT < b.DATACHIT : a.NRCHIT < b.NRCHIT;
        });
    // Contracts are read only when some payment matched, so an empty period costs one table pass.
    // A repeated IDCON replaces the earlier contract, so the last one read gives the holder.
    QHash<qint64, Contract> contracts;
    if (!payments.isEmpty()) {
        Table<Contract>(dataDir).forEach([&](const Contract &c) { contracts.insert(c.IDCON, c); });
    }
    QList<RegisterLine> lines;
    lines.reserve(payments.size());
    for (const PaymentLine &p : payments) {
        const auto contract = contracts.constFind(p.IDCON);
        // A payment whose contract is gone is left out of the register rather than shown without a
        // holder.
        if (contract == contracts.cend())
            continue;
        lines.append({p.DOCJUS, p.DATACHIT, p.NRCHIT, p.SUMA, p.PENAL, contract->ROL, contract->CNP,
                      contract->NUME});
    }
    return lines;
}

namespace {

QList<ReportColumn> registerColumns()
{
    // The flag is set on exactly the text columns, and this order is the order of every record and
    // table row below.
    return {{QStringLiteral("DOCJUS"), true},  {QStringLiteral("DATACHIT"), false},
            {QStringLiteral("NRCHIT"), false}, {QStringLiteral("SUMA"), false},
            {QStringLiteral("PENAL"), false},  {QStringLiteral("ROL"), true},
            {QStringLiteral("CNP"), true},     {QStringLiteral("NUME"), true}};
}

struct RegisterHolder
{
    QString ROL;
    QString CNP;
    QString NUME;
};

struct CompactPayment
{
    // Index into holders, set only after the contract pass; it is 0 until then.
    qint32 holder;
    qint32 document; // place in the list of document types met
    qint32 DATACHIT;
    qint32 seq; // order in Chitante, which breaks ties in the order
    qint64 NRCHIT;
    qint64 SUMA;
    qint64 PENAL;
};

class CompactRegisterRows : public ReportRows
{
public:
    const QList<ReportColumn> &columns() const override { return m_columns; }
    qsizetype size() const override { return qsizetype(lines.size()); }
    QList<QVariant> record(qsizetype index) const override
    {
        const CompactPayment &p = lines[size_t(index)];
        const RegisterHolder &h = holders[size_t(p.holder)];
        return {documents[p.document],
                qint64(p.DATACHIT),
                p.NRCHIT,
                p.SUMA,
                p.PENAL,
                h.ROL,
                h.CNP,
                h.NUME};
    }
    qsizetype longestText(int) const override { return 50; } // table columns of 9 to 50

    std::vector<RegisterHolder> holders;
    QStringList documents;
    std::vector<CompactPayment> lines;

private:
    const QList<ReportColumn> m_columns = registerColumns();
};

} // namespace

std::shared_ptr<const ReportRows> RegisterRows(const DataSource &dataDir, DayNumber first,
                                               DayNumber last, const QString &documentType)
{
    auto rows = std::make_shared<CompactRegisterRows>();
    const bool anyType = documentType == kAnyDocumentType;
    struct Found
    {
        qint64 IDCON;
        CompactPayment line;
    };
    // Payments are gathered with their IDCON because holders are known only after the contracts
    // are read.
    std::vector<Found> found;
    QHash<QString, qint32> documentOf;
    Table<PaymentLine>(dataDir).forEach([&](const PaymentLine &p) {
        if (p.DATACHIT < first || p.DATACHIT > last || !(anyType || p.DOCJUS == documentType))
            return;
        // Document types are numbered in the order first met: if a Chitanta row is read before an
        // Ordin de plata row, Chitanta gets 0 and Ordin de plata gets 1.
        auto document = documentOf.constFind(p.DOCJUS);
        if (document == documentOf.cend()) {
            document = documentOf.insert(p.DOCJUS, qint32(rows->documents.size()));
            rows->documents.append(p.DOCJUS);
        }
        found.push_back({p.IDCON,
                         {0, document.value(), qint32(p.DATACHIT.value()), qint32(found.size()),
                          p.NRCHIT, p.SUMA.value(), p.PENAL.value()}});
    });
    // std::sort is not stable, so the reading order kept in seq settles ties. Read as A (day 10,
    // receipt 5), B (day 9, receipt 7), C (day 10, receipt 5), the rows come out B, A, C.
    std::sort(found.begin(), found.end(), [](const Found &a, const Found &b) {
        if (a.line.DATACHIT != b.line.DATACHIT)
            return a.line.DATACHIT < b.line.DATACHIT;
        if (a.line.NRCHIT != b.line.NRCHIT)
            return a.line.NRCHIT < b.line.NRCHIT;
        return a.line.seq < b.line.seq;
    });
    QHash<qint64, qint32> holderOf;
    if (!found.empty()) {
        Table<Contract>(dataDir).forEach([&](const Contract &c) {
            RegisterHolder holder{c.ROL, c.CNP, c.NUME};
            const auto known = holderOf.constFind(c.IDCON);
            // A second contract with the same IDCON overwrites the holder in place, the same
            // last-wins result as QHash::insert in RegisterLines.
            if (known != holderOf.cend()) {
                rows->holders[size_t(known.value())] = std::move(holder);
                return;
            }
            holderOf.insert(c.IDCON, qint32(rows->holders.size()));
            rows->holders.push_back(std::move(holder));
        });
    }
    rows->lines.reserve(found.size());
    for (Found &f : found) {
        const auto holder = holderOf.constFind(f.IDCON);
        if (holder == holderOf.cend())
            continue;
        f.line.holder = holder.value();
        rows->lines.push_back(f.line);
    }
    return rows;
}

ReportTable RegisterTable(const QList<RegisterLine> &lines)
{
    ReportTable table;
    table.columns = registerColumns();
    table.rows.reserve(lines.size());
    // The day and amounts go in as raw values, the same values CompactRegisterRows::record gives.
    for (const RegisterLine &l : lines)
        table.rows.append({l.DOCJUS, l.DATACHIT.value(), l.NRCHIT, l.SUMA.value(), l.PENAL.value(),
                           l.ROL, l.CNP, l.NUME});
    return table;
}

QStringList RegisterDocumentTypes()
{
    // kAnyDocumentType comes first so that index 0, which the dialog selects on opening, means
    // every type.
    return {kAnyDocumentType, QStringLiteral("Chitanta"), QStringLiteral("Ordin de plata"),
            QStringLiteral("Nota contabila")};
}

QString RegisterPeriodText(DayNumber first, DayNumber last)
{
    return QStringLiteral("in perioada ") + DayText(first) + QStringLiteral(" - ") + DayText(last);
}

void MakePaymentsRegister(const ProgramState &state, TExportXLSModel &filler, Feedback &feedback,
                          DayNumber first, DayNumber last, const QString &documentType)
{
    const std::shared_ptr<const ReportRows> rows =
        RegisterRows(state.places.dataDir, first, last, documentType);
    // Rows are read before the filler is touched, so a StorageError from the tables leaves the
    // filler as it was.
    filler.setReportsFolder(state.places.tempFolder());
    const QString why =
        FillReport(filler, state.places.dataFilesDir(), QStringLiteral("Incas.xls"),
                   {{QStringLiteral("#PERIOADA"), RegisterPeriodText(first, last)}}, rows);
    // An empty reason also covers a report that was silently not made for want of a free name.
    if (!why.isEmpty())
        TellReportFailed(feedback, why);
}
