/*
 * Checks the templates that DeployFiles writes into a fresh data folder, reading them back through
 * XlsWorkbook. Each data row names a template, the name of its first sheet, cells with their
 * expected text and cells that must hold formulas. existingTemplateIsKept shows that deploying
 * again leaves a file already there untouched. The slots share one deployment in m_places. Because
 * QtTest runs slots in declaration order, the cell checks see the shipped Incas.xls before
 * existingTemplateIsKept replaces it.
 */
#include "formats/xls/xls_workbook.h"
#include "startup/startup_steps.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// The shipped templates, as the start-up writes them into a fresh data directory.
class ReportTemplatesTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs once, before any data row, and deploys the templates every slot reads.
    void initTestCase();
    void deployedTemplateHoldsItsCells_data();
    void deployedTemplateHoldsItsCells();
    void existingTemplateIsKept();

private:
    // Holds the folder for the whole test case; it is removed with the object.
    QTemporaryDir m_dir;
    Places m_places;
};

void ReportTemplatesTest::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_places.programDir = m_dir.path();
    m_places.dataDir = DataSource::folder(m_dir.filePath(QStringLiteral("Data")));
    // The non-network folder is the data folder itself, so the deployed templates land where the
    // tests read them.
    m_places.nonNetworkDataDir = m_places.dataDir.folderPath();
    // The folder must exist before DeployFiles writes into it.
    QVERIFY(QDir().mkpath(m_places.dataDir.text()));
    DeployFiles(m_places);
}

// Cells are given as "B3=#LaData": a letter column and a 1-based row, as a spreadsheet names them.
void ReportTemplatesTest::deployedTemplateHoldsItsCells_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("sheet");
    QTest::addColumn<QStringList>("cells");
    QTest::addColumn<QStringList>("formulas");
    // This template has no formula cells to check, so its formula list is empty.
    QTest::newRow("calculation sheet") << "FisaCalcul.xls"
                                       << "FisaCalcul"
                                       << QStringList{"B2=FISA DE CALCUL CONTRACT CONCESIUNE",
                                                      "B3=#LaData",
                                                      "B4=#NUME",
                                                      "B5=#CONTRACT",
                                                      "D5=Suma",
                                                      "E5=#RATA",
                                                      "F5=#MONEDA",
                                                      "A7=Nr.",
                                                      "C7=Explicatii",
                                                      "J7=Penalitati",
                                                      "A8=crt.",
                                                      "B8=impunerii",
                                                      "I8=Adaugate",
                                                      "K8=Sold",
                                                      "A9=%NRCRT",
                                                      "B9=#DATASTAB",
                                                      "C9=#EXPLIC",
                                                      "D9=#ADDCUR",
                                                      "E9=#PLATACUR",
                                                      "F9=#SOLDCUR",
                                                      "G9=#NRZILE",
                                                      "H9=#NRLUNI",
                                                      "I9=#ADDPEN",
                                                      "J9=#PLATAPEN",
                                                      "K9=#SOLDPEN",
                                                      "L9=#DBF"}
                                       << QStringList{};
    // J7 totals each copied line, and H8 to J8 are the totals row below it.
    QTest::newRow("payments register") << "Incas.xls"
                                       << "Incasari"
                                       << QStringList{"E2=BORDEROU INCASARI TARVELO",
                                                      "E3=#perioada",
                                                      "A5=Nr.",
                                                      "B5=Titular contract",
                                                      "C5=CNP/CUI",
                                                      "G5=Din data",
                                                      "J5=Total",
                                                      "A6=crt.",
                                                      "A7=%NRCRT",
                                                      "B7=#NUME",
                                                      "C7=#CNP",
                                                      "D7=#ROL",
                                                      "E7=#DOCJUS",
                                                      "F7=#NRCHIT",
                                                      "G7=#DATACHIT",
                                                      "H7=#SUMA",
                                                      "I7=#PENAL",
                                                      "K7=#DBF",
                                                      "F8=TOTAL"}
                                       << QStringList{"J7", "H8", "I8", "J8"};
    // I7 totals each copied line, and F8 to I8 are the totals row below it.
    QTest::newRow("debts list") << "Datorii.xls"
                                << "Datorii" << QStringList{"D2=BORDEROU DATORII",
                                                            "D3=#LADATA",
                                                            "A5=Nr.",
                                                            "E5=Data",
                                                            "F5=Curent",
                                                            "G5=Restanta",
                                                            "H5=Penalitati",
                                                            "I5=Total",
                                                            "A6=crt.",
                                                            "E6=scadentei",
                                                            "A7=%NRCRT",
                                                            "B7=#NUME",
                                                            "C7=#CNP",
                                                            "D7=#ROL",
                                                            "E7=#DATAPEN",
                                                            "F7=#CURENT",
                                                            "G7=#RESTANTA",
                                                            "H7=#PENTOTAL",
                                                            "J7=#DBF",
                                                            "E8=TOTAL"}
                                << QStringList{"I7", "F8", "G8", "H8", "I8"};
}

void ReportTemplatesTest::deployedTemplateHoldsItsCells()
{
    QFETCH(QString, file);
    QFETCH(QString, sheet);
    QFETCH(QStringList, cells);
    QFETCH(QStringList, formulas);
    QFile templ(QDir(m_places.dataDir.folderPath()).filePath(file));
    QVERIFY2(templ.open(QIODevice::ReadOnly), qPrintable(templ.fileName()));
    QString error;
    // A null workbook means the bytes could not be read, and the error says why.
    auto book = XlsWorkbook::fromBytes(templ.readAll(), &error);
    QVERIFY2(book, qPrintable(error));
    // Only the first sheet is checked.
    QCOMPARE(book->sheetName(0), sheet);
    // Turns a name like "B3" into a 0-based (row, column) pair, (2, 1), and "K9" into (8, 10).
    // Only single-letter columns are handled.
    auto position = [](const QString &name) {
        return std::pair(name.mid(1).toInt() - 1, int(name[0].unicode() - 'A'));
    };
    for (const QString &cell : cells) {
        const QString name = cell.section(QLatin1Char('='), 0, 0);
        const auto [row, col] = position(name);
        // The expected text is everything after the first '=', so text containing '=' is compared
        // whole.
        QCOMPARE(book->cellText(row, col), cell.section(QLatin1Char('='), 1));
    }
    for (const QString &name : formulas) {
        const auto [row, col] = position(name);
        // A formula cell is checked only for being a formula, not for its text.
        QVERIFY2(book->isFormula(row, col), qPrintable(name));
    }
}

void ReportTemplatesTest::existingTemplateIsKept()
{
    // An administrator's own template stays as it is.
    const QString path = QDir(m_places.dataDir.folderPath()).filePath(QStringLiteral("Incas.xls"));
    // Removing the file also asserts that DeployFiles wrote it.
    QVERIFY(QFile::remove(path));
    QFile own(path);
    QVERIFY(own.open(QIODevice::WriteOnly));
    own.write("edited");
    own.close();
    // Deploying again must find the file present and leave its six bytes as they are.
    DeployFiles(m_places);
    QVERIFY(own.open(QIODevice::ReadOnly));
    QCOMPARE(own.readAll(), QByteArray("edited"));
}

// No application object is made, since only files and workbooks are read.
QTEST_APPLESS_MAIN(ReportTemplatesTest)
#include "report_templates_test.moc"
