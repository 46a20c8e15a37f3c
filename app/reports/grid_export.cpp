#include "reports/grid_export.h"

#include "reports/template_filler.h"
#include "reports/xls/xls_builder.h"
#include "storage/day_number.h"
#include "storage/program_state.h"

#include <QAbstractItemModel>
#include <algorithm>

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

} // namespace

QByteArray GridWorkbook(const QAbstractItemModel &model, const GridExportOptions &options,
                        const QDateTime &created, QString *error)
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
    // Per column: a text, a number and a date style with the column's alignment.
    struct ColumnStyles
    {
        int text, number, date;
    };
    QList<ColumnStyles> styles;
    QList<int> widths;
    for (int c : columns) {
        const XlsCellStyle::Align align = alignmentOf(
            model.rowCount() > 0 ? model.index(0, c).data(Qt::TextAlignmentRole)
                                 : model.headerData(c, Qt::Horizontal, Qt::TextAlignmentRole));
        styles.append({b.addStyle({0, {}, align, false, true}),
                       b.addStyle({0, {}, align, false, true}),
                       b.addStyle({0, QStringLiteral("dd.mm.yyyy"), align, false, true})});
        widths.append(int(model.headerData(c, Qt::Horizontal).toString().size()));
    }

    int row = 0;
    if (!options.header.isEmpty()) {
        b.setText(sheet, row, 0, options.header, title);
        row += 2;
    }
    for (int i = 0; i < columns.size(); ++i)
        b.setText(sheet, row, i, model.headerData(columns[i], Qt::Horizontal).toString(), head);
    ++row;
    for (int r = 0; r < model.rowCount(); ++r, ++row) {
        for (int i = 0; i < columns.size(); ++i) {
            const QVariant value = model.index(r, columns[i]).data(Qt::DisplayRole);
            if (value.typeId() == QMetaType::QDate && value.toDate().isValid()) {
                b.setNumber(sheet, row, i, double(DayNumber::fromDate(value.toDate()).value()),
                            styles[i].date);
                widths[i] = std::max(widths[i], 10);
            } else if (isNumber(value)) {
                b.setNumber(sheet, row, i, value.toDouble(), styles[i].number);
                widths[i] = std::max(widths[i], int(value.toString().size()));
            } else {
                const QString text = value.toString();
                b.setText(sheet, row, i, text, styles[i].text);
                widths[i] = std::max(widths[i], int(text.size()));
            }
        }
    }
    ++row;
    if (!options.footer.isEmpty())
        b.setText(sheet, row++, 0, options.footer);
    b.setText(sheet, row, 0,
              QStringLiteral("Creat la ") +
                  created.toString(QStringLiteral("dd.MM.yyyy hh:mm:ss")));
    for (int i = 0; i < columns.size(); ++i)
        b.setColumnWidth(sheet, i, std::clamp(widths[i] + 2, 6, 60));
    // A wide grid prints across the page, at full size: shrinking sixteen columns to fit
    // would leave them too small to read.
    b.setPrintLayout(sheet, true, false);
    return b.toBytes(error);
}

QString ExportGrid(const Places &places, const QAbstractItemModel &model,
                   const GridExportOptions &options, const QDateTime &created,
                   const std::function<void(const QString &)> &opener, QString *error)
{
    const QByteArray bytes = GridWorkbook(model, options, created, error);
    if (bytes.isEmpty())
        return {};
    const QString path = UniqueTempFile(places, QStringLiteral("Grila"), QStringLiteral(".xls"));
    if (path.isEmpty()) {
        if (error)
            *error = QStringLiteral("Nu exista nici un nume liber pentru fisierul exportat.");
        return {};
    }
    const QString why = WriteReportFile(path, bytes);
    if (!why.isEmpty()) {
        if (error)
            *error = QStringLiteral("Nu pot scrie fisierul %1: %2").arg(path, why);
        return {};
    }
    if (opener)
        opener(path);
    return path;
}
