#pragma once

#include <QPainterPath>
#include <QTimer>
#include <QWidget>

// The balloon that points at an input a complaint is about. It never takes the focus, closes
// itself after LifeMs (or when clicked) and deletes itself; several may be up at once.
class Balloon : public QWidget
{
    Q_OBJECT
public:
    // Where the body lies as seen from the tip.
    enum Quarter { AboveLeft, AboveRight, BelowLeft, BelowRight };
    Q_ENUM(Quarter)

    static constexpr int LifeMs = 5000;
    static constexpr int PreferredWidth = 300;
    static constexpr int AnimationMs = 50;
    static constexpr int TailHeight = 16;

    Balloon(const QString &title, const QString &text, QWidget *owner = nullptr);

    // Places the tip at `tip` (global coordinates) with the body towards the roomiest quarter of
    // `screen`, shows the balloon without activating it and starts its life timer.
    void popUp(const QPoint &tip, const QRect &screen);

    // The quarter around `point` with the most room: to the side and towards the edge
    // (above or below) farther from it; ties go right and below.
    static Quarter roomiestQuarter(const QRect &screen, const QPoint &point);

    QString title() const { return m_title; }
    QString text() const { return m_text; }
    QPoint tip() const { return m_tip; }
    Quarter quarter() const { return m_quarter; }
    QRect bodyGeometry() const; // global
    QTimer *lifeTimer() { return &m_life; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    QPainterPath outline() const;
    QSize bodySize() const;

    QString m_title;
    QString m_text;
    QPoint m_tip;
    QPoint m_localTip;
    QRect m_body; // widget coordinates
    Quarter m_quarter = BelowRight;
    QTimer m_life;
};

// Shows a "Problema !" balloon at the centre of `control` (or of the screen when there is none);
// returns at once. `owner` keeps the balloon (the start-up window in the program).
Balloon *ShowProblem(const QString &text, QWidget *control, QWidget *owner = nullptr);
