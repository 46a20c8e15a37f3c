#pragma once

#include <QString>
#include <QStringList>

// The updater reads one thing beyond its parameters: the address of the maker's server,
// which lives in the machine settings file GMT.dII (section "56", key ADRESAWEB) like every
// other setting of this computer. Key and default are the main program's too.
inline const QString kServerAddressKey = QStringLiteral("ADRESAWEB");
inline const QString kDefaultServerAddress = QStringLiteral("https://www.pellaro.ro");

// The server address stored in <machineDir>/GMT.dII, or the default when none is stored
// or the file cannot be read.
QString ReadServerAddress(const QString &machineDir);
// The same rule over the text of a settings file.
QString ServerAddressIn(const QByteArray &settingsText);

// The temporary folder of the machine directory, where the installer is downloaded and
// where the main program looks for it: <machineDir>/Temp, whatever the case of its name.
QString InstallerDownloadFolder(const QString &machineDir);

// The self-removal script beside the updater: s.bat on Windows, s.sh elsewhere.
QString SelfRemovalScriptPath(const QString &directory);
// Writes the script. Its text is fixed: the paths it removes are passed as arguments (on
// Windows they are the quoted lines of s.bat), so nothing else reaches a command line.
[[nodiscard]] bool WriteSelfRemovalScript(const QString &scriptPath, const QString &programFile);
// The program and arguments that run the script for the updater of process `pid`.
struct ScriptCommand
{
    QString program;
    QStringList arguments;
};
ScriptCommand SelfRemovalCommand(const QString &scriptPath, const QString &programFile, qint64 pid);
