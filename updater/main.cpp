#include "platform/machine_paths.h"
#include "platform/single_instance.h"
#include "shell/hint_pause.h"
#include "shell/qt_translations.h"
#include "updater_places.h"
#include "updater_shell.h"

#include <QApplication>
#include <QStringList>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(UpdaterShell::Title);
    QApplication::setQuitOnLastWindowClosed(false);
    SetHintHidePause(&app);
    // Qt's standard buttons of the offer and status windows in Romanian.
    static_cast<void>(InstallRomanianTranslations(app));

    // A second copy brings the first one forward and ends.
    SingleInstance instance(SingleInstanceKey(UpdaterShell::Title));
    if (instance.anotherIsRunning())
        return 0;

    UpdaterShell shell(QApplication::arguments().mid(1), QApplication::applicationFilePath(),
                       MachineDirectory());
    QObject::connect(&instance, &SingleInstance::raiseRequested, &shell, &UpdaterShell::raise);
    QObject::connect(&shell, &UpdaterShell::quitRequested, &app, &QApplication::exit,
                     Qt::QueuedConnection);
    shell.start();
    return QApplication::exec();
}
