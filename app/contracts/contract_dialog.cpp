/*
 * Builds and runs the modal contract form: a grid of line edits, date pickers and fixed lists
 * inside a scroll area, each widget named after its stored column, with Enter moving on as Tab
 * does. EditContract sets the heading, resets every field to its default for -1, and blocks in
 * exec; for a stored contract LoadContract must fill the fields first, through form() and setForm.
 * Saving commits the typed dates, hands a ContractForm copy to ValidateContractForm, writes the
 * normalised texts back, and either points a balloon at the refused field or accepts. m_editedId
 * carries the contract's id from EditContract to those checks.
 */
#include "contracts/contract_dialog.h"

#include "common/feedback.h"
#include "common/report_errors.h"
#include "core/storage_error.h"
#include "shell/date_field.h"
#include "shell/window_fit.h"
#include "startup/program_state.h"
#include "storage/settings.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <QVBoxLayout>
#include <QValidator>

namespace {

// Turns whatever is typed or pasted into capitals as it goes in.
class UpperCaseValidator : public QValidator
{
public:
    using QValidator::QValidator;
    // Always answers Acceptable, so no keystroke or paste is ever blocked; only the case changes,
    // "ab1" becoming "AB1".
    State validate(QString &input, int &) const override
    {
        input = input.toUpper();
        return Acceptable;
    }
};

// A text field of at most maxLength characters; with upperCase it gets the validator, parented to
// the edit so the edit owns and deletes it.
QLineEdit *textField(int maxLength, bool upperCase, QWidget *parent)
{
    auto *edit = new QLineEdit(parent);
    edit->setMaxLength(maxLength);
    if (upperCase)
        edit->setValidator(new UpperCaseValidator(edit));
    return edit;
}

// A number field takes any text: a filter that dropped the keys it did not expect would turn
// "250,5" into 2505 and "12/2024" into 122024 without a word, and a length limit would cut the
// last digits off. The save checks read the text and refuse, with a balloon, what is not one
// number.
QLineEdit *numberField(QWidget *parent)
{
    auto *edit = new QLineEdit(parent);
    // Right-aligned so figures line up; the text stays as typed until the save checks read it.
    edit->setAlignment(Qt::AlignRight);
    return edit;
}

DateField *datePicker(Feedback &feedback, QWidget *parent)
{
    auto *picker = new DateField(parent);
    picker->setFeedback(&feedback);
    // Only dates a day number column can hold and that do not read as "never set" or "never
    // stopped".
    picker->setDateRange(EarliestContractDate(), LatestContractDate());
    return picker;
}

// Not editable: the clerk can only pick one of `items`, though setForm can still leave nothing
// selected (index -1).
QComboBox *fixedList(const QStringList &items, QWidget *parent)
{
    auto *list = new QComboBox(parent);
    list->setEditable(false);
    list->addItems(items);
    return list;
}

void selectItem(QComboBox *list, const QString &text)
{
    // An empty text, and a text not in the list (findText gives -1), both leave no item selected
    // rather than a wrong one.
    list->setCurrentIndex(text.isEmpty() ? -1 : list->findText(text, Qt::MatchExactly));
}

QString selectedItem(const QComboBox *list)
{
    // Empty while nothing is selected, so a list read by form() and put back by setForm keeps its
    // empty selection.
    return list->currentIndex() < 0 ? QString() : list->currentText();
}

// The form's fields, whole where the screen has room for them and scrolled up and down where it
// is too low (a 768-line screen at 125 % with a taskbar): never narrower than the fields.
class FormScrollArea : public QScrollArea
{
public:
    explicit FormScrollArea(QWidget *parent) : QScrollArea(parent)
    {
        setFrameShape(QFrame::NoFrame);
        // The form is stretched to the area's width; the horizontal bar stays off because
        // minimumSizeHint keeps the area at least as wide as the fields.
        setWidgetResizable(true);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // Enter moves on through the fields as Tab does, and a check may send the clerk back
        // to a field: whichever way a field takes the focus, it is scrolled into sight.
        connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) {
            // focusChanged fires for focus anywhere in the application; only widgets inside this
            // form are scrolled to. The connection ends with this area, its context object.
            if (now && widget() && widget()->isAncestorOf(now))
                ensureWidgetVisible(now);
        });
    }

    QSize sizeHint() const override
    {
        // The form's whole size, so the dialog's resize(sizeHint()) can open with nothing to
        // scroll.
        return widget() ? widget()->sizeHint() : QScrollArea::sizeHint();
    }

    QSize minimumSizeHint() const override
    {
        if (!widget())
            return QScrollArea::minimumSizeHint();
        // Room for the scroll bar beside the fields, and for a few rows of them.
        const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
        // A form whose minimum width is 400 with a 17-pixel scroll bar gives 417 wide; the height
        // asked is only four text lines, the rest being scrolled.
        return {widget()->minimumSizeHint().width() + bar, 4 * fontMetrics().height()};
    }
};

} // namespace

TAddCon::TAddCon(const ProgramState &state, Feedback &feedback, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint),
      m_state(state), m_feedback(feedback)
{
    setObjectName(QStringLiteral("AddCon"));
    setWindowTitle(QStringLiteral("Contract de Concesiune"));

    // The heading text switches between adding and changing in EditContract, and also heads the
    // error boxes of MemoreazaClick.
    m_heading = new QLabel(QStringLiteral("Adaugare Contract"), this);
    m_heading->setObjectName(QStringLiteral("Heading"));
    m_heading->setAlignment(Qt::AlignCenter);
    m_heading->setFrameStyle(QFrame::Panel | QFrame::Raised);
    m_heading->setMinimumHeight(30);
    QFont bold = m_heading->font();
    bold.setBold(true);
    // 20 % larger than the dialog's font: 9 pt becomes 10.8 pt.
    bold.setPointSizeF(bold.pointSizeF() * 1.2);
    m_heading->setFont(bold);

    m_number = numberField(this);
    m_contractDate = datePicker(feedback, this);
    m_duration = numberField(this);
    m_firstInstallment = datePicker(feedback, this);
    m_penaltyStart = datePicker(feedback, this);
    m_stopBox = new QCheckBox(QStringLiteral("Nu se calculeaza penalitati incepand cu"), this);
    m_stopDate = datePicker(feedback, this);
    // The stop date sits beside its box with no caption row, so its accessible name is set here
    // rather than by addRow.
    m_stopDate->setAccessibleName(QStringLiteral("Data oprire penalitati"));
    // These length caps (50, 13, 9, 80, 24, 240) are applied again by the contract import, with
    // its own refusal texts.
    m_name = textField(50, true, this);
    m_cnp = textField(13, true, this);
    m_rol = textField(9, true, this);
    m_address = textField(80, true, this);
    m_locality = textField(24, true, this);
    // Which county starts selected comes from resetForNewContract, out of the council's settings.
    m_county = fixedList(ContractCounties(), this);
    m_surface = numberField(this);
    m_value = numberField(this);
    m_currency = fixedList({kCurrencyLei}, this);
    m_currency->setAccessibleName(QStringLiteral("Moneda"));
    m_period = fixedList({kPeriodYear}, this);
    m_period->setAccessibleName(QStringLiteral("Perioada"));
    m_penaltyKind = fixedList({kPenaltyKindByLaw}, this);
    m_remarks = textField(240, false, this);

    // Names after the stored columns, for the balloons and the tests.
    const QList<std::pair<QWidget *, const char *>> names = {{m_number, "NRCON"},
                                                             {m_contractDate, "DATACON"},
                                                             {m_duration, "NRRATE"},
                                                             {m_firstInstallment, "DATARATA1"},
                                                             {m_penaltyStart, "DATAPEN1"},
                                                             {m_stopBox, "StopBox"},
                                                             {m_stopDate, "StopPen"},
                                                             {m_name, "NUME"},
                                                             {m_cnp, "CNP"},
                                                             {m_rol, "ROL"},
                                                             {m_address, "ADRESA"},
                                                             {m_locality, "LOC"},
                                                             {m_county, "JUD"},
                                                             {m_surface, "SUPRAFT"},
                                                             {m_value, "RATA"},
                                                             {m_currency, "MONEDA"},
                                                             {m_period, "TIPRATA"},
                                                             {m_penaltyKind, "TIPPENAL"},
                                                             {m_remarks, "OBS"}};
    for (const auto &[widget, name] : names)
        widget->setObjectName(QString::fromLatin1(name));

    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(6);
    int row = 0;
    // Each call fills the next grid row: the caption right-aligned in column 0 as the field's
    // buddy and accessible name, the field in column 1, with `extra` and a stretch beside it on
    // one line when given.
    const auto addRow = [&](const QString &caption, QWidget *field, QWidget *extra = nullptr) {
        auto *label = new QLabel(caption, this);
        label->setBuddy(field);
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        field->setAccessibleName(caption);
        grid->addWidget(label, row, 0);
        if (extra) {
            auto *line = new QHBoxLayout;
            line->setSpacing(6);
            line->addWidget(field);
            line->addWidget(extra);
            line->addStretch();
            grid->addLayout(line, row, 1);
        } else {
            grid->addWidget(field, row, 1);
        }
        ++row;
    };
    addRow(QStringLiteral("Numar contract"), m_number);
    addRow(QStringLiteral("Din data"), m_contractDate);
    addRow(QStringLiteral("Durata (ani)"), m_duration);
    addRow(QStringLiteral("Data primei rate"), m_firstInstallment);
    addRow(QStringLiteral("Penalitati incepand cu"), m_penaltyStart);
    {
        // The stop box and date share column 1 of a row with no caption; row++ keeps the following
        // rows in step with addRow.
        auto *line = new QHBoxLayout;
        line->addWidget(m_stopBox);
        line->addWidget(m_stopDate);
        line->addStretch();
        grid->addLayout(line, row++, 1);
    }
    addRow(QStringLiteral("Numele si prenumele"), m_name);
    addRow(QStringLiteral("C.N.P./Cod Fiscal"), m_cnp);
    addRow(QStringLiteral("ROL unic"), m_rol);
    addRow(QStringLiteral("Adresa"), m_address);
    addRow(QStringLiteral("Localitatea"), m_locality);
    addRow(QStringLiteral("Judetul"), m_county);
    addRow(QStringLiteral("Suprafata concesionata"), m_surface);
    {
        // Currency " / " period sit in one widget beside the value field, on the value's row.
        auto *valueLine = new QWidget(this);
        auto *line = new QHBoxLayout(valueLine);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(6);
        line->addWidget(m_currency);
        line->addWidget(new QLabel(QStringLiteral(" / "), valueLine));
        line->addWidget(m_period);
        addRow(QStringLiteral("Valoarea contractului"), m_value, valueLine);
    }
    addRow(QStringLiteral("Penalitatile sunt"), m_penaltyKind);
    addRow(QStringLiteral("Observatii"), m_remarks);
    // Numbers stay narrow however wide the window grows; date pickers never shrink below 110
    // pixels.
    for (QLineEdit *edit : {m_number, m_duration, m_surface, m_value})
        edit->setMaximumWidth(130);
    for (DateField *picker : {m_contractDate, m_firstInstallment, m_penaltyStart, m_stopDate})
        picker->setMinimumWidth(110);
    // Column 1 takes all the extra width, so a wider window widens the text fields, not the
    // captions.
    grid->setColumnStretch(1, 1);

    m_save = new QPushButton(QStringLiteral("&Memoreaza"), this);
    m_save->setObjectName(QStringLiteral("MemoreazaButton"));
    m_cancel = new QPushButton(QStringLiteral("&Renunt"), this);
    m_cancel->setObjectName(QStringLiteral("RenuntButton"));
    for (QPushButton *button : {m_save, m_cancel}) {
        // Enter belongs to the fields (it moves on); only a focused button answers to it
        // (eventFilter), as no button is the dialog's default.
        button->setAutoDefault(false);
        button->setDefault(false);
        button->setMinimumSize(100, 27);
    }
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_save);
    buttons->addWidget(m_cancel);

    // The grid goes into a plain widget that the scroll area owns and scrolls; only the heading
    // and the buttons stay fixed.
    auto *fields = new FormScrollArea(this);
    auto *form = new QWidget(fields);
    grid->setContentsMargins(0, 0, 0, 0);
    form->setLayout(grid);
    fields->setWidget(form);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_heading);
    layout->addWidget(fields, 1);
    layout->addLayout(buttons);
    // Whole form at first: left to itself a window that can scroll opens at two thirds of the
    // screen's height. KeepOnScreen cuts it down where the screen is lower.
    resize(sizeHint());
    KeepOnScreen(this);

    const QList<QWidget *> order = {m_number,       m_contractDate, m_duration, m_firstInstallment,
                                    m_penaltyStart, m_stopBox,      m_stopDate, m_name,
                                    m_cnp,          m_rol,          m_address,  m_locality,
                                    m_county,       m_surface,      m_value,    m_currency,
                                    m_period,       m_penaltyKind,  m_remarks,  m_save,
                                    m_cancel};
    // Chains the 21 widgets pairwise, 20 links, so Tab and the Enter of eventFilter follow the
    // form's visible order.
    for (int i = 0; i + 1 < order.size(); ++i)
        setTabOrder(order[i], order[i + 1]);
    for (QWidget *widget : order)
        widget->installEventFilter(this);

    // The stop date is usable only while its box is ticked.
    connect(m_stopBox, &QCheckBox::toggled, m_stopDate, &QWidget::setEnabled);
    connect(m_save, &QPushButton::clicked, this, &TAddCon::MemoreazaClick);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);

    // The fields hold a new contract's defaults even before the first EditContract.
    resetForNewContract();
}

bool TAddCon::EditContract(qint64 contractId)
{
    m_editedId = contractId;
    // -1 resets to defaults; an id keeps whatever the fields hold, so LoadContract must have run
    // first.
    if (contractId == -1) {
        m_heading->setText(QStringLiteral("Adaugare Contract"));
        resetForNewContract();
    } else {
        m_heading->setText(QStringLiteral("Modificare Contract"));
    }
    m_stopDate->setEnabled(m_stopBox->isChecked());
    m_number->setFocus();
    // exec blocks until MemoreazaClick accepts or "&Renunt" or the close button rejects.
    return exec() == QDialog::Accepted;
}

void TAddCon::LoadContract(const Contract &contract)
{
    // Starts from the fields as they stand, so anything LoadContractIntoForm leaves untouched
    // keeps its current value.
    ContractForm loaded = form();
    LoadContractIntoForm(contract, loaded);
    setForm(loaded);
}

ContractForm TAddCon::form() const
{
    ContractForm form;
    form.number = m_number->text();
    form.contractDate = m_contractDate->date();
    form.duration = m_duration->text();
    form.firstInstallmentDate = m_firstInstallment->date();
    form.penaltyStart = m_penaltyStart->date();
    form.stopPenalties = m_stopBox->isChecked();
    form.stopDate = m_stopDate->date();
    form.name = m_name->text();
    form.cnp = m_cnp->text();
    form.rol = m_rol->text();
    form.address = m_address->text();
    form.locality = m_locality->text();
    form.county = selectedItem(m_county);
    form.surface = m_surface->text();
    form.value = m_value->text();
    form.currency = selectedItem(m_currency);
    form.period = selectedItem(m_period);
    // The penalty kind travels as the list index, not as text like the currency and the period.
    form.penaltyKind = m_penaltyKind->currentIndex();
    form.remarks = m_remarks->text();
    return form;
}

void TAddCon::setForm(const ContractForm &form)
{
    m_number->setText(form.number);
    m_contractDate->setDate(form.contractDate);
    m_duration->setText(form.duration);
    m_firstInstallment->setDate(form.firstInstallmentDate);
    m_penaltyStart->setDate(form.penaltyStart);
    m_stopBox->setChecked(form.stopPenalties);
    m_stopDate->setDate(form.stopDate);
    // setChecked emits toggled only when the state changes, so the stop date's enabling is set
    // here directly rather than left to the connection.
    m_stopDate->setEnabled(form.stopPenalties);
    m_name->setText(form.name);
    m_cnp->setText(form.cnp);
    m_rol->setText(form.rol);
    m_address->setText(form.address);
    m_locality->setText(form.locality);
    selectItem(m_county, form.county);
    m_surface->setText(form.surface);
    m_value->setText(form.value);
    selectItem(m_currency, form.currency);
    selectItem(m_period, form.period);
    m_penaltyKind->setCurrentIndex(form.penaltyKind);
    m_remarks->setText(form.remarks);
}

QWidget *TAddCon::fieldWidget(ContractField field) const
{
    switch (field) {
    case ContractField::Number:
        return m_number;
    case ContractField::ContractDate:
        return m_contractDate;
    case ContractField::Duration:
        return m_duration;
    case ContractField::FirstInstallmentDate:
        return m_firstInstallment;
    case ContractField::PenaltyStart:
        return m_penaltyStart;
    case ContractField::StopDate:
        return m_stopDate;
    case ContractField::Name:
        return m_name;
    case ContractField::Cnp:
        return m_cnp;
    case ContractField::Rol:
        return m_rol;
    case ContractField::Address:
        return m_address;
    case ContractField::Locality:
        return m_locality;
    case ContractField::Surface:
        return m_surface;
    case ContractField::Value:
        return m_value;
    case ContractField::Remarks:
        return m_remarks;
    }
    // Reached for any value the switch does not name; the refusal then points at the contract
    // number.
    return m_number;
}

bool TAddCon::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        // Both the main Return key and the keypad Enter.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // The filter sees only the widgets in the tab chain: a focused button is clicked, any
            // other widget passes focus on as Tab would.
            if (auto *button = qobject_cast<QPushButton *>(watched))
                button->click();
            else
                focusNextPrevChild(true);
            // Consumed, so the widget itself never also acts on the Enter.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TAddCon::MemoreazaClick()
{
    // A date field still holding a text that is no date has not given the date it shows.
    for (DateField *field : {m_contractDate, m_firstInstallment, m_penaltyStart})
        if (!field->acceptTyped())
            return;
    // The stop date is committed only while its box is ticked; otherwise it is disabled and its
    // typed text is not checked.
    if (m_stopBox->isChecked() && !m_stopDate->acceptTyped())
        return;
    // A copy that ValidateContractForm may normalise; the fields change only in the write-back
    // below.
    ContractForm checked = form();
    std::optional<ContractProblem> problem;
    // A StorageError during the checks shows an error box under the current heading and leaves the
    // dialog open; m_editedId goes to the checks as the contract being changed, -1 for a new one.
    if (!RunReportingErrors(m_feedback, m_heading->text(), [&] {
            problem = ValidateContractForm(checked, m_state.places.dataDir, m_editedId);
        }))
        return;
    // The normalised texts go back into the fields whether or not a later check failed.
    m_duration->setText(checked.duration);
    m_name->setText(checked.name);
    m_cnp->setText(checked.cnp);
    m_rol->setText(checked.rol);
    m_address->setText(checked.address);
    m_locality->setText(checked.locality);
    m_surface->setText(checked.surface);
    m_value->setText(checked.value);
    // The number, the dates and the lists are not written back; a refusal puts a balloon on its
    // field and the dialog stays open.
    if (problem) {
        m_feedback.showProblem(fieldWidget(problem->field), problem->text);
        return;
    }
    // Ends exec with Accepted, so EditContract returns true while the fields hold the normalised
    // values.
    accept();
}

void TAddCon::resetForNewContract()
{
    // Today's date from the program's clock, and the county position from the council's settings.
    setForm(NewContractForm(m_state.clock().today(), defaultCountyPosition()));
}

int TAddCon::defaultCountyPosition() const
{
    // With no data folder there are no settings to read, and the first county is taken.
    if (m_state.places.dataDir.isEmpty())
        return 0;
    try {
        // JUDET is read as a number and only its whole part kept: a stored 0 selects the first
        // county, while a negative value or one past the list's end gives -1.
        const qint64 position = DataSettings(m_state.places.dataDir)
                                    .ReadDataNumber(kConstSection, QStringLiteral("JUDET"))
                                    .wholePart();
        // A position outside the list selects no county, as the administration window does.
        return position >= 0 && position < ContractCounties().size() ? int(position) : -1;
    } catch (const StorageError &) {
        return 0; // an unreadable settings file counts as a missing one
    }
}
