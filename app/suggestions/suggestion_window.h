#pragma once

#include <QDialog>

#include <functional>

class Feedback;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
struct SuggestionFields;

// "Trimitere sugestie": the sender's details and the message, checked and sent on
// "&Trimite sugestia". The fields keep their text between openings.
class TSugestii : public QDialog
{
    Q_OBJECT

public:
    // Sends the checked fields; true when the message was taken.
    using Sender = std::function<bool(const SuggestionFields &)>;

    TSugestii(Feedback &feedback, Sender sender, QWidget *parent = nullptr);

    SuggestionFields fields() const;
    // How the last showing ended: false when closed without a send.
    bool sendTried() const { return m_sendTried; }
    bool delivered() const { return m_delivered; }
    void resetOutcome();

    // "&Trimite sugestia": the checks, then the send; the window closes after a send.
    void Button1Click();

    QLineEdit *nume() const { return m_nume; }
    QLineEdit *comuna() const { return m_comuna; }
    QLineEdit *telefonFax() const { return m_telefon; }
    QLineEdit *mail() const { return m_mail; }
    QPlainTextEdit *produs() const { return m_produs; }
    QPushButton *sendButton() const { return m_send; }
    QPushButton *closeButton() const { return m_close; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    Feedback &m_feedback;
    Sender m_sender;
    bool m_sendTried = false;
    bool m_delivered = false;
    QLineEdit *m_nume = nullptr;
    QLineEdit *m_comuna = nullptr;
    QLineEdit *m_telefon = nullptr;
    QLineEdit *m_mail = nullptr;
    QPlainTextEdit *m_produs = nullptr;
    QPushButton *m_send = nullptr;
    QPushButton *m_close = nullptr;
};
