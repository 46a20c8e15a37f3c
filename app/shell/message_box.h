#pragma once

#include "common/feedback.h"

#include <QColor>
#include <QDialog>

#include <array>
#include <functional>

class QLabel;
class QPushButton;

// A band painted with a horizontal two-colour gradient (the heading and the button strip).
class GradientBand : public QWidget
{
    Q_OBJECT
public:
    explicit GradientBand(QWidget *parent = nullptr);
    void setColours(const QColor &left, const QColor &right);
    QColor leftColour() const { return m_left; }
    QColor rightColour() const { return m_right; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_left;
    QColor m_right;
};

// The program's message box: one instance, created at start and reused by every caller.
// Kinds, buttons and answers are those of Feedback (core/feedback.h); the dialog itself ends
// with the answer's result code (6, 7, 2 or 1), which is what result() gives.
class TErori : public QDialog
{
    Q_OBJECT
public:
    static constexpr int ClientWidth = 339;
    static constexpr int ClientHeight = 171;
    static constexpr int HeadingBandHeight = 49;
    static constexpr int ButtonBandHeight = 42;
    static constexpr int ButtonWidth = 72;
    static constexpr int ButtonHeight = 25;

    explicit TErori(QWidget *parent = nullptr);

    // Styles the box for `kind`, shows the requested buttons and runs it modally.
    // Returns the answer of the button pressed, Cancel for Escape or the close box,
    // and Cancel at once, showing nothing, when no button is requested. The first button is
    // the default and focused one, except that `Feedback::safeAnswerIsNo(buttons)` puts "&Nu"
    // there and makes Escape and the close box answer No.
    Answer Mesaj(const QString &heading, const QString &text, Feedback::Buttons buttons,
                 MessageKind kind);

    // Left edge of the k-th (from 1) of `count` visible buttons spread over the bottom band.
    static int buttonLeft(int count, int k);

    // The sound of the error kind; tests replace it to count beeps.
    void setBeeper(std::function<void()> beeper);

    QPushButton *button(int index) const { return m_buttons.at(index); }
    GradientBand *headingBand() const { return m_headingBand; }
    GradientBand *buttonBand() const { return m_buttonBand; }
    QLabel *heading() const { return m_heading; }
    QLabel *text() const { return m_text; }

public Q_SLOTS:
    void reject() override;

private:
    void applyKind(MessageKind kind);
    void layOutButtons(Feedback::Buttons buttons);

    GradientBand *m_headingBand = nullptr;
    GradientBand *m_buttonBand = nullptr;
    QLabel *m_icon = nullptr;
    QLabel *m_heading = nullptr;
    QLabel *m_text = nullptr;
    std::array<QPushButton *, 4> m_buttons{}; // BE1..BE4
    std::function<void()> m_beeper;
    Answer m_escapeAnswer = Answer::Cancel;
};
