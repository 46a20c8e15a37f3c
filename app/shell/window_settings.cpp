/*
 * Reads or writes one window setting through a MachineSettings opened anew for each call. An empty
 * directory or a StorageError gives an empty read or a dropped write.
 */
#include "shell/window_settings.h"

#include "core/storage_error.h"
#include "storage/settings.h"

QString ReadWindowSettingQuietly(const QString &machineDir, const QString &window,
                                 const QString &key)
{
    if (machineDir.isEmpty())
        return {};
    // Only StorageError is caught; any other exception still reaches the caller.
    try {
        return MachineSettings(machineDir).ReadWindowSetting(window, key);
    } catch (const StorageError &) {
        return {};
    }
}

void WriteWindowSettingQuietly(const QString &machineDir, const QString &window, const QString &key,
                               const QString &text)
{
    if (machineDir.isEmpty())
        return;
    try {
        MachineSettings(machineDir).WriteWindowSetting(window, key, text);
    } catch (const StorageError &) {
    }
}
