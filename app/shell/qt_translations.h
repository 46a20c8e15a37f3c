#pragma once

class QCoreApplication;
class QString;

// Makes Qt's own texts (standard buttons, file dialogs, the menus of text fields) speak
// Romanian. The program carries its own catalogue of the texts its windows show; Qt's
// Romanian catalogues (qt_ro.qm, qtbase_ro.qm), where the machine has them in Qt's
// translations folder, are installed over it and win where they translate a text too.
// Returns whether Qt's catalogue was found; the program's own is installed either way.
bool InstallRomanianTranslations(QCoreApplication &app);

// Qt's Romanian catalogue from `folder` alone; false, and nothing installed, when it has none.
bool InstallRomanianTranslations(QCoreApplication &app, const QString &folder);
