#include "report_fixture.h"
#include "reports/debts_list.h"
#include "reports/grid_export.h"
#include "reports/payments_register.h"
#include "reports/report_output.h"
#include "scripted_feedback.h"

#include <QAbstractTableModel>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTest>

// The reports' files are compared byte for byte with files kept in tests/data/reports, made
// by the code before the rows were streamed: a spreadsheet program reads these bytes today,
// so a change of layout, string table order or record bookkeeping shows here first. With
// TARVELO_WRITE_REPORT_REFERENCES=1 the test writes the files instead of comparing them.

namespace {

using F = ReportFixture;

bool writingReferences()
{
    return qEnvironmentVariableIntValue("TARVELO_WRITE_REPORT_REFERENCES") == 1;
}

QString referencePath(const QString &name)
{
    return QStringLiteral(TARVELO_TEST_DATA "/reports/") + name;
}

QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// Compares `bytes` with the reference file, or writes it when references are being made.
void compareWithReference(const QByteArray &bytes, const QString &name)
{
    QVERIFY(!bytes.isEmpty());
    const QString path = referencePath(name);
    if (writingReferences()) {
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(bytes), bytes.size());
        return;
    }
    const QByteArray expected = fileBytes(path);
    QVERIFY2(!expected.isEmpty(), qPrintable(QStringLiteral("no reference file ") + path));
    QCOMPARE(bytes.size(), expected.size());
    // The first differing byte says which record moved, which a plain comparison does not.
    qsizetype at = 0;
    while (at < bytes.size() && bytes[at] == expected[at])
        ++at;
    QVERIFY2(at == bytes.size(), qPrintable(QStringLiteral("first difference at byte %1").arg(at)));
}

// For files too large to keep: their SHA-256, as text, in the reference file.
void compareWithDigest(const QByteArray &bytes, const QString &name)
{
    QVERIFY(!bytes.isEmpty());
    const QByteArray digest = QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
    const QString path = referencePath(name);
    if (writingReferences()) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(digest + '\n');
        return;
    }
    QCOMPARE(fileBytes(path).trimmed(), digest);
}

// A small council with what orders and fills the lists in less plain ways: names with
// Romanian letters, two contracts of one holder (same name and code) whose lines interleave
// by date, a line due on the same day in both, a stopped penalty, a current installment,
// one paid beyond its value with penalties left, a payment whose contract is gone.
void addCouncil(ReportFixture &f)
{
    f.setToday(15, 5, 2024);
    f.addPenaltyRate(F::day(1, 1, 2010), 0.1);
    f.addPenaltyRate(F::day(1, 1, 2024), 0.02, 2);
    f.addContract(1, QStringLiteral("Ţăran Ştefan"), "1700101123456", "R-17");
    f.addContract(2, QStringLiteral("Alexe Maria"), "2800202123456", "0012");
    f.addContract(3, QStringLiteral("Ţăran Ştefan"), "1700101123456", "R-18");
    f.addContract(4, QStringLiteral("Bîrlea Ion"), "", "9", F::day(10, 5, 2024));
    f.addContract(5, QStringLiteral("Zăvoi SRL"), "RO123456", "R-5");
    f.addInstallment(1, F::day(1, 3, 2023), F::day(1, 4, 2023), F::day(1, 4, 2023), 1200, 200, 0);
    f.addInstallment(3, F::day(1, 3, 2023), F::day(1, 4, 2023), F::day(1, 4, 2023), 700, 0, 3);
    f.addInstallment(3, F::day(1, 3, 2022), F::day(1, 4, 2022), F::day(20, 4, 2022), 700, 0, 0);
    f.addInstallment(1, F::day(1, 3, 2024), F::day(1, 6, 2024), F::day(1, 6, 2024), 1200, 0, 0);
    f.addInstallment(2, F::day(1, 3, 2024), F::day(1, 4, 2024), F::day(2, 4, 2024), 450, 500, 9);
    f.addInstallment(2, F::day(1, 3, 2023), F::day(1, 4, 2023), F::day(1, 4, 2023), 450, 0, 0);
    f.addInstallment(4, F::day(1, 3, 2024), F::day(1, 4, 2024), F::day(1, 4, 2024), 300, 0, 0);
    f.addInstallment(5, F::day(1, 3, 2025), F::day(1, 4, 2025), F::day(1, 4, 2025), 900, 0, 0);
    f.addInstallment(5, F::day(1, 5, 2024), F::day(15, 5, 2024), F::day(14, 5, 2024), 900, 0, 0);
    f.addInstallment(42, F::day(1, 3, 2024), F::day(1, 4, 2024), F::day(1, 4, 2024), 100, 0, 0);

    const QString receipt = QStringLiteral("Chitanta");
    f.addPayment(6, 2, receipt, F::day(15, 3, 2024), 3, 90, 0);
    f.addPayment(1, 1, receipt, F::day(1, 3, 2024), 5, 500, 10);
    f.addPayment(1, 1, receipt, F::day(1, 3, 2024), 5, 300, 0);
    f.addPayment(2, 3, QStringLiteral("Ordin de plata"), F::day(15, 3, 2024), 2, 700, 4);
    f.addPayment(3, 2, receipt, F::day(29, 2, 2024), 9, 100, 0);
    f.addPayment(4, 99, receipt, F::day(10, 3, 2024), 7, 100, 0);
    f.addPayment(5, 4, QStringLiteral("Nota contabila"), F::day(31, 3, 2024), 1, 50, 0);
    f.addPayment(7, 5, receipt, F::day(1, 4, 2024), 8, 0, 0);
}

// A register of `count` made-up payment rows, as the register's query gives them.
ReportTable madeUpRegister(int count)
{
    ReportTable table;
    table.columns = {{QStringLiteral("DOCJUS"), true},  {QStringLiteral("DATACHIT"), false},
                     {QStringLiteral("NRCHIT"), false}, {QStringLiteral("SUMA"), false},
                     {QStringLiteral("PENAL"), false},  {QStringLiteral("ROL"), true},
                     {QStringLiteral("CNP"), true},     {QStringLiteral("NUME"), true}};
    for (int i = 0; i < count; ++i)
        table.rows.append(
            {i % 7 == 0 ? QStringLiteral("Ordin de plata") : QStringLiteral("Chitanta"),
             45000 + i / 50, i + 1, 100 + (i * 37) % 5000, (i * 13) % 90,
             QStringLiteral("R%1").arg(i % 3000), QString::number(1700000000000LL + i % 3000),
             QStringLiteral("Titular %1").arg(i % 3000)});
    return table;
}

// A debts list of `count` made-up lines, some of their numbers zero.
ReportTable madeUpDebts(int count)
{
    ReportTable table;
    table.columns = {{QStringLiteral("DATAPEN"), false},  {QStringLiteral("CURENT"), false},
                     {QStringLiteral("RESTANTA"), false}, {QStringLiteral("PENTOTAL"), false},
                     {QStringLiteral("NUME"), true},      {QStringLiteral("ROL"), true},
                     {QStringLiteral("CNP"), true}};
    for (int i = 0; i < count; ++i)
        table.rows.append(
            {44000 + i % 900, i % 3 == 0 ? 0 : 250 + i % 400, i % 3 == 0 ? 900 + i % 300 : 0,
             (i * 7) % 120, QStringLiteral("Datornic %1").arg(i / 25),
             QStringLiteral("R%1").arg(i / 25), QString::number(2800000000000LL + i / 25)});
    return table;
}

// A contract-list-like grid of 40 rows: names, ROLs kept as text, whole and fractional
// amounts aligned right, dates with one missing.
class Grid : public QAbstractTableModel
{
public:
    int rowCount(const QModelIndex & = {}) const override { return 40; }
    int columnCount(const QModelIndex & = {}) const override { return 4; }
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (role == Qt::TextAlignmentRole)
            return index.column() == 2 ? QVariant(int(Qt::AlignRight | Qt::AlignVCenter))
                                       : QVariant();
        if (role != Qt::DisplayRole)
            return {};
        const int r = index.row();
        switch (index.column()) {
        case 0:
            return r % 2 ? QStringLiteral("Ţăran Ştefan %1").arg(r) : QStringLiteral("Alexe Maria");
        case 1:
            return QStringLiteral("%1").arg(r * 7, 4, 10, QLatin1Char('0'));
        case 2:
            return r % 3 ? QVariant(qint64(r * 150)) : QVariant(r * 2.25);
        default:
            return r == 5 ? QVariant(QDate()) : QVariant(QDate(2024, 1, 1).addDays(r * 3));
        }
    }
    QVariant headerData(int section, Qt::Orientation o, int role) const override
    {
        if (o != Qt::Horizontal || role != Qt::DisplayRole)
            return {};
        return QStringList{QStringLiteral("Nume Titular"), QStringLiteral("ROL"),
                           QStringLiteral("Rest de plata"), QStringLiteral("Data")}
            .value(section);
    }
};

} // namespace

class ReportBytesTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void debtsListKeepsItsBytes();
    void paymentsRegisterKeepsItsBytes();
    void gridExportKeepsItsBytes();
    void reportOverSeveralSheetsKeepsItsBytes_data();
    void reportOverSeveralSheetsKeepsItsBytes();
};

void ReportBytesTest::debtsListKeepsItsBytes()
{
    ReportFixture f;
    addCouncil(f);
    ScriptedFeedback feedback;
    QStringList opened;
    TExportXLSModel filler(QString(), [&](const QString &path) { opened << path; });
    MakeDebtsList(f.state, filler, feedback);
    QCOMPARE(feedback.questions().size(), 0);
    QCOMPARE(opened.size(), 1);
    compareWithReference(fileBytes(opened[0]), QStringLiteral("debts_list.xls"));
}

void ReportBytesTest::paymentsRegisterKeepsItsBytes()
{
    ReportFixture f;
    addCouncil(f);
    ScriptedFeedback feedback;
    QStringList opened;
    TExportXLSModel filler(QString(), [&](const QString &path) { opened << path; });
    MakePaymentsRegister(f.state, filler, feedback, F::day(1, 1, 2024), F::day(31, 12, 2024),
                         kAnyDocumentType);
    QCOMPARE(feedback.questions().size(), 0);
    QCOMPARE(opened.size(), 1);
    compareWithReference(fileBytes(opened[0]), QStringLiteral("payments_register.xls"));
}

void ReportBytesTest::gridExportKeepsItsBytes()
{
    Grid model;
    GridExportOptions options;
    options.columns = {0, 2, 1, 3};
    options.header = QStringLiteral("Lista Contractelor");
    options.footer = QStringLiteral("Contracte afisate: 40");
    QString error;
    const QByteArray bytes =
        GridWorkbook(model, options, QDateTime(QDate(2024, 5, 15), QTime(9, 30, 5)), &error);
    QVERIFY2(!bytes.isEmpty(), qPrintable(error));
    compareWithReference(bytes, QStringLiteral("grid_export.xls"));
}

void ReportBytesTest::reportOverSeveralSheetsKeepsItsBytes_data()
{
    QTest::addColumn<QString>("templateName");
    QTest::addColumn<QString>("placeholder");
    QTest::addColumn<int>("rows");
    QTest::addColumn<QString>("digestFile");
    // The debts template's row has a formula, moved on every copy; the register's has none.
    QTest::newRow("debts over three sheets")
        << QStringLiteral("Datorii.xls") << QStringLiteral("#LADATA") << 140000
        << QStringLiteral("debts_140000_lines.sha256");
    QTest::newRow("register over two sheets")
        << QStringLiteral("Incas.xls") << QStringLiteral("#PERIOADA") << 70000
        << QStringLiteral("register_70000_rows.sha256");
}

void ReportBytesTest::reportOverSeveralSheetsKeepsItsBytes()
{
    QFETCH(QString, templateName);
    QFETCH(QString, placeholder);
    QFETCH(int, rows);
    QFETCH(QString, digestFile);
    ReportFixture f;
    QStringList opened;
    TExportXLSModel filler(f.state.places.tempFolder(),
                           [&](const QString &path) { opened << path; });
    const ReportTable table =
        templateName == QStringLiteral("Incas.xls") ? madeUpRegister(rows) : madeUpDebts(rows);
    const QString why = FillReport(filler, f.state.places.dataFilesDir(), templateName,
                                   {{placeholder, QStringLiteral("La data de 15.05.2024")}}, table);
    QVERIFY2(why.isEmpty(), qPrintable(why));
    QCOMPARE(opened.size(), 1);
    compareWithDigest(fileBytes(opened[0]), digestFile);
}

QTEST_GUILESS_MAIN(ReportBytesTest)
#include "report_bytes_test.moc"
