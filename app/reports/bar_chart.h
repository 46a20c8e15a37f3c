#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

class QPainter;

// A bar chart as the debt charts draw it: categories along one axis, lei along the other, one
// bar per category for each series, side by side or stacked.
struct BarSeries
{
    QString name;
    QList<qreal> values; // one per category
};

struct BarChart
{
    enum class ValueLabels { None, OutsideEnd, InsideEnd };

    QString title;
    QStringList categories;
    QList<BarSeries> series;
    bool horizontal = false; // categories down the left side, bars to the right
    bool stacked = false;
    ValueLabels valueLabels = ValueLabels::None;
    bool uprightCategoryNames = false; // names turned a quarter, for many short categories
    QString valueAxisTitle = QStringLiteral("lei");

    // The longest bar: the sum of a category's values when stacked, its largest otherwise.
    qreal largestBar() const;
};

// The lei axis: from 0 to `top` in `steps` equal round steps (1, 2, 2.5 or 5 times a power of ten),
// reaching at least `largest`. An empty chart still gets an axis of 0 to 1.
struct ValueAxis
{
    qreal top = 1;
    int steps = 1;
};
ValueAxis RoundValueAxis(qreal largest);

// Whole lei, never in exponent form: the texts of the axis and of the bars' labels.
QString LeiAxisText(qreal value);

// Draws `chart` into `area` of `painter`, at whatever resolution the painter has (a window, a
// picture, a printed page). Colors and fonts come from the painter's font and a fixed palette,
// so a chart looks the same on every system.
void PaintBarChart(QPainter &painter, const QRectF &area, const BarChart &chart);

// The widget that shows one chart.
class BarChartView : public QWidget
{
    Q_OBJECT
public:
    explicit BarChartView(QWidget *parent = nullptr);

    void setChart(BarChart chart);
    const BarChart &chart() const { return m_chart; }

    QSize sizeHint() const override { return {720, 480}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    BarChart m_chart;
};
