#pragma once

#include "shell/date_field.h"

#include <QDate>
#include <QList>
#include <QString>

class Feedback;
class QDialog;
class QFormLayout;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QWidget;

// The rows the reports' small dialogs share, so that each asks its days the same way.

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

// Lays `dialog` out as the reports' dialogs are: `caption` in bold, the fields of `form`, the
// widgets of `below` one under the other, and the choice buttons' row, which it returns.
ChoiceButtons LayOutReportDialog(QDialog *dialog, const QString &caption, QFormLayout *form,
                                 const QList<QWidget *> &below = {});
