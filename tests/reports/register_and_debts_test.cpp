/*
 * Checks the payments register and the debts list. It covers which payment rows fall in a period
 * and document type, and how an installment splits on a given day into current, arrears and
 * penalties. It also checks the order and totals of the list and the XLS reports both fill from a
 * template. Tests call RegisterLines or DebtLines directly, or MakePaymentsRegister and
 * MakeDebtsList with a TExportXLSModel whose callback records the report path. Written workbooks
 * are read back with XlsWorkbook and, when soffice is installed, through LibreOffice so formulas
 * are computed; the debts tests also check progress feedback and leftover .dbf tables in the temp
 * folder.
 */
#include "amount_compare.h"
#include "libreoffice_convert.h"
#include "report_fixture.h"
#include "reports/debts_list.h"
#include "reports/payments_register.h"
#include "scripted_feedback.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

using F = ReportFixture;

// Working tables left in the temporary folder.
QStringList workingFiles(const ReportFixture &f)
{
    // Only *.dbf files count; an empty list means no working table was left behind.
    return QDir(f.state.places.tempFolder()).entryList({QStringLiteral("*.dbf")}, QDir::Files);
}

// `count` rows from `first` on of the report's one sheet, as LibreOffice computes and shows
// them.
QStringList rowsReadByLibreOffice(const QString &report, int first, int count)
{
    QTemporaryDir home;
    const QStringList lines = libreoffice::onlySheetRows(home.path(), report);
    return lines.size() >= first + count ? lines.mid(first, count) : lines;
}

// qFatal stops the run when the report is missing or unreadable, since every later check needs the
// workbook.
XlsWorkbook openReport(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("no report %s", qPrintable(path));
    QString error;
    auto book = XlsWorkbook::fromBytes(file.readAll(), &error);
    if (!book)
        qFatal("report %s: %s", qPrintable(path), qPrintable(error));
    return *book;
}

// Payments of March 2024 and around it, stored out of order.
void addPayments(const ReportFixture &f)
{
    const QString receipt = QStringLiteral("Chitanta");
    f.addPayment(6, 2, receipt, F::day(15, 3, 2024), 3, 90, 0);
    // Three rows of one receipt, number 5, on 01.03.2024, expected in the register as 500, 300,
    // 200.
    f.addPayment(1, 1, receipt, F::day(1, 3, 2024), 5, 500, 10);
    f.addPayment(1, 1, receipt, F::day(1, 3, 2024), 5, 300, 0);
    f.addPayment(1, 1, receipt, F::day(1, 3, 2024), 5, 200, 0);
    f.addPayment(2, 2, QStringLiteral("Ordin de plata"), F::day(15, 3, 2024), 2, 700, 4);
    // 29.02.2024 lies outside March and is caught only by the leap-day row.
    f.addPayment(3, 2, receipt, F::day(29, 2, 2024), 9, 100, 0);
    f.addPayment(4, 99, receipt, F::day(10, 3, 2024), 7, 100, 0); // its contract is gone
    // The last day of March: a period includes both its end days.
    f.addPayment(5, 1, QStringLiteral("Nota contabila"), F::day(31, 3, 2024), 1, 50, 0);
}

} // namespace

class RegisterAndDebtsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void registerLines_data();
    void registerLines();
    void registerReport();
    void missingTemplateIsReported();
    void installmentOnDay_data();
    void installmentOnDay();
    void onlyWhatIsOwed_data();
    void onlyWhatIsOwed();
    void debtsOrderedWithPenalties();
    void debtsWorkingTableRemovedOnError();
};

// Within a day the expected order is not the order the payments were added: on 15.03 number 2
// comes before number 3.
void RegisterAndDebtsTest::registerLines_data()
{
    QTest::addColumn<DayNumber>("first");
    QTest::addColumn<DayNumber>("last");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QList<qint64>>("numbers");
    QTest::addColumn<QList<qint64>>("sums");
    // Six March rows; February's payment and the one on a missing contract are absent.
    QTest::newRow("month, any type")
        << F::day(1, 3, 2024) << F::day(31, 3, 2024) << kAnyDocumentType
        << QList<qint64>{5, 5, 5, 2, 3, 1} << QList<qint64>{500, 300, 200, 700, 90, 50};
    // Only payments of exactly this type.
    QTest::newRow("one type only")
        << F::day(1, 3, 2024) << F::day(31, 3, 2024) << QStringLiteral("Ordin de plata")
        << QList<qint64>{2} << QList<qint64>{700};
    QTest::newRow("a single day") << F::day(15, 3, 2024) << F::day(15, 3, 2024) << kAnyDocumentType
                                  << QList<qint64>{2, 3} << QList<qint64>{700, 90};
    QTest::newRow("last day of February")
        << F::day(29, 2, 2024) << F::day(29, 2, 2024) << kAnyDocumentType << QList<qint64>{9}
        << QList<qint64>{100};
    QTest::newRow("nothing paid") << F::day(1, 1, 2024) << F::day(31, 1, 2024) << kAnyDocumentType
                                  << QList<qint64>{} << QList<qint64>{};
    // A type is a value compared whole, never part of an expression.
    QTest::newRow("odd type text")
        << F::day(1, 1, 2000) << F::day(1, 1, 2100) << QStringLiteral("' OR 1=1 --")
        << QList<qint64>{} << QList<qint64>{};
}

void RegisterAndDebtsTest::registerLines()
{
    QFETCH(DayNumber, first);
    QFETCH(DayNumber, last);
    QFETCH(QString, type);
    QFETCH(QList<qint64>, numbers);
    QFETCH(QList<qint64>, sums);
    ReportFixture f;
    f.addContract(1, QStringLiteral("Popescu Ion"), QStringLiteral("1800101123456"), "R1");
    f.addContract(2, QStringLiteral("Ionescu Ana"), QStringLiteral("2800202123456"), "R2");
    addPayments(f);
    const QList<RegisterLine> lines = RegisterLines(f.state.places.dataDir, first, last, type);
    QList<qint64> gotNumbers;
    QList<qint64> gotSums;
    for (const RegisterLine &l : lines) {
        gotNumbers << l.NRCHIT;
        gotSums << l.SUMA.value();
        // Only Popescu's CNP starts with 1 here, so each row must carry its own contract's holder.
        QCOMPARE(l.NUME, l.CNP.startsWith('1') ? QStringLiteral("Popescu Ion")
                                               : QStringLiteral("Ionescu Ana"));
    }
    QCOMPARE(gotNumbers, numbers);
    QCOMPARE(gotSums, sums);
}

// Popescu's CNP starts with 0 here, so the sheet must keep it as text.
void RegisterAndDebtsTest::registerReport()
{
    ReportFixture f;
    f.addContract(1, QStringLiteral("Popescu Ion"), QStringLiteral("0800101123456"), "R1");
    f.addContract(2, QStringLiteral("Ionescu Ana"), QStringLiteral("2800202123456"), "R2");
    addPayments(f);
    QStringList opened;
    // The callback records each report path handed to it.
    TExportXLSModel filler(QString(), [&](const QString &path) { opened << path; });
    ScriptedFeedback feedback;
    MakePaymentsRegister(f.state, filler, feedback, F::day(1, 3, 2024), F::day(31, 3, 2024),
                         kAnyDocumentType);
    // No message was raised for this data and template.
    QVERIFY(feedback.questions().isEmpty());
    QCOMPARE(opened.size(), 1);
    // The workbook is written as Rap0.xls in the temp folder.
    QCOMPARE(opened[0], f.state.places.tempFolder() + QStringLiteral("/Rap0.xls"));
    const XlsWorkbook book = openReport(opened[0]);
    // Cells are addressed from zero: row 2, column 4 holds the period line, the first row read
    // back at the end.
    QCOMPARE(book.cellText(2, 4), QStringLiteral("in perioada 01.03.2024 - 31.03.2024"));
    // Rows 7..12: one per payment row; the receipt spread over three installments gives three.
    for (int row = 6; row < 9; ++row) {
        QCOMPARE(book.cellText(row, 1), QStringLiteral("Popescu Ion"));
        QCOMPARE(book.cellText(row, 2), QStringLiteral("0800101123456"));
        QCOMPARE(book.cellText(row, 4), QStringLiteral("Chitanta"));
        QCOMPARE(book.cellNumber(row, 5), std::optional<double>(5));
        // The day is stored as the DayNumber's value; the sheet shows it as 01.03.2024.
        QCOMPARE(book.cellNumber(row, 6), std::optional<double>(F::day(1, 3, 2024).value()));
    }
    QCOMPARE(book.cellText(9, 4), QStringLiteral("Ordin de plata"));
    // Running number 6 in the last payment row, index 11.
    QCOMPARE(book.cellNumber(11, 0), std::optional<double>(6));
    // TOTAL sits right after the six rows, in the Numar column.
    QCOMPARE(book.cellText(12, 5), QStringLiteral("TOTAL"));

    if (libreoffice::program().isEmpty())
        QSKIP("LibreOffice (soffice) is not installed: the report was not read back");
    // The row formula and the totals as LibreOffice computes them.
    const QStringList expected{
        QStringLiteral(",,,,in perioada 01.03.2024 - 31.03.2024"),
        QString(),
        QStringLiteral("Nr.,Titular contract,CNP/CUI,ROL,Document,Numar,Din data,Rata,Penalitati,"
                       "Total"),
        QStringLiteral("crt."),
        QStringLiteral("1,Popescu Ion,0800101123456,R1,Chitanta,5,01.03.2024,500,10,510"),
        QStringLiteral("2,Popescu Ion,0800101123456,R1,Chitanta,5,01.03.2024,300,0,300"),
        QStringLiteral("3,Popescu Ion,0800101123456,R1,Chitanta,5,01.03.2024,200,0,200"),
        QStringLiteral("4,Ionescu Ana,2800202123456,R2,Ordin de plata,2,15.03.2024,700,4,704"),
        QStringLiteral("5,Ionescu Ana,2800202123456,R2,Chitanta,3,15.03.2024,90,0,90"),
        QStringLiteral("6,Popescu Ion,0800101123456,R1,Nota contabila,1,31.03.2024,50,0,50"),
        QStringLiteral(",,,,,TOTAL,,1840,14,1854")};
    // Reading from row index 2 takes the headings too; the sums add to 1840 and 14, 1854 in all.
    QCOMPARE(rowsReadByLibreOffice(opened[0], 2, int(expected.size())), expected);
}

// With Datorii.xls removed the debts list stops with one error message, shows no progress, and
// neither opens nor writes Rap0.xls.
void RegisterAndDebtsTest::missingTemplateIsReported()
{
    ReportFixture f;
    QVERIFY(QFile::remove(f.state.places.dataFilesDir() + QStringLiteral("/Datorii.xls")));
    QStringList opened;
    TExportXLSModel filler(QString(), [&](const QString &path) { opened << path; });
    ScriptedFeedback feedback;
    MakeDebtsList(f.state, filler, feedback);
    QVERIFY(opened.isEmpty());
    QCOMPARE(feedback.questions().size(), 1);
    QCOMPARE(feedback.questions()[0].kind, MessageKind::Error);
    QVERIFY(
        feedback.questions()[0].text.startsWith(QStringLiteral("Raportul nu poate fi realizat!")));
    QVERIFY(!feedback.progressShown());
    QVERIFY(!QFileInfo::exists(f.state.places.tempFolder() + QStringLiteral("/Rap0.xls")));
}

void RegisterAndDebtsTest::installmentOnDay_data()
{
    // An installment imposed 01.03.2024, penalised from 16.05.2024, 1000 lei of which 400 paid,
    // 7 lei of penalties left from the payment of 05.05.2024; 0.1 % a day.
    QTest::addColumn<DayNumber>("today");
    QTest::addColumn<bool>("listed");
    QTest::addColumn<Amount>("current");
    QTest::addColumn<Amount>("arrears");
    QTest::addColumn<Amount>("penalties");
    // Before its imposed day the installment is not listed at all.
    QTest::newRow("not yet imposed")
        << F::day(29, 2, 2024) << false << Amount(0) << Amount(0) << Amount(0);
    // From its imposed day it is current: 1000 - 400 left, with the 7 lei of old penalties still
    // owed.
    QTest::newRow("imposed that day")
        << F::day(1, 3, 2024) << true << Amount(600) << Amount(0) << Amount(7);
    // Penalised only from 16.05, so on 15.05 it is still current with no new penalties.
    QTest::newRow("day before it is due")
        << F::day(15, 5, 2024) << true << Amount(600) << Amount(0) << Amount(7);
    // In arrears from DATAPEN on: 11 days after ULTIMA (05.05) on 600 give 6.6.
    QTest::newRow("first penalised day")
        << F::day(16, 5, 2024) << true << Amount(0) << Amount(600) << Amount(7 + 7);
    QTest::newRow("a month later") << F::day(5, 6, 2024) << true << Amount(0) << Amount(600)
                                   << Amount(19 + 7); // 31 days give 18.6
}

void RegisterAndDebtsTest::installmentOnDay()
{
    QFETCH(DayNumber, today);
    QFETCH(bool, listed);
    QFETCH(Amount, current);
    QFETCH(Amount, arrears);
    QFETCH(Amount, penalties);
    ReportFixture f;
    f.addPenaltyRate(F::day(1, 1, 2010), 0.1);
    f.addContract(1, QStringLiteral("Popescu Ion"), "1", "R1");
    f.addInstallment(1, F::day(1, 3, 2024), F::day(16, 5, 2024), F::day(5, 5, 2024), 1000, 400, 7);
    // Fully paid with no penalty left: never listed.
    f.addInstallment(1, F::day(1, 3, 2023), F::day(1, 4, 2023), F::day(1, 4, 2023), 1000, 1000, 0);
    ScriptedFeedback feedback;
    const QList<DebtLine> lines = DebtLines(f.state.places, today, feedback);
    // Only the partly paid installment can appear.
    QCOMPARE(lines.size(), listed ? 1 : 0);
    if (!listed)
        return;
    QCOMPARE(lines[0].CURENT, current);
    QCOMPARE(lines[0].RESTANTA, arrears);
    QCOMPARE(lines[0].PENTOTAL, penalties);
}

void RegisterAndDebtsTest::onlyWhatIsOwed_data()
{
    // 1000 lei imposed 01.03.2024, last payment 05.05.2024, listed on 15.05.2024 at 0.1 % a day.
    QTest::addColumn<DayNumber>("penalisedFrom");
    QTest::addColumn<Amount>("paid");
    QTest::addColumn<Amount>("penaltyLeft");
    QTest::addColumn<bool>("listed");
    QTest::addColumn<Amount>("current");
    QTest::addColumn<Amount>("arrears");
    QTest::addColumn<Amount>("penalties");
    const DayNumber late = F::day(1, 4, 2024);
    const DayNumber notYet = F::day(1, 6, 2024);
    // 10 days on 600 give 6.
    QTest::newRow("in arrears, partly paid")
        << late << Amount(400) << Amount(7) << true << Amount(0) << Amount(600) << Amount(6 + 7);
    // Nothing left of the value or of penalties: not listed.
    QTest::newRow("fully paid") << late << Amount(1000) << Amount(0) << false << Amount(0)
                                << Amount(0) << Amount(0);
    // Paid 100 above the value: no negative arrear, simply not listed, due or not.
    QTest::newRow("overpaid, in arrears")
        << late << Amount(1100) << Amount(0) << false << Amount(0) << Amount(0) << Amount(0);
    QTest::newRow("overpaid, not yet due")
        << notYet << Amount(1100) << Amount(0) << false << Amount(0) << Amount(0) << Amount(0);
    // Penalties left unpaid are still owed: listed with nothing of the installment itself.
    QTest::newRow("fully paid, penalties left")
        << late << Amount(1000) << Amount(50) << true << Amount(0) << Amount(0) << Amount(50);
    QTest::newRow("overpaid, penalties left")
        << late << Amount(1100) << Amount(12) << true << Amount(0) << Amount(0) << Amount(12);
    QTest::newRow("overpaid, not yet due, penalties left")
        << notYet << Amount(1100) << Amount(12) << true << Amount(0) << Amount(0) << Amount(12);
}

// An installment paid beyond its value (indexed down after the payment) is no negative
// arrear: the list holds only what is owed, and its totals only add.
void RegisterAndDebtsTest::onlyWhatIsOwed()
{
    // current, arrears and penalties are not fetched; QTEST compares against those data columns by
    // name at the end.
    QFETCH(DayNumber, penalisedFrom);
    QFETCH(Amount, paid);
    QFETCH(Amount, penaltyLeft);
    QFETCH(bool, listed);
    ReportFixture f;
    f.addPenaltyRate(F::day(1, 1, 2010), 0.1);
    f.addContract(1, QStringLiteral("Popescu Ion"), "1", "R1");
    // The last payment stays 05.05.2024, so penalties count the 10 days to the 15.05 report day.
    f.addInstallment(1, F::day(1, 3, 2024), penalisedFrom, F::day(5, 5, 2024), 1000, paid.value(),
                     penaltyLeft.value());
    ScriptedFeedback feedback;
    const QList<DebtLine> lines = DebtLines(f.state.places, F::day(15, 5, 2024), feedback);
    QCOMPARE(lines.size(), listed ? 1 : 0);
    if (!listed)
        return;
    QTEST(lines[0].CURENT, "current");
    QTEST(lines[0].RESTANTA, "arrears");
    QTEST(lines[0].PENTOTAL, "penalties");
}

void RegisterAndDebtsTest::debtsOrderedWithPenalties()
{
    ReportFixture f;
    // The fixture's clock gives both DebtLines and MakeDebtsList the day 15.05.2024.
    f.setToday(15, 5, 2024);
    f.addPenaltyRate(F::day(1, 1, 2010), 0.1);
    f.addContract(1, QStringLiteral("Beta"), "2", "R1");
    f.addContract(2, QStringLiteral("Alfa"), "1", "R2");
    // Gama's contract takes a fifth argument, 10.05.2024; the expected 10 lei on 1000 are the 10
    // days from its last payment on 30.04 to that day.
    f.addContract(3, QStringLiteral("Gama"), "3", "R3", F::day(10, 5, 2024));
    // Due today and last paid yesterday: one day on 1000 gives 1.
    f.addInstallment(1, F::day(1, 3, 2024), F::day(15, 5, 2024), F::day(14, 5, 2024), 1000, 0, 0);
    // Not penalised until 16.05: listed as current 1000 with only its 7 lei of old penalties.
    f.addInstallment(2, F::day(1, 3, 2024), F::day(16, 5, 2024), F::day(1, 3, 2024), 1000, 0, 7);
    // 400 of 1000 paid on 05.05.2024: 10 days on the 600 left give 6, plus 5 left.
    f.addInstallment(2, F::day(1, 3, 2023), F::day(1, 4, 2023), F::day(5, 5, 2024), 1000, 400, 5);
    f.addInstallment(3, F::day(1, 3, 2024), F::day(1, 4, 2024), F::day(30, 4, 2024), 1000, 0, 0);
    // Imposed only in 2025: not listed.
    f.addInstallment(1, F::day(1, 3, 2025), F::day(1, 4, 2025), F::day(1, 4, 2025), 1000, 0, 0);
    // There is no contract 42, so this installment is not listed.
    f.addInstallment(42, F::day(1, 3, 2024), F::day(1, 4, 2024), F::day(1, 4, 2024), 1000, 0, 0);
    ScriptedFeedback feedback;
    const QList<DebtLine> lines = DebtLines(f.state.places, f.clock.todayNumber(), feedback);
    QCOMPARE(lines.size(), 4);
    struct Expected
    {
        QString name;
        DayNumber due;
        qint64 current, arrears, penalties;
    };
    // Expected order is by name, then by due day within a holder.
    const Expected expected[] = {
        {"Alfa", F::day(1, 4, 2023), 0, 600, 6 + 5}, // 10 days on 600
        {"Alfa", F::day(16, 5, 2024), 1000, 0, 7},   // current: only what is left
        {"Beta", F::day(15, 5, 2024), 0, 1000, 1},   // due today: one day
        {"Gama", F::day(1, 4, 2024), 0, 1000, 10},   // stopped on 10.05
    };
    for (int i = 0; i < 4; ++i) {
        QCOMPARE(lines[i].NUME, expected[i].name);
        QCOMPARE(lines[i].DATAPEN, expected[i].due);
        QCOMPARE(lines[i].CURENT, expected[i].current);
        QCOMPARE(lines[i].RESTANTA, expected[i].arrears);
        QCOMPARE(lines[i].PENTOTAL, expected[i].penalties);
    }
    // Progress opens with its text, steps exactly four times and is hidden last.
    const auto &calls = feedback.progressCalls();
    QVERIFY(!calls.isEmpty());
    QCOMPARE(calls.first().op, ScriptedFeedback::ProgressOp::Show);
    QCOMPARE(calls.first().text, QStringLiteral("Calculez restantele..."));
    QCOMPARE(
        std::count_if(calls.begin(), calls.end(),
                      [](const auto &c) { return c.op == ScriptedFeedback::ProgressOp::Step; }),
        4);
    QCOMPARE(calls.last().op, ScriptedFeedback::ProgressOp::Hide);
    QCOMPARE(workingFiles(f), QStringList());

    QStringList opened;
    TExportXLSModel filler(QString(), [&](const QString &path) { opened << path; });
    // The same day's list written through the template.
    MakeDebtsList(f.state, filler, feedback);
    QCOMPARE(opened.size(), 1);
    const XlsWorkbook book = openReport(opened[0]);
    QCOMPARE(book.cellText(2, 3), QStringLiteral("La data de 15.05.2024"));
    QCOMPARE(book.cellText(6, 1), QStringLiteral("Alfa"));
    QCOMPARE(book.cellNumber(6, 4), std::optional<double>(F::day(1, 4, 2023).value()));
    // Gama's 10 lei of penalties: fourth data row, penalty column.
    QCOMPARE(book.cellNumber(9, 7), std::optional<double>(10));
    QCOMPARE(book.cellText(10, 4), QStringLiteral("TOTAL"));

    if (libreoffice::program().isEmpty())
        QSKIP("LibreOffice (soffice) is not installed: the report was not read back");
    // Totals: current 1000, arrears 600 + 1000 + 1000 = 2600, penalties 11 + 7 + 1 + 10 = 29, all
    // 3629.
    const QStringList expectedRows{QStringLiteral("1,Alfa,1,R2,01.04.2023,0,600,11,611"),
                                   QStringLiteral("2,Alfa,1,R2,16.05.2024,1000,0,7,1007"),
                                   QStringLiteral("3,Beta,2,R1,15.05.2024,0,1000,1,1001"),
                                   QStringLiteral("4,Gama,3,R3,01.04.2024,0,1000,10,1010"),
                                   QStringLiteral(",,,,TOTAL,1000,2600,29,3629")};
    // From row index 6 come the four data rows, then TOTAL.
    QCOMPARE(rowsReadByLibreOffice(opened[0], 6, int(expectedRows.size())), expectedRows);
}

// A table that cannot be read ends the list with its error; the working table is gone and
// the progress window down.
void RegisterAndDebtsTest::debtsWorkingTableRemovedOnError()
{
    ReportFixture f;
    f.addContract(1, QStringLiteral("Alfa"), "1", "R1");
    // With the installment table unreadable, DebtLines throws StorageError.
    f.breakTable<Installment>();
    ScriptedFeedback feedback;
    QVERIFY_THROWS_EXCEPTION(StorageError,
                             DebtLines(f.state.places, f.clock.todayNumber(), feedback));
    QVERIFY(!feedback.progressShown());
    // The temp folder itself stays; only its working tables are gone.
    QVERIFY(QDir(f.state.places.tempFolder()).exists());
    QCOMPARE(workingFiles(f), QStringList());
}

QTEST_GUILESS_MAIN(RegisterAndDebtsTest)
#include "register_and_debts_test.moc"
