#include "cli_failure.h"
#include "cli_options.h"
#include "data_folder.h"
#include "formats/csv/csv_writer.h"
#include "formats/dbf/dbf_header.h"
#include "formats/xls/xls_workbook.h"
#include "platform/safe_file.h"
#include "reports/grid_export.h"
#include "storage/storage_transaction.h"
#include "storage/tables.h"
#include "terminal_feedback.h"

#include <QAbstractTableModel>
#include <QDir>
#include <QFileInfo>
#include <QVariant>

#include <functional>

// One table of the data folder as a file another program reads: UTF-8 CSV, or an .xls sheet
// through the grid export. Columns are the program's, in its order and with its names; values
// are typed by what the program keeps in them, not by the dBase field: a day number becomes a
// date, an amount a whole number, a surface or a rate a decimal with a dot.

namespace {

const QString kFormatOption = QStringLiteral("format");

// The rows a sheet has room for: the heading row, the empty row and the "Creat la" line of the
// grid export take three.
constexpr qsizetype kMostSheetRows = XlsWorkbook::RowLimit - 3;

// A column of the export: its name and, for decimals, the places its field keeps.
struct ExportColumn
{
    QString name;
    int decimals = 0;
};

// The cells of one row: qlonglong for whole numbers and amounts, double for decimals, QDate
// for days (invalid when the day was never set) and QString for texts.
using RowSink = std::function<void(QVariantList &&cells)>;

// A day never set, and StopPen's 99999 (no stop date), leave the cell empty.
QVariant dayCell(DayNumber day)
{
    if (!day.isSet() || day == kNoStopDate)
        return QDate();
    return day.toDate();
}

template <class Row> QVariantList cellsOf(const Row &row)
{
    QVariantList cells;
    for (const ColumnBinding<Row> &binding : Row::definition().columns) {
        std::visit(
            [&](auto member) {
                using Member = std::remove_cvref_t<decltype(row.*member)>;
                if constexpr (std::is_same_v<Member, qint64>)
                    cells.append(qlonglong(row.*member));
                else if constexpr (std::is_same_v<Member, Amount>)
                    cells.append(qlonglong((row.*member).value()));
                else if constexpr (std::is_same_v<Member, DayNumber>)
                    cells.append(dayCell(row.*member));
                else
                    cells.append(QVariant(row.*member));
            },
            binding.member);
    }
    return cells;
}

// The columns of `Row`; decimals as the file keeps them, where it has the column.
// A server's columns are the definition's own.
template <class Row> QList<ExportColumn> columnsOf(const Table<Row> &table)
{
    const DbfHeader header = table.isOnServer()
                                 ? DbfHeader::forColumns(Row::definition().dbfColumns())
                                 : DbfTable(table.path()).header();
    QList<ExportColumn> columns;
    for (const ColumnBinding<Row> &binding : Row::definition().columns) {
        const int index = header.fieldIndex(binding.column.name);
        columns.append({QString::fromLatin1(binding.column.name),
                        index >= 0 ? header.fields()[index].decimals : binding.column.decimals});
    }
    return columns;
}

// A table that can be exported: its name on the command line (the file's, without
// extension) and how its columns and rows are read, under the table layer's locks.
struct ExportableTable
{
    QString name;
    std::function<QList<ExportColumn>(const DataSource &dataDir)> columns;
    std::function<void(const DataSource &dataDir, const RowSink &sink)> rows;
};

template <class Row> ExportableTable exportable()
{
    const QString file = Row::definition().fileName;
    return {file.left(file.lastIndexOf(QLatin1Char('.'))),
            [](const DataSource &dataDir) { return columnsOf(Table<Row>(dataDir)); },
            [](const DataSource &dataDir, const RowSink &sink) {
                Table<Row>(dataDir).forEach([&](const Row &row) { sink(cellsOf(row)); });
            }};
}

const QList<ExportableTable> &exportableTables()
{
    static const QList<ExportableTable> tables{
        exportable<Contract>(),     exportable<Installment>(), exportable<PaymentLine>(),
        exportable<RateSnapshot>(), exportable<PenaltyRate>(), exportable<InflationRate>(),
        exportable<LogEntry>()};
    return tables;
}

const ExportableTable &findTable(const QString &name)
{
    QStringList names;
    for (const ExportableTable &table : exportableTables()) {
        if (table.name.compare(name, Qt::CaseInsensitive) == 0)
            return table;
        names.append(table.name);
    }
    throw UsageError(QStringLiteral("Tabela necunoscuta: %1 (tabelele sunt %2)")
                         .arg(name, names.join(QStringLiteral(", "))));
}

// A decimal as a plain number: a dot, no thousands separator, no trailing zeros.
QString plainDecimal(double value, int decimals)
{
    QString text = QString::number(value, 'f', decimals);
    if (text.contains(QLatin1Char('.'))) {
        while (text.endsWith(QLatin1Char('0')))
            text.chop(1);
        if (text.endsWith(QLatin1Char('.')))
            text.chop(1);
    }
    return text == QLatin1String("-0") ? QStringLiteral("0") : text;
}

QString csvCell(const QVariant &cell, const ExportColumn &column)
{
    switch (cell.typeId()) {
    case QMetaType::QDate:
        return cell.toDate().isValid() ? cell.toDate().toString(QStringLiteral("dd.MM.yyyy"))
                                       : QString();
    case QMetaType::LongLong:
        return QString::number(cell.toLongLong());
    case QMetaType::Double:
        return plainDecimal(cell.toDouble(), column.decimals);
    default:
        return CsvText(cell.toString());
    }
}

[[noreturn]] void cannotWrite(const SafeFile &file)
{
    throw WorkFailed(file.message(QStringLiteral("Nu pot scrie fisierul %1: %2"),
                                  QStringLiteral("Nu pot scrie fisierul exportat.")));
}

void write(SafeFile &file, const QByteArray &bytes)
{
    if (file.write(bytes) != bytes.size())
        cannotWrite(file);
}

// Rows stream from the table into the file, so a council's largest table needs no more memory
// than its smallest. The byte order mark tells spreadsheet programs that the text is UTF-8.
void writeCsv(const ExportableTable &table, const DataSource &dataDir, const QString &out)
{
    const QList<ExportColumn> columns = table.columns(dataDir);
    SafeFile file(out);
    if (!file.open())
        cannotWrite(file);
    QStringList names;
    for (const ExportColumn &column : columns)
        names.append(column.name);
    write(file, QByteArray("\xEF\xBB\xBF") + CsvLine(names).toUtf8());
    QStringList cells;
    table.rows(dataDir, [&](QVariantList &&row) {
        cells.clear();
        for (qsizetype i = 0; i < row.size(); ++i)
            cells.append(csvCell(row[i], columns[i]));
        write(file, CsvLine(cells).toUtf8());
    });
    if (!file.commit())
        cannotWrite(file);
}

// The rows of a table as the grid export reads a window's grid: numbers and dates aligned
// right, so that they go to the sheet as numbers and dates, texts aligned left, so that a ROL
// or a CNP keeps its leading zeros.
class TableRows final : public QAbstractTableModel
{
public:
    explicit TableRows(QList<ExportColumn> columns) : m_columns(std::move(columns)) {}

    void append(QVariantList &&row) { m_rows.append(std::move(row)); }
    qsizetype size() const { return m_rows.size(); }

    int rowCount(const QModelIndex &parent = {}) const override
    {
        return parent.isValid() ? 0 : int(m_rows.size());
    }
    int columnCount(const QModelIndex &parent = {}) const override
    {
        return parent.isValid() ? 0 : int(m_columns.size());
    }
    QVariant data(const QModelIndex &index, int role) const override
    {
        const QVariant &cell = m_rows[index.row()][index.column()];
        if (role == Qt::TextAlignmentRole)
            return int(cell.typeId() == QMetaType::QString ? Qt::AlignLeft : Qt::AlignRight);
        return role == Qt::DisplayRole ? cell : QVariant();
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
            return {};
        return m_columns[section].name;
    }

private:
    QList<ExportColumn> m_columns;
    QList<QVariantList> m_rows;
};

void writeXls(const ExportableTable &table, const DataSource &dataDir, const QString &out)
{
    const QString tooLong = QStringLiteral("Tabela %1 are mai mult de %2 de randuri si nu incape "
                                           "intr-o foaie Excel; folositi --format csv.")
                                .arg(table.name)
                                .arg(kMostSheetRows);
    TableRows rows(table.columns(dataDir));
    table.rows(dataDir, [&](QVariantList &&row) {
        // Stopped at once: the rest of a large table is not worth reading into memory.
        if (rows.size() == kMostSheetRows)
            throw WorkFailed(tooLong);
        rows.append(std::move(row));
    });
    QString error;
    const QByteArray bytes = GridWorkbook(rows, {}, SystemClock().now(), &error);
    if (bytes.isEmpty())
        throw WorkFailed(error);
    SafeFile file(out);
    if (!file.open())
        cannotWrite(file);
    write(file, bytes);
    if (!file.commit())
        cannotWrite(file);
}

} // namespace

int RunExport(const QStringList &arguments)
{
    QStringList names;
    for (const ExportableTable &table : exportableTables())
        names.append(table.name);
    CliOptions options(QStringLiteral("export TABELA --data DIR [--format csv|xls] --out FISIER"),
                       QStringLiteral("Scrie o tabela a datelor intr-un fisier CSV (UTF-8, "
                                      "separat prin virgula) sau XLS."));
    options.addPositional(QStringLiteral("TABELA"), names.join(QStringLiteral(", ")) +
                                                        QStringLiteral(" (litere mari sau mici)"));
    options.addDataFolderOptions();
    options.addOption(kFormatOption, QStringLiteral("csv|xls"),
                      QStringLiteral("csv (implicit) sau xls, o foaie Excel 97-2003 de cel mult "
                                     "%1 de randuri")
                          .arg(kMostSheetRows));
    options.addOption(kOutOption, QStringLiteral("FISIER"),
                      QStringLiteral("unde se scrie tabela (inlocuit daca exista)"));
    if (!options.parse(arguments))
        return int(ExitCode::Done);
    const ExportableTable &table = findTable(options.positional().first());
    const QString format = options.isSet(kFormatOption) ? options.required(kFormatOption).toLower()
                                                        : QStringLiteral("csv");
    if (format != QLatin1String("csv") && format != QLatin1String("xls"))
        throw UsageError(QStringLiteral("Format necunoscut: %1 (csv sau xls)")
                             .arg(options.value(kFormatOption)));
    const QString folder = options.required(kDataOption);
    const QString out = QDir::cleanPath(QFileInfo(options.required(kOutOption)).absoluteFilePath());

    const SystemClock clock;
    const DbfStampClock stampClock(clock);
    TerminalFeedback feedback(false);
    DataFolder data(folder, clock, feedback, options.waitSeconds());
    const DataSource &dataDir = data.places().dataDir;
    // One moment of the data, as a backup reads it: the header and the rows of the table
    // agree, and a workstation's change of several tables is in it whole or not at all.
    const ConsistentRead reading(dataDir);
    if (format == QLatin1String("csv"))
        writeCsv(table, dataDir, out);
    else
        writeXls(table, dataDir, out);
    return int(ExitCode::Done);
}
