/*
 * Runs the modal dialog in which a payment is typed. Execute resets the fields through prepare
 * with the payment date, the largest amount allowed and a proposed document number, then runs the
 * dialog and returns input() when it is accepted or nothing otherwise. SaveClick checks the
 * number, then the amount, against their reading rules and the amount against the maximum; it
 * accepts only when both pass and otherwise focuses the field at fault. Enter moves between fields
 * so a payment can be typed without the mouse.
 */
#include "payments/payment_dialog.h"

#include "common/feedback.h"
#include "common/number_text.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Both fields take any text, which the save reads: a filter dropping unexpected keys would turn
// the "1250,50" a clerk types into 125050 lei.
QLineEdit *numberField(QWidget *parent)
{
    auto *field = new QLineEdit(parent);
    field->setAlignment(Qt::AlignRight);
    return field;
}

const NumberRule &documentNumberRule()
{
    // Static locals, so each rule is built once on first use and shared by SaveClick and input().
    static const NumberRule rule{.caption = QStringLiteral("Numarul"),
                                 .largest = FixedPoint4::fromWhole(999999999999), // NRCHIT
                                 .example = QStringLiteral("58")};
    return rule;
}

const NumberRule &amountRule()
{
    // No largest value is set here; SaveClick checks the amount against the dialog's maximum
    // instead.
    static const NumberRule rule{.caption = QStringLiteral("Suma incasata"),
                                 .unit = QStringLiteral("lei"),
                                 .example = QStringLiteral("1250")};
    return rule;
}

qint64 wholeOf(const QLineEdit *field, const NumberRule &rule)
{
    // A refused reading counts as 0 and any fraction is dropped, e.g. a reading of 1250.50 gives
    // 1250.
    return ReadTypedNumber(field->text(), rule).valueOrZero().wholePart();
}

} // namespace

TAddChitanta::TAddChitanta(Feedback &feedback, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      m_feedback(feedback)
{
    setObjectName(QStringLiteral("AddChitanta"));
    setWindowTitle(QStringLiteral("Adaugare Plata"));

    m_docJus = new QComboBox(this);
    m_docJus->setObjectName(QStringLiteral("DocJus"));
    m_docJus->addItems(kDocumentTypes);
    m_dataChit = new QLineEdit(this);
    m_dataChit->setObjectName(QStringLiteral("DataChit"));
    // The date is set only by prepare; read-only and out of the focus chain, it is skipped when
    // Enter walks the fields.
    m_dataChit->setReadOnly(true);
    m_dataChit->setFocusPolicy(Qt::NoFocus);
    m_nrChit = numberField(this);
    m_nrChit->setObjectName(QStringLiteral("NrChit"));
    m_total = numberField(this);
    m_total->setObjectName(QStringLiteral("Total"));
    m_sumaMax = new QLabel(this);
    m_sumaMax->setObjectName(QStringLiteral("SumaMax"));
    QFont bold = m_sumaMax->font();
    bold.setBold(true);
    m_sumaMax->setFont(bold);

    auto *form = new QFormLayout;
    const auto addRow = [&](const QString &caption, QWidget *field) {
        auto *label = new QLabel(caption, this);
        label->setBuddy(field);
        field->setAccessibleName(caption);
        form->addRow(label, field);
    };
    addRow(QStringLiteral("Tip document"), m_docJus);
    addRow(QStringLiteral("Din data"), m_dataChit);
    addRow(QStringLiteral("Numarul"), m_nrChit);
    addRow(QStringLiteral("Suma incasata"), m_total);
    addRow(QStringLiteral("Suma maxima:"), m_sumaMax);

    // The ampersands give the buttons Alt+M and Alt+R shortcuts.
    m_save = new QPushButton(QStringLiteral("&Memoreaza"), this);
    m_save->setObjectName(QStringLiteral("MemoreazaBtn"));
    m_save->setAutoDefault(false);
    m_cancel = new QPushButton(QStringLiteral("&Renunt"), this);
    m_cancel->setObjectName(QStringLiteral("RenuntBtn"));
    m_cancel->setAutoDefault(false);
    connect(m_save, &QPushButton::clicked, this, &TAddChitanta::SaveClick);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_save);
    buttons->addWidget(m_cancel);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
    setFixedWidth(330);
}

void TAddChitanta::prepare(DayNumber paymentDate, Amount maximum, qint64 proposedNumber)
{
    // Every field is reset on each call, so nothing typed for an earlier payment remains; the kept
    // maximum is what SaveClick checks the amount against.
    m_maximum = maximum;
    m_docJus->setCurrentIndex(0);
    m_dataChit->setText(DayText(paymentDate));
    m_nrChit->setText(QString::number(proposedNumber));
    m_total->setText(QStringLiteral("0"));
    m_sumaMax->setText(AmountText(maximum));
    m_docJus->setFocus();
}

PaymentInput TAddChitanta::input() const
{
    // The document type is the combo's shown text; the number and amount are whole numbers read
    // from their fields.
    return {m_docJus->currentText(), wholeOf(m_nrChit, documentNumberRule()),
            Amount(wholeOf(m_total, amountRule()))};
}

std::optional<PaymentInput> TAddChitanta::Execute(DayNumber paymentDate, Amount maximum,
                                                  qint64 proposedNumber)
{
    prepare(paymentDate, maximum, proposedNumber);
    // Cancel, the close button or Escape give nullopt, so no payment is recorded.
    if (exec() != QDialog::Accepted)
        return std::nullopt;
    return input();
}

void TAddChitanta::SaveClick()
{
    // The number is checked first, so the focus and message go to the first bad field.
    const NumberReading number = ReadTypedNumber(m_nrChit->text(), documentNumberRule());
    if (number.isRefused()) {
        m_nrChit->setFocus();
        m_feedback.showProblem(m_nrChit, number.problem);
        return;
    }
    const NumberReading amount = ReadTypedNumber(m_total->text(), amountRule());
    // A readable amount is checked next, as whole lei from input(), against the maximum; an empty
    // problem text means it passes.
    const QString problem =
        amount.isRefused() ? amount.problem : PaymentAmountProblem(input().amount, m_maximum);
    if (!problem.isEmpty()) {
        m_total->setFocus();
        m_feedback.showProblem(m_total, problem);
        return;
    }
    accept();
}

void TAddChitanta::keyPressEvent(QKeyEvent *event)
{
    // Enter walks the fields, as clerks type a payment without the mouse; on a button it
    // presses the button.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // A focused button is clicked directly, since no button is the dialog's default; any other
        // focus moves to the next field in tab order.
        if (auto *button = qobject_cast<QPushButton *>(focusWidget())) {
            button->click();
            return;
        }
        focusNextChild();
        return;
    }
    QDialog::keyPressEvent(event);
}
