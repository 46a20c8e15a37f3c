#pragma once

#include "shell/date_field.h"

#include <QDate>
#include <QDialog>

class Feedback;
class QPushButton;

// The day a report is made as of, for reports of one day ("Datorii pe vechime"). Created once
// and reused, so the chosen day stays until the program ends.
class AsOfDateDialog : public QDialog
{
    Q_OBJECT
public:
    AsOfDateDialog(const QString &title, const QDate &startDay, Feedback &feedback,
                   QWidget *parent = nullptr);

    // Shows the dialog modally with the focus on the day; true when a day was chosen.
    [[nodiscard]] bool chooseDay();

    QDate day() const;

    DateField *Data = nullptr;
    QPushButton *AmAles = nullptr;
    QPushButton *Renunt = nullptr;

public Q_SLOTS:
    // Accepts only a day the field takes.
    void accept() override;
};
