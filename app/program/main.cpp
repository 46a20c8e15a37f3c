#include "formats/dbf/dbf_header.h"
#include "platform/single_instance.h"
#include "program/program.h"
#include "shell/qt_translations.h"
#include "storage/version.h"
#include "update/update_handover.h"

#include <QApplication>
#include <QLocale>
#include <QToolTip>

namespace {

void bringForward(QWidget *window)
{
    if (!window)
        return;
    if (window->isMinimized())
        window->showNormal();
    window->raise();
    window->activateWindow();
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(kProductTitle);
    QApplication::setApplicationDisplayName(kProductTitle);

    // One copy per computer and user: a second launch brings the first forward and ends
    // before it makes any window.
    SingleInstance instance(SingleInstanceKey(kProductTitle));
    if (instance.anotherIsRunning())
        return 0;

    // Numbers and dates look the same whatever the regional settings: "." as decimal
    // separator, dates dd.MM.yyyy (formatted explicitly wherever they are shown).
    QLocale::setDefault(QLocale::c());
    // Qt's own buttons, dialogs and menus in Romanian, from the program's catalogue and Qt's
    // where the machine has it.
    static_cast<void>(InstallRomanianTranslations(app));
    QPalette tipPalette = QToolTip::palette();
    tipPalette.setColor(QPalette::ToolTipBase, Qt::white);
    QToolTip::setPalette(tipPalette);

    // The one clock of the run: every "today" of the program is read from it.
    const SystemClock clock;
    const DbfStampClock stampClock(clock);
    ProgramHooks hooks;
    hooks.startNewVersion = StartNewVersion;
    hooks.startUpdater = StartUpdater;
    Program program(QApplication::arguments(), clock, ProgramPlaces::ofThisMachine(),
                    std::move(hooks));
    QObject::connect(&instance, &SingleInstance::raiseRequested, &program, [&program] {
        bringForward(program.mainWindow().isVisible()
                         ? static_cast<QWidget *>(&program.mainWindow())
                         : &program.startupWindow());
    });
    QObject::connect(&program, &Program::finished, &app, &QApplication::exit);
    program.start();
    return app.exec();
}
