/*
 * Builds the fixed-size modal password dialog "Autentificare" and implements PasswordPrompt on it.
 * The constructor places a label, a masked field and two buttons at fixed pixel positions, and
 * connects "&Verifica" to accept and "&Inchide" to reject. InputQuery2 clears the field, centres
 * the dialog on the primary screen, blocks in exec() and returns the typed text only when the
 * dialog was accepted. It then clears the field again, since the same dialog is reused.
 */
#include "admin/password_prompt.h"

#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QStyle>

// CustomizeWindowHint combined with only the title and close hints leaves the window without
// minimise or maximise buttons.
TForm5::TForm5(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("Form5"));
    setWindowTitle(QStringLiteral("Autentificare"));
    setFixedSize(ClientWidth, ClientHeight);

    m_label = new QLabel(QStringLiteral("Introduceti parola"), this);
    m_label->setObjectName(QStringLiteral("Label1"));
    m_label->setGeometry(16, 12, 233, 17);

    m_field = new QLineEdit(this);
    m_field->setObjectName(QStringLiteral("Edit1"));
    m_field->setGeometry(16, 32, 233, 24);
    m_field->setEchoMode(QLineEdit::Password);
    // Typed characters show as "*", not the style's own dot.
    m_field->setStyleSheet(QStringLiteral("lineedit-password-character: 42;"));
    m_field->setAccessibleName(m_label->text());
    m_label->setBuddy(m_field);

    m_verify = new QPushButton(QStringLiteral("&Verifica"), this);
    m_verify->setObjectName(QStringLiteral("Button1"));
    m_verify->setGeometry(40, 68, 88, 27);
    // Enter in the field reaches the dialog, which presses this default button.
    m_verify->setDefault(true);

    m_close = new QPushButton(QStringLiteral("&Inchide"), this);
    m_close->setObjectName(QStringLiteral("Button2"));
    m_close->setGeometry(137, 68, 88, 27);
    // Without this, focusing "&Inchide" would make it the default, and Enter would close the
    // dialog instead of verifying.
    m_close->setAutoDefault(false);

    connect(m_verify, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_close, &QPushButton::clicked, this, &QDialog::reject);
}

PromptAnswer TForm5::InputQuery2()
{
    m_field->clear();
    m_field->setFocus();
    // primaryScreen can be null when no screen is available; the dialog then opens wherever it
    // last was.
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        // The frame, decorations included, is centred, so the whole window sits in the middle of
        // the screen's available area.
        QRect frame = frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
    // Esc and the close box end exec() as Rejected, the same as "&Inchide".
    const bool confirmed = exec() == QDialog::Accepted;
    PromptAnswer answer{confirmed, confirmed ? m_field->text() : QString()};
    // What was typed does not stay in the reused window.
    m_field->clear();
    return answer;
}
