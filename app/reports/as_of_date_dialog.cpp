#include "reports/as_of_date_dialog.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

AsOfDateDialog::AsOfDateDialog(const QString &title, const QDate &startDay, Feedback &feedback,
                               QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(title);
    auto *caption = new QLabel(QStringLiteral("Alegeti data pentru care doriti raportul"), this);
    QFont bold = caption->font();
    bold.setBold(true);
    caption->setFont(bold);

    Data = new DateField(startDay, this);
    Data->setObjectName(QStringLiteral("Data"));
    Data->setFeedback(&feedback);
    auto *label = new QLabel(QStringLiteral("la data"), this);
    label->setBuddy(Data);
    Data->setAccessibleName(label->text());
    auto *form = new QFormLayout;
    form->addRow(label, Data);

    AmAles = new QPushButton(QStringLiteral("&Am ales"), this);
    Renunt = new QPushButton(QStringLiteral("&Renunt"), this);
    AmAles->setDefault(true);
    connect(AmAles, &QPushButton::clicked, this, &AsOfDateDialog::accept);
    connect(Renunt, &QPushButton::clicked, this, &AsOfDateDialog::reject);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(AmAles);
    buttons->addWidget(Renunt);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(caption);
    layout->addLayout(form);
    layout->addLayout(buttons);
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
    if (!Data->acceptTyped())
        return;
    QDialog::accept();
}
