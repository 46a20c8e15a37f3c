/*
 * RateDialog builds a modal dialog with a heading, a date field, percentage rows that subclasses
 * add, and Save and Cancel buttons. The run method sets the heading and date, blocks in exec and
 * reports whether Save succeeded. Save first needs the date field to accept its typed text, then
 * the subclass's normalizeFields; any refusal leaves the dialog open. TAddPenal and TAddInfl load
 * their fields from an entry before run and copy the date and normalised texts back only on
 * confirmation. Enter in a watched field moves focus on instead of pressing the default button.
 */
#include "rates/rate_dialogs.h"

#include "common/feedback.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

RateDialog::RateDialog(const QString &caption, const QString &dateLabel, Feedback &feedback,
                       QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint),
      m_feedback(feedback)
{
    setWindowTitle(caption);

    m_heading = new QLabel(this);
    m_heading->setObjectName(QStringLiteral("Heading"));
    m_heading->setAlignment(Qt::AlignCenter);
    QFont bold = m_heading->font();
    bold.setBold(true);
    // The heading is bold and 1.2 times the dialog's base point size.
    bold.setPointSizeF(bold.pointSizeF() * 1.2);
    m_heading->setFont(bold);

    m_fields = new QGridLayout;
    m_fields->setHorizontalSpacing(6);
    auto *label = new QLabel(dateLabel, this);
    m_date = new DateField(this);
    m_date->setObjectName(QStringLiteral("DateField"));
    m_date->setFeedback(&feedback);
    // DATASTAB keeps six digits; day 100 is the first date the grids show as a date.
    m_date->setDateRange(DayNumber(100).toDate(), DayNumber(999999).toDate());
    m_date->setAccessibleName(dateLabel);
    label->setBuddy(m_date);
    // Watched so that Enter moves on to the next field.
    m_date->installEventFilter(this);
    m_fields->addWidget(label, 0, 0, Qt::AlignRight);
    m_fields->addWidget(m_date, 0, 1);

    m_save = new QPushButton(QStringLiteral("&Memoreaza"), this);
    m_save->setObjectName(QStringLiteral("SaveButton"));
    m_cancel = new QPushButton(QStringLiteral("&Renunt"), this);
    m_cancel->setObjectName(QStringLiteral("CancelButton"));
    // autoDefault lets Enter press a focused button; buttons are not filtered, so Enter on Save
    // still saves.
    for (QPushButton *button : {m_save, m_cancel}) {
        button->setFixedSize(88, 27);
        button->setAutoDefault(true);
    }
    // The first percentage field is chained after the date field in the tab order.
    m_lastField = m_date;
    connect(m_save, &QPushButton::clicked, this, &RateDialog::save);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_save);
    buttons->addWidget(m_cancel);
    buttons->addStretch();

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 12, 16, 12);
    layout->setSpacing(12);
    layout->addWidget(m_heading);
    layout->addLayout(m_fields);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

QLineEdit *RateDialog::addPercentField(const QString &label, const QString &unit)
{
    // The date occupies row 0, so rowCount gives the next free row: the first percentage field
    // goes to row 1.
    const int row = m_fields->rowCount();
    auto *caption = new QLabel(label, this);
    auto *field = new QLineEdit(this);
    // Any text goes in and the save reads it: a filter or a length limit that dropped keys
    // would keep 0.03 of a typed 0.035, or 2505 of 250,5.
    field->setFixedWidth(64);
    field->setAlignment(Qt::AlignRight);
    field->setAccessibleName(label);
    caption->setBuddy(field);
    field->installEventFilter(this);
    // The buttons were made first; the fields still come before them in the focus chain.
    QWidget::setTabOrder(m_lastField, field);
    QWidget::setTabOrder(field, m_save);
    m_lastField = field;
    m_fields->addWidget(caption, row, 0, Qt::AlignRight);
    auto *cell = new QHBoxLayout;
    cell->addWidget(field);
    if (!unit.isEmpty())
        cell->addWidget(new QLabel(unit, this));
    cell->addStretch();
    m_fields->addLayout(cell, row, 1);
    return field;
}

bool RateDialog::normalizeField(QLineEdit *field, const QString &caption, bool negativeAllowed)
{
    // ReadPercent supplies the specific problem text, and NormalizedPercent supplies the
    // replacement text or an empty string on refusal. When the reading itself was not refused, the
    // generic balloon is shown.
    const NumberReading reading = ReadPercent(caption, field->text(), negativeAllowed);
    const QString normalized = NormalizedPercent(field->text(), negativeAllowed);
    if (normalized.isEmpty()) {
        field->setFocus();
        m_feedback.showProblem(field, reading.isRefused() ? reading.problem : kBadPercentText);
        return false;
    }
    // The field now holds the normalised form, which EditPenalty and EditInflation copy into the
    // entry.
    field->setText(normalized);
    return true;
}

bool RateDialog::run(const QString &heading, const QDate &date)
{
    // Cleared so that Cancel, the close button or Escape all return false, even after an earlier
    // opening was saved.
    m_confirmed = false;
    m_heading->setText(heading);
    m_date->setDate(date);
    m_date->setFocus();
    // The exec result is unused; only save() sets m_confirmed.
    exec();
    return m_confirmed;
}

void RateDialog::save()
{
    // The check short-circuits: percentage fields are not normalised while the date is refused.
    if (!m_date->acceptTyped() || !normalizeFields())
        return;
    m_confirmed = true;
    accept();
}

bool RateDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // Focus follows the tab chain, so Enter in the last percentage field lands on Save
            // rather than saving at once. Returning true keeps the dialog from seeing the key as a
            // default-button press.
            focusNextChild();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

TAddPenal::TAddPenal(Feedback &feedback, QWidget *parent)
    : RateDialog(QStringLiteral("Penalitati"), QStringLiteral("Incepand cu data"), feedback, parent)
{
    setObjectName(QStringLiteral("AddPenal"));
    m_perMonth =
        addPercentField(QStringLiteral("se calculeaza majorari de"), QStringLiteral("% pe luna"));
    m_perMonth->setObjectName(QStringLiteral("PerMonthField"));
    m_perDay = addPercentField(QStringLiteral("si penalitati de intarziere de"),
                               QStringLiteral("% pe zi"));
    m_perDay->setObjectName(QStringLiteral("PerDayField"));
}

bool TAddPenal::EditPenalty(bool isNew, PenaltyEntry &entry)
{
    // The fields show the entry's current texts before the dialog opens.
    m_perMonth->setText(entry.perMonth);
    m_perDay->setText(entry.perDay);
    const bool confirmed = run(isNew ? QStringLiteral("Definire Penalitate noua")
                                     : QStringLiteral("Modificare Penalitate"),
                               entry.date);
    if (confirmed)
        entry = {dateField()->date(), m_perMonth->text(), m_perDay->text()};
    return confirmed;
}

bool TAddPenal::normalizeFields()
{
    // The per-day field is checked only when the per-month field passes, and neither field accepts
    // a negative value.
    return normalizeField(m_perMonth, QStringLiteral("Majorari (% pe luna)"), false) &&
           normalizeField(m_perDay, QStringLiteral("Penalitati de intarziere (% pe zi)"), false);
}

TAddInfl::TAddInfl(Feedback &feedback, QWidget *parent)
    : RateDialog(QStringLiteral("Rata Inflatiei"), QStringLiteral("La data de"), feedback, parent)
{
    setObjectName(QStringLiteral("AddInfl"));
    m_rate = addPercentField(QStringLiteral("Rata inflatiei este"), QStringLiteral("%"));
    m_rate->setObjectName(QStringLiteral("RateField"));
}

bool TAddInfl::EditInflation(bool isNew, InflationEntry &entry)
{
    m_rate->setText(entry.rate);
    const bool confirmed = run(isNew ? QStringLiteral("Adaugare Rata Inflatie")
                                     : QStringLiteral("Modificare Rata Inflatie"),
                               entry.date);
    if (confirmed)
        entry = {dateField()->date(), m_rate->text()};
    return confirmed;
}

bool TAddInfl::normalizeFields()
{
    // Inflation may fall, so negative rates are allowed here.
    return normalizeField(m_rate, QStringLiteral("Rata inflatiei (%)"), true);
}
