#include "shell/qt_translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

// The catalogue is built into a static library, whose resources are linked in only when named;
// the macro must stand outside any namespace.
static void loadProgramResources()
{
    Q_INIT_RESOURCE(qt_translations);
}

namespace {

bool installProgramCatalogue(QCoreApplication &app)
{
    loadProgramResources();
    auto *translator = new QTranslator(&app);
    if (translator->load(QStringLiteral(":/translations/qt_translations_ro.qm")) &&
        QCoreApplication::installTranslator(translator))
        return true;
    delete translator;
    return false;
}

} // namespace

bool InstallRomanianTranslations(QCoreApplication &app)
{
    static_cast<void>(installProgramCatalogue(app));
    return InstallRomanianTranslations(app, QLibraryInfo::path(QLibraryInfo::TranslationsPath));
}

bool InstallRomanianTranslations(QCoreApplication &app, const QString &folder)
{
    // "qt_ro" is the meta catalogue that pulls in qtbase_ro and the other modules' files; some
    // distributions ship only qtbase_ro, so that one is tried on its own as well.
    const QLocale romanian(QLocale::Romanian, QLocale::Romania);
    for (const QString &name : {QStringLiteral("qt"), QStringLiteral("qtbase")}) {
        auto *translator = new QTranslator(&app);
        if (translator->load(romanian, name, QStringLiteral("_"), folder) &&
            QCoreApplication::installTranslator(translator))
            return true;
        delete translator;
    }
    return false;
}
