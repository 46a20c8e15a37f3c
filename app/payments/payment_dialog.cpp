#include "payments/payment_dialog.h"

#include "core/feedback.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace {

QLineEdit *digitsField(int digits, QWidget *parent)
{
    auto *field = new QLineEdit(parent);
    field->setMaxLength(digits);
    field->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("\\d{0,%1}").arg(digits)), field));
    field->setAlignment(Qt::AlignRight);
    return field;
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
    m_dataChit->setReadOnly(true);
    m_dataChit->setFocusPolicy(Qt::NoFocus);
    m_nrChit = digitsField(12, this);
    m_nrChit->setObjectName(QStringLiteral("NrChit"));
    m_total = digitsField(10, this);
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
    return {m_docJus->currentText(), m_nrChit->text().toLongLong(),
            Amount(m_total->text().toLongLong())};
}

std::optional<PaymentInput> TAddChitanta::Execute(DayNumber paymentDate, Amount maximum,
                                                  qint64 proposedNumber)
{
    prepare(paymentDate, maximum, proposedNumber);
    if (exec() != QDialog::Accepted)
        return std::nullopt;
    return input();
}

void TAddChitanta::SaveClick()
{
    const QString problem = PaymentAmountProblem(input().amount, m_maximum);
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
        if (auto *button = qobject_cast<QPushButton *>(focusWidget())) {
            button->click();
            return;
        }
        focusNextChild();
        return;
    }
    QDialog::keyPressEvent(event);
}
