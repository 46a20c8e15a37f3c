/*
 * Checks the ageing report: how each unpaid installment is put into an age band by its days past
 * penalty start, how contracts are ordered, that its sums agree with the debts list of the same
 * day, and that the written sheet reads back in the program's own reader and in LibreOffice.
 * Helpers build a council of contracts and installments inside a ReportFixture. They compute rows
 * through AgeingRows and capture the path of a made report through the opener callback of
 * TExportXLSModel. Further tests cover the template file, the missing-template error, the day
 * dialog and the main window's menu entry. Tests that need LibreOffice skip when it is not
 * installed.
 */
#include "admin/administration.h"
#include "libreoffice_convert.h"
#include "program/main_window.h"
#include "program/program.h"
#include "report_fixture.h"
#include "reports/ageing_report.h"
#include "reports/as_of_date_dialog.h"
#include "reports/debts_list.h"
#include "reports/reports_module.h"
#include "reports_menu_entries.h"
#include "scripted_feedback.h"
#include "startup/startup_steps.h"
#include "template_redeploy.h"

#include <QDir>
#include <QFile>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {

using F = ReportFixture;

// Writes one contract into the Contract table of the fixture's data directory, marked ACTIV "DA";
// stopPen stays kNoStopDate unless a day is given.
void addContract(const ReportFixture &f, qint64 id, qint64 number, DayNumber signedOn,
                 const QString &name, const QString &cnp, const QString &rol,
                 DayNumber stopPen = kNoStopDate)
{
    Contract c;
    c.IDCON = id;
    c.NRCON = number;
    c.DATACON = signedOn;
    c.NUME = name;
    c.CNP = cnp;
    c.ROL = rol;
    c.StopPen = stopPen;
    c.ACTIV = QStringLiteral("DA");
    Table<Contract>(f.state.places.dataDir).insert(c);
}

// A council whose lines fall in every band on 15.05.2024, with penalties running at two rates,
// one stopped, penalties left unpaid, an installment paid beyond its value, one current and one
// not yet imposed; two holders have two contracts each, whose lines mix by date in the list.
void addCouncil(ReportFixture &f)
{
    f.addPenaltyRate(F::day(1, 1, 2010), 0.1);
    f.addPenaltyRate(F::day(1, 1, 2024), 0.02, 2);
    addContract(f, 1, 11, F::day(3, 2, 2019), QStringLiteral("Ţăran Ştefan"),
                QStringLiteral("1700101123456"), QStringLiteral("R-17"));
    addContract(f, 2, 12, F::day(4, 2, 2019), QStringLiteral("Alexe Maria"),
                QStringLiteral("2800202123456"), QStringLiteral("0012"));
    // Contract 3 stops its penalties on 10.05.2024, between the as-of days 01.05.2024 and
    // 15.05.2024 used by the data rows below.
    addContract(f, 3, 3, F::day(5, 2, 2019), QStringLiteral("Bîrlea Ion"), QString(),
                QStringLiteral("9"), F::day(10, 5, 2024));
    // Contract 4 has the same holder and number as contract 3, so only the contract date tells
    // their rows apart; it comes first in the list because its line of 2022 is the earliest.
    addContract(f, 4, 3, F::day(1, 2, 2020), QStringLiteral("Bîrlea Ion"), QString(),
                QStringLiteral("9"));
    addContract(f, 5, 40, F::day(6, 2, 2021), QStringLiteral("Alexe Maria"),
                QStringLiteral("2800202123456"), QStringLiteral("0012"));
    // Arguments after the contract id are three days (the last being the penalty start), then
    // value, paid and penalties left: 1200 less 200 paid leaves 1000, more than a year past
    // 01.04.2023.
    f.addInstallment(1, F::day(1, 3, 2023), F::day(1, 4, 2023), F::day(1, 4, 2023), 1200, 200, 0);
    // Penalty start 01.06.2024 lies after 15.05.2024, so on that day these 1200 count as current.
    f.addInstallment(1, F::day(1, 3, 2024), F::day(1, 6, 2024), F::day(1, 6, 2024), 1200, 0, 0);
    // First day 01.03.2025, so the row of 01.03.2025 is the first as-of day on which this
    // installment is imposed.
    f.addInstallment(1, F::day(1, 3, 2025), F::day(1, 6, 2025), F::day(1, 6, 2025), 1200, 0, 0);
    // Pays 500 against a value of 450: the installment paid beyond its value, with 9 of penalties
    // left.
    f.addInstallment(2, F::day(1, 3, 2024), F::day(1, 4, 2024), F::day(2, 4, 2024), 450, 500, 9);
    f.addInstallment(2, F::day(1, 3, 2023), F::day(1, 4, 2023), F::day(1, 4, 2023), 450, 0, 0);
    // 700 less 50 paid leaves 650; from 01.02.2024 to 15.05.2024 is 104 days, so it falls in
    // 91-180.
    f.addInstallment(5, F::day(1, 1, 2024), F::day(1, 2, 2024), F::day(1, 2, 2024), 700, 50, 3);
    // Unpaid 90 from 05.05.2024 is 10 days past on 15.05.2024, band 0-30.
    f.addInstallment(5, F::day(1, 4, 2024), F::day(5, 5, 2024), F::day(5, 5, 2024), 90, 0, 0);
    f.addInstallment(3, F::day(1, 3, 2024), F::day(1, 4, 2024), F::day(1, 4, 2024), 300, 0, 0);
    // 800 less 100 leaves 700, past since 01.04.2022, so over 365 days.
    f.addInstallment(4, F::day(1, 3, 2022), F::day(1, 4, 2022), F::day(1, 4, 2022), 800, 100, 0);
    // From 01.11.2023 to 15.05.2024 is 196 days, band 181-365.
    f.addInstallment(4, F::day(1, 10, 2023), F::day(1, 11, 2023), F::day(1, 11, 2023), 250, 0, 0);
}

// Runs AgeingRows with a throwaway ScriptedFeedback, so any question it asks is dropped.
QList<AgeingRow> ageingRows(const ReportFixture &f, DayNumber asOf)
{
    ScriptedFeedback feedback;
    return AgeingRows(f.state.places, asOf, feedback);
}

// Makes a report through `make` and returns the file it opened.
template <class Make> QString producedReport(Make &&make)
{
    QString produced;
    // The opener only records the path, so nothing is shown; produced stays empty if no report was
    // opened, which the callers' isFile checks catch.
    TExportXLSModel filler(QString(), [&produced](const QString &path) { produced = path; });
    ScriptedFeedback feedback;
    make(filler, feedback);
    // Reports the first question so a refused report explains why its path is empty.
    if (!feedback.questions().isEmpty())
        qWarning("report refused: %s", qPrintable(feedback.questions().first().text));
    return produced;
}

// The cells of the last row whose first five cells hold "TOTAL", as LibreOffice computes them.
QStringList totalRow(const QStringList &csvLines)
{
    // Walks from the last line back, so the last row holding TOTAL wins; an empty list means none
    // was found.
    for (qsizetype r = csvLines.size() - 1; r >= 0; --r) {
        const QStringList cells = csvLines[r].split(QLatin1Char(','));
        if (cells.mid(0, 5).contains(QStringLiteral("TOTAL")))
            return cells;
    }
    return {};
}

// A figure of the report: its number, or 0 where the report leaves the cell empty.
std::optional<double> figure(const XlsWorkbook &book, int row, int col)
{
    if (const std::optional<double> number = book.cellNumber(row, col))
        return number;
    // An empty cell counts as 0, since the report leaves zero bands blank; text that is not a
    // number gives nullopt so the comparison fails.
    return book.cellText(row, col).isEmpty() ? std::optional<double>(0) : std::nullopt;
}

double cell(const QStringList &cells, int column)
{
    return column < cells.size() ? cells[column].toDouble() : -1;
}

} // namespace

// Lets QTest data columns carry AgeBand values.
Q_DECLARE_METATYPE(AgeBand)

class AgeingReportTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void arrearGoesIntoTheBandOfItsDaysPastPenaltyStart_data();
    void arrearGoesIntoTheBandOfItsDaysPastPenaltyStart();
    void contractsGatherTheirLinesInTheDebtsListsOrder();
    void everyFigureAgreesWithTheDebtsListOfTheSameDay_data();
    void everyFigureAgreesWithTheDebtsListOfTheSameDay();
    void reportsTotalsAgreeWithTheDebtsListsInLibreOffice();
    void reportReadsBackInLibreOffice();
    void templateIsDeployedAndWrittenAgainFromTheProgram();
    void missingTemplateIsReported();
    void unreadableDayIsRefusedAndCancelMakesNothing();
    void menuEntryOfTheMainWindowAsksTheDayAndOpensTheReport();
};

void AgeingReportTest::arrearGoesIntoTheBandOfItsDaysPastPenaltyStart_data()
{
    QTest::addColumn<int>("daysPast");
    QTest::addColumn<AgeBand>("band");
    // Each band is checked at its upper edge and on the day after, plus the penalty start itself
    // and a distant case.
    QTest::newRow("on its penalty start") << 0 << AgeBand::UpTo30;
    QTest::newRow("30 days") << 30 << AgeBand::UpTo30;
    QTest::newRow("31 days") << 31 << AgeBand::UpTo90;
    QTest::newRow("90 days") << 90 << AgeBand::UpTo90;
    QTest::newRow("91 days") << 91 << AgeBand::UpTo180;
    QTest::newRow("180 days") << 180 << AgeBand::UpTo180;
    QTest::newRow("181 days") << 181 << AgeBand::UpTo365;
    QTest::newRow("365 days") << 365 << AgeBand::UpTo365;
    QTest::newRow("366 days") << 366 << AgeBand::Over365;
    QTest::newRow("ten years") << 3653 << AgeBand::Over365;
}

void AgeingReportTest::arrearGoesIntoTheBandOfItsDaysPastPenaltyStart()
{
    QFETCH(int, daysPast);
    QFETCH(AgeBand, band);
    ReportFixture f;
    // The day asked for decides, not the clock's.
    f.setToday(1, 1, 2000);
    const DayNumber asOf = F::day(15, 5, 2024);
    // For 31 days past, the penalty start is 14.04.2024.
    const DayNumber penaltyFrom = asOf.plusDays(-daysPast);
    addContract(f, 1, 7, F::day(1, 2, 2019), QStringLiteral("Popescu Ion"),
                QStringLiteral("1800101123456"), QStringLiteral("R1"));
    // One unpaid installment of 1000, first imposed 30 days before its penalty start, so the whole
    // sum lands in a single band.
    f.addInstallment(1, penaltyFrom.plusDays(-30), penaltyFrom, penaltyFrom, 1000, 0, 0);

    QCOMPARE(AgeBandOf(daysPast), band);
    const QList<AgeingRow> rows = ageingRows(f, asOf);
    QCOMPARE(rows.size(), 1);
    for (int b = 0; b < kAgeBands; ++b)
        QCOMPARE(rows[0].arrears[size_t(b)].value(), b == int(band) ? 1000 : 0);
    QCOMPARE(rows[0].CURENT.value(), 0);
    // The row's total adds the bands, the current sum (0 here) and whatever penalties were
    // computed.
    QCOMPARE(rows[0].total().value(), 1000 + rows[0].PENTOTAL.value());
}

void AgeingReportTest::contractsGatherTheirLinesInTheDebtsListsOrder()
{
    ReportFixture f;
    addCouncil(f);
    const QList<AgeingRow> rows = ageingRows(f, F::day(15, 5, 2024));

    // By name; a holder's contracts by their earliest line (contract 12's line of 2023 comes
    // before contract 40's of 2024, contract 3 of 2020 has a line of 2022).
    QStringList order;
    // Name, number and contract date together, since the two contracts of Bîrlea Ion share number
    // 3.
    for (const AgeingRow &r : rows)
        order << r.NUME + QLatin1Char('/') + QString::number(r.NRCON) + QLatin1Char('/') +
                     DayText(r.DATACON);
    QCOMPARE(order, (QStringList{"Alexe Maria/12/04.02.2019", "Alexe Maria/40/06.02.2021",
                                 "Bîrlea Ion/3/01.02.2020", "Bîrlea Ion/3/05.02.2019",
                                 "Ţăran Ştefan/11/03.02.2019"}));

    // Contract 40: 650 in arrears for 104 days, 90 for 10 days, 3 lei of penalties left.
    const AgeingRow &forty = rows[1];
    QCOMPARE(forty.arrears[size_t(AgeBand::UpTo30)].value(), 90);
    QCOMPARE(forty.arrears[size_t(AgeBand::UpTo180)].value(), 650);
    QCOMPARE(forty.arrearsTotal().value(), 740);
    QCOMPARE(forty.CURENT.value(), 0);
    // Strictly above the 3 left unpaid, so something beyond the leftover is counted for this
    // contract.
    QVERIFY(forty.PENTOTAL.value() > 3);
    // Contract 3 of 2020: 700 from 2022 and 250 from November 2023.
    QCOMPARE(rows[2].arrears[size_t(AgeBand::Over365)].value(), 700);
    QCOMPARE(rows[2].arrears[size_t(AgeBand::UpTo365)].value(), 250);
    // Contract 11: 1000 over a year, 1200 current; the installment of 2025 is not imposed.
    QCOMPARE(rows[4].arrears[size_t(AgeBand::Over365)].value(), 1000);
    // Contract 11's installment of 2024 is due 01.06.2024, after the as-of day.
    QCOMPARE(rows[4].CURENT.value(), 1200);
    QCOMPARE(rows[4].CNP, QStringLiteral("1700101123456"));
    QCOMPARE(rows[4].ROL, QStringLiteral("R-17"));
}

void AgeingReportTest::everyFigureAgreesWithTheDebtsListOfTheSameDay_data()
{
    QTest::addColumn<QDate>("asOf");
    // 01.05.2024 comes before contract 3 stops its penalties on 10.05.2024.
    QTest::newRow("before the stop of penalties") << QDate(2024, 5, 1);
    QTest::newRow("after the stop, one line current") << QDate(2024, 5, 15);
    // By 31.12.2024 every penalty start of 2024, including 01.06.2024, has passed.
    QTest::newRow("every line in arrears") << QDate(2024, 12, 31);
    QTest::newRow("the next year's installment imposed") << QDate(2025, 3, 1);
}

void AgeingReportTest::everyFigureAgreesWithTheDebtsListOfTheSameDay()
{
    QFETCH(QDate, asOf);
    ReportFixture f;
    addCouncil(f);
    const DayNumber day = DayNumber::fromDate(asOf);
    ScriptedFeedback feedback;
    const QList<DebtLine> lines = DebtLines(f.state.places, day, feedback);
    const QList<AgeingRow> rows = ageingRows(f, day);

    // Per holder (name and code), the way the debts list names them, and in all.
    struct Sums
    {
        // Running sums for one holder, in the money's integer units.
        qint64 arrears = 0, current = 0, penalties = 0;
    };
    QMap<QString, Sums> list, ageing;
    for (const DebtLine &l : lines) {
        // Keyed by name and CNP; contracts 3 and 4 have an empty CNP and share the key "Bîrlea
        // Ion|", so sums are compared per holder even where the two reports split rows
        // differently.
        Sums &s = list[l.NUME + QLatin1Char('|') + l.CNP];
        s.arrears += l.RESTANTA.value();
        s.current += l.CURENT.value();
        s.penalties += l.PENTOTAL.value();
    }
    qint64 grandTotal = 0;
    for (const AgeingRow &r : rows) {
        Sums &s = ageing[r.NUME + QLatin1Char('|') + r.CNP];
        s.arrears += r.arrearsTotal().value();
        s.current += r.CURENT.value();
        s.penalties += r.PENTOTAL.value();
        grandTotal += r.total().value();
    }
    // Both reports must name exactly the same holders.
    QCOMPARE(ageing.keys(), list.keys());
    for (auto it = list.cbegin(); it != list.cend(); ++it) {
        QCOMPARE(ageing[it.key()].arrears, it.value().arrears);
        QCOMPARE(ageing[it.key()].current, it.value().current);
        QCOMPARE(ageing[it.key()].penalties, it.value().penalties);
    }
    qint64 listTotal = 0;
    for (const DebtLine &l : lines)
        listTotal += (l.CURENT + l.RESTANTA + l.PENTOTAL).value();
    QCOMPARE(grandTotal, listTotal);
    // Keeps the test from passing on two empty reports.
    QVERIFY(listTotal > 0);
}

void AgeingReportTest::reportsTotalsAgreeWithTheDebtsListsInLibreOffice()
{
    ReportFixture f;
    addCouncil(f);
    const DayNumber day = F::day(15, 5, 2024);
    const QString debts = producedReport([&](TExportXLSModel &filler, Feedback &feedback) {
        // MakeDebtsList takes no day; its totals are compared below with the ageing report of
        // 15.05.2024, the day the dialog later offers by default.
        MakeDebtsList(f.state, filler, feedback);
    });
    const QString ageing = producedReport([&](TExportXLSModel &filler, Feedback &feedback) {
        MakeAgeingReport(f.state, day, filler, feedback);
    });
    QVERIFY(QFileInfo(debts).isFile());
    QVERIFY(QFileInfo(ageing).isFile());

    // Our own reader: every row's cells are the rows' figures.
    QFile file(ageing);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QString error;
    const auto book = XlsWorkbook::fromBytes(file.readAll(), &error);
    QVERIFY2(book, qPrintable(error));
    // The table the report is written from, built from the same rows.
    const ReportTable table = AgeingTable(ageingRows(f, day));
    QCOMPARE(table.rows.size(), 5);
    for (int r = 0; r < int(table.rows.size()); ++r) {
        // Data rows start at sheet row 6 and are numbered from 1; the sheet has one more column
        // than the table, so table column c sits in sheet column 1 + c.
        QCOMPARE(book->cellNumber(6 + r, 0), std::optional<double>(r + 1));
        QCOMPARE(book->cellText(6 + r, 1), table.rows[r][0].toString());
        // Table columns 5 to 11 are the seven figures: five bands, current and penalties.
        for (int c = 5; c < 12; ++c)
            QCOMPARE(figure(*book, 6 + r, 1 + c),
                     std::optional<double>(table.rows[r][c].toLongLong()));
    }
    // Row 6 + 5: the template's TOTAL line pushed down below the five rows.
    QCOMPARE(book->cellText(11, 0), QStringLiteral("TOTAL"));

    if (libreoffice::program().isEmpty())
        QSKIP("LibreOffice (soffice) is not installed: the totals were not computed");
    QTemporaryDir home;
    const QStringList debtsTotal = totalRow(libreoffice::onlySheetRows(home.path(), debts));
    const QStringList ageingTotal = totalRow(libreoffice::onlySheetRows(home.path(), ageing));
    QVERIFY(!debtsTotal.isEmpty());
    QVERIFY(!ageingTotal.isEmpty());
    // The debts list: F Curent, G Restanta, H Penalitati, I Total. Here: G to K the bands,
    // L Curent, M Penalitati, N Total.
    QCOMPARE(cell(ageingTotal, 13), cell(debtsTotal, 8));
    // The five bands together must equal the debts list's arrears column.
    QCOMPARE(cell(ageingTotal, 6) + cell(ageingTotal, 7) + cell(ageingTotal, 8) +
                 cell(ageingTotal, 9) + cell(ageingTotal, 10),
             cell(debtsTotal, 6));
    QCOMPARE(cell(ageingTotal, 11), cell(debtsTotal, 5));
    QCOMPARE(cell(ageingTotal, 12), cell(debtsTotal, 7));
    QVERIFY(cell(debtsTotal, 8) > 0);
}

void AgeingReportTest::reportReadsBackInLibreOffice()
{
    // No penalty rate: the penalties are what was left unpaid, and every figure reads plainly.
    ReportFixture f;
    addContract(f, 1, 5, F::day(1, 2, 2020), QStringLiteral("Alexe Maria"),
                QStringLiteral("2800202123456"), QStringLiteral("R2"));
    addContract(f, 2, 9, F::day(2, 3, 2021), QStringLiteral("Popescu Ion"),
                QStringLiteral("1800101123456"), QStringLiteral("R1"));
    const DayNumber day = F::day(15, 5, 2024);
    // Contract 1: 500 unpaid, 10 days past, band 0-30, with 7 of penalties left.
    f.addInstallment(1, day.plusDays(-40), day.plusDays(-10), day.plusDays(-10), 500, 0, 7);
    // 300 at 100 days, band 91-180.
    f.addInstallment(1, day.plusDays(-130), day.plusDays(-100), day.plusDays(-100), 300, 0, 0);
    // Imposed 5 days ago but due in 20, so 200 is current; row total 500 + 300 + 200 + 7 = 1007.
    f.addInstallment(1, day.plusDays(-5), day.plusDays(20), day.plusDays(20), 200, 0, 0);
    // Contract 2: 1000 at 400 days, over 365.
    f.addInstallment(2, day.plusDays(-430), day.plusDays(-400), day.plusDays(-400), 1000, 0, 0);
    // 600 less 150 paid leaves 450 at 200 days, band 181-365; row total 1450, grand total 2457.
    f.addInstallment(2, day.plusDays(-230), day.plusDays(-200), day.plusDays(-200), 600, 150, 0);
    const QString report = producedReport([&](TExportXLSModel &filler, Feedback &feedback) {
        MakeAgeingReport(f.state, day, filler, feedback);
    });
    QVERIFY(QFileInfo(report).isFile());

    if (libreoffice::program().isEmpty())
        QSKIP("LibreOffice (soffice) is not installed: the report was not read back");
    QTemporaryDir home;
    const QStringList lines = libreoffice::onlySheetRows(home.path(), report);
    const QStringList expected{
        QStringLiteral(",,,DATORII PE VECHIME"),
        QStringLiteral(",,,La data de 15.05.2024"),
        QString(),
        QStringLiteral("Nr.,Titular contract,CNP/CUI,ROL,Contract,Data,Restanta,Restanta,"
                       "Restanta,Restanta,Restanta,Curent,Penalitati,Total"),
        QStringLiteral("crt.,,,,numar,contract,0-30 zile,31-90 zile,91-180 zile,181-365 zile,"
                       "peste 365 zile"),
        QStringLiteral("1,Alexe Maria,2800202123456,R2,5,01.02.2020,500,,300,,,200,7,1007"),
        QStringLiteral("2,Popescu Ion,1800101123456,R1,9,02.03.2021,,,,450,1000,,,1450"),
        QStringLiteral("TOTAL,,,,,,500,0,300,450,1000,200,7,2457")};
    // Skips the sheet's first line; zero figures are blank in data rows but read 0 in the TOTAL
    // row.
    QCOMPARE(lines.mid(1, expected.size()), expected);
    // Nothing but empty lines may follow the TOTAL row.
    for (const QString &after : lines.mid(1 + expected.size()))
        QCOMPARE(after, QString());
}

void AgeingReportTest::templateIsDeployedAndWrittenAgainFromTheProgram()
{
    ReportFixture f;
    // The template the fixture deploys into the data files folder.
    const QString path = f.state.places.dataFilesDir() + QStringLiteral("/Vechime.xls");
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray shipped = file.readAll();
    file.close();
    const auto book = XlsWorkbook::fromBytes(shipped, nullptr);
    QVERIFY(book);
    QCOMPARE(book->cellText(1, 3), QStringLiteral("DATORII PE VECHIME"));
    // Placeholder in the cell that later reads "La data de" and the chosen day.
    QCOMPARE(book->cellText(2, 3), QStringLiteral("#LADATA"));
    QCOMPARE(book->cellText(6, 0), QStringLiteral("%NRCRT"));
    QCOMPARE(book->cellText(6, 14), QStringLiteral("#DBF"));
    // The TOTAL row follows the template's single data row.
    QCOMPARE(book->cellText(7, 0), QStringLiteral("TOTAL"));

    // Edited by the user, it is kept by the next start and made new from the administration.
    CheckEditedTemplateKeptAndRestored(f.state.places, ReportTemplate::Ageing,
                                       QStringLiteral("Vechime.xls"));
}

void AgeingReportTest::missingTemplateIsReported()
{
    ReportFixture f;
    // With the template gone, the report must stop with one error question, open nothing and never
    // show progress.
    QVERIFY(QFile::remove(f.state.places.dataFilesDir() + QStringLiteral("/Vechime.xls")));
    QStringList opened;
    TExportXLSModel filler(QString(), [&](const QString &path) { opened << path; });
    ScriptedFeedback feedback;
    MakeAgeingReport(f.state, F::day(15, 5, 2024), filler, feedback);
    QVERIFY(opened.isEmpty());
    QCOMPARE(feedback.questions().size(), 1);
    QCOMPARE(feedback.questions()[0].kind, MessageKind::Error);
    QVERIFY(
        feedback.questions()[0].text.startsWith(QStringLiteral("Raportul nu poate fi realizat!")));
    QVERIFY(!feedback.progressShown());
}

void AgeingReportTest::unreadableDayIsRefusedAndCancelMakesNothing()
{
    ReportFixture f;
    ScriptedFeedback feedback;
    ReportsModule module(f.state, feedback);
    QStringList opened;
    module.setOpener([&](const QString &path) { opened << path; });
    AsOfDateDialog *dialog = module.ageingDayDialog();
    QCOMPARE(dialog->windowTitle(), QStringLiteral("Datorii pe vechime"));
    // The dialog offers 15.05.2024 by default.
    QCOMPARE(dialog->day(), QDate(2024, 5, 15));
    QCOMPARE(dialog->Data->accessibleName(), QStringLiteral("la data"));
    bool stayed = false;
    QWidget *focused = nullptr;
    // Runs once AgeingReport opens the dialog below and waits in it.
    QTimer::singleShot(0, dialog, [&] {
        focused = dialog->focusWidget();
        dialog->Data->selectAll();
        // 31 February is no real day: choosing must keep the dialog open and report one problem on
        // Data.
        QTest::keyClicks(dialog->Data, QStringLiteral("31.02.2024"));
        QTest::mouseClick(dialog->AmAles, Qt::LeftButton);
        stayed = dialog->isVisible();
        // Cancelling then ends the dialog without making a report.
        QTest::mouseClick(dialog->Renunt, Qt::LeftButton);
    });
    module.AgeingReport();
    QCOMPARE(focused, dialog->Data);
    QVERIFY(stayed);
    QCOMPARE(feedback.problems().size(), 1);
    QCOMPARE(feedback.problems()[0].control.data(), dialog->Data);
    QVERIFY(opened.isEmpty());
}

void AgeingReportTest::menuEntryOfTheMainWindowAsksTheDayAndOpensTheReport()
{
    // The program started on the fixture's folder, as the clerk starts it: its own data
    // directory is the fixture's.
    ReportFixture f;
    addCouncil(f);
    // The program is given its arguments, the fixture's clock and three folders inside the
    // fixture's directory.
    Program program({QStringLiteral("Tarvelo")}, f.clock,
                    {f.dir.path(), f.dir.filePath(QStringLiteral("machine")),
                     f.dir.filePath(QStringLiteral("share"))});
    QStringList opened;
    program.reportsModule().setOpener([&](const QString &path) { opened << path; });
    AsOfDateDialog *dialog = program.reportsModule().ageingDayDialog();
    QSignalSpy finished(&program, &Program::finished);

    bool entryEnabled = false;
    bool dialogShown = false;
    QString status;
    // Polls every 50 ms until the main window is visible, then acts once from inside the running
    // program.
    QTimer watcher;
    watcher.setInterval(50);
    QObject::connect(&watcher, &QTimer::timeout, &program, [&] {
        TForm3 &main = program.mainWindow();
        if (!main.isVisible())
            return;
        watcher.stop();
        QAction *entry = ReportsMenuEntry(main, QStringLiteral("Datorii pe vechime"));
        entryEnabled = entry && entry->isEnabled();
        if (entryEnabled) {
            // Queued before the trigger so it runs inside the dialog opened by the menu entry.
            QTimer::singleShot(0, dialog, [&] {
                dialogShown = dialog->isVisible();
                dialog->Data->setDate(QDate(2024, 12, 31));
                QTest::mouseClick(dialog->AmAles, Qt::LeftButton);
            });
            entry->trigger();
            // Read right after the first report, before the cancelled second run.
            status = main.statusText();
            // Cancelled, nothing is made.
            QTimer::singleShot(0, dialog, [&] { QTest::keyClick(dialog, Qt::Key_Escape); });
            entry->trigger();
        }
        // Closing the main window ends the program; the test waits up to 30 s for finished.
        main.close();
    });
    watcher.start();
    program.start();
    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 30000);
    QVERIFY(entryEnabled);
    QVERIFY(dialogShown);
    QCOMPARE(opened.size(), 1);
    QCOMPARE(status, QStringLiteral("Raport salvat: ") + QDir::toNativeSeparators(opened[0]));
    QFile file(opened[0]);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const auto book = XlsWorkbook::fromBytes(file.readAll(), nullptr);
    QVERIFY(book);
    QCOMPARE(book->cellText(2, 3), QStringLiteral("La data de 31.12.2024"));
    // As of the day chosen, not the clock's: the installment of contract 11 that was current
    // on 15.05.2024 is now 213 days in arrears.
    QCOMPARE(book->cellText(10, 1), QStringLiteral("Ţăran Ştefan"));
    // Row 10 is the fifth contract; from 01.06.2024 to 31.12.2024 is 213 days, so 1200 sits in the
    // 181-365 column.
    QCOMPARE(book->cellNumber(10, 9), std::optional<double>(1200));
    QCOMPARE(book->cellText(10, 11), QString()); // no longer current: left empty
    const QList<AgeingRow> rows = ageingRows(f, F::day(31, 12, 2024));
    // Penalties depend on the rates, so they are taken from rows computed for the same day.
    QCOMPARE(book->cellNumber(10, 12), std::optional<double>(rows[4].PENTOTAL.value()));
}

QTEST_MAIN(AgeingReportTest)
#include "ageing_report_test.moc"
