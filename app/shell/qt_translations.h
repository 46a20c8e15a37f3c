#pragma once

class QCoreApplication;
class QString;

// Installs Qt's own Romanian catalogues (qtbase_ro.qm and the others Qt ships beside it) from
// Qt's translations folder, so that standard buttons, file dialogs and the menus of text fields
// speak the clerk's language. Returns whether any was loaded; without them Qt keeps its English
// texts and the program runs as before.
bool InstallRomanianTranslations(QCoreApplication &app);

// The same from `folder`, for a folder other than Qt's own.
bool InstallRomanianTranslations(QCoreApplication &app, const QString &folder);
