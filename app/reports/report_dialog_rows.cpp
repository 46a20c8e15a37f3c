/*
 * Builds the pieces the report dialogs share: day fields, buddy labels, a bold caption over the
 * form, any extra widgets, and a row of choice buttons at the right. LayOutReportDialog creates
 * the buttons, wires them to the dialog's accept and reject, and installs the vertical layout on
 * the dialog.
 */
#include "reports/report_dialog_rows.h"

#include <QDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QLabel *boldCaption(const QString &text, QWidget *parent)
{
    auto *caption = new QLabel(text, parent);
    // The label's own font is copied so that only the weight changes.
    QFont bold = caption->font();
    bold.setBold(true);
    caption->setFont(bold);
    return caption;
}

ChoiceButtons addChoiceButtons(QDialog *dialog)
{
    ChoiceButtons buttons;
    buttons.amAles = new QPushButton(QStringLiteral("&Am ales"), dialog);
    buttons.renunt = new QPushButton(QStringLiteral("&Renunt"), dialog);
    // As the default button, Am ales is pressed by Enter anywhere in the dialog.
    buttons.amAles->setDefault(true);
    // accept is virtual: each dialog's own check runs before it closes.
    QObject::connect(buttons.amAles, &QPushButton::clicked, dialog, &QDialog::accept);
    QObject::connect(buttons.renunt, &QPushButton::clicked, dialog, &QDialog::reject);
    buttons.row = new QHBoxLayout;
    // The stretch pushes both buttons to the right end of the row.
    buttons.row->addStretch();
    buttons.row->addWidget(buttons.amAles);
    buttons.row->addWidget(buttons.renunt);
    return buttons;
}

} // namespace

DateField *ReportDayField(const QDate &day, const QString &name, Feedback &feedback,
                          QWidget *parent)
{
    auto *field = new DateField(day, parent);
    field->setObjectName(name);
    field->setFeedback(&feedback);
    return field;
}

QLabel *FieldLabel(const QString &text, QWidget *field, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setBuddy(field);
    // A label "&De la" gives the accessible name "De la"; a label without an ampersand is used
    // unchanged.
    field->setAccessibleName(QString(text).remove(QLatin1Char('&')));
    return label;
}

ChoiceButtons LayOutReportDialog(QDialog *dialog, const QString &caption, QFormLayout *form,
                                 const QList<QWidget *> &below)
{
    const ChoiceButtons buttons = addChoiceButtons(dialog);
    auto *layout = new QVBoxLayout(dialog);
    layout->addWidget(boldCaption(caption, dialog));
    layout->addLayout(form);
    for (QWidget *widget : below)
        layout->addWidget(widget);
    layout->addLayout(buttons.row);
    return buttons;
}
