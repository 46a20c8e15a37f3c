#include "admin/integrity_check.h"
#include "contracts/contract_operations.h"
#include "local_state.h"
#include "scripted_feedback.h"
#include "small_council.h"
#include "startup/program_state.h"
#include "startup/startup_steps.h"
#include "storage/change_log.h"
#include "storage/tables.h"

#include <QTemporaryDir>
#include <QTest>

// A contract's work of several tables in a data folder, cut off half way as a killed process
// cuts it: the journal it leaves names the contract, and the next start finishes the work so
// that the contract holds its whole schedule, or is gone with nothing of it left behind.

namespace {

// Stands for the process being killed: thrown where the work shows its progress, that is when
// the contract's installments are indexed, the last step of an addition or a change.
struct Killed
{
};

class KillingFeedback final : public ScriptedFeedback
{
public:
    void showProgress(const QString &text) override
    {
        if (m_armed)
            throw Killed();
        ScriptedFeedback::showProgress(text);
    }
    void arm(bool armed) { m_armed = armed; }

private:
    bool m_armed = false;
};

ContractForm formFor(const QString &number, const QString &years)
{
    ContractForm form = NewContractForm(QDate(2024, 3, 15), 12);
    form.number = number;
    form.duration = years;
    form.firstInstallmentDate = QDate(2024, 6, 15);
    form.penaltyStart = QDate(2024, 7, 15);
    form.name = QStringLiteral("POPESCU ION");
    form.locality = QStringLiteral("DEJ");
    form.value = QStringLiteral("1000");
    return form;
}

qsizetype installmentsOf(const QString &data, qint64 contract)
{
    return Table<Installment>(DataSource::fromText(data))
        .selectByKey(&Installment::IDCON, contract)
        .size();
}

bool logHolds(const QString &data, const QString &start)
{
    for (const LogEntry &entry : Table<LogEntry>(DataSource::fromText(data)).select())
        if (entry.ACTIUNE.startsWith(start))
            return true;
    return false;
}

QStringList findingTexts(const QString &data)
{
    QStringList texts;
    for (const IntegrityFinding &finding : CheckDataIntegrity(DataSource::fromText(data)))
        texts.append(finding.text);
    return texts;
}

} // namespace

class ContractRecoveryTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void finishedWorkLeavesNoJournal();
    void interruptedAdditionIsFinishedAtNextStart_data();
    void interruptedAdditionIsFinishedAtNextStart();
    void interruptedChangeGetsItsNewSchedule();
};

void ContractRecoveryTest::finishedWorkLeavesNoJournal()
{
    QTemporaryDir dir;
    const ProgramState state = LocalStateIn(dir.path());
    // Additions, payments and a deletion, each of them whole.
    MakeSmallCouncil(state);
    const QString &data = state.places.dataDir.text();
    QVERIFY(FindInterruptedContractWork(DataSource::fromText(data)).isEmpty());
    ScriptedFeedback feedback;
    QVERIFY(CompleteInterruptedContractWork(state, feedback).isEmpty());
    QCOMPARE(findingTexts(data), QStringList());
}

void ContractRecoveryTest::interruptedAdditionIsFinishedAtNextStart_data()
{
    QTest::addColumn<QString>("lost");     // what the kill left unwritten
    QTest::addColumn<QString>("said");     // how the start ends its line
    QTest::addColumn<int>("installments"); // the contract's installments afterwards
    QTest::addColumn<bool>("contractRemains");

    QTest::newRow("killed while indexing")
        << ""
        << "contractul era scris intreg si a fost reindexat." << 3 << true;
    QTest::newRow("killed before the schedule")
        << "schedule"
        << "contractul a fost completat cu 3 rate." << 3 << true;
    // Stray installments of the contract that was never written go too.
    QTest::newRow("killed before the contract's row")
        << "contract"
        << "contractul nu a fost scris; adaugati-l din nou." << 0 << false;
}

void ContractRecoveryTest::interruptedAdditionIsFinishedAtNextStart()
{
    QFETCH(QString, lost);
    QFETCH(QString, said);
    QFETCH(int, installments);
    QFETCH(bool, contractRemains);
    QTemporaryDir dir;
    const ProgramState state = LocalStateIn(dir.path());
    const QString &data = state.places.dataDir.text();
    CreateMissingTables(DataSource::fromText(data));

    KillingFeedback killing;
    killing.arm(true);
    QVERIFY_THROWS_EXCEPTION(
        Killed, AddContract(state, formFor(QStringLiteral("15"), QStringLiteral("3")), killing));
    const qint64 id = 1;
    if (lost == QLatin1String("schedule"))
        Table<Installment>(DataSource::fromText(data)).removeByKey(&Installment::IDCON, id);
    if (lost == QLatin1String("contract"))
        Table<Contract>(DataSource::fromText(data)).removeByKey(&Contract::IDCON, id);

    const QList<InterruptedContractWork> left =
        FindInterruptedContractWork(DataSource::fromText(data));
    QCOMPARE(left.size(), 1);
    QCOMPARE(left.first().contractId, id);
    QCOMPARE(left.first().text, QStringLiteral("Adaugarea contractului Nr.15 / 15.03.2024, "
                                               "POPESCU ION (IDCON 1) a fost intrerupta"));

    ScriptedFeedback feedback;
    const QStringList lines = CompleteInterruptedContractWork(state, feedback);
    QCOMPARE(lines, QStringList{QStringLiteral("Adaugarea contractului Nr.15 / 15.03.2024, POPESCU "
                                               "ION (IDCON 1) a fost intrerupta; ") +
                                said});
    QCOMPARE(installmentsOf(data, id), qsizetype(installments));
    QCOMPARE(Table<Contract>(DataSource::fromText(data)).selectByKey(&Contract::IDCON, id).size(),
             qsizetype(contractRemains ? 1 : 0));
    QVERIFY(logHolds(data, QStringLiteral("Completare Adaugare Contract Nr.15 / 15.03.2024")));
    QVERIFY(FindInterruptedContractWork(DataSource::fromText(data)).isEmpty());
    QCOMPARE(findingTexts(data), QStringList());
    // Indexed as a contract of the same terms added whole.
    if (contractRemains) {
        const qint64 whole =
            AddContract(state, formFor(QStringLiteral("16"), QStringLiteral("3")), feedback);
        QList<Amount> repaired;
        QList<Amount> added;
        for (const Installment &row :
             Table<Installment>(DataSource::fromText(data)).selectByKey(&Installment::IDCON, id))
            repaired.append(row.RATACALC);
        for (const Installment &row :
             Table<Installment>(DataSource::fromText(data)).selectByKey(&Installment::IDCON, whole))
            added.append(row.RATACALC);
        QCOMPARE(repaired, added);
    }
    // Finished once: the next start has nothing to say.
    QVERIFY(CompleteInterruptedContractWork(state, feedback).isEmpty());
}

void ContractRecoveryTest::interruptedChangeGetsItsNewSchedule()
{
    QTemporaryDir dir;
    const ProgramState state = LocalStateIn(dir.path());
    const QString &data = state.places.dataDir.text();
    CreateMissingTables(DataSource::fromText(data));
    KillingFeedback killing;
    const qint64 id =
        AddContract(state, formFor(QStringLiteral("15"), QStringLiteral("3")), killing);

    // Five years now; killed once the old installments were gone and before the new ones.
    killing.arm(true);
    QVERIFY_THROWS_EXCEPTION(
        Killed, static_cast<void>(ModifyContract(
                    state, id, formFor(QStringLiteral("15"), QStringLiteral("5")), killing)));
    Table<Installment>(DataSource::fromText(data)).removeByKey(&Installment::IDCON, id);
    QCOMPARE(findingTexts(data).filter(QStringLiteral("are 0 rate in loc de 5")).size(), 1);
    QCOMPARE(findingTexts(data).filter(QStringLiteral("Modificarea contractului")).size(), 1);

    ScriptedFeedback feedback;
    const QStringList lines = CompleteInterruptedContractWork(state, feedback);
    QCOMPARE(lines.size(), 1);
    QVERIFY2(lines.first().startsWith(QStringLiteral("Modificarea contractului Nr.15")),
             qPrintable(lines.first()));
    QVERIFY2(lines.first().endsWith(QStringLiteral("contractul a fost completat cu 5 rate.")),
             qPrintable(lines.first()));
    QCOMPARE(installmentsOf(data, id), qsizetype(5));
    QCOMPARE(findingTexts(data), QStringList());
}

QTEST_GUILESS_MAIN(ContractRecoveryTest)
#include "contract_recovery_test.moc"
