#pragma once

#include <QDialog>

class QPushButton;
class QTextBrowser;

// "Ajutor": the short guide shipped inside the program (first steps, the keys), shown in a
// window of its own so that it works without a browser and on any machine.
class HelpWindow : public QDialog
{
    Q_OBJECT

public:
    explicit HelpWindow(QWidget *parent = nullptr);

    QTextBrowser *text() const { return m_text; }
    QPushButton *closeButton() const { return m_close; }

private:
    QTextBrowser *m_text;
    QPushButton *m_close;
};
