/*
 * Keeps a list of titled, non-overlapping column ranges and paints each banded column in two
 * strips: the band's title in the upper strip and the column's own title below. The upper strip is
 * as tall as a plain header would be, and `sizeHint` doubles the height once any band exists.
 * `bandRect` spans the visible sections of a band in viewport coordinates. `paintSection` draws
 * that whole span clipped to the column being painted, so every repaint of one column redraws its
 * slice of the band title.
 */
#include "shell/banded_header_view.h"

#include <QPainter>
#include <QStyleOptionHeader>

BandedHeaderView::BandedHeaderView(QWidget *parent) : QHeaderView(Qt::Horizontal, parent)
{
    setDefaultAlignment(Qt::AlignCenter);
    // A band's title is centred over all its columns, so a change to any of them moves it.
    const auto repaintAll = [this] { viewport()->update(); };
    connect(this, &QHeaderView::sectionResized, this, repaintAll);
    connect(this, &QHeaderView::sectionMoved, this, repaintAll);
}

bool BandedHeaderView::addBand(int first, int last, const QString &title)
{
    if (first < 0 || last < first)
        return false;
    for (const Band &band : std::as_const(m_bands)) {
        // Inclusive ranges overlap when each starts no later than the other ends: with 2..4
        // already present, 4..6 is refused because 4 <= 4 and 2 <= 6.
        if (first <= band.last && band.first <= last)
            return false;
    }
    m_bands.append({first, last, title});
    // The first band doubles sizeHint's height, so the layout must ask for the geometry again.
    updateGeometry();
    viewport()->update();
    return true;
}

void BandedHeaderView::clearBands()
{
    m_bands.clear();
    updateGeometry();
    viewport()->update();
}

int BandedHeaderView::bandOf(int column) const
{
    for (qsizetype i = 0; i < m_bands.size(); ++i) {
        if (column >= m_bands[i].first && column <= m_bands[i].last)
            return int(i);
    }
    return -1;
}

int BandedHeaderView::bandHeight() const
{
    // One row of header text: what the plain header would ask for.
    return m_bands.isEmpty() ? 0 : QHeaderView::sizeHint().height();
}

QSize BandedHeaderView::sizeHint() const
{
    QSize size = QHeaderView::sizeHint();
    if (!m_bands.isEmpty())
        size.setHeight(size.height() * 2);
    return size;
}

QRect BandedHeaderView::bandRect(int band) const
{
    if (band < 0 || band >= m_bands.size())
        return {};
    const Band &b = m_bands[band];
    int left = 0;
    int right = 0;
    bool any = false;
    // Band columns beyond count() are ignored and hidden ones are skipped; the span runs from the
    // leftmost to the rightmost visible section, even if a moved column left a gap.
    for (int column = b.first; column <= b.last && column < count(); ++column) {
        if (isSectionHidden(column))
            continue;
        const int start = sectionViewportPosition(column);
        const int end = start + sectionSize(column);
        left = any ? std::min(left, start) : start;
        right = any ? std::max(right, end) : end;
        any = true;
    }
    if (!any || right <= left)
        return {};
    // Top is 0 here; paintSection moves the rectangle down to the section's own top.
    return QRect(left, 0, right - left, bandHeight());
}

QRect BandedHeaderView::titleRect(int column) const
{
    if (column < 0 || column >= count() || isSectionHidden(column))
        return {};
    const int top = bandOf(column) >= 0 ? bandHeight() : 0;
    // Uses the larger of the real height and the hint, so the title reaches the bottom of a header
    // laid out taller than it asked for.
    const int bottom = std::max(height(), sizeHint().height());
    return QRect(sectionViewportPosition(column), top, sectionSize(column), bottom - top);
}

void BandedHeaderView::paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const
{
    const int band = bandOf(logicalIndex);
    if (band < 0) {
        QHeaderView::paintSection(painter, rect, logicalIndex);
        return;
    }

    // With a plain hint of 24 the section is 48 tall, and the column's own title is drawn from 24
    // down.
    const int split = rect.top() + bandHeight();
    QRect lower = rect;
    lower.setTop(split);
    QHeaderView::paintSection(painter, lower, logicalIndex);

    // Every column of the band draws the whole band clipped to its own width, so the band
    // comes out whole whichever of its columns are repainted.
    QRect whole = bandRect(band);
    whole.moveTop(rect.top());
    QStyleOptionHeader option;
    initStyleOption(&option);
    option.rect = whole;
    option.text = m_bands[band].title;
    option.textAlignment = Qt::AlignCenter;
    // The style sees the band as a middle section keyed to its first column, so it is drawn
    // without end-section styling.
    option.section = m_bands[band].first;
    option.position = QStyleOptionHeader::Middle;
    option.orientation = Qt::Horizontal;
    painter->save();
    // Only this section's part of the upper strip is painted, so the whole band drawn here never
    // overwrites neighbouring columns or the title below.
    painter->setClipRect(QRect(rect.left(), rect.top(), rect.width(), split - rect.top()),
                         Qt::IntersectClip);
    style()->drawControl(QStyle::CE_Header, &option, painter, this);
    painter->restore();
}
