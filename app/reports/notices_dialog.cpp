/*
 * Gathers the options for payment notices (the day debts are counted on, the least a holder must
 * owe, the localities checked) and drives making the notices from them. MakeNoticesFromDialog
 * refills the locality list, shows the dialog, reads the choices back through options(), picks a
 * free temporary file name and passes everything to MakePaymentNotices. A missing file name, an
 * error or nobody owing enough ends in a message, and only a written document reaches `saved`. The
 * widgets keep their values between runs, so a later run starts from the last choices.
 */
#include "reports/notices_dialog.h"

#include "common/feedback.h"
#include "reports/address_locality.h"
#include "reports/report_dialog_rows.h"
#include "startup/program_state.h"

#include <QFormLayout>
#include <QLabel>
#include <QListWidget>
#include <QSet>
#include <QSpinBox>

NoticesDialog::NoticesDialog(const QDate &startDay, Feedback &feedback, QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(kNoticesHeading);
    Data = ReportDayField(startDay, QStringLiteral("Data"), feedback, this);
    auto *dayLabel = FieldLabel(QStringLiteral("la &data"), Data, this);

    Minim = new QSpinBox(this);
    Minim->setObjectName(QStringLiteral("Minim"));
    // The value is whole lei from 0 up. options() turns it into the minimum, and a holder needs a
    // total strictly above it to get a notice.
    Minim->setRange(0, 999999999);
    Minim->setSuffix(QStringLiteral(" lei"));
    auto *minimumLabel = FieldLabel(QStringLiteral("datorii de peste"), Minim, this);

    Localitati = new QListWidget(this);
    Localitati->setObjectName(QStringLiteral("Localitati"));
    Localitati->setAccessibleName(QStringLiteral("Localitati"));
    auto *villagesLabel =
        new QLabel(QStringLiteral("doar din &localitatile bifate (nicio bifa: toate)"), this);
    villagesLabel->setBuddy(Localitati);

    auto *form = new QFormLayout;
    form->addRow(dayLabel, Data);
    form->addRow(minimumLabel, Minim);

    const ChoiceButtons buttons =
        LayOutReportDialog(this, QStringLiteral("Instiintari pentru datoriile restante"), form,
                           {villagesLabel, Localitati});
    AmAles = buttons.amAles;
    Renunt = buttons.renunt;
    resize(sizeHint().expandedTo(QSize(380, 360)));
}

bool NoticesDialog::chooseOptions(const QStringList &localities)
{
    // Checks are remembered by case-folded text before the list is cleared. So a locality checked
    // last time stays checked when the new list spells it in another case, e.g. "Slobozia" checked
    // and "SLOBOZIA" listed.
    QSet<QString> checked;
    for (int i = 0; i < Localitati->count(); ++i) {
        if (Localitati->item(i)->checkState() == Qt::Checked)
            checked.insert(Localitati->item(i)->text().toCaseFolded());
    }
    Localitati->clear();
    for (const QString &locality : localities) {
        auto *item = new QListWidgetItem(locality, Localitati);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
        item->setCheckState(checked.contains(locality.toCaseFolded()) ? Qt::Checked
                                                                      : Qt::Unchecked);
    }
    // A text left unfinished when the dialog was last closed is not the date kept.
    Data->setDate(Data->date());
    Data->setFocus();
    return exec() == QDialog::Accepted;
}

NoticeOptions NoticesDialog::options() const
{
    // With nothing checked the village list stays empty, which the selection reads as every
    // locality.
    NoticeOptions chosen{DayNumber::fromDate(Data->date()), Amount(Minim->value()), {}};
    for (int i = 0; i < Localitati->count(); ++i) {
        if (Localitati->item(i)->checkState() == Qt::Checked)
            chosen.villages.append(Localitati->item(i)->text());
    }
    return chosen;
}

void NoticesDialog::accept()
{
    // A typed text the field does not take as a day keeps the dialog open instead of closing it
    // with a stale date.
    if (!Data->acceptTyped())
        return;
    QDialog::accept();
}

void MakeNoticesFromDialog(NoticesDialog &dialog, const ProgramState &state, Feedback &feedback,
                           const std::function<void(const QString &path)> &saved)
{
    if (!dialog.chooseOptions(ContractLocalities(state.places.dataDir)))
        return;
    const NoticeOptions options = dialog.options();
    const QString path =
        UniqueTempFile(state.places, QStringLiteral("Instiintari"), QStringLiteral(".rtf"));
    if (path.isEmpty()) {
        feedback.mesaj(kNoticesHeading,
                       QStringLiteral("Nu gasesc un nume liber pentru instiintari in ") +
                           state.places.tempFolder() + u'!',
                       Feedback::Ok, MessageKind::Error);
        return;
    }
    // A count of 0 with no error means no holder owed more than the minimum; in that case no file
    // was written.
    const NoticesResult result = MakePaymentNotices(state, options, path, feedback);
    if (!result.error.isEmpty()) {
        feedback.mesaj(kNoticesHeading, result.error, Feedback::Ok, MessageKind::Error);
        return;
    }
    if (result.count == 0) {
        feedback.mesaj(kNoticesHeading,
                       QStringLiteral("Nimeni nu datoreaza mai mult de %1 lei la data de %2!")
                           .arg(AmountText(options.minimum), DayText(options.asOf)),
                       Feedback::Ok, MessageKind::Information);
        return;
    }
    saved(path);
}
