#include "reports/period_dialog.h"

#include "core/feedback.h"
#include "reports/payments_register.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

DateField *dateField(const QDate &day, const QString &name, Feedback &feedback, QWidget *parent)
{
    auto *field = new DateField(day, parent);
    field->setObjectName(name);
    field->setFeedback(&feedback);
    return field;
}

} // namespace

TPerSelRap1::TPerSelRap1(const QDate &startDay, Feedback &feedback, QWidget *parent)
    : QDialog(parent), m_feedback(feedback)
{
    setWindowTitle(QStringLiteral("Borderou incasari"));
    auto *caption =
        new QLabel(QStringLiteral("Alegeti perioada pentru care doriti raportul"), this);
    QFont bold = caption->font();
    bold.setBold(true);
    caption->setFont(bold);

    Data0 = dateField(startDay.addMonths(-1), QStringLiteral("Data0"), feedback, this);
    Data1 = dateField(startDay, QStringLiteral("Data1"), feedback, this);
    DocJus = new QComboBox(this);
    DocJus->setObjectName(QStringLiteral("DocJus"));
    DocJus->addItems(RegisterDocumentTypes());
    DocJus->setCurrentIndex(0);

    auto *form = new QFormLayout;
    const std::pair<const char *, QWidget *> fields[] = {
        {"de la", Data0}, {"pana la", Data1}, {"Modul de incasare", DocJus}};
    for (const auto &[text, field] : fields) {
        auto *label = new QLabel(QString::fromLatin1(text), this);
        label->setBuddy(field);
        field->setAccessibleName(QString::fromLatin1(text));
        form->addRow(label, field);
    }

    AmAles = new QPushButton(QStringLiteral("&Am ales"), this);
    Renunt = new QPushButton(QStringLiteral("&Renunt"), this);
    AmAles->setDefault(true);
    connect(AmAles, &QPushButton::clicked, this, &TPerSelRap1::accept);
    connect(Renunt, &QPushButton::clicked, this, &TPerSelRap1::reject);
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

bool TPerSelRap1::choosePeriod()
{
    // A text left unfinished when the dialog was last closed is not the date kept.
    Data0->setDate(Data0->date());
    Data1->setDate(Data1->date());
    Data0->setFocus();
    return exec() == QDialog::Accepted;
}

QDate TPerSelRap1::firstDay() const
{
    return Data0->date();
}

QDate TPerSelRap1::lastDay() const
{
    return Data1->date();
}

QString TPerSelRap1::documentType() const
{
    return DocJus->currentText();
}

void TPerSelRap1::accept()
{
    if (!Data0->acceptTyped() || !Data1->acceptTyped())
        return;
    if (lastDay() < firstDay()) {
        m_feedback.showProblem(Data1, QStringLiteral("Perioada incorecta!"));
        return;
    }
    QDialog::accept();
}
