#pragma once

#include <QFlags>
#include <QString>

#include <optional>

class QObject;

// Message box kinds. The box shows any value outside these four (a number cast in) as Error.
enum class MessageKind { Warning = 0, Error = 1, Information = 2, Confirmation = 3 };

// What a message box answers: the button that closed it. Cancel also stands for Escape, the
// close box and "no button asked". The values are the box's own result codes.
enum class Answer { Ok = 1, Cancel = 2, Yes = 6, No = 7 };

// How logic code talks to the user: questions and notices through the message box, complaints
// about an input as a balloon at the control, and the progress window around long loops.
// The program passes the widget devices; tests pass a scripted double that answers and records.
class Feedback
{
public:
    // The buttons a message box offers; the values are the box's request bits.
    // DefaultNo shows no button: it marks a question whose "Da" destroys data, so the box opens
    // on "Nu" and Escape or the close box answer No. Without No among the buttons it is ignored.
    enum Button : int { Yes = 1, No = 2, Ok = 4, Cancel = 8, DefaultNo = 16 };
    Q_DECLARE_FLAGS(Buttons, Button)

    virtual ~Feedback() = default;

    // Shows a message box and returns the Answer of the button that closed it; Cancel
    // without showing anything when `buttons` holds none of the four buttons.
    virtual Answer mesaj(const QString &heading, const QString &text, Buttons buttons,
                         MessageKind kind) = 0;

    // A balloon titled "Problema !" pointing at `control`; returns at once.
    virtual void showProblem(QObject *control, const QString &text) = 0;

    // A line in the main window's status bar, kept until the next one (where a document was
    // saved, say). Work without a main window shows nothing.
    virtual void showStatus(const QString &text) { Q_UNUSED(text); }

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

    // Kind actually shown for a requested kind (values outside the four become Error).
    // Inline: the message box uses it, and Pirelo links the box without the logic.
    static constexpr MessageKind shownKind(MessageKind kind)
    {
        switch (kind) {
        case MessageKind::Warning:
        case MessageKind::Information:
        case MessageKind::Confirmation:
            return kind;
        case MessageKind::Error:
            break;
        }
        return MessageKind::Error;
    }
    // The buttons that `buttons` names; stray bits and the DefaultNo mark are ignored.
    static constexpr Buttons requestedButtons(Buttons buttons)
    {
        return buttons & Buttons(Yes | No | Ok | Cancel);
    }
    // True when the box must treat No as the answer nobody has to think about: focused at
    // the start, and given by Escape and the close box.
    static constexpr bool safeAnswerIsNo(Buttons buttons)
    {
        return buttons.testFlag(DefaultNo) && buttons.testFlag(No);
    }
    // Answer given by `button`; none for a value that is not exactly one button.
    static constexpr std::optional<Answer> answerOfButton(Button button)
    {
        switch (button) {
        case Yes:
            return Answer::Yes;
        case No:
            return Answer::No;
        case Ok:
            return Answer::Ok;
        case Cancel:
            return Answer::Cancel;
        case DefaultNo:
            break;
        }
        return std::nullopt;
    }
    // The answer meant by a result code of the box's dialog: anything but the codes of Ok,
    // Yes and No (the dialog ended from outside, say) counts as cancelling.
    static constexpr Answer answerOfCode(int code)
    {
        switch (code) {
        case int(Answer::Ok):
            return Answer::Ok;
        case int(Answer::Yes):
            return Answer::Yes;
        case int(Answer::No):
            return Answer::No;
        default:
            return Answer::Cancel;
        }
    }
    // True when `answer` is something the user could give to a box with `buttons` (Cancel
    // is, through Escape and the close box, unless those answer No on a marked question).
    static bool isPossibleAnswer(Buttons buttons, Answer answer);
};

Q_DECLARE_OPERATORS_FOR_FLAGS(Feedback::Buttons)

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

// A Feedback for work without a progress window (worker programs, benchmarks, the command
// line): the bar is kept by the same rules as the window's and only counted. Messages are left
// to the subclass, and each progress call can be extended by overriding it.
class CountingFeedback : public Feedback
{
public:
    void showProgress(const QString &text) override
    {
        m_counter.setText(text);
        m_counter.show();
    }
    void stepProgress() override { m_counter.step(); }
    void hideProgress() override { m_counter.hide(); }
    bool progressShown() const override { return m_counter.shown(); }
    QString progressText() const override { return m_counter.text(); }
    void setProgressText(const QString &text) override { m_counter.setText(text); }
    int progressPosition() const override { return m_counter.position(); }
    void setProgressPosition(int position) override { m_counter.setPosition(position); }
    int progressMaximum() const override { return m_counter.maximum(); }
    void setProgressMaximum(int maximum) override { m_counter.setMaximum(maximum); }

private:
    ProgressCounter m_counter;
};
