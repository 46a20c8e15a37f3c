/*
 * Tests BandedHeaderView, a horizontal header that can put a titled band over a run of adjacent
 * columns. Before every test, init builds a new 3×6 table whose columns are 60, 70, … 110 pixels
 * wide. Column edges therefore fall at 0, 60, 130, 210, 300, 400 and 510, and each expected
 * rectangle is a sum of widths. Bands are added with addBand, which reports whether the range was
 * accepted, and found with bandOf and bands. Their layout is read through bandRect, titleRect,
 * bandHeight and the size hint, and the last test checks the drawn pixels.
 */
#include "shell/banded_header_view.h"

#include <QApplication>
#include <QImage>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QStyleFactory>
#include <QTableView>
#include <QTest>

#include <memory>

class BandedHeaderTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();

    void bandsMapToColumns_data();
    void bandsMapToColumns();
    void bandSpansItsColumns();
    void bandFollowsScrollingAndHiding();
    void heightDoublesOnlyWithBands();
    void bandIsDrawnWhole();

private:
    // Owns the view for one test. The model and the header are parented to the view, so replacing
    // it in init deletes all three before the raw pointers are set again.
    std::unique_ptr<QTableView> m_view;
    QStandardItemModel *m_model = nullptr;
    BandedHeaderView *m_header = nullptr;
};

void BandedHeaderTest::initTestCase()
{
    // One known style, so that section borders are where the pixel check looks for them.
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
}

void BandedHeaderTest::init()
{
    // A new view per test function, so bands, widths, scrolling and hidden columns never carry
    // over into the next test.
    m_view = std::make_unique<QTableView>();
    m_model = new QStandardItemModel(3, 6, m_view.get());
    m_model->setHorizontalHeaderLabels({QStringLiteral("A"), QStringLiteral("B"),
                                        QStringLiteral("C"), QStringLiteral("D"),
                                        QStringLiteral("E"), QStringLiteral("F")});
    m_header = new BandedHeaderView(m_view.get());
    // The view passes the model set next to this header as well.
    m_view->setHorizontalHeader(m_header);
    m_view->setModel(m_model);
    m_view->verticalHeader()->hide();
    for (int c = 0; c < 6; ++c)
        m_view->setColumnWidth(c, 60 + 10 * c);
    // Narrower than the 510 pixels of all columns, so the header has something to scroll.
    m_view->resize(300, 200);
}

void BandedHeaderTest::bandsMapToColumns_data()
{
    QTest::addColumn<QList<int>>("ranges"); // first, last, first, last, ...
    QTest::addColumn<QList<bool>>("accepted");
    QTest::addColumn<QList<int>>("bandOfColumn"); // for columns 0..5

    // bandOf gives a column's index among the accepted bands, or -1. A refused range takes no
    // index, so in the last row the only accepted band, 4–5, is band 0.
    QTest::newRow("none") << QList<int>{} << QList<bool>{} << QList<int>{-1, -1, -1, -1, -1, -1};
    QTest::newRow("two columns") << QList<int>{0, 1} << QList<bool>{true}
                                 << QList<int>{0, 0, -1, -1, -1, -1};
    QTest::newRow("one column band")
        << QList<int>{3, 3} << QList<bool>{true} << QList<int>{-1, -1, -1, 0, -1, -1};
    QTest::newRow("two bands side by side")
        << QList<int>{1, 2, 3, 5} << QList<bool>{true, true} << QList<int>{-1, 0, 0, 1, 1, 1};
    // Column 3 is in both 1–3 and 3–4, so the second range is refused even though it shares only
    // that one column.
    QTest::newRow("overlap refused")
        << QList<int>{1, 3, 3, 4} << QList<bool>{true, false} << QList<int>{-1, 0, 0, 0, -1, -1};
    QTest::newRow("inside another refused")
        << QList<int>{0, 5, 2, 3} << QList<bool>{true, false} << QList<int>{0, 0, 0, 0, 0, 0};
    QTest::newRow("reversed and negative refused")
        << QList<int>{4, 2, -1, 1, 4, 5} << QList<bool>{false, false, true}
        << QList<int>{-1, -1, -1, -1, 0, 0};
}

void BandedHeaderTest::bandsMapToColumns()
{
    QFETCH(QList<int>, ranges);
    QFETCH(QList<bool>, accepted);
    QFETCH(QList<int>, bandOfColumn);

    // Ranges are read in pairs, and accepted[i / 2] is the expected answer for pair number i / 2.
    // The label merely carries i.
    for (qsizetype i = 0; i + 1 < ranges.size(); i += 2)
        QCOMPARE(m_header->addBand(ranges[i], ranges[i + 1], QStringLiteral("band %1").arg(i)),
                 accepted[i / 2]);
    for (int c = 0; c < 6; ++c)
        QCOMPARE(m_header->bandOf(c), bandOfColumn[c]);
    // Only accepted ranges are stored, so the band count equals the number of true entries.
    QCOMPARE(m_header->bands().size(), accepted.count(true));
    m_header->clearBands();
    QVERIFY(m_header->bands().isEmpty());
    QCOMPARE(m_header->bandOf(0), -1);
}

void BandedHeaderTest::bandSpansItsColumns()
{
    QVERIFY(m_header->addBand(1, 2, QStringLiteral("Data si ora")));
    m_view->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));

    // Read from the header rather than assumed: it equals a plain header's height, which depends
    // on the style and font.
    const int band = m_header->bandHeight();
    QVERIFY(band > 0);
    // Band over columns 1 and 2: it starts at column 1's edge, 60, and is 70 + 80 wide. An index
    // with no band, like a column that does not exist, gives an empty rect.
    QCOMPARE(m_header->bandRect(0), QRect(60, 0, 70 + 80, band));
    // Columns under the band keep the lower part; the others the whole height.
    const int height = m_header->height();
    QCOMPARE(m_header->titleRect(1), QRect(60, band, 70, height - band));
    QCOMPARE(m_header->titleRect(2), QRect(130, band, 80, height - band));
    QCOMPARE(m_header->titleRect(0), QRect(0, 0, 60, height));
    QCOMPARE(m_header->titleRect(3), QRect(210, 0, 90, height));
    QCOMPARE(m_header->bandRect(1), QRect());
    QCOMPARE(m_header->titleRect(6), QRect());

    // Widening a column of the band widens the band.
    m_view->setColumnWidth(2, 120);
    // The band follows a section resize at once: 70 + 120 = 190.
    QCOMPARE(m_header->bandRect(0), QRect(60, 0, 70 + 120, band));
}

void BandedHeaderTest::bandFollowsScrollingAndHiding()
{
    QVERIFY(m_header->addBand(3, 4, QStringLiteral("B2")));
    // Per-pixel scrolling makes the scroll bar's value a pixel offset, so a value of 50 moves the
    // band exactly 50 pixels left.
    m_view->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_view->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));

    const QRect before = m_header->bandRect(0);
    // Band 3–4 starts after columns 0 to 2 (60 + 70 + 80 = 210) and spans 90 + 100 = 190.
    QCOMPARE(before.left(), 60 + 70 + 80);
    QCOMPARE(before.width(), 90 + 100);
    m_view->horizontalScrollBar()->setValue(50);
    QCOMPARE(m_header->bandRect(0), before.translated(-50, 0));

    // Hiding column 3 leaves only column 4's 100 pixels. With both hidden the band covers nothing
    // and its rect is empty.
    m_view->setColumnHidden(3, true);
    QCOMPARE(m_header->bandRect(0).width(), 100);
    m_view->setColumnHidden(4, true);
    QCOMPARE(m_header->bandRect(0), QRect());
}

void BandedHeaderTest::heightDoublesOnlyWithBands()
{
    // A plain header on the same model gives the one-row height that the banded header is measured
    // against.
    QHeaderView plain(Qt::Horizontal);
    plain.setModel(m_model);
    const int single = plain.sizeHint().height();
    QCOMPARE(m_header->sizeHint().height(), single);
    QCOMPARE(m_header->bandHeight(), 0);
    QVERIFY(m_header->addBand(0, 1, QStringLiteral("x")));
    // One band adds a strip of the plain height on top, so the hint doubles. Clearing the bands
    // restores it.
    QCOMPARE(m_header->sizeHint().height(), 2 * single);
    QCOMPARE(m_header->bandHeight(), single);
    m_header->clearBands();
    QCOMPARE(m_header->sizeHint().height(), single);
}

void BandedHeaderTest::bandIsDrawnWhole()
{
    // Between two columns of a band the upper half shows no section border, the lower half does;
    // between two columns outside bands the border runs the whole height.
    QVERIFY(m_header->addBand(0, 1, QString()));
    m_view->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
    // The viewport's grab has header coordinates, so column 1 starts at x = 60.
    const QImage image = m_header->viewport()->grab().toImage();
    const int band = m_header->bandHeight();
    // upper is the middle of the band strip, lower the middle of the title strip beneath it.
    const int upper = band / 2;
    const int lower = band + (m_header->height() - band) / 2;

    const auto borderAt = [&](int boundary, int y) {
        // A border is a column of pixels around the boundary that differs from the inside.
        const QRgb inside = image.pixel(boundary - 10, y);
        for (int x = boundary - 2; x <= boundary + 1; ++x) {
            if (image.pixel(x, y) != inside)
                return true;
        }
        return false;
    };
    const int insideBand = 60;            // between columns 0 and 1
    const int outsideBand = 60 + 70 + 80; // between columns 2 and 3
    QVERIFY(!borderAt(insideBand, upper));
    QVERIFY(borderAt(insideBand, lower));
    QVERIFY(borderAt(outsideBand, upper));
    QVERIFY(borderAt(outsideBand, lower));
}

// QTEST_MAIN creates the QApplication that the widgets and the Fusion style need.
QTEST_MAIN(BandedHeaderTest)
#include "banded_header_test.moc"
