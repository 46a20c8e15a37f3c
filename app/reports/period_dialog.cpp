/*
 * Builds the payments register's period dialog from the shared report rows, and checks the chosen
 * period when the dialog is accepted.
 */
#include "reports/period_dialog.h"

#include "common/feedback.h"
#include "reports/payments_register.h"
#include "reports/report_dialog_rows.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLabel>

TPerSelRap1::TPerSelRap1(const QDate &startDay, Feedback &feedback, QWidget *parent)
    : QDialog(parent), m_feedback(feedback)
{
    setWindowTitle(QStringLiteral("Borderou incasari"));
    // Opens on the month before the start day: started on 15 March, it shows 15 February to 15
    // March.
    Data0 = ReportDayField(startDay.addMonths(-1), QStringLiteral("Data0"), feedback, this);
    Data1 = ReportDayField(startDay, QStringLiteral("Data1"), feedback, this);
    DocJus = new QComboBox(this);
    DocJus->setObjectName(QStringLiteral("DocJus"));
    DocJus->addItems(RegisterDocumentTypes());
    DocJus->setCurrentIndex(0);

    auto *form = new QFormLayout;
    const std::pair<const char *, QWidget *> fields[] = {
        {"de la", Data0}, {"pana la", Data1}, {"Modul de incasare", DocJus}};
    for (const auto &[text, field] : fields)
        form->addRow(FieldLabel(QString::fromLatin1(text), field, this), field);

    const ChoiceButtons buttons = LayOutReportDialog(
        this, QStringLiteral("Alegeti perioada pentru care doriti raportul"), form);
    AmAles = buttons.amAles;
    Renunt = buttons.renunt;
    // The height follows the layout, and the width is at least 330 pixels.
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
    // Each field's typed day is checked and reported at that field first; the short circuit leaves
    // Data1 unchecked while Data0 is wrong.
    if (!Data0->acceptTyped() || !Data1->acceptTyped())
        return;
    // Equal days pass as a one-day period. A last day of 4 May after a first day of 5 May is
    // refused at Data1, and the dialog stays open.
    if (lastDay() < firstDay()) {
        m_feedback.showProblem(Data1, QStringLiteral("Perioada incorecta!"));
        return;
    }
    QDialog::accept();
}
