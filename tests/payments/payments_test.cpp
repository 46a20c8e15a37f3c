/*
 * Exercises the payment functions through their public calls, checking the tables they leave
 * behind. AllocatePayment and PaymentAmountProblem are checked on plain data; RecordPayment,
 * DeleteLastPayment, LoadPayments and LoadInstallmentLines run against a fresh PaymentsFixture in
 * each test. A test lays out a schedule and, if it needs them, penalty rates, then answers the
 * payment dialog through a Cashier and the program's questions through a ScriptedFeedback. It then
 * reads back installments, payment lines, rate snapshots, log texts and the NRCHIT and IDCHIT
 * counters. Tests that delete payments use the snapshot that RecordPayment wrote under the
 * payment's id to check that the schedule comes back as it was.
 */
#include "payments/payments.h"
#include "payments_fixture.h"
#include "scripted_feedback.h"
#include "storage/settings.h"

#include <QObject>

namespace {

// One installment's figures for the allocation walk: RESTANTA and PENALTOT.
struct Owed
{
    qint64 remainder;
    qint64 penalties;
};
using OwedList = QList<Owed>;
// IDRATA, SUMA, PENAL, new PENALREST.
using Parts = QList<QList<qint64>>;

// Builds the lines that AllocatePayment walks, in list order. IDRATA and NRRATA come from one
// counter that starts at 1, so the first number of each expected part is the 1-based position of
// its Owed entry.
QList<InstallmentLine> linesOf(const OwedList &owed)
{
    QList<InstallmentLine> lines;
    qint64 id = 0;
    for (const Owed &o : owed) {
        InstallmentLine line;
        line.row.IDRATA = ++id;
        line.row.NRRATA = id;
        line.figures.RESTANTA = Amount(o.remainder);
        line.figures.PENALTOT = Amount(o.penalties);
        // The total owed on a line is remainder plus penalties, so {500, 30} gives DEACHITAT 530.
        line.figures.DEACHITAT = Amount(o.remainder + o.penalties);
        lines.append(line);
    }
    return lines;
}

// A dialog the test answers in place of the user; it remembers what it was offered.
struct Cashier
{
    // Left empty, the dialog answers as if the clerk cancelled. RecordPayment then returns 0 and
    // writes nothing, as refusedOrCancelledPaymentWritesNothing checks.
    std::optional<PaymentInput> answer;
    // Counts the times the dialog was opened. Tests reset it to 0 to show that RecordPayment
    // refused before asking.
    int calls = 0;
    DayNumber offeredDate;
    // Starts at -1, so a test can tell that no maximum was ever offered.
    Amount offeredMaximum{-1};
    qint64 offeredNumber = -1;

    // The lambda keeps a pointer to this Cashier, so the Cashier has to outlive every
    // RecordPayment call that is given the dialog. In each test it is a local that lives to the
    // end of the test.
    PaymentDialog dialog()
    {
        return [this](DayNumber date, Amount maximum, qint64 number) {
            ++calls;
            offeredDate = date;
            offeredMaximum = maximum;
            offeredNumber = number;
            return answer;
        };
    }
};

// Unless a test says otherwise, the receipt is a "Chitanta" numbered 57.
PaymentInput receipt(Amount amount, qint64 number = 57,
                     const QString &type = QStringLiteral("Chitanta"))
{
    return {type, number, amount};
}

} // namespace

// Each private slot is one test. A slot named with _data supplies the rows that the slot of the
// same name without the suffix fetches.
class PaymentsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void allocation_data();
    void allocation();
    void amountChecks_data();
    void amountChecks();

    void paymentBelowFirstPenalty();
    void twoOverdueInstallments();
    void exactMaximumThenFinished();
    void contractWithoutInstallmentsIsFinished();
    void advancePaymentIntoLaterInstallments();
    void prepaymentKeepsLaterPenaltyStart();
    void earlierPaymentKeepsLaterPenaltyStart();
    void refusedOrCancelledPaymentWritesNothing_data();
    void refusedOrCancelledPaymentWritesNothing();
    void documentNumberProposal();
    void paymentFailingHalfWay();

    void undoTwiceRestoresSchedule();
    void onlyLastPaymentIsDeleted();
    void deletionAnswersAndEmptyList();
    void deletionWithoutSnapshotKeepsSchedule();
    void deletionIndexesAgain();

    void paymentsListGroupsAndFilters();
    void detailsTotalsOnFixedDay();
};

// Each row gives the installments' remainder and penalties, the amount paid and the expected parts
// {IDRATA, SUMA, PENAL, newPENALREST}. The rows show that the walk pays an installment's penalty
// before its remainder, then moves on to the next installment.
void PaymentsTest::allocation_data()
{
    QTest::addColumn<OwedList>("owed");
    QTest::addColumn<Amount>("amount");
    QTest::addColumn<Parts>("expected");

    // 30 against a penalty of 50 pays 30 of penalty and keeps the other 20 as PENALREST. Nothing
    // reaches the second installment, so it gets no part.
    QTest::newRow("below the first penalty")
        << OwedList{{1000, 50}, {1000, 0}} << Amount(30) << Parts{{1, 0, 30, 20}};
    // 300 pays the 50 of penalty first, and the remaining 250 goes to the installment.
    QTest::newRow("penalty then part of the installment")
        << OwedList{{1000, 50}} << Amount(300) << Parts{{1, 250, 50, 0}};
    // The first installment takes 30 + 500 = 530. The 70 left pays the second's 30 of penalty and
    // 40 of its remainder.
    QTest::newRow("two overdue 500+30 paid with 600")
        << OwedList{{500, 30}, {500, 30}} << Amount(600) << Parts{{1, 500, 30, 0}, {2, 40, 30, 0}};
    QTest::newRow("exact maximum clears everything")
        << OwedList{{500, 30}, {500, 30}, {1000, 0}} << Amount(2060)
        << Parts{{1, 500, 30, 0}, {2, 500, 30, 0}, {3, 1000, 0, 0}};
    // After 530, the 10 left covers only part of the second penalty, so 20 of it stays kept and
    // SUMA is 0.
    QTest::newRow("amount ends on a penalty of the second")
        << OwedList{{500, 30}, {500, 30}} << Amount(540) << Parts{{1, 500, 30, 0}, {2, 0, 10, 20}};
    // After 530, the 30 left clears the second penalty exactly. The part is still listed, with
    // SUMA 0 and nothing kept.
    QTest::newRow("amount ends exactly after a penalty")
        << OwedList{{500, 30}, {500, 30}} << Amount(560) << Parts{{1, 500, 30, 0}, {2, 0, 30, 0}};
    // Entries owing {0, 0} get no part; 400 + 300 + 5 = 705 is shared between installments 2 and
    // 4.
    QTest::newRow("settled installments passed over")
        << OwedList{{0, 0}, {400, 0}, {0, 0}, {300, 5}} << Amount(705)
        << Parts{{2, 400, 0, 0}, {4, 300, 5, 0}};
    // A paid installment that still owes a penalty gets a part for the penalty alone. The 38 left
    // goes to the next installment.
    QTest::newRow("only a penalty left on a paid installment")
        << OwedList{{0, 12}, {100, 0}} << Amount(50) << Parts{{1, 0, 12, 0}, {2, 38, 0, 0}};
    // Paid beyond its value after an indexation downwards: the walk takes nothing back.
    QTest::newRow("overpaid installment gives nothing back")
        << OwedList{{-20, 40}, {100, 0}} << Amount(60) << Parts{{1, 0, 40, 0}, {2, 20, 0, 0}};
    // Only 100 of the 500 is used. The walk ends after the last installment and makes no part for
    // the surplus.
    QTest::newRow("amount beyond everything stops after the last")
        << OwedList{{100, 0}} << Amount(500) << Parts{{1, 100, 0, 0}};
    // When nothing is owed the result is empty, whatever the amount.
    QTest::newRow("nothing owed") << OwedList{{0, 0}} << Amount(10) << Parts{};
}

void PaymentsTest::allocation()
{
    QFETCH(OwedList, owed);
    QFETCH(Amount, amount);
    QFETCH(Parts, expected);

    Parts actual;
    // Turns each Allocation into four plain numbers, so QCOMPARE can compare the whole result with
    // the expected table in one step.
    for (const Allocation &part : AllocatePayment(linesOf(owed), amount))
        actual.append(
            {part.IDRATA, part.SUMA.value(), part.PENAL.value(), part.newPENALREST.value()});
    QCOMPARE(actual, expected);
}

void PaymentsTest::amountChecks_data()
{
    QTest::addColumn<Amount>("amount");
    QTest::addColumn<Amount>("maximum");
    QTest::addColumn<QString>("problem");

    // The rows show that amounts of 1 and below are refused with kOddAmountText, 2 is the smallest
    // accepted, and the maximum itself is allowed.
    QTest::newRow("0") << Amount(0) << Amount(900) << kOddAmountText;
    QTest::newRow("1 refused") << Amount(1) << Amount(900) << kOddAmountText;
    QTest::newRow("negative") << Amount(-5) << Amount(900) << kOddAmountText;
    QTest::newRow("2 taken") << Amount(2) << Amount(900) << QString();
    QTest::newRow("the maximum") << Amount(900) << Amount(900) << QString();
    // The refusal above the maximum has the maximum, 900, written into its text.
    QTest::newRow("above the maximum")
        << Amount(901) << Amount(900)
        << QStringLiteral("Suma incasata nu poate fi mai mare de 900!");
}

void PaymentsTest::amountChecks()
{
    QFETCH(Amount, amount);
    QFETCH(Amount, maximum);
    QFETCH(QString, problem);
    QCOMPARE(PaymentAmountProblem(amount, maximum), problem);
}

// The penalty accrued so far is frozen into PENALREST and accrual restarts on the payment day.
void PaymentsTest::paymentBelowFirstPenalty()
{
    PaymentsFixture data;
    // Each rate row is {DATASTAB, PEZI, PELUNA}. Judging by the tests' own figures, the second
    // column is a daily percentage and the third a monthly one; here 2 % a month from 2010, then 1
    // % from 2015.
    data.setPenaltyRates({{day("01.07.2010"), 0, 2}, {day("01.01.2015"), 0, 1}});
    data.setSchedule({{"31.03.2016", 1000}, {"31.03.2017", 1000}});
    const PenaltyRateTable rates = LoadPenaltyRates(data.dataDir());
    ScriptedFeedback feedback;
    Cashier cashier;
    cashier.answer = receipt(Amount(15));

    const qint64 id = RecordPayment(data.state(), data.contract(), rates, day("10.05.2016"),
                                    cashier.dialog(), feedback);
    // This is the first payment recorded on fresh data, and its id is 1, the value the IDCHIT
    // counter starts at.
    QCOMPARE(id, 1);
    // The whole schedule counts: 1000 + 20 penalty + 1000 not yet imposed.
    QCOMPARE(cashier.offeredMaximum, Amount(2020));
    QCOMPARE(cashier.offeredDate, day("10.05.2016"));

    const QList<PaymentLine> lines = data.paymentLines();
    QCOMPARE(lines.size(), 1);
    QCOMPARE(lines[0].IDRATA, 101);
    // The 15 paid is less than the 20 of penalty, so all of it goes to the penalty and none to the
    // installment.
    QCOMPARE(lines[0].SUMA, 0);
    QCOMPARE(lines[0].PENAL, 15);
    QCOMPARE(lines[0].DOCJUS, QStringLiteral("Chitanta"));
    QCOMPARE(lines[0].NRCHIT, 57);
    QCOMPARE(lines[0].DATACHIT, day("10.05.2016"));
    QCOMPARE(lines[0].IDCON, data.contract().IDCON);

    const QList<Installment> after = data.installments();
    QCOMPARE(after[0].ACHITAT, 0);
    // 20 of penalty less 15 paid leaves 5 frozen as PENALREST.
    QCOMPARE(after[0].PENALREST, 5);
    // Accrual restarts on the payment day only for the installment the payment touched. The second
    // keeps ULTIMA equal to its own DATAPEN.
    QCOMPARE(after[0].ULTIMA, day("10.05.2016"));
    QCOMPARE(after[1].ULTIMA, day("31.03.2017"));
    // On the payment day nothing new has accrued; the frozen rest is all that is owed.
    const InstallmentFigures sameDay(rates, after[0], day("10.05.2016"), kNoStopDate);
    QCOMPARE(sameDay.PENALTOT, 5);
}

void PaymentsTest::twoOverdueInstallments()
{
    PaymentsFixture data;
    // Each installment is {imposed, value, paid, penaltyKept}. With an empty rate table nothing
    // accrues, so the only penalties are the 30 kept on each installment.
    data.setSchedule({{"01.03.2015", 500, 0, 30}, {"01.03.2016", 500, 0, 30}, {"01.03.2017", 500}});
    const QList<Installment> before = data.installments();
    ScriptedFeedback feedback;
    Cashier cashier;
    cashier.answer = receipt(Amount(600), 57, QStringLiteral("Ordin de plata"));

    // An empty PenaltyRateTable, so the only penalties are the kept amounts the schedule lays out.
    const qint64 id = RecordPayment(data.state(), data.contract(), PenaltyRateTable(),
                                    day("10.05.2016"), cashier.dialog(), feedback);
    QVERIFY(id > 0);

    const QList<Installment> after = data.installments();
    QCOMPARE(after[0].ACHITAT, 500);
    QCOMPARE(after[0].PENALREST, 0);
    QCOMPARE(after[1].ACHITAT, 40);
    QCOMPARE(after[1].PENALREST, 0);
    QCOMPARE(after[1].ULTIMA, day("10.05.2016"));
    // 600 runs out inside the second installment, so the third stays exactly as it was.
    QVERIFY(sameInstallments({after[2]}, {before[2]}));

    const QList<PaymentLine> lines = data.paymentLines();
    QCOMPARE(lines.size(), 2);
    QCOMPARE(lines[0].SUMA, 500);
    QCOMPARE(lines[0].PENAL, 30);
    QCOMPARE(lines[1].SUMA, 40);
    QCOMPARE(lines[1].PENAL, 30);
    for (const PaymentLine &line : lines) {
        QCOMPARE(line.IDCHIT, id);
        QCOMPARE(line.DOCJUS, QStringLiteral("Ordin de plata"));
    }

    // The snapshot is the whole schedule as it stood before, under the payment's id.
    QList<Installment> copied;
    // Every snapshot row carries the new payment's id. Its columns are copied into Installment in
    // field order, so sameInstallments can compare them with the schedule as it was.
    for (const RateSnapshot &copy : data.snapshots()) {
        QCOMPARE(copy.IDCHIT, id);
        copied.append({copy.IDCON, copy.IDRATA, copy.NRRATA, copy.DATARATA, copy.DATAPEN,
                       copy.ULTIMA, copy.RATAINI, copy.RATACALC, copy.ACHITAT, copy.PENALREST});
    }
    QVERIFY(sameInstallments(copied, before));

    // The log text holds the client's name, the document type and number, the payment day and the
    // amount.
    QCOMPARE(data.logTexts(),
             QStringList{QStringLiteral(
                 "Incasare Popescu Ion : Ordin de plata nr.57/10.05.2016 = 600 lei.")});
    QVERIFY(feedback.questions().isEmpty());
}

void PaymentsTest::exactMaximumThenFinished()
{
    PaymentsFixture data;
    // The first installment is 500 with 100 already paid and 30 kept, so it owes 430. Adding the
    // second's 500 gives the maximum of 930, which the clerk then pays in full.
    data.setSchedule({{"01.03.2015", 500, 100, 30}, {"01.03.2016", 500}});
    ScriptedFeedback feedback;
    Cashier cashier;
    cashier.answer = receipt(Amount(930));

    QVERIFY(RecordPayment(data.state(), data.contract(), PenaltyRateTable(), day("10.05.2016"),
                          cashier.dialog(), feedback) > 0);
    QCOMPARE(cashier.offeredMaximum, Amount(930));
    for (const Installment &row : data.installments()) {
        QCOMPARE(row.ACHITAT, row.RATACALC);
        QCOMPARE(row.PENALREST, 0);
    }

    // Once everything is paid, RecordPayment reports the contract finished before it opens the
    // dialog. The call count shows the dialog was never opened.
    cashier.calls = 0;
    QCOMPARE(RecordPayment(data.state(), data.contract(), PenaltyRateTable(), day("10.05.2016"),
                           cashier.dialog(), feedback),
             0);
    QCOMPARE(cashier.calls, 0);
    QCOMPARE(feedback.questions().size(), 1);
    QCOMPARE(feedback.questions()[0].heading, kPaymentHeading);
    QCOMPARE(feedback.questions()[0].text, kContractFinishedText);
    QCOMPARE(feedback.questions()[0].kind, MessageKind::Error);
    // Still the two lines of the first payment, one per installment; the refused second call wrote
    // none.
    QCOMPARE(data.paymentLines().size(), 2);
}

void PaymentsTest::contractWithoutInstallmentsIsFinished()
{
    // The fixture inserts no installments unless a test calls setSchedule, and an empty schedule
    // is reported as a finished contract.
    PaymentsFixture data;
    ScriptedFeedback feedback;
    Cashier cashier;
    cashier.answer = receipt(Amount(100));
    QCOMPARE(RecordPayment(data.state(), data.contract(), PenaltyRateTable(), day("10.05.2016"),
                           cashier.dialog(), feedback),
             0);
    QCOMPARE(cashier.calls, 0);
    QCOMPARE(feedback.questions().size(), 1);
    QCOMPARE(feedback.questions()[0].text, kContractFinishedText);
}

void PaymentsTest::advancePaymentIntoLaterInstallments()
{
    PaymentsFixture data;
    // 800 pays 500 on the first installment and 300 on the second. The third is not reached and
    // gets no payment line, so there are two lines.
    data.setSchedule({{"01.03.2016", 500}, {"01.03.2017", 500}, {"01.03.2018", 500}});
    ScriptedFeedback feedback;
    Cashier cashier;
    cashier.answer = receipt(Amount(800));
    QVERIFY(RecordPayment(data.state(), data.contract(), PenaltyRateTable(), day("10.05.2016"),
                          cashier.dialog(), feedback) > 0);
    const QList<Installment> after = data.installments();
    QCOMPARE(after[0].ACHITAT, 500);
    QCOMPARE(after[1].ACHITAT, 300);
    // Paid ahead of its due date: its penalties still start on DATAPEN.
    QCOMPARE(after[1].ULTIMA, day("01.03.2017"));
    QCOMPARE(after[2].ACHITAT, 0);
    QCOMPARE(after[2].ULTIMA, day("01.03.2018"));
    QCOMPARE(data.paymentLines().size(), 2);
}

// 3 x 1000 from 2020, 1500 paid on 01.08.2020: the part of installment 2 still unpaid owes
// nothing before its own due date, and undoing the payment gives the schedule back.
void PaymentsTest::prepaymentKeepsLaterPenaltyStart()
{
    PaymentsFixture data;
    data.setPenaltyRates({{day("01.07.2010"), 0, 2}, {day("01.01.2015"), 0, 1}});
    // The fifth value moves DATAPEN a month after DATARATA, so each installment starts to accrue a
    // month after it is imposed.
    data.setSchedule({{"01.06.2020", 1000, 0, 0, "01.07.2020"},
                      {"01.06.2021", 1000, 0, 0, "01.07.2021"},
                      {"01.06.2022", 1000, 0, 0, "01.07.2022"}});
    const PenaltyRateTable rates = LoadPenaltyRates(data.dataDir());
    const QList<Installment> before = data.installments();
    ScriptedFeedback feedback;
    Cashier cashier;
    cashier.answer = receipt(Amount(1500));
    const qint64 id = RecordPayment(data.state(), data.contract(), rates, day("01.08.2020"),
                                    cashier.dialog(), feedback);
    QVERIFY(id > 0);

    const QList<Installment> after = data.installments();
    // Installment 1: 20 of penalties (two months at 1 %), then the whole of it.
    QCOMPARE(after[0].ACHITAT, 1000);
    QCOMPARE(after[0].ULTIMA, day("01.08.2020"));
    // 1500 less the first installment's 20 of penalties and its 1000 leaves 480 for the second.
    QCOMPARE(after[1].ACHITAT, 480);
    QCOMPARE(after[1].PENALREST, 0);
    QCOMPARE(after[1].ULTIMA, day("01.07.2021"));
    QCOMPARE(after[2].ULTIMA, day("01.07.2022"));
    // Both days fall before the second installment's DATAPEN of 01.07.2021. The 1000 - 480 = 520
    // still owed accrues nothing yet.
    for (const char *asOf : {"15.06.2021", "30.06.2021"}) {
        const InstallmentFigures beforeDue(rates, after[1], day(asOf), kNoStopDate);
        QCOMPARE(beforeDue.RESTANTA, 520);
        QCOMPARE(beforeDue.PENALTOT, 0);
    }
    // From its first penalised day on it accrues as any unpaid installment: one month at 1 %.
    QCOMPARE(InstallmentFigures(rates, after[1], day("01.07.2021"), kNoStopDate).PENALTOT, 5);

    // The feedback answers Yes to the confirmation that DeleteLastPayment asks before it deletes.
    feedback.answer(Answer::Yes);
    // No control is passed; controls matter only where a problem is shown, as
    // deletionAnswersAndEmptyList checks.
    QVERIFY(DeleteLastPayment(data.state(), data.contract(), id, nullptr, feedback));
    QVERIFY(sameInstallments(data.installments(), before));
}

// A payment dated before one already recorded does not charge again the penalties the later
// payment froze into PENALREST.
void PaymentsTest::earlierPaymentKeepsLaterPenaltyStart()
{
    PaymentsFixture data;
    // 0.1 % a day and no monthly rate, so each day on 1000 adds 1.
    data.setPenaltyRates({{day("01.01.2010"), 0.1, 0}});
    data.setSchedule({{"01.04.2016", 1000}});
    const PenaltyRateTable rates = LoadPenaltyRates(data.dataDir());
    ScriptedFeedback feedback;
    Cashier cashier;

    // 10.06.2016: 71 days at 0.1 % on 1000 give 71, of which 21 are paid.
    cashier.answer = receipt(Amount(21), 1);
    QVERIFY(RecordPayment(data.state(), data.contract(), rates, day("10.06.2016"), cashier.dialog(),
                          feedback) > 0);
    const QList<Installment> afterLater = data.installments();
    // 71 of penalty less the 21 paid leaves 50 frozen.
    QCOMPARE(afterLater[0].PENALREST, 50);
    QCOMPARE(afterLater[0].ULTIMA, day("10.06.2016"));

    // Recorded afterwards, dated 10.05.2016: the 50 kept, then 500 of the installment.
    cashier.answer = receipt(Amount(550), 2);
    const qint64 earlier = RecordPayment(data.state(), data.contract(), rates, day("10.05.2016"),
                                         cashier.dialog(), feedback);
    QVERIFY(earlier > 0);
    // The offer is the 1000 of the installment plus the 50 kept. Nothing new is counted because
    // accrual restarted on 10.06, after this payment's day.
    QCOMPARE(cashier.offeredMaximum, Amount(1050));
    const QList<Installment> after = data.installments();
    QCOMPARE(after[0].ACHITAT, 500);
    QCOMPARE(after[0].PENALREST, 0);
    // ULTIMA stays on the later payment's day and does not go back to 10.05.
    QCOMPARE(after[0].ULTIMA, day("10.06.2016"));
    // 20.06.2016: 11 days from 10.06 on the 500 left, not 42 days from 10.05.
    QCOMPARE(InstallmentFigures(rates, after[0], day("20.06.2016"), kNoStopDate).PENALTOT, 6);

    feedback.answer(Answer::Yes);
    QVERIFY(DeleteLastPayment(data.state(), data.contract(), earlier, nullptr, feedback));
    // Deleting the earlier-dated payment gives back the schedule as the later payment left it, not
    // the original one.
    QVERIFY(sameInstallments(data.installments(), afterLater));
}

void PaymentsTest::refusedOrCancelledPaymentWritesNothing_data()
{
    // A cancelled row leaves the Cashier's answer empty, so the amount column is not used.
    QTest::addColumn<bool>("cancelled");
    QTest::addColumn<Amount>("amount");
    QTest::newRow("cancelled") << true << Amount(100);
    // 1 is below the smallest accepted amount and 1001 is above the maximum of 1000 for the single
    // installment; both are refused after the dialog.
    QTest::newRow("1 lei") << false << Amount(1);
    QTest::newRow("above the maximum") << false << Amount(1001);
}

void PaymentsTest::refusedOrCancelledPaymentWritesNothing()
{
    QFETCH(bool, cancelled);
    QFETCH(Amount, amount);
    PaymentsFixture data;
    data.setSchedule({{"01.03.2016", 1000}});
    const QList<Installment> before = data.installments();
    const DataSettings settings(data.dataDir());
    // The document number counter is set to 12 so the test can check it is left alone.
    settings.SetCounter(QStringLiteral("NRCHIT"), QStringLiteral("12"));
    ScriptedFeedback feedback;
    Cashier cashier;
    if (!cancelled)
        cashier.answer = receipt(amount);

    QCOMPARE(RecordPayment(data.state(), data.contract(), PenaltyRateTable(), day("10.05.2016"),
                           cashier.dialog(), feedback),
             0);
    // The dialog is opened exactly once: a refused amount ends the payment without asking again.
    QCOMPARE(cashier.calls, 1);
    QVERIFY(sameInstallments(data.installments(), before));
    QVERIFY(data.paymentLines().isEmpty());
    QVERIFY(data.snapshots().isEmpty());
    QVERIFY(data.logTexts().isEmpty());
    QCOMPARE(settings.PeekCounter(QStringLiteral("NRCHIT")), QStringLiteral("12"));
    // The id counter still holds 1, so refusing a payment uses up no id.
    QCOMPARE(settings.PeekCounter(QStringLiteral("IDCHIT")), QStringLiteral("1"));
}

void PaymentsTest::documentNumberProposal()
{
    PaymentsFixture data;
    data.setSchedule({{"01.03.2016", 1000}});
    const DataSettings settings(data.dataDir());
    settings.SetCounter(QStringLiteral("NRCHIT"), QStringLiteral("120"));
    ScriptedFeedback feedback;
    Cashier cashier;
    cashier.answer = receipt(Amount(10), 57);
    QVERIFY(RecordPayment(data.state(), data.contract(), PenaltyRateTable(), day("10.05.2016"),
                          cashier.dialog(), feedback) > 0);
    // The number proposed is the counter, 120. The counter then becomes 58, one past the number
    // the clerk accepted, not 121.
    QCOMPARE(cashier.offeredNumber, 120);
    QCOMPARE(settings.PeekCounter(QStringLiteral("NRCHIT")), QStringLiteral("58"));

    cashier.answer = receipt(Amount(10), 58);
    QCOMPARE(RecordPayment(data.state(), data.contract(), PenaltyRateTable(), day("10.05.2016"),
                           cashier.dialog(), feedback),
             2);
    QCOMPARE(cashier.offeredNumber, 58);
}

// The installments' table fails once the clerk has answered. On a server the failure comes
// when the payment is written into it, after its counters, snapshot and log entry: nothing of
// the payment stays, the counters as they were. In a data folder the table is gone before the
// payment reads the schedule again, so nothing is written there either.
void PaymentsTest::paymentFailingHalfWay()
{
    PaymentsFixture data;
    data.setSchedule({{"01.03.2016", 1000}, {"01.03.2017", 1000}});
    const QList<Installment> before = data.installments();
    const DataSettings settings(data.dataDir());
    settings.SetCounter(QStringLiteral("NRCHIT"), QStringLiteral("12"));
    const QString rateFile = Table<Installment>(data.dataDir()).path();
    const QString rateAside = rateFile + QStringLiteral(".aside");
    // Clears the server hook when the test leaves, even if a QVERIFY returns early, so the hook
    // cannot break later tests.
    struct HookCleared
    {
        ~HookCleared() { ServerConnection::setStatementHook({}); }
    } hookCleared;
    // The storage is broken only once the dialog is called, so RecordPayment has already read the
    // schedule and the maximum before the failure.
    const PaymentDialog dialog = [&](DayNumber, Amount, qint64) {
        if (TestsOnServer()) {
            ServerConnection::setStatementHook([](const QByteArray &sql) {
                // Only statements that update the installments' table fail; the counters, snapshot
                // and log entry are written before that point.
                if (sql.startsWith("UPDATE rate "))
                    throw StorageError(QStringLiteral("Legatura cu serverul s-a pierdut."));
            });
        } else {
            // In a data folder, moving the installments' file aside makes the table disappear.
            QFile::rename(rateFile, rateAside);
        }
        return std::optional<PaymentInput>(receipt(Amount(300), 57));
    };
    ScriptedFeedback feedback;

    QVERIFY_THROWS_EXCEPTION(StorageError,
                             (void)RecordPayment(data.state(), data.contract(), PenaltyRateTable(),
                                                 day("10.05.2016"), dialog, feedback));
    // The hook is cleared before the last payment, which has to update the installments' table
    // again.
    ServerConnection::setStatementHook({});
    // Puts the installments' file back so that the reads below and the next payment find it.
    if (!TestsOnServer())
        QVERIFY(QFile::rename(rateAside, rateFile));

    QVERIFY(sameInstallments(data.installments(), before));
    QVERIFY(data.paymentLines().isEmpty());
    QVERIFY(data.snapshots().isEmpty());
    QVERIFY(data.logTexts().isEmpty());
    // Both counters are as they were before the failed payment.
    QCOMPARE(settings.PeekCounter(QStringLiteral("NRCHIT")), QStringLiteral("12"));
    QCOMPARE(settings.PeekCounter(QStringLiteral("IDCHIT")), QStringLiteral("1"));

    // The next payment goes through whole.
    const PaymentDialog plain = [](DayNumber, Amount, qint64) {
        return std::optional<PaymentInput>(receipt(Amount(300), 58));
    };
    const qint64 id = RecordPayment(data.state(), data.contract(), PenaltyRateTable(),
                                    day("10.05.2016"), plain, feedback);
    // The payment after the failed one gets id 1, because the failure used up no id.
    QCOMPARE(id, 1);
    QCOMPARE(data.paymentLines().size(), 1);
    QCOMPARE(data.installments()[0].ACHITAT, 300);
}

void PaymentsTest::undoTwiceRestoresSchedule()
{
    PaymentsFixture data;
    data.setPenaltyRates({{day("01.07.2010"), 0, 2}, {day("01.01.2015"), 0, 1}});
    // The first installment carries 7 of kept penalty on top of what the rates accrue.
    data.setSchedule({{"31.03.2015", 1000, 0, 7}, {"31.03.2016", 1000}, {"31.03.2017", 1000}});
    const PenaltyRateTable rates = LoadPenaltyRates(data.dataDir());
    const QList<Installment> original = data.installments();
    ScriptedFeedback feedback;
    Cashier cashier;

    cashier.answer = receipt(Amount(700), 1);
    const qint64 first = RecordPayment(data.state(), data.contract(), rates, day("10.05.2016"),
                                       cashier.dialog(), feedback);
    const QList<Installment> afterFirst = data.installments();
    cashier.answer = receipt(Amount(900), 2);
    const qint64 second = RecordPayment(data.state(), data.contract(), rates, day("20.06.2016"),
                                        cashier.dialog(), feedback);
    QVERIFY(first > 0 && second > first);
    // LoadPayments gives one entry per recorded payment, whatever the number of payment lines.
    QCOMPARE(LoadPayments(data.dataDir(), data.contract().IDCON).size(), 2);

    // The confirmation text is built from the document type and the number of the payment being
    // deleted.
    feedback.answer(Answer::Yes, QStringLiteral("Stergem Chitanta nr.2 ?"));
    QVERIFY(DeleteLastPayment(data.state(), data.contract(), second, nullptr, feedback));
    // After the second payment is removed, the schedule matches the snapshot taken when the second
    // payment was recorded, that is, the state after the first.
    QVERIFY(sameInstallments(data.installments(), afterFirst));
    QCOMPARE(LoadPayments(data.dataDir(), data.contract().IDCON).size(), 1);

    feedback.answer(Answer::Yes, QStringLiteral("Stergem Chitanta nr.1 ?"));
    QVERIFY(DeleteLastPayment(data.state(), data.contract(), first, nullptr, feedback));
    QVERIFY(sameInstallments(data.installments(), original));
    QVERIFY(LoadPayments(data.dataDir(), data.contract().IDCON).isEmpty());
    QVERIFY(data.paymentLines().isEmpty());
    QVERIFY(data.snapshots().isEmpty());

    // The counters only grow.
    QCOMPARE(DataSettings(data.dataDir()).PeekCounter(QStringLiteral("IDCHIT")),
             QStringLiteral("3"));
    const QStringList log = data.logTexts();
    // Two payment entries followed by the two deletions, in the order they happened.
    QCOMPARE(log.size(), 4);
    QCOMPARE(log[2], QStringLiteral("Stergere Chitanta nr.2=900 lei, Popescu Ion Contr.112/"
                                    "02.03.2010."));
    QCOMPARE(log[3], QStringLiteral("Stergere Chitanta nr.1=700 lei, Popescu Ion Contr.112/"
                                    "02.03.2010."));
}

void PaymentsTest::onlyLastPaymentIsDeleted()
{
    PaymentsFixture data;
    data.setSchedule({{"01.03.2016", 1000}});
    ScriptedFeedback feedback;
    Cashier cashier;
    cashier.answer = receipt(Amount(100), 1);
    const qint64 first = RecordPayment(data.state(), data.contract(), PenaltyRateTable(),
                                       day("10.05.2016"), cashier.dialog(), feedback);
    cashier.answer = receipt(Amount(100), 2);
    QVERIFY(RecordPayment(data.state(), data.contract(), PenaltyRateTable(), day("11.05.2016"),
                          cashier.dialog(), feedback) > 0);
    const QList<Installment> before = data.installments();

    // The first payment is not the last one recorded, so it is refused with an error and nothing
    // changes.
    QVERIFY(!DeleteLastPayment(data.state(), data.contract(), first, nullptr, feedback));
    QCOMPARE(feedback.questions().size(), 1);
    QCOMPARE(feedback.questions()[0].heading, kDeletePaymentHeading);
    QCOMPARE(feedback.questions()[0].text, kOnlyLastPaymentText);
    QCOMPARE(feedback.questions()[0].kind, MessageKind::Error);
    QVERIFY(sameInstallments(data.installments(), before));
    QCOMPARE(data.paymentLines().size(), 2);
    QCOMPARE(data.snapshots().size(), 2);
    QCOMPARE(data.logTexts().size(), 2);
}

void PaymentsTest::deletionAnswersAndEmptyList()
{
    PaymentsFixture data;
    data.setSchedule({{"01.03.2016", 1000}});
    ScriptedFeedback feedback;
    QObject button;
    button.setObjectName(QStringLiteral("StergeBtn"));

    // Id 0 means no payment is chosen. The problem is reported against the button that was passed
    // in.
    QVERIFY(!DeleteLastPayment(data.state(), data.contract(), 0, &button, feedback));
    QCOMPARE(feedback.problems().size(), 1);
    QCOMPARE(feedback.problems()[0].text, kNothingToDeletePaymentText);
    QCOMPARE(feedback.problems()[0].control.data(), &button);

    Cashier cashier;
    cashier.answer = receipt(Amount(100), 9, QStringLiteral("Nota contabila"));
    const qint64 id = RecordPayment(data.state(), data.contract(), PenaltyRateTable(),
                                    day("10.05.2016"), cashier.dialog(), feedback);
    const QList<Installment> before = data.installments();
    // The clerk answers No to the confirmation, so the payment and its log entry stay.
    feedback.answer(Answer::No, QStringLiteral("Stergem Nota contabila nr.9 ?"));
    QVERIFY(!DeleteLastPayment(data.state(), data.contract(), id, &button, feedback));
    QCOMPARE(feedback.questions().last().kind, MessageKind::Confirmation);
    // The confirmation offers Yes and No, with No as the default.
    QCOMPARE(feedback.questions().last().buttons,
             Feedback::Yes | Feedback::No | Feedback::DefaultNo);
    QVERIFY(sameInstallments(data.installments(), before));
    QCOMPARE(data.paymentLines().size(), 1);
    QCOMPARE(data.logTexts().size(), 1);
}

void PaymentsTest::deletionWithoutSnapshotKeepsSchedule()
{
    PaymentsFixture data;
    data.setSchedule({{"01.03.2016", 1000}});
    ScriptedFeedback feedback;
    Cashier cashier;
    cashier.answer = receipt(Amount(100));
    const qint64 id = RecordPayment(data.state(), data.contract(), PenaltyRateTable(),
                                    day("10.05.2016"), cashier.dialog(), feedback);
    // With the snapshots removed, deletion has nothing to restore from. It throws StorageError and
    // leaves the schedule, the payment lines and the log as they were.
    Table<RateSnapshot>(data.dataDir()).remove({});
    const QList<Installment> before = data.installments();

    feedback.answer(Answer::Yes);
    QVERIFY_THROWS_EXCEPTION(StorageError, (void)DeleteLastPayment(data.state(), data.contract(),
                                                                   id, nullptr, feedback));
    QVERIFY(sameInstallments(data.installments(), before));
    QCOMPARE(data.paymentLines().size(), 1);
    QCOMPARE(data.logTexts().size(), 1);
}

// The restored schedule follows the inflation table as it stands now.
void PaymentsTest::deletionIndexesAgain()
{
    PaymentsFixture data;
    data.setSchedule({{"15.12.2015", 1000}, {"15.12.2016", 1000}});
    ScriptedFeedback feedback;
    Cashier cashier;
    cashier.answer = receipt(Amount(100));
    const qint64 id = RecordPayment(data.state(), data.contract(), PenaltyRateTable(),
                                    day("10.05.2016"), cashier.dialog(), feedback);
    // Inflation of 10 from 01.01.2016 is added after the payment. The restore takes it into
    // account: the installment imposed on 15.12.2015 stays 1000, and the later one becomes 1100.
    Table<InflationRate>(data.dataDir()).insert(InflationRate{1, day("01.01.2016"), 10});

    feedback.answer(Answer::Yes);
    QVERIFY(DeleteLastPayment(data.state(), data.contract(), id, nullptr, feedback));
    const QList<Installment> after = data.installments();
    QCOMPARE(after[0].RATACALC, 1000);
    QCOMPARE(after[1].RATACALC, 1100);
    // The 100 paid is undone, so the first installment is unpaid again.
    QCOMPARE(after[0].ACHITAT, 0);
}

void PaymentsTest::paymentsListGroupsAndFilters()
{
    PaymentsFixture data;
    const qint64 contract = data.contract().IDCON;
    const DayNumber when = day("10.05.2016");
    // Each line is {IDCHIT, IDCON, IDRATA, DOCJUS, DATACHIT, NRCHIT, SUMA, PENAL}. Two lines share
    // IDCHIT 5, one line belongs to another contract, and two lines have the DOCJUS "0ld" or an
    // empty one.
    Table<PaymentLine>(data.dataDir())
        .insert(QList<PaymentLine>{
            {5, contract, 101, QStringLiteral("Chitanta"), when, 40, Amount(100), Amount(10)},
            {3, contract, 101, QStringLiteral("Ordin de plata"), when, 41, Amount(50), Amount(0)},
            {5, contract, 102, QStringLiteral("Chitanta"), when, 40, Amount(200), Amount(5)},
            {4, contract + 1, 101, QStringLiteral("Chitanta"), when, 42, Amount(70), Amount(0)},
            {6, contract, 103, QStringLiteral("0ld"), when, 43, Amount(70), Amount(0)},
            {7, contract, 103, QString(), when, 44, Amount(70), Amount(0)},
        });
    const QList<PaymentSummary> payments = LoadPayments(data.dataDir(), contract);
    // The other contract's line and the lines with DOCJUS "0ld" or empty are left out, so two
    // payments remain.
    QCOMPARE(payments.size(), 2);
    // Payments are ordered by IDCHIT, so payment 3 comes before payment 5.
    QCOMPARE(payments[0].IDCHIT, 3);
    QCOMPARE(payments[0].TOTAL(), 50);
    QCOMPARE(payments[1].IDCHIT, 5);
    // The two lines of payment 5 are summed: 100 + 200 = 300 and 10 + 5 = 15.
    QCOMPARE(payments[1].SUMA, 300);
    QCOMPARE(payments[1].PENAL, 15);
    QCOMPARE(payments[1].TOTAL(), 315);
    QCOMPARE(payments[1].NRCHIT, 40);
}

// What the details window shows on 10.05.2016: only installments imposed by then.
void PaymentsTest::detailsTotalsOnFixedDay()
{
    PaymentsFixture data;
    data.setPenaltyRates({{day("01.07.2010"), 0, 2}, {day("01.01.2015"), 0, 1}});
    // The schedule is not in date order. NRRATA follows list order, so installment 2 is the one
    // imposed on 31.03.2015.
    data.setSchedule(
        {{"31.03.2016", 1000, 0, 3}, {"31.03.2015", 500, 200, 0}, {"31.03.2017", 900}});
    // StopPen stops accrual on 30.04.2016 for the lines loaded below.
    data.contract().StopPen = day("30.04.2016");
    const PenaltyRateTable rates = LoadPenaltyRates(data.dataDir());
    const DayNumber asOf = day("10.05.2016");

    const QList<InstallmentLine> shown = LoadInstallmentLines(
        data.dataDir(), data.contract().IDCON, rates, asOf, data.contract().StopPen, asOf);
    // The installment imposed on 31.03.2017 is after asOf and is not shown.
    QCOMPARE(shown.size(), 2);
    QCOMPARE(shown[0].row.NRRATA, 1);
    // Stopped on 30.04.2016: one month at 1 % on 1000, plus the 3 kept.
    QCOMPARE(shown[0].figures.PENALCUR, 10);
    QCOMPARE(shown[0].figures.PENALTOT, 13);
    // 300 from 31.03.2015 to 30.04.2016: 13 months at 1 %.
    QCOMPARE(shown[1].figures.RESTANTA, 300);
    QCOMPARE(shown[1].figures.PENALCUR, 39);
    const InstallmentTotals totals = TotalsOf(shown);
    // 1000 + 300 of remainder and 13 + 39 = 52 of penalties, so there is 1352 to pay.
    QCOMPARE(totals.remainder, 1300);
    QCOMPARE(totals.penalties, 52);
    QCOMPARE(totals.toPay(), 1352);

    // On 01.01.2015 no installment has been imposed yet, so the list is empty.
    QVERIFY(LoadInstallmentLines(data.dataDir(), data.contract().IDCON, rates, day("01.01.2015"),
                                 data.contract().StopPen, day("01.01.2015"))
                .isEmpty());
}

// Runs the tests without a GUI. The moc include that follows is needed because the Q_OBJECT class
// is declared in this cpp file.
QTEST_GUILESS_MAIN(PaymentsTest)
#include "payments_test.moc"
