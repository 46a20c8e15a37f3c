#include "reports/payments_register.h"

#include "reports/report_output.h"
#include "storage/program_state.h"
#include "storage/tables.h"

#include <QHash>

QList<RegisterLine> RegisterLines(const QString &dataDir, DayNumber first, DayNumber last,
                                  const QString &documentType)
{
    const bool anyType = documentType == kAnyDocumentType;
    const QList<PaymentLine> payments = Table<PaymentLine>(dataDir).select(
        [&](const PaymentLine &p) {
            return p.DATACHIT >= first && p.DATACHIT <= last &&
                   (anyType || p.DOCJUS == documentType);
        },
        [](const PaymentLine &a, const PaymentLine &b) {
            return a.DATACHIT != b.DATACHIT ? a.DATACHIT < b.DATACHIT : a.NRCHIT < b.NRCHIT;
        });
    QHash<qint64, Contract> contracts;
    if (!payments.isEmpty()) {
        Table<Contract>(dataDir).forEach([&](const Contract &c) { contracts.insert(c.IDCON, c); });
    }
    QList<RegisterLine> lines;
    lines.reserve(payments.size());
    for (const PaymentLine &p : payments) {
        const auto contract = contracts.constFind(p.IDCON);
        if (contract == contracts.cend())
            continue;
        lines.append({p.DOCJUS, p.DATACHIT, p.NRCHIT, p.SUMA, p.PENAL, contract->ROL, contract->CNP,
                      contract->NUME});
    }
    return lines;
}

ReportTable RegisterTable(const QList<RegisterLine> &lines)
{
    ReportTable table;
    table.columns = {{QStringLiteral("DOCJUS"), true},  {QStringLiteral("DATACHIT"), false},
                     {QStringLiteral("NRCHIT"), false}, {QStringLiteral("SUMA"), false},
                     {QStringLiteral("PENAL"), false},  {QStringLiteral("ROL"), true},
                     {QStringLiteral("CNP"), true},     {QStringLiteral("NUME"), true}};
    table.rows.reserve(lines.size());
    for (const RegisterLine &l : lines)
        table.rows.append({l.DOCJUS, l.DATACHIT.value(), l.NRCHIT, l.SUMA.value(), l.PENAL.value(),
                           l.ROL, l.CNP, l.NUME});
    return table;
}

QString RegisterPeriodText(DayNumber first, DayNumber last)
{
    return QStringLiteral("in perioada ") + DayText(first) + QStringLiteral(" - ") + DayText(last);
}

void MakePaymentsRegister(const ProgramState &state, TExportXLSModel &filler, Feedback &feedback,
                          DayNumber first, DayNumber last, const QString &documentType)
{
    const QList<RegisterLine> lines =
        RegisterLines(state.places.dataDir, first, last, documentType);
    filler.setReportsFolder(state.places.tempFolder());
    const QString why = FillReport(filler, state.places.dataDir, QStringLiteral("Incas.xls"),
                                   {{QStringLiteral("#PERIOADA"), RegisterPeriodText(first, last)}},
                                   RegisterTable(lines));
    if (!why.isEmpty())
        TellReportFailed(feedback, why);
}
