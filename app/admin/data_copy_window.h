#pragma once

#include <QDialog>

class Feedback;
class QLineEdit;
class QPushButton;
class QRadioButton;
struct ProgramState;

// "Copiere date": the data in use copied whole to a folder (chosen with a folder picker) or to
// a database server (its connection text), or the data of a folder or a server brought into
// the data in use when these are empty (CopyData). Bringing data in asks first, on "Nu".
class TCopiereDate : public QDialog
{
    Q_OBJECT
public:
    TCopiereDate(QWidget *parent, const ProgramState &state, Feedback &feedback);

    QRadioButton *copyOut() const { return m_copyOut; }
    QRadioButton *copyIn() const { return m_copyIn; }
    QLineEdit *otherData() const { return m_other; }
    QPushButton *copyButton() const { return m_copy; }

private:
    void AlegeBtnClick();
    void CopiazaBtnClick();

    const ProgramState &m_state;
    Feedback &m_feedback;
    QRadioButton *m_copyOut = nullptr;
    QRadioButton *m_copyIn = nullptr;
    QLineEdit *m_other = nullptr;
    QPushButton *m_choose = nullptr;
    QPushButton *m_copy = nullptr;
};

// Shows "Copiere date" until the user gives up or a copy is done.
void ShowDataCopyDialog(QWidget *parent, const ProgramState &state, Feedback &feedback);
