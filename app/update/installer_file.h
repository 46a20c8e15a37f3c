#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

// What both programs agree on about a downloaded installer. The updater saves it under one
// of these names in the temporary folder of the machine directory; the main program looks
// for either name there at its next start. The server names the file, and only these two
// names are ever written: any other could overwrite a file the program relies on.
inline const QStringList kInstallerNames{QStringLiteral("UpTarvelo"),
                                         QStringLiteral("UpTarvelo.exe")};

// The canonical spelling of `name` when it names the installer (letter case aside, as file
// names of this program are matched); empty otherwise.
QString InstallerNameFor(const QString &name);

// Installers are a few tens of megabytes; a download or a file beyond this is refused
// before it fills a disk or the memory the signature check reads it into.
inline constexpr qint64 kMaxInstallerBytes = qint64(128) << 20;
