#pragma once

#include "contracts/contract_operations.h"
#include "payments/payments.h"
#include "payments/penalty.h"
#include "scripted_feedback.h"
#include "startup/program_state.h"
#include "startup/startup_steps.h"
#include "storage/settings.h"
#include "storage/tables.h"

#include <QTest>

// A small council made through the program's own operations on `state`'s data source: the
// shipped rate histories, three contracts (one holder's name in letters only the code page's
// upper half holds), two payments spread over installments, and the third contract deleted,
// which leaves deleted records in a folder's files. Fails the running test on the way.
inline void MakeSmallCouncil(const ProgramState &state)
{
    const DataSource &data = state.places.dataDir;
    CreateMissingTables(data);
    const DataSettings settings(data);
    settings.WriteDataSetting(kConstSection, QStringLiteral("JUDET"), QStringLiteral("12"));
    settings.WriteDataSetting(kConstSection, QStringLiteral("COMUNA"), QStringLiteral("DEJ"));

    ScriptedFeedback feedback;
    const auto add = [&](const QString &number, const QString &name, const QString &value) {
        ContractForm form = NewContractForm(QDate(2024, 3, 15), 12);
        form.number = number;
        form.duration = QStringLiteral("3");
        form.firstInstallmentDate = QDate(2024, 6, 15);
        form.penaltyStart = QDate(2024, 7, 15);
        form.name = name;
        form.cnp = QStringLiteral("18001012211%1").arg(number.rightJustified(2, QLatin1Char('0')));
        form.rol = QStringLiteral("R") + number;
        form.address = QStringLiteral("STR. MARE ") + number;
        form.locality = QStringLiteral("DEJ");
        form.surface = QStringLiteral("120.5");
        form.value = value;
        form.remarks = QStringLiteral("teren arabil");
        return AddContract(state, form, feedback);
    };
    const qint64 first =
        add(QStringLiteral("15"), QStringLiteral("POPESCU ION"), QStringLiteral("1000"));
    const qint64 second =
        add(QStringLiteral("16"), QStringLiteral("\u015eTEF\u0102NESCU \u0162ICU"),
            QStringLiteral("750"));
    const qint64 third =
        add(QStringLiteral("17"), QStringLiteral("IONESCU ANA"), QStringLiteral("300"));

    const PenaltyRateTable rates = LoadPenaltyRates(data);
    const auto pay = [&](qint64 id, qint64 number, qint64 amount, const QDate &day) {
        const Contract contract = Table<Contract>(data).selectByKey(&Contract::IDCON, id).first();
        const PaymentDialog dialog = [&](DayNumber, Amount, qint64) {
            return std::optional<PaymentInput>(
                PaymentInput{QStringLiteral("Chitanta"), number, Amount(amount)});
        };
        QVERIFY(RecordPayment(state, contract, rates, DayNumber::fromDate(day), dialog, feedback) >
                0);
    };
    pay(first, 1, 1400, QDate(2024, 9, 1));
    pay(second, 2, 500, QDate(2024, 10, 2));
    feedback.answer(Answer::Yes);
    QVERIFY(DeleteContract(state, third, feedback));
}
