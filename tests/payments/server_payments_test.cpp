// Payments on a database server under stress: two workstations paying one contract at the
// same moment, and the connection dropping in the middle of a payment. Runs on the test
// cluster only; it stops and starts the cluster, so CTest runs it alone.

#include "payments/details_window.h"
#include "payments/payment_dialog.h"
#include "payments/payments.h"
#include "payments/payments_module.h"
#include "payments_fixture.h"
#include "scripted_feedback.h"
#include "startup/startup_steps.h"
#include "storage/data_source.h"
#include "storage/server/server_connection.h"
#include "storage/server/server_schema.h"
#include "storage/settings.h"
#include "test_data_source.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QProcess>
#include <QPushButton>
#include <QSet>
#include <QTimer>

#include <memory>

namespace {

const QString kShippedTemplate =
    QStringLiteral(TARVELO_TEMPLATES) + QStringLiteral("/ModelChitanta.rtf");
const char *const kToday = "10.05.2016";
constexpr qint64 kContractId = 7;

// A contract on its own schema of the cluster, a fixed clock, and the program's Data folder
// beside it for the receipt's template.
class ServerPayments
{
public:
    ServerPayments()
        : m_clock(QDateTime(
              QDate::fromString(QString::fromLatin1(kToday), QStringLiteral("dd.MM.yyyy")),
              QTime(9, 30)))
    {
        m_state.places.programDir = m_dir.path();
        m_state.places.machineDir = m_dir.path() + QStringLiteral("/Machine");
        m_state.places.nonNetworkDataDir = m_dir.path() + QStringLiteral("/Data");
        m_state.places.dataDir = TestDataSource(m_state.places.nonNetworkDataDir);
        m_state.userIdentity = QStringLiteral("casier");
        QDir().mkpath(m_state.places.machineDir);
        EnsureServerSchema(source().text());
        CreateMissingTables(source());
        // Penalties are only what the installments keep, so every figure is the test's own.
        Table<PenaltyRate>(source()).remove({});
        Table<InflationRate>(source()).remove({});
        Table<LogEntry>(source()).remove({});

        m_contract.IDCON = kContractId;
        m_contract.NRCON = 112;
        m_contract.DATACON = day("02.03.2010");
        m_contract.NRRATE = 10;
        m_contract.NUME = QStringLiteral("Popescu Ion");
        m_contract.LOC = QStringLiteral("Barcanesti");
        Table<Contract>(source()).insert(m_contract);
    }

    const DataSource &source() const { return m_state.places.dataDir; }
    ProgramState &state() { return m_state; }
    const Contract &contract() const { return m_contract; }

    // Installments 1, 2, ... of the contract, IDRATA 100 + NRRATA.
    void setSchedule(const QList<Due> &schedule) const
    {
        QList<Installment> rows;
        qint64 number = 0;
        for (const Due &due : schedule) {
            Installment row;
            row.IDCON = m_contract.IDCON;
            row.NRRATA = ++number;
            row.IDRATA = 100 + number;
            row.DATARATA = day(due.imposed);
            row.DATAPEN = row.DATARATA;
            row.ULTIMA = row.DATAPEN;
            row.RATAINI = Amount(due.value);
            row.RATACALC = Amount(due.value);
            row.ACHITAT = Amount(due.paid);
            row.PENALREST = Amount(due.penaltyKept);
            rows.append(row);
        }
        Table<Installment>(source()).insert(rows);
    }

    QList<Installment> installments() const
    {
        return Table<Installment>(source()).select(
            {}, [](const Installment &a, const Installment &b) { return a.NRRATA < b.NRRATA; });
    }
    QList<PaymentLine> paymentLines() const { return Table<PaymentLine>(source()).select(); }
    QList<RateSnapshot> snapshots() const { return Table<RateSnapshot>(source()).select(); }
    QStringList logTexts() const
    {
        QStringList texts;
        for (const LogEntry &entry : Table<LogEntry>(source()).select())
            texts.append(entry.ACTIUNE);
        return texts;
    }

private:
    QTemporaryDir m_dir;
    FixedClock m_clock;
    ProgramState m_state{m_clock};
    Contract m_contract;
};

// Starts one worker per amount on the same contract, waits until every one is set up,
// releases them together and waits for them to end. Gives each worker's payment ids in the
// order it recorded them, or nothing when one of them failed.
QList<QList<qint64>> runWorkers(const QString &source, const QList<qint64> &amounts, int count)
{
    std::vector<std::unique_ptr<QProcess>> workers;
    for (const qint64 amount : amounts) {
        workers.push_back(std::make_unique<QProcess>());
        workers.back()->start(QStringLiteral(PAYMENT_WORKER),
                              {source, QString::number(kContractId), QString::number(count),
                               QString::number(amount), QString::fromLatin1(kToday)});
    }
    for (const auto &worker : workers) {
        while (!worker->canReadLine()) {
            if (!worker->waitForReadyRead(60000)) {
                qWarning() << "worker not ready:" << worker->readAllStandardError();
                return {};
            }
        }
        if (worker->readLine() != "ready\n")
            return {};
    }
    // Without an event loop a write stays in QProcess's buffer until we wait on it; waiting for
    // the first worker to finish would hold the second one back the whole time.
    for (const auto &worker : workers)
        worker->write("g");
    for (const auto &worker : workers) {
        if (!worker->waitForBytesWritten(60000))
            return {};
        worker->closeWriteChannel();
    }
    QList<QList<qint64>> ids;
    for (const auto &worker : workers) {
        if (!worker->waitForFinished(300000) || worker->exitStatus() != QProcess::NormalExit ||
            worker->exitCode() != 0) {
            qWarning() << "worker failed:" << worker->readAllStandardError();
            return {};
        }
        QList<qint64> recorded;
        for (const QByteArray &line : worker->readAllStandardOutput().split('\n'))
            if (!line.isEmpty())
                recorded.append(line.toLongLong());
        ids.append(recorded);
    }
    return ids;
}

// How each installment stands: IDRATA to its ACHITAT and PENALREST.
using Standing = QMap<qint64, std::pair<Amount, Amount>>;

template <class Row> Standing standingOf(const QList<Row> &rows)
{
    Standing standing;
    for (const Row &row : rows)
        standing.insert(row.IDRATA, {row.ACHITAT, row.PENALREST});
    return standing;
}

// How `rows` stand once `lines` are applied to them: each line's SUMA paid into its
// installment and its PENAL taken off the penalties kept.
Standing standingAfter(const QList<Installment> &rows, const QList<PaymentLine> &lines)
{
    Standing standing = standingOf(rows);
    for (const PaymentLine &line : lines) {
        standing[line.IDRATA].first += line.SUMA;
        standing[line.IDRATA].second -= line.PENAL;
    }
    return standing;
}

// The counters and every other setting, to see that a failed payment left them as they were.
QStringList settingsOf(const QString &source)
{
    QStringList texts;
    for (const SettingEntry &entry : DataSettings(DataSource::fromText(source)).entries())
        texts.append(entry.section + QLatin1Char('/') + entry.key + QLatin1Char('=') + entry.value);
    return texts;
}

QString lostConnectionText(const QString &source)
{
    return QStringLiteral("Legatura cu serverul de baze de date %1 s-a pierdut; ce era in curs "
                          "nu a fost salvat.")
        .arg(ServerDisplayName(source));
}

// Ends the test connection's server process from a connection of its own, and waits until it
// is gone, as a network cut or an administrator would.
bool terminateBackend(qint64 pid)
{
    const ServerResult ended =
        ServerConnection::forSource(TestServerUri(QStringLiteral("postgres")))
            .exec("SELECT pg_terminate_backend($1::int, 30000)", {QByteArray::number(pid)});
    return ended.text(0, 0) == QStringLiteral("t");
}

} // namespace

class ServerPaymentsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanup();

    void twoWorkstationsPayingOneContractLoseNothing();
    void paymentMadeWhileDialogOpenCounts_data();
    void paymentMadeWhileDialogOpenCounts();
    void droppedConnectionSavesNothingOfThePayment_data();
    void droppedConnectionSavesNothingOfThePayment();
};

void ServerPaymentsTest::initTestCase()
{
    if (!TestsOnServer())
        QFAIL("runs on the test cluster only: ctest -R payments_server");
}

void ServerPaymentsTest::cleanup()
{
    ServerConnection::setStatementHook({});
}

void ServerPaymentsTest::twoWorkstationsPayingOneContractLoseNothing()
{
    constexpr int kPerWorker = 25;
    const QList<qint64> amounts = {3, 5};
    ServerPayments data;
    // The first installment is overdue with penalties kept, the others fall due later: the
    // small payments clear the penalties, then fill the installments one after another.
    QList<Due> schedule = {{"31.01.2016", 40, 0, 7}};
    for (const char *imposed :
         {"31.05.2016", "30.06.2016", "31.07.2016", "31.08.2016", "30.09.2016", "31.10.2016",
          "30.11.2016", "31.12.2016", "31.01.2017"})
        schedule.append({imposed, 40});
    data.setSchedule(schedule);
    const QList<Installment> before = data.installments();
    const qint64 firstNumber = 301;
    DataSettings(data.source()).SetCounter(QStringLiteral("NRCHIT"), QString::number(firstNumber));

    const QList<QList<qint64>> recorded = runWorkers(data.source().text(), amounts, kPerWorker);
    QCOMPARE(recorded.size(), amounts.size());

    // Every payment id once, the counter just past the highest, and the ids of both workers
    // taking turns: the payments really overlapped.
    const int total = kPerWorker * int(amounts.size());
    QMap<qint64, int> worker;
    for (int w = 0; w < recorded.size(); ++w) {
        QCOMPARE(recorded[w].size(), kPerWorker);
        for (const qint64 id : recorded[w]) {
            QVERIFY2(!worker.contains(id), qPrintable(QStringLiteral("id %1 twice").arg(id)));
            worker.insert(id, w);
        }
    }
    QCOMPARE(worker.firstKey(), qint64(1));
    QCOMPARE(worker.lastKey(), qint64(total));
    QCOMPARE(DataSettings(data.source()).PeekCounter(QStringLiteral("IDCHIT")),
             QString::number(total + 1));
    int turns = 0;
    for (auto it = std::next(worker.cbegin()); it != worker.cend(); ++it)
        turns += it.value() != std::prev(it).value();
    qInfo("payments switched workstation %d times", turns);
    QVERIFY2(turns >= 5, qPrintable(QString::number(turns)));

    // Each payment as its worker made it: its amount, a document number of its own (the
    // workers took every proposal), the number counter past the last, and its log entry.
    const QList<PaymentSummary> payments = LoadPayments(data.source(), kContractId);
    QCOMPARE(payments.size(), total);
    QSet<qint64> numbers;
    QStringList expectedLog;
    for (const PaymentSummary &payment : payments) {
        QCOMPARE(payment.TOTAL(), Amount(amounts[worker.value(payment.IDCHIT)]));
        numbers.insert(payment.NRCHIT);
        expectedLog.append(PaymentLogText(data.contract().NUME,
                                          {payment.DOCJUS, payment.NRCHIT, payment.TOTAL()},
                                          payment.DATACHIT));
    }
    QCOMPARE(numbers.size(), total);
    for (qint64 number = firstNumber; number < firstNumber + total; ++number)
        QVERIFY2(numbers.contains(number), qPrintable(QString::number(number)));
    QCOMPARE(DataSettings(data.source()).PeekCounter(QStringLiteral("NRCHIT")),
             QString::number(firstNumber + total));
    QStringList log = data.logTexts();
    log.sort();
    expectedLog.sort();
    QCOMPARE(log, expectedLog);

    // Each payment's snapshot is the schedule as the payments before it left it, so undoing
    // the last one gives back exactly what the others paid.
    const QList<PaymentLine> lines = data.paymentLines();
    const QList<RateSnapshot> snapshots = data.snapshots();
    for (qint64 id = 1; id <= total; ++id) {
        QList<RateSnapshot> snapshot;
        for (const RateSnapshot &row : snapshots)
            if (row.IDCHIT == id)
                snapshot.append(row);
        QCOMPARE(snapshot.size(), before.size());
        QList<PaymentLine> earlier;
        for (const PaymentLine &line : lines)
            if (line.IDCHIT < id)
                earlier.append(line);
        QVERIFY2(standingOf(snapshot) == standingAfter(before, earlier),
                 qPrintable(QStringLiteral("snapshot of payment %1").arg(id)));
    }

    // ACHITAT holds what the lines gave each installment, and the schedule stands as one
    // payment of the whole sum would have left it: penalties first, installments in order,
    // none paid beyond its value.
    const QList<Installment> after = data.installments();
    QVERIFY(standingOf(after) == standingAfter(before, lines));
    Amount sum;
    for (const qint64 amount : amounts)
        sum += Amount(amount * kPerWorker);
    const PenaltyRateTable rates = LoadPenaltyRates(data.source());
    QList<InstallmentLine> owed;
    for (const Installment &row : before)
        owed.append({row, InstallmentFigures(rates, row, day(kToday), data.contract().StopPen)});
    Standing expected = standingOf(before);
    for (const Allocation &part : AllocatePayment(owed, sum)) {
        expected[part.IDRATA].first += part.SUMA;
        expected[part.IDRATA].second = part.newPENALREST;
    }
    QVERIFY(standingOf(after) == expected);
}

void ServerPaymentsTest::paymentMadeWhileDialogOpenCounts_data()
{
    QTest::addColumn<qint64>("amount");
    QTest::addColumn<qint64>("otherAmount");
    QTest::addColumn<bool>("keepsProposal");
    QTest::addColumn<QString>("refusal");

    // 300 owed in all: 30 of penalties and 270 left of the first installment.
    QTest::newRow("proposal kept, next number") << qint64(100) << qint64(50) << true << QString();
    QTest::newRow("number typed stays") << qint64(100) << qint64(50) << false << QString();
    QTest::newRow("more than is left now")
        << qint64(200) << qint64(150) << true
        << QStringLiteral("Suma incasata nu poate fi mai mare de 150!");
}

// Another workstation records a payment of the same contract while the clerk's dialog is
// open: the clerk's payment is allocated over what is left after it, its snapshot holds that
// other payment, and a number proposed to both goes to one of them only.
void ServerPaymentsTest::paymentMadeWhileDialogOpenCounts()
{
    QFETCH(qint64, amount);
    QFETCH(qint64, otherAmount);
    QFETCH(bool, keepsProposal);
    QFETCH(QString, refusal);
    ServerPayments data;
    data.setSchedule({{"31.03.2015", 500, 230, 30}, {"31.03.2017", 0}});
    DataSettings(data.source()).SetCounter(QStringLiteral("NRCHIT"), QStringLiteral("58"));
    const PenaltyRateTable rates = LoadPenaltyRates(data.source());
    ScriptedFeedback feedback;
    const auto receipt = [](qint64 number, qint64 lei) {
        return std::optional<PaymentInput>(
            PaymentInput{QStringLiteral("Chitanta"), number, Amount(lei)});
    };
    qint64 otherPayment = 0;
    const PaymentDialog clerk = [&](DayNumber, Amount maximum, qint64 proposed) {
        [&] { QCOMPARE(maximum, Amount(300)); }();
        otherPayment = RecordPayment(
            data.state(), data.contract(), rates, day(kToday),
            [&](DayNumber, Amount, qint64 offered) { return receipt(offered, otherAmount); },
            feedback);
        return receipt(keepsProposal ? proposed : 70, amount);
    };
    const qint64 paid =
        RecordPayment(data.state(), data.contract(), rates, day(kToday), clerk, feedback);
    QCOMPARE(otherPayment, qint64(1));
    const QList<PaymentSummary> payments = LoadPayments(data.source(), kContractId);
    const QList<Installment> after = data.installments();
    if (!refusal.isEmpty()) {
        QCOMPARE(paid, qint64(0));
        QCOMPARE(feedback.questions().size(), 1);
        QCOMPARE(feedback.questions()[0].text, refusal);
        QCOMPARE(payments.size(), 1);
        QCOMPARE(data.snapshots().size(), 2);
        QCOMPARE(data.logTexts().size(), 1);
        QCOMPARE(DataSettings(data.source()).PeekCounter(QStringLiteral("IDCHIT")),
                 QStringLiteral("2"));
        QCOMPARE(DataSettings(data.source()).PeekCounter(QStringLiteral("NRCHIT")),
                 QStringLiteral("59"));
        QCOMPARE(after[0].ACHITAT, Amount(230 + otherAmount - 30));
        return;
    }
    QCOMPARE(paid, qint64(2));
    QVERIFY(feedback.questions().isEmpty());
    QCOMPARE(payments.size(), 2);
    QCOMPARE(payments[0].NRCHIT, qint64(58));
    QCOMPARE(payments[1].NRCHIT, keepsProposal ? qint64(59) : qint64(70));
    QCOMPARE(DataSettings(data.source()).PeekCounter(QStringLiteral("NRCHIT")),
             keepsProposal ? QStringLiteral("60") : QStringLiteral("71"));
    // The other payment cleared the penalties; the clerk's goes to the installment alone.
    QCOMPARE(payments[1].PENAL, Amount(0));
    QCOMPARE(payments[1].SUMA, Amount(amount));
    QCOMPARE(after[0].ACHITAT, Amount(230 + otherAmount - 30 + amount));
    QCOMPARE(after[0].PENALREST, Amount(0));
    for (const RateSnapshot &row : data.snapshots())
        if (row.IDCHIT == paid && row.NRRATA == 1)
            QCOMPARE(row.ACHITAT, Amount(230 + otherAmount - 30));
    QVERIFY(data.logTexts().last().contains(QStringLiteral(" nr.%1/").arg(payments[1].NRCHIT)));
}

void ServerPaymentsTest::droppedConnectionSavesNothingOfThePayment_data()
{
    QTest::addColumn<bool>("stopServer");
    QTest::newRow("server stopped") << true;
    QTest::newRow("connection ended by the server") << false;
}

// The clerk pays in the details window; the line drops when the payment reaches the
// installments, after its counters, snapshot and log entry went out.
void ServerPaymentsTest::droppedConnectionSavesNothingOfThePayment()
{
    QFETCH(bool, stopServer);
    ServerPayments data;
    QFile::copy(kShippedTemplate,
                data.state().places.dataFilesDir() + QStringLiteral("/ModelChitanta.rtf"));
    DataSettings(data.source())
        .WriteDataSetting(kConstSection, QStringLiteral("EDITAT_CHITANTA"), QStringLiteral("DA"));
    DataSettings(data.source()).SetCounter(QStringLiteral("NRCHIT"), QStringLiteral("58"));
    data.setSchedule({{"31.03.2015", 500, 200, 30}, {"31.03.2016", 1000}, {"31.03.2017", 900}});
    ScriptedFeedback feedback;
    PaymentsModule module(data.state(), feedback);
    TDetaliiF &details = module.detailsWindow();
    QStringList opened;
    details.setDocumentOpener([&](const QString &path) { opened.append(path); });
    details.loadContract(data.contract());
    const auto pay = [&](const QString &amount) {
        QTimer::singleShot(0, [&module, amount] {
            module.paymentDialog().DocJus()->setCurrentText(QStringLiteral("Chitanta"));
            module.paymentDialog().Total()->setText(amount);
            module.paymentDialog().saveButton()->click();
        });
        details.addButton()->click();
    };

    const QList<Installment> before = data.installments();
    const QStringList settingsBefore = settingsOf(data.source().text());
    const qint64 backend = ServerConnection::forSource(data.source().text())
                               .exec("SELECT pg_backend_pid()")
                               .text(0, 0)
                               .toLongLong();
    QStringList sent;
    bool dropped = false;
    bool ended = false;
    ServerConnection::setStatementHook([&](const QByteArray &sql) {
        if (dropped)
            return;
        sent.append(QString::fromUtf8(sql.left(40)));
        if (!sql.startsWith("UPDATE rate "))
            return;
        dropped = true;
        if (stopServer)
            StopTestServer();
        else
            ended = terminateBackend(backend);
    });
    pay(QStringLiteral("600"));
    ServerConnection::setStatementHook({});
    QVERIFY(dropped);
    QVERIFY(stopServer || ended);
    // The drop came after the payment had sent its snapshot and its log entry.
    const QString before_drop = sent.join(QLatin1Char('\n'));
    QVERIFY2(before_drop.contains(QLatin1String(" undorate ")), qPrintable(before_drop));
    QVERIFY2(before_drop.contains(QLatin1String(" log ")), qPrintable(before_drop));

    // The clerk is told the payment was not saved. With the server down, the lists the window
    // reads again afterwards cannot be had either, and that is said too.
    QVERIFY(!feedback.questions().isEmpty());
    const ScriptedFeedback::Question &told = feedback.questions().first();
    QCOMPARE(told.heading, QStringLiteral("Eroare"));
    QCOMPARE(told.kind, MessageKind::Error);
    QCOMPARE(told.text, lostConnectionText(data.source().text()));
    if (stopServer) {
        QCOMPARE(feedback.questions().size(), 2);
        QVERIFY2(feedback.questions()[1].text.contains(QStringLiteral("nu raspunde")),
                 qPrintable(feedback.questions()[1].text));
        StartTestServer();
    } else {
        QCOMPARE(feedback.questions().size(), 1);
        QCOMPARE(details.TotalDePlataL()->text(), QStringLiteral("1330"));
    }
    QVERIFY(opened.isEmpty());

    // Nothing of the payment is there once the server is back.
    QVERIFY(sameInstallments(data.installments(), before));
    QVERIFY(data.paymentLines().isEmpty());
    QVERIFY(data.snapshots().isEmpty());
    QVERIFY(data.logTexts().isEmpty());
    QCOMPARE(settingsOf(data.source().text()), settingsBefore);

    // The next payment connects again and is recorded whole, under the ids the lost one did
    // not keep.
    pay(QStringLiteral("600"));
    QCOMPARE(feedback.questions().size(), stopServer ? 2 : 1);
    QCOMPARE(opened.size(), 1);
    const QList<PaymentSummary> payments = LoadPayments(data.source(), kContractId);
    QCOMPARE(payments.size(), 1);
    QCOMPARE(payments[0].IDCHIT, qint64(1));
    QCOMPARE(payments[0].NRCHIT, qint64(58));
    QCOMPARE(payments[0].TOTAL(), Amount(600));
    QCOMPARE(data.snapshots().size(), before.size());
    QCOMPARE(data.logTexts().size(), 1);
    // 30 of penalties and 300 clear the first installment, 270 go to the second.
    const QList<Installment> after = data.installments();
    QCOMPARE(after[0].ACHITAT, Amount(500));
    QCOMPARE(after[0].PENALREST, Amount(0));
    QCOMPARE(after[1].ACHITAT, Amount(270));
    QCOMPARE(details.TotalDePlataL()->text(), QStringLiteral("730"));
}

QTEST_MAIN(ServerPaymentsTest)
#include "server_payments_test.moc"
