#include "reports/bar_chart.h"

#include <QFontMetricsF>
#include <QPainter>
#include <algorithm>
#include <array>
#include <cmath>

namespace {

// The series' colors, in order; chosen to tell apart on screen and on a grey printout.
constexpr std::array<QRgb, 5> kSeriesColors{0x209fdf, 0x99ca53, 0xf6a625, 0x6d5fd5, 0xbf593e};
constexpr QRgb kGridColor = 0xd8d8d8;
constexpr QRgb kAxisColor = 0x606060;
// The share of a category's band its bars take; the rest is the gap between categories.
constexpr qreal kBarShare = 0.7;

QColor seriesColor(qsizetype index)
{
    return QColor(kSeriesColors[size_t(index) % kSeriesColors.size()]);
}

// The rectangles of one category's bars along the value axis, as (start, end) values, one per
// series: stacked ones follow each other, grouped ones all start at 0.
QList<std::pair<qreal, qreal>> barSpans(const BarChart &chart, qsizetype category)
{
    QList<std::pair<qreal, qreal>> spans;
    qreal start = 0;
    for (const BarSeries &series : chart.series) {
        const qreal value = std::max<qreal>(0, series.values.value(category));
        if (chart.stacked) {
            spans.append({start, start + value});
            start += value;
        } else {
            spans.append({0, value});
        }
    }
    return spans;
}

} // namespace

qreal BarChart::largestBar() const
{
    qreal largest = 0;
    for (qsizetype i = 0; i < categories.size(); ++i) {
        for (const auto &[start, end] : barSpans(*this, i))
            largest = std::max(largest, end);
    }
    return largest;
}

ValueAxis RoundValueAxis(qreal largest)
{
    if (!(largest > 0))
        return {1, 1};
    // Up to six steps of 1, 2, 2.5 or 5 times a power of ten.
    const qreal rough = largest / 6;
    const qreal power = std::pow(10.0, std::floor(std::log10(rough)));
    qreal step = power;
    for (const qreal factor : {1.0, 2.0, 2.5, 5.0, 10.0}) {
        // Steps of whole lei only: the axis shows no fractions.
        if (factor == 2.5 && power < 10)
            continue;
        step = factor * power;
        if (step >= rough)
            break;
    }
    // Whole lei: an axis of a few lei still steps by one.
    step = std::max<qreal>(step, 1);
    const int steps = int(std::ceil(largest / step - 1e-9));
    return {step * steps, std::max(steps, 1)};
}

QString LeiAxisText(qreal value)
{
    return QString::number(value, 'f', 0);
}

void PaintBarChart(QPainter &painter, const QRectF &area, const BarChart &chart)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    painter.fillRect(area, Qt::white);

    const QFont baseFont = painter.font();
    const QFontMetricsF metrics(baseFont, painter.device());
    const qreal line = metrics.height();
    const qreal margin = line * 0.8;
    QRectF rest = area.adjusted(margin, margin, -margin, -margin);

    // The title, bold and larger, on as many lines as it needs.
    QFont titleFont = baseFont;
    titleFont.setBold(true);
    titleFont.setPointSizeF(baseFont.pointSizeF() * 1.2);
    painter.setFont(titleFont);
    const QRectF titleBox =
        painter.boundingRect(rest, Qt::AlignHCenter | Qt::TextWordWrap, chart.title);
    painter.setPen(Qt::black);
    painter.drawText(QRectF(rest.left(), rest.top(), rest.width(), titleBox.height()),
                     Qt::AlignHCenter | Qt::TextWordWrap, chart.title);
    rest.setTop(rest.top() + titleBox.height() + line * 0.6);
    painter.setFont(baseFont);

    // The legend along the bottom, when there is more than one series to tell apart.
    if (chart.series.size() > 1) {
        qreal width = 0;
        for (const BarSeries &series : chart.series)
            width += line * 1.6 + metrics.horizontalAdvance(series.name);
        qreal x = rest.center().x() - width / 2;
        const qreal y = rest.bottom() - line;
        for (qsizetype i = 0; i < chart.series.size(); ++i) {
            painter.fillRect(QRectF(x, y + line * 0.2, line * 0.6, line * 0.6), seriesColor(i));
            x += line * 0.9;
            painter.setPen(Qt::black);
            painter.drawText(QPointF(x, y + metrics.ascent()), chart.series[i].name);
            x += metrics.horizontalAdvance(chart.series[i].name) + line * 0.7;
        }
        rest.setBottom(rest.bottom() - line * 1.5);
    }

    const ValueAxis axis = RoundValueAxis(chart.largestBar());
    const qreal valueTextWidth = metrics.horizontalAdvance(LeiAxisText(axis.top)) + line * 0.4;
    qreal nameWidth = 0;
    for (const QString &name : chart.categories)
        nameWidth = std::max(nameWidth, metrics.horizontalAdvance(name));
    // Long names give way to the bars: at most two fifths of the width, elided beyond that.
    nameWidth = std::min(nameWidth + line * 0.4, rest.width() * 0.4);

    // The plot: what is left once the axes' texts have their room. The lei axis's title goes
    // under its numbers on a lying chart, above them on an upright one.
    QRectF plot = rest;
    if (chart.horizontal) {
        plot.setLeft(plot.left() + nameWidth);
        plot.setBottom(plot.bottom() - line * 2.2);
        plot.setRight(plot.right() - valueTextWidth / 2);
    } else {
        plot.setTop(plot.top() + line * 1.5);
        plot.setLeft(plot.left() + valueTextWidth + line);
        plot.setBottom(plot.bottom() - (chart.uprightCategoryNames ? nameWidth : line * 1.2));
    }
    if (chart.valueLabels == BarChart::ValueLabels::OutsideEnd && !chart.horizontal)
        plot.setTop(plot.top() + line);
    if (plot.width() <= 0 || plot.height() <= 0) {
        painter.restore();
        return;
    }

    // Where a value lies along the lei axis, and the band of a category along the other one.
    const auto valueAt = [&](qreal value) {
        const qreal share = value / axis.top;
        return chart.horizontal ? plot.left() + share * plot.width()
                                : plot.bottom() - share * plot.height();
    };
    const qsizetype count = std::max<qsizetype>(chart.categories.size(), 1);
    const qreal band = (chart.horizontal ? plot.height() : plot.width()) / qreal(count);
    // A horizontal chart draws its first category at the bottom, as a vertical one draws it on
    // the left: both read from the axes' crossing outwards.
    const auto bandStart = [&](qsizetype i) {
        return chart.horizontal ? plot.bottom() - (i + 1) * band : plot.left() + i * band;
    };

    // The lei grid and its numbers.
    for (int step = 0; step <= axis.steps; ++step) {
        const qreal value = axis.top * step / axis.steps;
        const qreal at = valueAt(value);
        const QString text = LeiAxisText(value);
        painter.setPen(QPen(QColor(kGridColor), 0));
        if (chart.horizontal) {
            painter.drawLine(QPointF(at, plot.top()), QPointF(at, plot.bottom()));
            painter.setPen(Qt::black);
            painter.drawText(
                QRectF(at - valueTextWidth / 2, plot.bottom() + line * 0.2, valueTextWidth, line),
                Qt::AlignHCenter | Qt::AlignTop, text);
        } else {
            painter.drawLine(QPointF(plot.left(), at), QPointF(plot.right(), at));
            painter.setPen(Qt::black);
            painter.drawText(QRectF(plot.left() - valueTextWidth - line * 0.3, at - line / 2,
                                    valueTextWidth, line),
                             Qt::AlignRight | Qt::AlignVCenter, text);
        }
    }
    painter.setPen(Qt::black);
    if (chart.horizontal)
        painter.drawText(QRectF(plot.left(), rest.bottom() - line * 1.2, plot.width(), line * 1.2),
                         Qt::AlignHCenter | Qt::AlignBottom, chart.valueAxisTitle);
    else
        painter.drawText(QRectF(rest.left(), rest.top(), valueTextWidth + line, line * 1.2),
                         Qt::AlignRight | Qt::AlignTop, chart.valueAxisTitle);

    // The bars, then their labels above them.
    const qsizetype seriesCount = std::max<qsizetype>(chart.series.size(), 1);
    const qreal barBand = band * kBarShare;
    const qreal barWidth = chart.stacked ? barBand : barBand / qreal(seriesCount);
    for (qsizetype i = 0; i < chart.categories.size(); ++i) {
        const QList<std::pair<qreal, qreal>> spans = barSpans(chart, i);
        for (qsizetype s = 0; s < spans.size(); ++s) {
            const auto [from, to] = spans[s];
            const qreal across =
                bandStart(i) + (band - barBand) / 2 + (chart.stacked ? 0 : qreal(s) * barWidth);
            const qreal a = valueAt(from);
            const qreal b = valueAt(to);
            const QRectF bar = chart.horizontal
                                   ? QRectF(QPointF(a, across), QPointF(b, across + barWidth))
                                   : QRectF(QPointF(across, b), QPointF(across + barWidth, a));
            if (to > from)
                painter.fillRect(bar.normalized(), seriesColor(s));
            if (chart.valueLabels == BarChart::ValueLabels::None)
                continue;
            const QString text = LeiAxisText(chart.series[s].values.value(i));
            const qreal textWidth = metrics.horizontalAdvance(text);
            painter.setPen(Qt::black);
            if (chart.horizontal) {
                const bool inside = chart.valueLabels == BarChart::ValueLabels::InsideEnd &&
                                    bar.width() > textWidth + line * 0.6;
                const qreal x = inside ? b - textWidth - line * 0.3 : b + line * 0.3;
                if (inside)
                    painter.setPen(Qt::white);
                painter.drawText(QRectF(x, across, textWidth + 1, barWidth),
                                 Qt::AlignLeft | Qt::AlignVCenter, text);
            } else {
                const bool inside = chart.valueLabels == BarChart::ValueLabels::InsideEnd &&
                                    bar.height() > line * 1.4;
                const qreal y = inside ? b + line * 0.2 : b - line * 1.1;
                if (inside)
                    painter.setPen(Qt::white);
                painter.drawText(QRectF(across - band, y, barWidth + 2 * band, line),
                                 Qt::AlignHCenter | Qt::AlignVCenter, text);
            }
        }
    }

    // The category axis and the categories' names.
    painter.setPen(QPen(QColor(kAxisColor), 0));
    if (chart.horizontal)
        painter.drawLine(plot.topLeft(), plot.bottomLeft());
    else
        painter.drawLine(plot.bottomLeft(), plot.bottomRight());
    painter.setPen(Qt::black);
    for (qsizetype i = 0; i < chart.categories.size(); ++i) {
        const qreal start = bandStart(i);
        if (chart.horizontal) {
            const QString name =
                metrics.elidedText(chart.categories[i], Qt::ElideRight, nameWidth - line * 0.4);
            painter.drawText(QRectF(rest.left(), start, nameWidth - line * 0.4, band),
                             Qt::AlignRight | Qt::AlignVCenter, name);
        } else if (chart.uprightCategoryNames) {
            painter.save();
            painter.translate(start + band / 2, plot.bottom() + line * 0.3);
            painter.rotate(-90);
            painter.drawText(QRectF(-nameWidth, -line / 2, nameWidth, line),
                             Qt::AlignRight | Qt::AlignVCenter, chart.categories[i]);
            painter.restore();
        } else {
            const QString name =
                metrics.elidedText(chart.categories[i], Qt::ElideRight, std::max(band, line));
            painter.drawText(QRectF(start, plot.bottom() + line * 0.2, band, line),
                             Qt::AlignHCenter | Qt::AlignTop, name);
        }
    }
    painter.restore();
}

BarChartView::BarChartView(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMinimumSize(320, 240);
}

void BarChartView::setChart(BarChart chart)
{
    m_chart = std::move(chart);
    update();
}

void BarChartView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    PaintBarChart(painter, rect(), m_chart);
}
