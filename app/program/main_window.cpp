/*
 * Builds the command bar that runs across the top of the screen: five fixed-size tool buttons over
 * a one-line status bar, with drop-down menus for reports and utilities. Most buttons and menu
 * actions call a function from the MainWindowCommands set given to setCommands, and a menu action
 * whose function is empty is disabled. Until ShowMainCommands runs, only "Administrare" and
 * "Iesire" are visible. That visibility decides whether F1 and F2 act and whether closing asks the
 * closing questions. runModal spreads the window across the screen and returns the answer those
 * questions gave, while endAtOnce closes without asking them.
 */
#include "program/main_window.h"

#include "program/command_icons.h"
#include "program/help_window.h"
#include "shell/window_fit.h"
#include "storage/version.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QScreen>
#include <QStatusBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// The bar's background, set in the palette together with white text so the captions read against
// it.
const QColor kBarColour(0x40, 0x50, 0x6A);
// Keeps the "ESC" hint from being squeezed by the two stretching labels beside it.
constexpr int kModeHintWidth = 130;
// With ButtonHeight 76 this fills ClientHeight exactly: 76 + 18 = 94, the height runModal gives
// the window.
constexpr int kStatusBarHeight = 18;
// The buttons' own look: a platform style lights a hovered button up in a pale colour, under
// which the white captions could not be read. Hovered and pressed stay shades of the bar.
const QString kCommandButtonStyle = QStringLiteral(
    "QToolButton { color: white; background: transparent; border: 1px solid transparent;"
    " border-radius: 3px; padding: 1px; }"
    " QToolButton:hover { background: #5b6d8a; border-color: #8da0c0; }"
    " QToolButton:pressed { background: #2e3a4e; border-color: #8da0c0; }"
    " QToolButton:focus { border: 1px dotted white; }"
    " QToolButton:disabled { color: #a0a8b8; }");
} // namespace

// A top-level window with minimize and close buttons but no maximize button.
TForm3::TForm3(QWidget *parent)
    : QDialog(parent, Qt::Window | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                          Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("TForm3"));
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, kBarColour);
    palette.setColor(QPalette::WindowText, Qt::white);
    palette.setColor(QPalette::ButtonText, Qt::white);
    setPalette(palette);
    setAutoFillBackground(true);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *row = new QHBoxLayout;
    row->setContentsMargins(4, 0, 4, 0);
    row->setSpacing(2);
    // Stretch 1 gives the button row all the height above the fixed-height status bar.
    layout->addLayout(row, 1);

    m_contracts = addButton(QStringLiteral("Contracte / Incasari"), QLatin1Char('C'),
                            QStringLiteral("Evidenta Contracte, Detalii / Incasari."),
                            CommandIcon(CommandPicture::Contracts));
    m_reports =
        addButton(QStringLiteral("Rapoarte"), QLatin1Char('R'), QStringLiteral("Rapoarte diverse."),
                  CommandIcon(CommandPicture::Reports));
    m_utilities = addButton(QStringLiteral("Utilitare"), QLatin1Char('U'),
                            QStringLiteral("Operatii cu datele. Sugestii. Explicatii. Legislatie."),
                            CommandIcon(CommandPicture::Utilities));
    m_administration = addButton(QStringLiteral("Administrare"), QLatin1Char('A'),
                                 QStringLiteral("Administrare program."),
                                 CommandIcon(CommandPicture::AdministrationLocked));
    m_exit = addButton(QStringLiteral("Iesire"), QLatin1Char('I'),
                       QStringLiteral("Inchide programul."), CommandIcon(CommandPicture::Exit));
    // Added in creation order, which is also the Tab order; the stretch after them keeps the
    // buttons at the left.
    for (QToolButton *button : {m_contracts, m_reports, m_utilities, m_administration, m_exit})
        row->addWidget(button);
    row->addStretch(1);
    // Hidden until ShowMainCommands; mainCommandsShown reads only m_contracts' flag as the mode
    // for all three.
    m_contracts->hide();
    m_reports->hide();
    m_utilities->hide();

    m_reportsMenu = new QMenu(this);
    m_registerAction = m_reportsMenu->addAction(QStringLiteral("Borderou incasari"));
    m_debtsAction = m_reportsMenu->addAction(QStringLiteral("Lista Datorii"));
    m_ageingAction = m_reportsMenu->addAction(QStringLiteral("Datorii pe vechime"));
    m_noticesAction = m_reportsMenu->addAction(QStringLiteral("Instiintari de plata"));
    m_chartsAction = m_reportsMenu->addAction(QStringLiteral("Grafice datorii"));
    m_utilitiesMenu = new QMenu(this);
    m_backupAction = m_utilitiesMenu->addAction(QStringLiteral("Salvare / Incarcare baza de date"));
    m_importAction = m_utilitiesMenu->addAction(QStringLiteral("Import contracte"));
    m_suggestionAction = m_utilitiesMenu->addAction(QStringLiteral("Condica de sugestii"));
    m_historyAction = m_utilitiesMenu->addAction(QStringLiteral("Istoricul modificarii datelor"));
    m_guideAction = m_utilitiesMenu->addAction(QStringLiteral("Ajutor"));

    connect(m_contracts, &QToolButton::clicked, this, [this] {
        if (m_commands.checkLocality)
            m_commands.checkLocality();
        // The locality question may have led to a switch of the network folder.
        if (m_endingAtOnce)
            return;
        if (m_commands.openContractList)
            m_commands.openContractList();
    });
    connect(m_reports, &QToolButton::clicked, this, [this] { dropMenu(m_reports, m_reportsMenu); });
    connect(m_utilities, &QToolButton::clicked, this,
            [this] { dropMenu(m_utilities, m_utilitiesMenu); });
    connect(m_administration, &QToolButton::clicked, this, [this] {
        if (m_commands.administration)
            m_commands.administration();
    });
    // Exit goes through close, so closeEvent asks the same questions as for Esc.
    connect(m_exit, &QToolButton::clicked, this, &TForm3::close);
    // These are called without a check because setCommands disables each action whose function is
    // empty.
    connect(m_registerAction, &QAction::triggered, this, [this] { m_commands.paymentsRegister(); });
    connect(m_debtsAction, &QAction::triggered, this, [this] { m_commands.debtsList(); });
    connect(m_ageingAction, &QAction::triggered, this, [this] { m_commands.ageingReport(); });
    connect(m_noticesAction, &QAction::triggered, this, [this] { m_commands.paymentNotices(); });
    connect(m_chartsAction, &QAction::triggered, this, [this] { m_commands.debtCharts(); });
    // Goes through openBackupWindow because a true result must end the program.
    connect(m_backupAction, &QAction::triggered, this, &TForm3::openBackupWindow);
    connect(m_suggestionAction, &QAction::triggered, this, [this] { m_commands.sendSuggestion(); });
    connect(m_historyAction, &QAction::triggered, this, [this] { m_commands.showHistory(); });
    connect(m_importAction, &QAction::triggered, this, [this] { m_commands.importContracts(); });
    connect(m_guideAction, &QAction::triggered, this, &TForm3::showGuide);

    m_statusBar = new QStatusBar(this);
    m_statusBar->setSizeGripEnabled(false);
    // Made first though shown last: the mode text stays the bar's last label made.
    m_statusLine = new QLabel(m_statusBar);
    m_statusLine->setObjectName(QStringLiteral("StatusLine"));
    // A long path is cut at the window's edge rather than widening the window.
    m_statusLine->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    auto *hint = new QLabel(QStringLiteral("ESC - Iesire din program"), m_statusBar);
    hint->setMinimumWidth(kModeHintWidth);
    m_modeLabel = new QLabel(m_statusBar);
    m_statusBar->addWidget(hint);
    // Stretches 1 and 2 share the width left after the hint: the mode text gets one third and the
    // status line two thirds.
    m_statusBar->addWidget(m_modeLabel, 1);
    m_statusBar->addWidget(m_statusLine, 2);
    m_statusBar->setStyleSheet(QStringLiteral(
        "QStatusBar { background: #f0f0f0; } QStatusBar::item { border: 1px solid #a0a0a0; }"
        " QLabel { color: black; padding: 0 2px; }"));
    m_statusBar->setFixedHeight(kStatusBarHeight);
    layout->addWidget(m_statusBar);

    // An empty set disables every menu action except the guide; the button handlers check their
    // function before calling it.
    setCommands({});
}

QToolButton *TForm3::addButton(const QString &caption, QChar mnemonic, const QString &hint,
                               const QIcon &icon)
{
    auto *button = new QToolButton(this);
    QFont font = button->font();
    // Captions are drawn at 85% of the usual font size.
    font.setPointSizeF(font.pointSizeF() * 0.85);
    button->setFont(font);
    // A caption wider than the button goes on two lines at its " / ", as the bar always showed it.
    QString shown = caption;
    // ButtonWidth 80 leaves 74 px for the text; a wider "Contracte / Incasari" becomes "Contracte
    // /" over "Incasari".
    if (button->fontMetrics().horizontalAdvance(caption) > ButtonWidth - 6)
        shown.replace(QStringLiteral(" / "), QStringLiteral(" /\n"));
    // The '&' is not drawn: it underlines the letter of the Alt shortcut. The accessible name
    // keeps the caption as read.
    shown.insert(shown.indexOf(mnemonic), QLatin1Char('&'));
    button->setText(shown);
    button->setToolTip(hint);
    // button() looks buttons up by this plain caption, so a split line or the '&' does not stop a
    // match.
    button->setAccessibleName(caption);
    button->setIcon(icon);
    button->setIconSize(QSize(34, 34));
    button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    button->setFixedSize(ButtonWidth, ButtonHeight);
    button->setAutoRaise(true);
    button->setStyleSheet(kCommandButtonStyle);
    // Tab goes along the bar left to right; Space (the button itself) and Enter (keyPressEvent)
    // run the focused command.
    button->setFocusPolicy(Qt::StrongFocus);
    return button;
}

// Replaces the whole set. Only the menu actions follow it; the buttons and the guide action stay
// enabled.
void TForm3::setCommands(MainWindowCommands commands)
{
    m_commands = std::move(commands);
    m_registerAction->setEnabled(bool(m_commands.paymentsRegister));
    m_debtsAction->setEnabled(bool(m_commands.debtsList));
    m_ageingAction->setEnabled(bool(m_commands.ageingReport));
    m_noticesAction->setEnabled(bool(m_commands.paymentNotices));
    m_chartsAction->setEnabled(bool(m_commands.debtCharts));
    m_backupAction->setEnabled(bool(m_commands.backupWindow));
    m_suggestionAction->setEnabled(bool(m_commands.sendSuggestion));
    m_historyAction->setEnabled(bool(m_commands.showHistory));
    m_importAction->setEnabled(bool(m_commands.importContracts));
}

void TForm3::setWorkingModeText(const QString &text)
{
    m_modeLabel->setText(text);
}

void TForm3::showStatus(const QString &text)
{
    m_statusLine->setText(text);
    // The tooltip keeps the full text when the label cuts it at the window's edge.
    m_statusLine->setToolTip(text);
}

QString TForm3::statusText() const
{
    return m_statusLine->text();
}

void TForm3::ShowMainCommands()
{
    m_administration->setIcon(CommandIcon(CommandPicture::AdministrationOpen));
    // Forces the new picture to be drawn at once rather than at the next paint event.
    m_administration->repaint();
    m_contracts->show();
    m_reports->show();
    m_utilities->show();
}

bool TForm3::mainCommandsShown() const
{
    // isHidden rather than isVisible, so the answer is already true after show() even while the
    // window itself is not on screen.
    return !m_contracts->isHidden();
}

QToolButton *TForm3::button(const QString &caption) const
{
    // Returns nullptr when no button has that caption.
    for (QToolButton *button : {m_contracts, m_reports, m_utilities, m_administration, m_exit}) {
        if (button->accessibleName() == caption)
            return button;
    }
    return nullptr;
}

// Resets the closing flags so that each run asks the questions afresh. m_endingAtOnce is not
// reset, so once set it keeps skipping them.
bool TForm3::runModal()
{
    // The screen the bar is given, the primary one unless chosen. The frame the window system
    // draws round the bar stays on the screen too: the bar itself is the width left inside.
    if (const QScreen *screen = this->screen()) {
        const QRect area = screen->availableGeometry();
        const QMargins frame = FrameMarginsOf(this);
        // For an available area 1920 px wide with an 8 px frame on each side, the bar goes at x =
        // 8 with a width of 1904.
        setGeometry(area.left() + frame.left(), area.top() + frame.top(),
                    area.width() - frame.left() - frame.right(), ClientHeight);
    }
    m_closing = false;
    m_saveAtExit = false;
    // Blocks in the dialog's own event loop until closeEvent calls done().
    exec();
    return m_saveAtExit;
}

void TForm3::endAtOnce()
{
    // Set before close so that closeEvent skips the questions and the contracts handler stops
    // after checkLocality.
    m_endingAtOnce = true;
    m_saveAtExit = false;
    close();
}

void TForm3::dropMenu(QToolButton *button, QMenu *menu)
{
    // The menu opens below the button's bottom-left corner.
    menu->popup(button->mapToGlobal(QPoint(0, button->height())));
}

TForm3::~TForm3() = default;

void TForm3::showGuide()
{
    // Made on first use and reused afterwards.
    if (!m_guide)
        m_guide = std::make_unique<HelpWindow>();
    m_guide->exec();
}

void TForm3::openBackupWindow()
{
    if (!m_commands.backupWindow())
        return;
    // The data were replaced: the program ends without any closing question.
    m_contracts->hide();
    close();
}

void TForm3::keyPressEvent(QKeyEvent *event)
{
    // Esc and F12 close like "Iesire"; F1 and F2 act only while the working commands are shown.
    switch (event->key()) {
    case Qt::Key_Escape:
    case Qt::Key_F12:
        close();
        return;
    case Qt::Key_F1:
        if (mainCommandsShown())
            m_contracts->click();
        return;
    case Qt::Key_F2:
        if (mainCommandsShown())
            m_reports->click();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Enter clicks the focused button only when it can be used; otherwise the dialog's usual
        // handling applies.
        if (auto *focused = qobject_cast<QToolButton *>(focusWidget());
            focused && focused->isVisible() && focused->isEnabled()) {
            focused->click();
            return;
        }
        QDialog::keyPressEvent(event);
        return;
    default:
        QDialog::keyPressEvent(event);
    }
}

// Routed through close so that closeEvent, with its questions and clean-up, runs on this way out
// too.
void TForm3::reject()
{
    close();
}

void TForm3::closeEvent(QCloseEvent *event)
{
    // The guard makes the questions and the clean-up happen at most once per runModal.
    if (!m_closing) {
        m_closing = true;
        // Skipped when ending at once, when only the administrator commands are shown, or when no
        // question function is set.
        if (!m_endingAtOnce && mainCommandsShown() && m_commands.closingQuestions)
            m_saveAtExit = m_commands.closingQuestions();
        removeHelpDocuments();
    }
    // The close is always accepted, because the questions only decide m_saveAtExit and cannot keep
    // the window open.
    event->accept();
    done(QDialog::Accepted);
}

void TForm3::removeHelpDocuments() const
{
    // Empty until setProgramDirectory is called, and in that case nothing is removed.
    if (m_programDir.isEmpty())
        return;
    QStringList names{QStringLiteral("Manual.pdf")};
    // The eight names are Manual.pdf and Pop1.pdf through Pop7.pdf, each used as a filter on
    // regular files only.
    for (int i = 1; i <= 7; ++i)
        names.append(QStringLiteral("Pop%1.pdf").arg(i));
    const QDir dir(m_programDir);
    for (const QString &name : names) {
        for (const QString &entry : dir.entryList({name}, QDir::Files))
            QFile::remove(dir.filePath(entry));
    }
}

QString MainWindowCaption()
{
    // Two spaces separate the product title from "ver." and the formatted version.
    return kProductTitle + QStringLiteral("  ver.") + VersionFormatted();
}
