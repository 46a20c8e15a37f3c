/*
 * Exports table models to .xls workbooks and checks the result two ways: by reading the bytes back
 * with XlsWorkbook, and, where LibreOffice is installed, by converting the file and reading the
 * cells it sees. Two models feed the exports. Grid mixes typed values (text, integer, double,
 * date) and can be sized to any row count. ListGrid hands every cell over as display text, with
 * only an alignment hint. The layout the checks rely on is a heading on row 0, a blank row, the
 * column titles, the grid rows, a blank row, the footer and a final "Creat la" line with the
 * export time.
 */
#include "core/day_number.h"
#include "formats/xls/xls_workbook.h"
#include "libreoffice_convert.h"
#include "reports/grid_export.h"
#include "startup/program_state.h"

#include <QAbstractTableModel>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>

#include <algorithm>

namespace {

// A contract-list-like grid: a name, a ROL kept as text, an amount and a date.
class Grid : public QAbstractTableModel
{
public:
    // Two rows by default; larger counts test the sheet's row limit.
    explicit Grid(int rows = 2) : m_rows(rows) {}
    int rowCount(const QModelIndex & = {}) const override { return m_rows; }
    int columnCount(const QModelIndex & = {}) const override { return 4; }
    QVariant data(const QModelIndex &index, int role) const override
    {
        // Only the amount column is marked right-aligned; every other column gives no alignment.
        if (role == Qt::TextAlignmentRole)
            return index.column() == 2 ? QVariant(int(Qt::AlignRight | Qt::AlignVCenter))
                                       : QVariant();
        if (role != Qt::DisplayRole)
            return {};
        const int r = index.row();
        switch (index.column()) {
        case 0:
            // Every row after the first repeats the second row's texts and amount, so large grids
            // end on "Ionescu Ana".
            return r == 0 ? QStringLiteral("Popescu Ion") : QStringLiteral("Ionescu Ana");
        case 1:
            return r == 0 ? QStringLiteral("0012") : QStringLiteral("77");
        case 2:
            return r == 0 ? QVariant(qint64(1500)) : QVariant(250.5);
        default:
            return QDate(2024, 3, 1 + r);
        }
    }
    QVariant headerData(int section, Qt::Orientation o, int role) const override
    {
        if (o != Qt::Horizontal || role != Qt::DisplayRole)
            return {};
        // Sections past the fourth get an empty string from QStringList::value.
        return QStringList{"Nume Titular", "ROL", "Rest de plata", "Data"}.value(section);
    }

private:
    int m_rows;
};

// The contract list as it hands its cells over: every cell a display text, the numeric columns
// (number, amount, surface) aligned right, the CNP and the ROL as digits aligned left, a missing
// date as "-".
class ListGrid : public QAbstractTableModel
{
public:
    int rowCount(const QModelIndex & = {}) const override { return int(kRows.size()); }
    int columnCount(const QModelIndex & = {}) const override { return 7; }
    QVariant data(const QModelIndex &index, int role) const override
    {
        // Columns 0, 4 and 5 (number, amount, surface) are the right-aligned ones; every cell is a
        // string, so alignment and the text's form are all an export gets to type cells by.
        const bool numeric = index.column() == 0 || index.column() == 4 || index.column() == 5;
        if (role == Qt::TextAlignmentRole)
            return QVariant::fromValue(
                Qt::Alignment((numeric ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter));
        if (role != Qt::DisplayRole)
            return {};
        return QString::fromUtf8(kRows.at(index.row()).at(index.column()));
    }
    QVariant headerData(int section, Qt::Orientation o, int role) const override
    {
        if (o != Qt::Horizontal || role != Qt::DisplayRole)
            return {};
        return QStringList{"Nr.",           "Nume Titular", "CNP/CUI", "ROL",
                           "Rest de plata", "Suprafata",    "Data"}
            .value(section);
    }

    // Covers leading-zero codes, a leap-day date, a negative amount, a decimal below one and a "-"
    // for a missing date.
    static inline const QList<QList<const char *>> kRows{
        {"12", "Popescu Ion", "1800101123456", "0012", "1500", "12.5", "01.03.2024"},
        {"7", "Ionescu Ana", "0123", "77", "250", "0.75", "29.02.2024"},
        {"130", "Radu Vasile", "2750505123459", "0001", "-40", "100", "-"},
    };
};

// What LibreOffice makes of each cell of the one sheet of a workbook: its type and its value
// ("float" with the number, "date" with the ISO day, "string" with the text), row by row.
struct ReadCell
{
    QString type;
    QString value;
};

// Converts the workbook to flat ODS XML with LibreOffice under the given home folder, then walks
// the XML: each table-row starts a new list and each table-cell appends its value type and value.
// An empty list comes back if the conversion or the file open fails.
QList<QList<ReadCell>> cellsReadByLibreOffice(const QString &home, const QString &xls)
{
    const QString outDir = QDir(home).filePath(QStringLiteral("fods"));
    if (!libreoffice::convert(home, QStringLiteral("fods"), outDir, xls))
        return {};
    QFile file(QDir(outDir).filePath(QFileInfo(xls).completeBaseName() + QStringLiteral(".fods")));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QList<QList<ReadCell>> rows;
    QXmlStreamReader xml(&file);
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.qualifiedName() == QLatin1String("table:table-row")) {
            rows.append(QList<ReadCell>());
        } else if (xml.qualifiedName() == QLatin1String("table:table-cell") && !rows.isEmpty()) {
            const QXmlStreamAttributes a = xml.attributes();
            ReadCell cell{a.value(QStringLiteral("office:value-type")).toString(), {}};
            if (cell.type == QLatin1String("float"))
                cell.value = a.value(QStringLiteral("office:value")).toString();
            else if (cell.type == QLatin1String("date"))
                cell.value = a.value(QStringLiteral("office:date-value")).toString();
            else if (cell.type == QLatin1String("string"))
                cell.value = xml.readElementText(QXmlStreamReader::IncludeChildElements).trimmed();
            // A cell repeated N times stands for N columns; the count is capped at 16 so long runs
            // of empty trailing cells stay short, which is still more than the 7 columns the
            // checks read.
            const int repeated =
                std::max(1, a.value(QStringLiteral("table:number-columns-repeated")).toInt());
            for (int i = 0; i < std::min(repeated, 16); ++i)
                rows.last().append(cell);
        }
    }
    return rows;
}

} // namespace

class GridExportTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void visibleColumnsWithTitles();
    void readByLibreOffice();
    void listTextsReachTheSheetTyped();
    void tooManyRowsRefused();
    void lastRowOfTheSheet_data();
    void lastRowOfTheSheet();
    void footerRepeatingACellText();
};

void GridExportTest::visibleColumnsWithTitles()
{
    QTemporaryDir dir;
    Places places;
    places.machineDir = dir.path();
    Grid grid;
    GridExportOptions options;
    // The checks read amount, name and ROL in sheet columns 0 to 2, and an empty title in column
    // 3, where the date would go.
    options.columns = {2, 0, 1}; // the date column is hidden; the order is the grid's
    options.header = QStringLiteral("Lista Contractelor");
    options.footer = QStringLiteral("Contracte afisate: 2");
    QStringList opened;
    QString error;
    // Returns the written path, which is also handed to the opener, or an empty path with the
    // reason in error.
    const QString path = ExportGrid(
        places, grid, options, QDateTime(QDate(2024, 5, 15), QTime(9, 30)),
        [&](const QString &p) { opened << p; }, &error);
    QVERIFY2(!path.isEmpty(), qPrintable(error));
    QCOMPARE(opened, QStringList{path});
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    auto book = XlsWorkbook::fromBytes(file.readAll(), &error);
    QVERIFY2(book, qPrintable(error));
    // Rows: 0 heading, 1 blank, 2 titles, 3 and 4 grid rows, 5 blank, 6 footer, 7 export time.
    QCOMPARE(book->cellText(0, 0), QStringLiteral("Lista Contractelor"));
    QCOMPARE(book->cellText(2, 0), QStringLiteral("Rest de plata"));
    QCOMPARE(book->cellText(2, 1), QStringLiteral("Nume Titular"));
    QCOMPARE(book->cellText(2, 2), QStringLiteral("ROL"));
    QCOMPARE(book->cellText(2, 3), QString());
    QCOMPARE(book->cellNumber(3, 0), std::optional<double>(1500));
    QCOMPARE(book->cellNumber(4, 0), std::optional<double>(250.5));
    QCOMPARE(book->cellText(3, 1), QStringLiteral("Popescu Ion"));
    // The ROL "0012" must stay a text cell so that its leading zeros survive.
    QVERIFY(!book->cellNumber(3, 2));
    QCOMPARE(book->cellText(3, 2), QStringLiteral("0012"));
    QCOMPARE(book->cellText(6, 0), QStringLiteral("Contracte afisate: 2"));
    QCOMPARE(book->cellText(7, 0), QStringLiteral("Creat la 15.05.2024 09:30:00"));
    QCOMPARE(book->usedColumnCount(), 3);
}

// The exported grid as LibreOffice shows it: numbers with their decimals, the ROL as text.
void GridExportTest::readByLibreOffice()
{
    if (libreoffice::program().isEmpty())
        QSKIP("LibreOffice (soffice) is not installed");
    QTemporaryDir dir;
    Places places;
    places.machineDir = dir.path();
    Grid grid;
    GridExportOptions options;
    options.header = QStringLiteral("Lista Contractelor");
    options.footer = QStringLiteral("Contracte afisate: 2");
    QString error;
    const QString path = ExportGrid(
        places, grid, options, QDateTime(QDate(2024, 5, 15), QTime(9, 30)), [](const QString &) {},
        &error);
    QVERIFY2(!path.isEmpty(), qPrintable(error));
    // Reads the only sheet back as comma-joined text lines, one per row.
    const QStringList lines = libreoffice::onlySheetRows(dir.filePath(QStringLiteral("lo")), path);
    const QStringList expected{QStringLiteral("Lista Contractelor"),
                               QString(),
                               QStringLiteral("Nume Titular,ROL,Rest de plata,Data"),
                               QStringLiteral("Popescu Ion,0012,1500,01.03.2024"),
                               QStringLiteral("Ionescu Ana,77,250.5,02.03.2024"),
                               QString(),
                               QStringLiteral("Contracte afisate: 2"),
                               QStringLiteral("Creat la 15.05.2024 09:30:00")};
    // Only the first eight lines are compared, so anything LibreOffice prints after the layout is
    // ignored.
    QCOMPARE(lines.mid(0, int(expected.size())), expected);
}

// The contract list gives display texts; a spreadsheet must still sort its dates and add up its
// amounts, while the CNP and the ROL keep their leading zeros as texts.
void GridExportTest::listTextsReachTheSheetTyped()
{
    if (libreoffice::program().isEmpty())
        QSKIP("LibreOffice (soffice) is not installed");
    QTemporaryDir dir;
    const ListGrid grid;
    QString error;
    // Options of no listed columns (all of them are exported), a heading and no footer.
    const QByteArray bytes = GridWorkbook(grid, {{}, QStringLiteral("Lista Contractelor"), {}},
                                          QDateTime(QDate(2024, 5, 15), QTime(9, 30)), &error);
    QVERIFY2(!bytes.isEmpty(), qPrintable(error));
    QFile xls(dir.filePath(QStringLiteral("lista.xls")));
    QVERIFY(xls.open(QIODevice::WriteOnly) && xls.write(bytes) == bytes.size());
    xls.close();

    const QList<QList<ReadCell>> rows =
        cellsReadByLibreOffice(dir.filePath(QStringLiteral("lo")), xls.fileName());
    QVERIFY(rows.size() >= 6);
    const int first = 3; // heading, blank line, column titles
    // The "-" of a missing date stays text, while "29.02.2024" becomes a real date cell.
    const QStringList expected[] = {
        {"float:12", "string:Popescu Ion", "string:1800101123456", "string:0012", "float:1500",
         "float:12.5", "date:2024-03-01"},
        {"float:7", "string:Ionescu Ana", "string:0123", "string:77", "float:250", "float:0.75",
         "date:2024-02-29"},
        {"float:130", "string:Radu Vasile", "string:2750505123459", "string:0001", "float:-40",
         "float:100", "string:-"},
    };
    double amounts = 0;
    for (int r = 0; r < 3; ++r) {
        QStringList read;
        for (int c = 0; c < 7; ++c)
            read << rows[first + r].value(c).type + u':' + rows[first + r].value(c).value;
        QCOMPARE(read, expected[r]);
        // Column 4 read as floats adds up 1500 + 250 - 40 = 1710, so a spreadsheet can sum the
        // amounts.
        amounts += rows[first + r][4].value.toDouble();
    }
    QCOMPARE(amounts, 1710.0);
}

// Rows past the last one of an .xls sheet would be written over the first ones.
void GridExportTest::tooManyRowsRefused()
{
    // 70,000 rows exceed the 65,536 rows of an .xls sheet, so GridWorkbook returns no bytes and an
    // error message.
    const Grid grid(70000);
    QString error;
    const QByteArray bytes =
        GridWorkbook(grid, {{}, QStringLiteral("Lista"), QStringLiteral("Total")},
                     QDateTime(QDate(2024, 5, 15), QTime(9, 30)), &error);
    QVERIFY(bytes.isEmpty());
    QVERIFY2(error.contains(QStringLiteral("nu incape")), qPrintable(error));
}

// With the heading, the column titles, a blank line and the footer, "Creat la" takes the sheet's
// last row for 65,530 grid rows; one more does not fit.
void GridExportTest::lastRowOfTheSheet_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<bool>("fits");
    // 65,530 grid rows take rows 3 to 65,532, then come the blank row 65,533, the footer 65,534
    // and "Creat la" 65,535, the last index of a 65,536-row sheet.
    QTest::newRow("Creat la on the last row") << 65530 << true;
    QTest::newRow("one row too many") << 65531 << false;
}

void GridExportTest::lastRowOfTheSheet()
{
    QFETCH(int, rows);
    QFETCH(bool, fits);
    const Grid grid(rows);
    QString error;
    const QByteArray bytes =
        GridWorkbook(grid, {{0}, QStringLiteral("Lista"), QStringLiteral("Total")},
                     QDateTime(QDate(2024, 5, 15), QTime(9, 30)), &error);
    QCOMPARE(!bytes.isEmpty(), fits);
    if (!fits) {
        QVERIFY2(error.contains(QStringLiteral("nu incape")), qPrintable(error));
        return;
    }
    auto book = XlsWorkbook::fromBytes(bytes, &error);
    QVERIFY2(book && book->setActiveSheet(0), qPrintable(error));
    // Rows past the first repeat "Ionescu Ana", so the last grid row shows it.
    QCOMPARE(book->cellText(3 + rows - 1, 0), QStringLiteral("Ionescu Ana"));
    QCOMPARE(book->cellText(65534, 0), QStringLiteral("Total"));
    QCOMPARE(book->cellText(65535, 0), QStringLiteral("Creat la 15.05.2024 09:30:00"));
}

// The rows are written after the footer was put in, yet a footer that repeats a cell's text
// and a heading that repeats one must each read back as their own cells.
void GridExportTest::footerRepeatingACellText()
{
    const Grid grid(3);
    QString error;
    const QByteArray bytes =
        GridWorkbook(grid, {{0, 1}, QStringLiteral("77"), QStringLiteral("Ionescu Ana")},
                     QDateTime(QDate(2024, 5, 15), QTime(9, 30)), &error);
    QVERIFY2(!bytes.isEmpty(), qPrintable(error));
    auto book = XlsWorkbook::fromBytes(bytes, &error);
    QVERIFY2(book && book->setActiveSheet(0), qPrintable(error));
    // Grid rows sit at 3 to 5, a blank row at 6, the footer at 7 and the export time at 8; each
    // repeated text is read where it was written.
    QCOMPARE(book->cellText(0, 0), QStringLiteral("77"));
    QCOMPARE(book->cellText(2, 0), QStringLiteral("Nume Titular"));
    QCOMPARE(book->cellText(3, 0), QStringLiteral("Popescu Ion"));
    QCOMPARE(book->cellText(4, 0), QStringLiteral("Ionescu Ana"));
    QCOMPARE(book->cellText(4, 1), QStringLiteral("77"));
    QCOMPARE(book->cellText(7, 0), QStringLiteral("Ionescu Ana"));
    QCOMPARE(book->cellText(8, 0), QStringLiteral("Creat la 15.05.2024 09:30:00"));
}

QTEST_GUILESS_MAIN(GridExportTest)
#include "grid_export_test.moc"
