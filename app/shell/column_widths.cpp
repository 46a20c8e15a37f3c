/*
 * Works out the narrowest readable width for each column from its heading text plus the style's
 * padding, and widens any column narrower than that; a band title's shortfall goes to the band's
 * last column. Widths are stored as a comma-separated list and are applied only when the whole
 * list fits the grid. RememberColumnWidths makes the headers interactive and widens them at once.
 * It then installs a keeper owned by the window, which restores the kept widths on each show and
 * writes them back on each hide.
 */
#include "shell/column_widths.h"

#include "shell/banded_header_view.h"
#include "shell/window_settings.h"

#include <QEvent>
#include <QHeaderView>
#include <QPointer>
#include <QStyle>
#include <QTableView>

namespace {

// A multi-line heading needs the width of its longest line, not of the whole string.
int textWidth(const QFontMetrics &metrics, const QString &text)
{
    int widest = 0;
    for (const QString &line : text.split(QLatin1Char('\n')))
        widest = std::max(widest, metrics.horizontalAdvance(line));
    return widest;
}

int headerPadding(const QHeaderView *header)
{
    const int margin = header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
    // Both margins plus 4 pixels; a sort mark adds its size and one more margin. With a margin of
    // 4 and a mark of 16, that gives 12, or 32 with the mark.
    int padding = 2 * margin + 4;
    if (header->isSortIndicatorShown())
        padding +=
            header->style()->pixelMetric(QStyle::PM_HeaderMarkSize, nullptr, header) + margin;
    return padding;
}

QFontMetrics headingMetrics(const QHeaderView *header)
{
    // A header that highlights the current column draws its heading in bold.
    QFont font = header->font();
    if (header->highlightSections())
        font.setBold(true);
    return QFontMetrics(font);
}

class ColumnWidthKeeper : public QObject
{
public:
    ColumnWidthKeeper(QWidget *window, const QList<QTableView *> &grids,
                      std::function<QString()> machineDir)
        : QObject(window), m_window(window), m_machineDir(std::move(machineDir))
    {
        for (QTableView *grid : grids)
            m_grids.append(grid);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Spontaneous show and hide events come from the window system, for example minimising,
        // and are ignored. Returning false lets the window still receive every event.
        if (watched == m_window && !event->spontaneous()) {
            if (event->type() == QEvent::Show)
                restore();
            else if (event->type() == QEvent::Hide)
                save();
        }
        return false;
    }

private:
    void restore() const
    {
        const QString dir = m_machineDir();
        for (QTableView *grid : m_grids) {
            if (grid)
                ApplyColumnWidths(grid, ReadWindowSettingQuietly(dir, m_window->objectName(),
                                                                 grid->objectName()));
        }
    }

    void save() const
    {
        const QString dir = m_machineDir();
        for (const QTableView *grid : m_grids) {
            // A grid with no model is skipped, so nothing is written for it.
            if (grid && grid->model())
                WriteWindowSettingQuietly(dir, m_window->objectName(), grid->objectName(),
                                          ColumnWidthsText(grid));
        }
    }

    QWidget *m_window;
    // QPointer turns a grid destroyed before the window into null, which restore and save skip.
    QList<QPointer<QTableView>> m_grids;
    std::function<QString()> m_machineDir;
};

} // namespace

int HeadingWidth(const QTableView *grid, int column)
{
    const QHeaderView *header = grid->horizontalHeader();
    const QAbstractItemModel *model = grid->model();
    if (!model)
        return 0;
    const QString heading = model->headerData(column, Qt::Horizontal).toString();
    // Some grids draw a heading in a font of its own (bold totals).
    const QVariant font = model->headerData(column, Qt::Horizontal, Qt::FontRole);
    // A font the model gives for the heading wins; otherwise the header's font is used, bold when
    // sections are highlighted.
    const QFontMetrics metrics =
        font.canConvert<QFont>() ? QFontMetrics(font.value<QFont>()) : headingMetrics(header);
    return textWidth(metrics, heading) + headerPadding(header);
}

void KeepHeadingsReadable(QTableView *grid)
{
    QHeaderView *header = grid->horizontalHeader();
    for (int column = 0; column < header->count(); ++column) {
        const int least = HeadingWidth(grid, column);
        if (header->sectionSize(column) < least)
            header->resizeSection(column, least);
    }
    const auto *banded = qobject_cast<const BandedHeaderView *>(header);
    if (!banded)
        return;
    const QFontMetrics metrics = headingMetrics(header);
    for (const BandedHeaderView::Band &band : banded->bands()) {
        // If the band's title needs 150 and its visible columns give 60 + 50 = 110, the last
        // column grows by 40. The guard skips a band that lies wholly past the existing columns.
        const int last = std::min(band.last, header->count() - 1);
        int together = 0;
        for (int column = band.first; column <= last; ++column)
            together += header->isSectionHidden(column) ? 0 : header->sectionSize(column);
        const int least = textWidth(metrics, band.title) + headerPadding(header);
        if (last >= band.first && together < least)
            header->resizeSection(last, header->sectionSize(last) + least - together);
    }
}

QString ColumnWidthsText(const QTableView *grid)
{
    const QHeaderView *header = grid->horizontalHeader();
    QStringList widths;
    for (int column = 0; column < header->count(); ++column)
        widths.append(QString::number(header->sectionSize(column)));
    return widths.join(QLatin1Char(','));
}

void ApplyColumnWidths(QTableView *grid, const QString &text)
{
    QHeaderView *header = grid->horizontalHeader();
    const QStringList parts = text.split(QLatin1Char(','), Qt::SkipEmptyParts);
    // Either all widths are applied or none: with "70,x,75" the loop stops after 70, one width is
    // not three, and nothing changes.
    if (parts.size() == header->count()) {
        QList<int> widths;
        for (const QString &part : parts) {
            bool ok = false;
            const int width = part.trimmed().toInt(&ok);
            if (!ok || width <= 0)
                break;
            widths.append(width);
        }
        if (widths.size() == parts.size()) {
            for (int column = 0; column < widths.size(); ++column)
                header->resizeSection(column, widths[column]);
        }
    }
    // This runs even when nothing was applied, so a stale or empty setting still leaves the
    // headings readable.
    KeepHeadingsReadable(grid);
}

void RememberColumnWidths(QWidget *window, const QList<QTableView *> &grids,
                          std::function<QString()> machineDir)
{
    for (QTableView *grid : grids) {
        grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
        KeepHeadingsReadable(grid);
    }
    // The keeper is a child of the window, so it is deleted with it; the first restore happens on
    // the window's next show.
    window->installEventFilter(new ColumnWidthKeeper(window, grids, std::move(machineDir)));
}
