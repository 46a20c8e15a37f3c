#include "reports/bar_chart.h"

#include <QImage>
#include <QPainter>
#include <QTest>

namespace {

constexpr QRgb kFirstSeries = 0x209fdf;

// The rows (vertical chart) or columns (horizontal chart) of `image` the first series paints
// in the band through `at`.
int paintedLength(const QImage &image, int at, bool horizontal)
{
    int painted = 0;
    const int length = horizontal ? image.width() : image.height();
    for (int i = 0; i < length; ++i) {
        const QRgb pixel = horizontal ? image.pixel(i, at) : image.pixel(at, i);
        painted += (pixel & 0xffffff) == kFirstSeries ? 1 : 0;
    }
    return painted;
}

QImage painted(const BarChart &chart)
{
    QImage image(600, 400, QImage::Format_RGB32);
    QPainter painter(&image);
    PaintBarChart(painter, image.rect(), chart);
    return image;
}

} // namespace

class BarChartTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void axisReachesTheLargestBarInRoundSteps_data();
    void axisReachesTheLargestBarInRoundSteps();
    void stackedBarsAddUp();
    void barsAreAsLongAsTheirValues_data();
    void barsAreAsLongAsTheirValues();
};

void BarChartTest::axisReachesTheLargestBarInRoundSteps_data()
{
    QTest::addColumn<qreal>("largest");
    QTest::addColumn<qreal>("top");
    QTest::addColumn<int>("steps");
    QTest::newRow("nothing owed") << 0.0 << 1.0 << 1;
    QTest::newRow("under a leu") << 0.4 << 1.0 << 1;
    QTest::newRow("a few lei") << 7.0 << 8.0 << 4;
    QTest::newRow("no half lei") << 14.0 << 15.0 << 3;
    QTest::newRow("a round top") << 100.0 << 100.0 << 5;
    QTest::newRow("just over") << 101.0 << 120.0 << 6;
    QTest::newRow("a large council") << 123456.0 << 125000.0 << 5;
}

void BarChartTest::axisReachesTheLargestBarInRoundSteps()
{
    QFETCH(qreal, largest);
    QFETCH(qreal, top);
    QFETCH(int, steps);
    const ValueAxis axis = RoundValueAxis(largest);
    QCOMPARE(axis.top, top);
    QCOMPARE(axis.steps, steps);
    QVERIFY(axis.top >= largest);
}

void BarChartTest::stackedBarsAddUp()
{
    BarChart chart;
    chart.categories = {QStringLiteral("a"), QStringLiteral("b")};
    chart.series = {{QStringLiteral("Rate"), {30, 80}}, {QStringLiteral("Penalitati"), {60, 5}}};
    QCOMPARE(chart.largestBar(), 80.0);
    chart.stacked = true;
    QCOMPARE(chart.largestBar(), 90.0);
}

void BarChartTest::barsAreAsLongAsTheirValues_data()
{
    QTest::addColumn<bool>("horizontal");
    QTest::newRow("upright bars") << false;
    QTest::newRow("bars lying down") << true;
}

// Two categories of 50 and 100 lei: the second bar is twice as long as the first; a category of
// nothing paints nothing. A lying chart puts its first category at the bottom.
void BarChartTest::barsAreAsLongAsTheirValues()
{
    QFETCH(bool, horizontal);
    BarChart chart;
    chart.title = QStringLiteral("Datorii");
    chart.categories = {QStringLiteral("mica"), QStringLiteral("mare"), QStringLiteral("nimic")};
    chart.series = {{QStringLiteral("Suma"), {50, 100, 0}}};
    chart.horizontal = horizontal;
    const QImage image = painted(chart);

    // Find each bar's band by walking across the plot.
    QList<int> lengths;
    int previous = 0;
    const int across = horizontal ? image.height() : image.width();
    QList<int> centres;
    int bandStart = -1;
    for (int i = 0; i < across; ++i) {
        const int length = paintedLength(image, i, horizontal);
        if (length > 0 && previous == 0)
            bandStart = i;
        if (length == 0 && previous > 0)
            centres.append((bandStart + i) / 2);
        previous = length;
    }
    QCOMPARE(centres.size(), 2);
    for (const int centre : centres)
        lengths.append(paintedLength(image, centre, horizontal));
    // Lying down, the first category (50 lei) is the lower bar: the second one found from the top.
    const int small = horizontal ? lengths[1] : lengths[0];
    const int large = horizontal ? lengths[0] : lengths[1];
    QVERIFY2(std::abs(large - 2 * small) <= 2,
             qPrintable(QStringLiteral("%1 against %2").arg(large).arg(small)));
}

QTEST_MAIN(BarChartTest)
#include "bar_chart_test.moc"
