/*
 * One reusable dialog whose look follows the message kind. styleOf picks the title, icon, gradient
 * colours and beep, and applyKind paints them on both GradientBands. layOutButtons shows the
 * requested subset of the four fixed buttons, evenly spread. Mesaj fills the texts, picks the
 * default button and Escape answer, centres the box and runs exec(). Each button ends the dialog
 * with its Answer as the result code. A call while the box is up is served by a temporary second
 * box.
 */
#include "shell/message_box.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QStyle>

namespace {

struct KindStyle
{
    const char *title;
    QStyle::StandardPixmap icon;
    QRgb left;
    QRgb right;
    bool beeps;
};

// Any kind that shownKind does not map to Warning, Information or Confirmation falls out of the
// switch to the Error style, the only one that beeps.
KindStyle styleOf(MessageKind kind)
{
    // Only Feedback's inline parts: the updater links the message box without the logic.
    switch (Feedback::shownKind(kind)) {
    case MessageKind::Warning:
        return {"Atentie !", QStyle::SP_MessageBoxWarning, 0xB7B18A, 0x383623, false};
    case MessageKind::Information:
        return {"Informatie", QStyle::SP_MessageBoxInformation, 0xE1DEFA, 0x0000BB, false};
    case MessageKind::Confirmation:
        return {"Confirmare", QStyle::SP_MessageBoxQuestion, 0x81A2D3, 0x365F9C, false};
    case MessageKind::Error:
        break;
    }
    return {"Eroare", QStyle::SP_MessageBoxCritical, 0xFFD5D5, 0xFF0000, true};
}

// Button order BE1..BE4 with the button each one is and the answer it gives.
struct ButtonSpec
{
    const char *name;
    const char *caption;
    Feedback::Button button;
    Answer answer;
};

constexpr std::array<ButtonSpec, 4> kButtons{{
    {"BE1", "&Da", Feedback::Yes, Answer::Yes},
    {"BE2", "&Nu", Feedback::No, Answer::No},
    {"BE3", "&Renunt", Feedback::Cancel, Answer::Cancel},
    {"BE4", "&OK", Feedback::Ok, Answer::Ok},
}};
// Index of the "&Nu" button in both kButtons and m_buttons; the static_assert stops the build if
// the table is reordered.
constexpr std::size_t kNoIndex = 1;
static_assert(kButtons[kNoIndex].button == Feedback::No);

} // namespace

GradientBand::GradientBand(QWidget *parent) : QWidget(parent)
{
    // paintEvent fills the whole rectangle, so Qt can skip erasing the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void GradientBand::setColours(const QColor &left, const QColor &right)
{
    m_left = left;
    m_right = right;
    // Schedules a repaint so that a band already on screen takes the new colours.
    update();
}

void GradientBand::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    QLinearGradient gradient(0, 0, width(), 0);
    gradient.setColorAt(0, m_left);
    gradient.setColorAt(1, m_right);
    painter.fillRect(rect(), gradient);
}

TErori::TErori(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint |
                          Qt::MSWindowsFixedSizeDialogHint),
      m_beeper([] { QApplication::beep(); })
{
    setObjectName(QStringLiteral("TErori"));
    setModal(true);
    setFixedSize(ClientWidth, ClientHeight);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(0xEF, 0xEF, 0xEF));
    setPalette(pal);

    m_headingBand = new GradientBand(this);
    m_headingBand->setObjectName(QStringLiteral("HeadingBand"));
    m_headingBand->setGeometry(0, 0, ClientWidth, HeadingBandHeight);

    m_icon = new QLabel(m_headingBand);
    m_icon->setObjectName(QStringLiteral("Icon"));
    m_icon->setGeometry(8, (HeadingBandHeight - 32) / 2, 32, 32);

    m_heading = new QLabel(QStringLiteral("PROBLEMA"), m_headingBand);
    m_heading->setObjectName(QStringLiteral("Label1"));
    m_heading->setTextFormat(Qt::PlainText);
    m_heading->setGeometry(48, 0, ClientWidth - 48 - 8, HeadingBandHeight);
    m_heading->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    QFont headingFont(QStringLiteral("Arial"), 12, QFont::Bold);
    m_heading->setFont(headingFont);
    QPalette white = m_heading->palette();
    white.setColor(QPalette::WindowText, Qt::white);
    m_heading->setPalette(white);

    // With the current sizes this is 49 + (171 - 49 - 42 - 65) / 2 = 49 + 7 = 56, which centres
    // the 65-pixel text between the two bands.
    const int textTop =
        HeadingBandHeight + (ClientHeight - HeadingBandHeight - ButtonBandHeight - 65) / 2;
    m_text = new QLabel(this);
    m_text->setObjectName(QStringLiteral("EroText"));
    // Messages carry file names and typed text: never let them be read as markup.
    m_text->setTextFormat(Qt::PlainText);
    m_text->setWordWrap(true);
    m_text->setAlignment(Qt::AlignCenter);
    m_text->setGeometry((ClientWidth - 313) / 2, textTop, 313, 65);

    m_buttonBand = new GradientBand(this);
    m_buttonBand->setObjectName(QStringLiteral("ButtonBand"));
    m_buttonBand->setGeometry(0, ClientHeight - ButtonBandHeight, ClientWidth, ButtonBandHeight);

    for (std::size_t i = 0; i < kButtons.size(); ++i) {
        const ButtonSpec &spec = kButtons[i];
        auto *button = new QPushButton(QString::fromLatin1(spec.caption), m_buttonBand);
        button->setObjectName(QString::fromLatin1(spec.name));
        button->setFixedSize(ButtonWidth, ButtonHeight);
        button->setAutoDefault(true);
        const int code = int(spec.answer);
        // Each button ends exec() with the integer value of its Answer as the result code.
        connect(button, &QPushButton::clicked, this, [this, code] { done(code); });
        m_buttons[i] = button;
    }
    // Gives the box the Error style before the first Mesaj call.
    applyKind(MessageKind::Error);
}

void TErori::setBeeper(std::function<void()> beeper)
{
    m_beeper = std::move(beeper);
}

int TErori::buttonLeft(int count, int k)
{
    // Spaces buttons 73 wide with equal gaps around and between them. For count 2, gap = (342 -
    // 146) / 3 = 65, so k = 1 gives 65 and k = 2 gives 2 * 138 - 73 = 203.
    const int gap = (342 - 73 * count) / (count + 1);
    return k * (gap + 73) - 73;
}

void TErori::applyKind(MessageKind kind)
{
    const KindStyle style = styleOf(kind);
    m_icon->setPixmap(this->style()->standardIcon(style.icon).pixmap(32, 32));
    setWindowTitle(QString::fromLatin1(style.title));
    m_headingBand->setColours(QColor(style.left), QColor(style.right));
    m_buttonBand->setColours(QColor(style.left), QColor(style.right));
}

void TErori::layOutButtons(Feedback::Buttons buttons)
{
    // The buttons are counted first because buttonLeft needs the total to size the gaps.
    int count = 0;
    for (const ButtonSpec &spec : kButtons) {
        if (buttons.testFlag(spec.button))
            ++count;
    }
    int k = 0;
    for (std::size_t i = 0; i < kButtons.size(); ++i) {
        QPushButton *button = m_buttons[i];
        const bool wanted = buttons.testFlag(kButtons[i].button);
        button->setVisible(wanted);
        // Every button loses its default flag so that only the one Mesaj chooses afterwards is the
        // default.
        button->setDefault(false);
        if (!wanted)
            continue;
        ++k;
        // k counts only the shown buttons, so positions follow the fixed order Da, Nu, Renunt, OK
        // whatever order the flags come in.
        button->move(buttonLeft(count, k), (ButtonBandHeight - ButtonHeight) / 2);
    }
}

Answer TErori::Mesaj(const QString &heading, const QString &text, Feedback::Buttons buttons,
                     MessageKind kind)
{
    if (isVisible()) {
        // Asked again while a box is up (from a timer, say): a second box, rather than a
        // recursive exec() on this one that would return nothing the caller understands.
        TErori second(parentWidget());
        // The second box is not visible, so its own Mesaj takes the normal path; it shares the
        // beeper and is destroyed on return.
        second.setBeeper(m_beeper);
        return second.Mesaj(heading, text, buttons, kind);
    }

    m_heading->setText(heading);
    m_text->setText(text);
    applyKind(kind);
    if (styleOf(kind).beeps && m_beeper)
        m_beeper();

    layOutButtons(buttons);
    QPushButton *first = nullptr;
    for (QPushButton *button : m_buttons) {
        // isVisibleTo is needed because the dialog itself is not shown yet, so isVisible would be
        // false for every button.
        if (button->isVisibleTo(this)) {
            first = button;
            break;
        }
    }
    if (!first)
        return Answer::Cancel;
    // On a question whose "Da" destroys data, a clerk's reflex Enter or Escape must keep it.
    const bool safeNo = Feedback::safeAnswerIsNo(buttons);
    // Set on every call because reject() reads it, so a previous question's No answer cannot carry
    // over.
    m_escapeAnswer = safeNo ? Answer::No : Answer::Cancel;
    QPushButton *preferred = safeNo ? m_buttons[kNoIndex] : first;
    preferred->setDefault(true);
    preferred->setFocus();

    QWidget *active = QApplication::activeWindow();
    // The box is centred on the screen of the active window, or on the primary screen when no
    // window is active.
    QScreen *screen = active ? active->screen() : QGuiApplication::primaryScreen();
    if (screen) {
        // The frame is known once the box has been shown; the first time only the client area.
        QRect frame(QPoint(), frameGeometry().size());
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
    return Feedback::answerOfCode(exec());
}

// Ends with m_escapeAnswer rather than QDialog's own rejected code, so the result is an Answer
// code like a button's.
void TErori::reject()
{
    // Escape and the close box both come here.
    done(int(m_escapeAnswer));
}
