/*
 * Builds the modal suggestion window: four single-line fields, a message box and two buttons.
 * Enter in a single-line field only moves the focus, and neither button becomes the default one,
 * so Enter never closes the window. The send button runs the checks from the request code and
 * shows the first problem at its field. Otherwise it calls the injected sender under a two-step
 * progress display and closes with accept, leaving sendTried and delivered for the caller to read.
 */
#include "suggestions/suggestion_window.h"

#include "common/feedback.h"
#include "suggestions/suggestion_request.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Maximum lengths in characters: 60 for the text fields and 10 for the telephone, the length of
// the hint's example number.
constexpr int kTextLimit = 60;
constexpr int kPhoneLimit = 10;

// Whatever is typed shows in capitals, the cursor staying where it was.
void typeInCapitals(QLineEdit *edit)
{
    // textEdited fires only on user edits, not on setText, so the replacement below does not
    // trigger itself again.
    QObject::connect(edit, &QLineEdit::textEdited, edit, [edit](const QString &text) {
        // setText moves the cursor to the end, so the position is saved first and put back
        // afterwards.
        const int cursor = edit->cursorPosition();
        edit->setText(text.toUpper());
        edit->setCursorPosition(cursor);
    });
}

} // namespace

TSugestii::TSugestii(Feedback &feedback, Sender sender, QWidget *parent)
    : QDialog(parent), m_feedback(feedback), m_sender(std::move(sender))
{
    setObjectName(QStringLiteral("TSugestii"));
    setWindowTitle(QStringLiteral("Trimitere sugestie"));
    setModal(true);

    const auto lineEdit = [this](const char *name, int limit) {
        auto *edit = new QLineEdit(this);
        edit->setObjectName(QString::fromLatin1(name));
        edit->setMaxLength(limit);
        // The window filters each line edit's keys; eventFilter turns Enter into a move to the
        // next field.
        edit->installEventFilter(this);
        return edit;
    };
    m_nume = lineEdit("nume", kTextLimit);
    m_comuna = lineEdit("comuna", kTextLimit);
    m_telefon = lineEdit("telefon_fax", kPhoneLimit);
    m_mail = lineEdit("mail", kTextLimit);
    typeInCapitals(m_comuna);
    typeInCapitals(m_telefon);
    // This box is not filtered: Enter here inserts a line break, which fields() later splits on,
    // while Tab leaves the box.
    m_produs = new QPlainTextEdit(this);
    m_produs->setObjectName(QStringLiteral("produs"));
    m_produs->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_produs->setTabChangesFocus(true);

    auto *form = new QFormLayout;
    const auto addRow = [this, form](const QString &caption, QWidget *field) {
        auto *label = new QLabel(caption, this);
        label->setBuddy(field);
        field->setAccessibleName(caption);
        form->addRow(label, field);
    };
    addRow(QStringLiteral("Numele dvs."), m_nume);
    addRow(QStringLiteral("Localitate / Judet"), m_comuna);
    // The telephone row pairs the field with an example hint, so it is built by hand instead of
    // through addRow, repeating the buddy and accessible name.
    auto *phoneRow = new QHBoxLayout;
    phoneRow->addWidget(m_telefon);
    auto *hint = new QLabel(QStringLiteral("exemplu. 0722222777"), this);
    hint->setObjectName(QStringLiteral("Label6"));
    phoneRow->addWidget(hint);
    auto *phoneLabel = new QLabel(QStringLiteral("Telefon"), this);
    phoneLabel->setBuddy(m_telefon);
    m_telefon->setAccessibleName(phoneLabel->text());
    form->addRow(phoneLabel, phoneRow);
    addRow(QStringLiteral("Email"), m_mail);
    auto *messageLabel = new QLabel(QStringLiteral("Sugestia dvs."), this);
    messageLabel->setBuddy(m_produs);
    m_produs->setAccessibleName(messageLabel->text());

    m_send = new QPushButton(QStringLiteral("&Trimite sugestia"), this);
    m_send->setObjectName(QStringLiteral("Button1"));
    // Without auto-default a focused button does not become the default one, so Enter does not
    // press either button.
    m_send->setAutoDefault(false);
    m_close = new QPushButton(QStringLiteral("&Renunt"), this);
    m_close->setObjectName(QStringLiteral("Button2"));
    m_close->setAutoDefault(false);
    connect(m_send, &QPushButton::clicked, this, &TSugestii::Button1Click);
    connect(m_close, &QPushButton::clicked, this, &QDialog::reject);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_send);
    buttons->addWidget(m_close);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(messageLabel);
    layout->addWidget(m_produs, 1);
    layout->addLayout(buttons);
    resize(460, 400);
}

bool TSugestii::eventFilter(QObject *watched, QEvent *event)
{
    // Enter moves to the next field instead of closing the window.
    if (event->type() == QEvent::KeyPress && qobject_cast<QLineEdit *>(watched)) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            focusNextChild();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

SuggestionFields TSugestii::fields() const
{
    // An empty message splits into one empty line; trailing empty lines are dropped later, when
    // the address is built.
    return {m_nume->text(), m_comuna->text(), m_telefon->text(), m_mail->text(),
            m_produs->toPlainText().split(QLatin1Char('\n'))};
}

void TSugestii::resetOutcome()
{
    // Cleared before each showing so that closing with "Renunt" leaves sendTried false.
    m_sendTried = false;
    m_delivered = false;
}

void TSugestii::Button1Click()
{
    SuggestionFields checked = fields();
    const SuggestionProblem problem = CheckSuggestion(checked);
    // The cleaned name is shown even when a later check fails; the telephone is cleaned only after
    // the name passes, so it is written back only then.
    m_nume->setText(checked.name);
    if (problem.field != SuggestionField::Name)
        m_telefon->setText(checked.phone);
    if (problem.field != SuggestionField::None) {
        // The message box is the fallback target, which covers the Message problem.
        QWidget *at = m_produs;
        if (problem.field == SuggestionField::Name)
            at = m_nume;
        else if (problem.field == SuggestionField::Phone)
            at = m_telefon;
        else if (problem.field == SuggestionField::Mail)
            at = m_mail;
        m_feedback.showProblem(at, problem.text);
        return;
    }

    m_feedback.setProgressText(QStringLiteral("Transmit mesajul..."));
    // Two steps: position 1 before the blocking send, position 2 after it returns.
    m_feedback.setProgressMaximum(2);
    m_feedback.showProgress(QStringLiteral("Transmit mesajul..."));
    m_feedback.setProgressPosition(1);
    m_delivered = m_sender(checked);
    m_feedback.setProgressPosition(2);
    m_feedback.hideProgress();
    // Set only after the sender returns; accept then ends the exec call in which the window was
    // shown.
    m_sendTried = true;
    accept();
}
