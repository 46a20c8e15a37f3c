#include "reports/grid_export.h"

#include "platform/safe_file.h"

#include "core/day_number.h"
#include "formats/xls/template_filler.h"
#include "formats/xls/xls_builder.h"
#include "startup/program_state.h"

#include <QAbstractItemModel>
#include <QRegularExpression>
#include <algorithm>
#include <optional>
#include <vector>

namespace {

XlsCellStyle::Align alignmentOf(const QVariant &value)
{
    if (!value.isValid())
        return XlsCellStyle::Align::General;
    const int flags = value.toInt();
    if (flags & Qt::AlignRight)
        return XlsCellStyle::Align::Right;
    if (flags & Qt::AlignHCenter)
        return XlsCellStyle::Align::Center;
    return XlsCellStyle::Align::Left;
}

bool isNumber(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
        return true;
    default:
        return false;
    }
}

// A display text that reads as a plain number: an optional minus, whole digits without a
// leading zero (a code such as "0012" is no amount), at most 15 of them so the sheet's double
// holds them exactly, and decimals after a ".", as the grids write amounts and surfaces.
std::optional<double> numberInText(const QString &text)
{
    static const QRegularExpression plainNumber(
        QStringLiteral("^-?(0|[1-9][0-9]{0,14})(\\.[0-9]+)?$"));
    if (!plainNumber.match(text).hasMatch())
        return std::nullopt;
    bool ok = false;
    const double number = text.toDouble(&ok);
    return ok ? std::optional<double>(number) : std::nullopt;
}

// A display text written as the grids write a day, "dd.MM.yyyy", naming a real day.
std::optional<QDate> dateInText(const QString &text)
{
    if (text.size() != 10 || text.at(2) != u'.' || text.at(5) != u'.')
        return std::nullopt;
    const QDate date = QDate::fromString(text, QStringLiteral("dd.MM.yyyy"));
    return date.isValid() ? std::optional<QDate>(date) : std::nullopt;
}

// One cell of the grid as the sheet shows it: a date (as its day number), a number or a text,
// and how many characters wide it is for its column. Grids hand over display texts, so a day
// written as the program writes days becomes a date, and a plain number in a column aligned
// right (the grids' amounts, counts and surfaces) a number, for the sheet to sort and add up;
// digits aligned left (CNP, ROL) stay texts with their leading zeros.
struct GridCell
{
    enum class Kind { Text, Number, Date } kind = Kind::Text;
    QString text;
    double number = 0;
    int width = 0;
};

GridCell cellOf(const QVariant &value, bool alignedRight)
{
    GridCell cell;
    std::optional<QDate> date;
    std::optional<double> number;
    if (value.typeId() == QMetaType::QDate)
        date = value.toDate().isValid() ? std::optional<QDate>(value.toDate()) : std::nullopt;
    else if (isNumber(value))
        number = value.toDouble();
    else if (value.typeId() == QMetaType::QString) {
        const QString text = value.toString();
        date = dateInText(text);
        if (!date && alignedRight)
            number = numberInText(text);
    }
    if (date) {
        cell.kind = GridCell::Kind::Date;
        cell.number = double(DayNumber::fromDate(*date).value());
        cell.width = 10;
    } else if (number) {
        cell.kind = GridCell::Kind::Number;
        cell.number = *number;
        cell.width = int(value.toString().size());
    } else {
        cell.text = value.toString();
        cell.width = int(cell.text.size());
    }
    return cell;
}

constexpr int kMaxCellText = 32767; // what a cell of Excel 97-2003 can hold
constexpr int kColumnLimit = 256;

// Per column: a text, a number and a date style with the column's alignment, and whether it
// is aligned right, as the grids align their numbers.
struct ColumnStyles
{
    int text, number, date;
    bool alignedRight;
};

// The grid laid out as a workbook whose data rows are made, filled and written only while it
// is saved; the model is read then too, so it must stay as it is until the workbook goes.
std::optional<XlsWorkbook> gridBook(const QAbstractItemModel &model,
                                    const GridExportOptions &options, const QDateTime &created,
                                    QString *error)
{
    QList<int> columns = options.columns;
    if (columns.isEmpty())
        for (int c = 0; c < model.columnCount(); ++c)
            columns.append(c);

    XlsBuilder b;
    const int sheet = b.addSheet(QStringLiteral("Tabel"));
    const int bold = b.addFont({QStringLiteral("Arial"), 10, true, false});
    const int title = b.addStyle({b.addFont({QStringLiteral("Arial"), 12, true, false}), {}});
    const int head = b.addStyle({bold, {}, XlsCellStyle::Align::Center, true, true});
    QList<ColumnStyles> styles;
    QList<int> widths;
    for (int c : columns) {
        const XlsCellStyle::Align align = alignmentOf(
            model.rowCount() > 0 ? model.index(0, c).data(Qt::TextAlignmentRole)
                                 : model.headerData(c, Qt::Horizontal, Qt::TextAlignmentRole));
        styles.append({b.addStyle({0, {}, align, false, true}),
                       b.addStyle({0, {}, align, false, true}),
                       b.addStyle({0, QStringLiteral("dd.mm.yyyy"), align, false, true}),
                       align == XlsCellStyle::Align::Right});
        widths.append(int(model.headerData(c, Qt::Horizontal).toString().size()));
    }

    // The widths need every row before the first is written, so the grid is read twice.
    const int rowCount = model.rowCount();
    qsizetype longestText = 0;
    for (int r = 0; r < rowCount; ++r) {
        for (int i = 0; i < columns.size(); ++i) {
            const GridCell cell =
                cellOf(model.index(r, columns[i]).data(Qt::DisplayRole), styles[i].alignedRight);
            widths[i] = std::max(widths[i], cell.width);
            longestText = std::max(longestText, cell.text.size());
        }
    }

    int row = 0;
    if (!options.header.isEmpty()) {
        b.setText(sheet, row, 0, options.header, title);
        row += 2;
    }
    for (int i = 0; i < columns.size(); ++i)
        b.setText(sheet, row, i, model.headerData(columns[i], Qt::Horizontal).toString(), head);
    ++row;
    const int firstDataRow = row;
    row += rowCount + 1;
    const int footerRow = options.footer.isEmpty() ? -1 : row++;
    const int createdRow = row;
    if (createdRow >= XlsWorkbook::RowLimit || columns.size() > kColumnLimit) {
        if (error)
            *error = QStringLiteral("Tabelul nu incape intr-o foaie Excel (cel mult %1 "
                                    "de randuri si 256 de coloane).")
                         .arg(XlsWorkbook::RowLimit);
        return std::nullopt;
    }
    if (longestText > kMaxCellText) {
        if (error)
            *error = QStringLiteral("textul are mai mult de %1 de caractere").arg(kMaxCellText);
        return std::nullopt;
    }
    for (int i = 0; i < columns.size(); ++i)
        b.setColumnWidth(sheet, i, std::clamp(widths[i] + 2, 6, 60));
    // A wide grid prints across the page, at full size: shrinking sixteen columns to fit
    // would leave them too small to read.
    b.setPrintLayout(sheet, true, false);

    std::optional<XlsWorkbook> book = b.build(error);
    if (!book)
        return std::nullopt;
    if (rowCount > 0 && !columns.isEmpty()) {
        std::vector<int> filled(size_t(columns.size()));
        for (int i = 0; i < columns.size(); ++i)
            filled[size_t(i)] = i;
        const auto values = [&model, columns, styles](
                                int copy, std::vector<XlsWorkbook::StreamedValue> &out, QString *) {
            for (int i = 0; i < columns.size(); ++i) {
                const GridCell cell = cellOf(model.index(copy, columns[i]).data(Qt::DisplayRole),
                                             styles[i].alignedRight);
                XlsWorkbook::StreamedValue value;
                value.isText = cell.kind == GridCell::Kind::Text;
                value.text = cell.text;
                value.number = cell.number;
                const ColumnStyles &style = styles[i];
                value.format = XlsBuilder::cellFormat(cell.kind == GridCell::Kind::Date ? style.date
                                                      : value.isText                    ? style.text
                                                                     : style.number);
                out.push_back(std::move(value));
            }
            return true;
        };
        if (!book->streamRowCopies(firstDataRow, rowCount, filled, values)) {
            if (error)
                *error = book->lastError();
            return std::nullopt;
        }
    }
    // Written after the rows were laid out, so that their texts come after the rows' in the
    // string table, as rows filled one by one would have left them.
    bool written = footerRow < 0 || book->setCellText(footerRow, 0, options.footer);
    written =
        written && book->setCellText(createdRow, 0,
                                     QStringLiteral("Creat la ") +
                                         created.toString(QStringLiteral("dd.MM.yyyy hh:mm:ss")));
    if (!written) {
        if (error)
            *error = book->lastError();
        return std::nullopt;
    }
    return book;
}

} // namespace

QByteArray GridWorkbook(const QAbstractItemModel &model, const GridExportOptions &options,
                        const QDateTime &created, QString *error)
{
    const std::optional<XlsWorkbook> book = gridBook(model, options, created, error);
    return book ? book->toBytes(error) : QByteArray();
}

QString ExportGrid(const Places &places, const QAbstractItemModel &model,
                   const GridExportOptions &options, const QDateTime &created,
                   const std::function<void(const QString &)> &opener, QString *error)
{
    const std::optional<XlsWorkbook> book = gridBook(model, options, created, error);
    if (!book)
        return {};
    const QString path = UniqueTempFile(places, QStringLiteral("Grila"), QStringLiteral(".xls"));
    if (path.isEmpty()) {
        if (error)
            *error = QStringLiteral("Nu exista nici un nume liber pentru fisierul exportat.");
        return {};
    }
    const QString why = WriteReportFile(
        path, [&book](QIODevice &out, QString *failure) { return book->write(out, failure); });
    if (!why.isEmpty()) {
        if (error)
            *error = WriteFailureMessage(why, path, QStringLiteral("Nu pot scrie fisierul %1: %2"),
                                         QStringLiteral("Nu pot scrie fisierul exportat."));
        return {};
    }
    if (opener)
        opener(path);
    return path;
}
