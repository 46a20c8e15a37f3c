#pragma once

#include <QHeaderView>
#include <QList>

// A horizontal grid header that can draw title bands over groups of adjacent columns: the band
// title in the upper half across its columns, each column's own title beneath it. Columns that
// belong to no band keep their title over the whole height. Without bands it looks and sizes
// like a plain header.
class BandedHeaderView : public QHeaderView
{
    Q_OBJECT
public:
    struct Band
    {
        int first = 0; // logical columns, first..last, shown next to each other
        int last = 0;
        QString title;
    };

    explicit BandedHeaderView(QWidget *parent = nullptr);

    // Adds a band over the columns first..last. Refused (false) when the range is empty or
    // negative or overlaps a band already there.
    bool addBand(int first, int last, const QString &title);
    void clearBands();
    const QList<Band> &bands() const { return m_bands; }

    // The index in bands() of the band over `column`, or -1.
    int bandOf(int column) const;
    // Where a band is drawn, in viewport coordinates (empty when none of its columns shows).
    QRect bandRect(int band) const;
    // Where a column's own title is drawn, in viewport coordinates.
    QRect titleRect(int column) const;
    // Height of the band row; the column titles under a band take the rest.
    int bandHeight() const;

    QSize sizeHint() const override;

protected:
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override;

private:
    QList<Band> m_bands;
};
