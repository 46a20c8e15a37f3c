#pragma once

#include "admin/password.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

// The password prompt "Autentificare": created once at start and reused for every check.
class TForm5 : public QDialog, public PasswordPrompt
{
    Q_OBJECT
public:
    static constexpr int ClientWidth = 265;
    static constexpr int ClientHeight = 105;

    explicit TForm5(QWidget *parent = nullptr);

    // "&Verifica" or Enter in the field confirms; "&Inchide", Esc and the close box do not.
    PromptAnswer InputQuery2() override;

    QLabel *label() const { return m_label; }
    QLineEdit *field() const { return m_field; }
    QPushButton *verifyButton() const { return m_verify; }
    QPushButton *closeButton() const { return m_close; }

private:
    QLabel *m_label = nullptr;
    QLineEdit *m_field = nullptr;
    QPushButton *m_verify = nullptr;
    QPushButton *m_close = nullptr;
};
