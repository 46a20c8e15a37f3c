#pragma once

#include "shell/date_field.h"

#include <QDate>
#include <QString>

class Feedback;
class QDialog;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QWidget;

// The rows the reports' small dialogs share, so that each asks its days the same way.

// The dialog's bold line above its fields.
QLabel *BoldCaption(const QString &text, QWidget *parent);

// A day field named `name` for the window tests, starting at `day`; a day it cannot take is
// told through `feedback` at the field when the dialog is accepted (DateField::acceptTyped).
DateField *ReportDayField(const QDate &day, const QString &name, Feedback &feedback,
                          QWidget *parent);

// The label of a form row, its shortcut moving to `field`; the field is read out by the label's
// words without the shortcut mark.
QLabel *FieldLabel(const QString &text, QWidget *field, QWidget *parent);

// "Am ales" (the default, accepting) and "Renunt" (rejecting) at the right of a row.
struct ChoiceButtons
{
    QPushButton *amAles = nullptr;
    QPushButton *renunt = nullptr;
    QHBoxLayout *row = nullptr;
};
ChoiceButtons AddChoiceButtons(QDialog *dialog);
