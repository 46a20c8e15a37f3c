/*
 * Builds the one-field dialog for a report's day and runs it: chooseDay shows it modally, accept
 * closes it only when the field takes the typed text, and day reads the result.
 */
#include "reports/as_of_date_dialog.h"

#include "reports/report_dialog_rows.h"

#include <QFormLayout>
#include <QLabel>

AsOfDateDialog::AsOfDateDialog(const QString &title, const QDate &startDay, Feedback &feedback,
                               QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(title);
    Data = ReportDayField(startDay, QStringLiteral("Data"), feedback, this);
    auto *form = new QFormLayout;
    form->addRow(FieldLabel(QStringLiteral("la data"), Data, this), Data);

    const ChoiceButtons buttons =
        LayOutReportDialog(this, QStringLiteral("Alegeti data pentru care doriti raportul"), form);
    AmAles = buttons.amAles;
    Renunt = buttons.renunt;
    // At least 330 wide, whatever the content asks for.
    setFixedSize(sizeHint().expandedTo(QSize(330, 0)));
}

bool AsOfDateDialog::chooseDay()
{
    // A text left unfinished when the dialog was last closed is not the date kept.
    Data->setDate(Data->date());
    Data->setFocus();
    return exec() == QDialog::Accepted;
}

QDate AsOfDateDialog::day() const
{
    return Data->date();
}

void AsOfDateDialog::accept()
{
    // A text the field refuses keeps the dialog open.
    if (!Data->acceptTyped())
        return;
    QDialog::accept();
}
