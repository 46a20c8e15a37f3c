#pragma once

#include "rates/rate_panel_flows.h"
#include "shell/date_field.h"

#include <QDialog>

class Feedback;
class QLabel;
class QLineEdit;
class QPushButton;

// What the two rate dialogs share: the heading, the buttons, Enter moving to the next field,
// and the confirmation flag cleared at every opening and set only by "&Memoreaza".
class RateDialog : public QDialog
{
    Q_OBJECT
public:
    QLabel *heading() const { return m_heading; }
    DateField *dateField() const { return m_date; }
    QPushButton *saveButton() const { return m_save; }
    QPushButton *cancelButton() const { return m_cancel; }

protected:
    RateDialog(const QString &caption, const QString &dateLabel, Feedback &feedback,
               QWidget *parent);
    // Normalises the percentage fields in place; false (after a balloon) when one is refused.
    virtual bool normalizeFields() = 0;
    // A percentage field with its label before it and an optional unit after it.
    QLineEdit *addPercentField(const QString &label, const QString &unit);
    // `caption` names the field in the balloon when its text is not one number.
    [[nodiscard]] bool normalizeField(QLineEdit *field, const QString &caption,
                                      bool negativeAllowed);
    [[nodiscard]] bool run(const QString &heading, const QDate &date);
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void save();

    Feedback &m_feedback;
    QLabel *m_heading = nullptr;
    DateField *m_date = nullptr;
    QPushButton *m_save = nullptr;
    QPushButton *m_cancel = nullptr;
    class QGridLayout *m_fields = nullptr;
    QWidget *m_lastField = nullptr;
    bool m_confirmed = false;
};

// "Penalitati": the date of effect, the surcharge per month and the penalty per day.
class TAddPenal : public RateDialog, public PenaltyEditor
{
    Q_OBJECT
public:
    explicit TAddPenal(Feedback &feedback, QWidget *parent = nullptr);
    bool EditPenalty(bool isNew, PenaltyEntry &entry) override;

    QLineEdit *perMonthField() const { return m_perMonth; }
    QLineEdit *perDayField() const { return m_perDay; }

protected:
    bool normalizeFields() override;

private:
    QLineEdit *m_perMonth = nullptr;
    QLineEdit *m_perDay = nullptr;
};

// "Rata Inflatiei": the date of effect and the rate, which may be negative.
class TAddInfl : public RateDialog, public InflationEditor
{
    Q_OBJECT
public:
    explicit TAddInfl(Feedback &feedback, QWidget *parent = nullptr);
    bool EditInflation(bool isNew, InflationEntry &entry) override;

    QLineEdit *rateField() const { return m_rate; }

protected:
    bool normalizeFields() override;

private:
    QLineEdit *m_rate = nullptr;
};

// The balloon at a percentage that the column cannot hold.
inline const QString kBadPercentText = QStringLiteral("Valoare incorecta!");
