#pragma once

#include <QString>

class QObject;

// How logic code talks to the user: questions and notices through the message box, complaints
// about an input as a balloon at the control, and the progress window around long loops.
// The program passes the widget devices; tests pass a scripted double that answers and records.
class Feedback
{
public:
    // Message box kinds. Any value other than these four is shown as Error.
    enum Kind { Warning = 0, Error = 1, Information = 2, Confirmation = 3 };

    // Request bits of the message box buttons; mesaj() takes their sum.
    enum Button { YesButton = 1, NoButton = 2, OkButton = 4, CancelButton = 8 };

    // What mesaj() returns. Cancel also stands for Escape, the close box and "no button asked".
    enum Result { Ok = 1, Cancel = 2, Yes = 6, No = 7 };

    virtual ~Feedback() = default;

    // Shows a message box and returns the Result of the button that closed it; Cancel
    // without showing anything when `buttons` asks for none of the four buttons.
    virtual int mesaj(const QString &heading, const QString &text, int buttons, int kind) = 0;

    // A balloon titled "Problema !" pointing at `control`; returns at once.
    virtual void showProblem(QObject *control, const QString &text) = 0;

    // Progress window. showProgress() sets the description, resets the bar to 0 and shows the
    // window; while it is already shown only the text and the bar change.
    virtual void showProgress(const QString &text) = 0;
    virtual void stepProgress() = 0;
    virtual void hideProgress() = 0;

    virtual bool progressShown() const = 0;
    virtual QString progressText() const = 0;
    virtual void setProgressText(const QString &text) = 0;
    virtual int progressPosition() const = 0;
    virtual void setProgressPosition(int position) = 0;
    virtual int progressMaximum() const = 0;
    virtual void setProgressMaximum(int maximum) = 0;

    // Kind actually shown for a requested kind (unknown values become Error).
    static int normalisedKind(int kind);
    // The request bits that name a button; stray bits are ignored.
    static int requestedButtons(int buttons);
    // Result given by the button with the request bit `button`, or 0 for anything else.
    static int resultOfButton(int button);
    // True when `result` is something the user could answer to a box with `buttons`
    // (Cancel always is: Escape and the close box give it).
    static bool isPossibleResult(int buttons, int result);
};

// The bookkeeping of the progress window, shared by the widget and the test double so that both
// follow the same rules: the bar never leaves [0, maximum], the maximum is 100 until a caller
// sets another and keeps the last value set, and showing an already shown window only resets.
class ProgressCounter
{
public:
    // Resets the bar to 0; true when the window was hidden and must now appear.
    bool show();
    // One step towards the maximum; false when already there.
    bool step();
    // True when the window was shown and must now disappear.
    bool hide();

    bool shown() const { return m_shown; }
    QString text() const { return m_text; }
    void setText(const QString &text) { m_text = text; }
    int position() const { return m_position; }
    void setPosition(int position);
    int maximum() const { return m_maximum; }
    void setMaximum(int maximum);

private:
    QString m_text;
    int m_position = 0;
    int m_maximum = 100;
    bool m_shown = false;
};

// Shows the progress window for one operation. When another operation already shows it, its
// text, position and maximum are kept aside and put back at the end instead of hiding the window,
// so the outer operation carries on as it was. Leaving the scope on any path (an error included)
// hides or restores the window.
class ProgressScope
{
public:
    ProgressScope(Feedback &feedback, const QString &text);
    ~ProgressScope();
    ProgressScope(const ProgressScope &) = delete;
    ProgressScope &operator=(const ProgressScope &) = delete;

    bool nested() const { return m_nested; }

private:
    Feedback &m_feedback;
    bool m_nested = false;
    QString m_outerText;
    int m_outerPosition = 0;
    int m_outerMaximum = 0;
};
