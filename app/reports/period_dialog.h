#pragma once

#include "shell/date_field.h"

#include <QDate>
#include <QDialog>

class Feedback;
class QComboBox;
class QPushButton;

// The period dialog of the payments register, "Borderou incasari". Created once and reused,
// so the chosen dates and document type stay until the program ends.
class TPerSelRap1 : public QDialog
{
    Q_OBJECT
public:
    // `startDay` is the day the program started: "de la" opens one month before it.
    TPerSelRap1(const QDate &startDay, Feedback &feedback, QWidget *parent = nullptr);

    // Shows the dialog modally with the focus on "de la"; true when a period was chosen.
    [[nodiscard]] bool choosePeriod();

    QDate firstDay() const;
    QDate lastDay() const;
    QString documentType() const;

    DateField *Data0 = nullptr;
    DateField *Data1 = nullptr;
    QComboBox *DocJus = nullptr;
    QPushButton *AmAles = nullptr;
    QPushButton *Renunt = nullptr;

public Q_SLOTS:
    // Accepts only a period that does not end before it starts.
    void accept() override;

private:
    Feedback &m_feedback;
};
