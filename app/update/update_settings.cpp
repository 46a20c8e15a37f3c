/*
 * Reads the update server address and the maker's key from the machine settings, each trimmed and
 * replaced by its default when empty; the address also loses every trailing slash.
 */
#include "update/update_settings.h"

#include "startup/program_state.h"
#include "storage/settings.h"
#include "update/installer_signature.h"

QString ServerAddress(const Places &places)
{
    QString address =
        MachineSettings(places.machineDir).ReadMachineSetting(kServerAddressSetting).trimmed();
    if (address.isEmpty())
        address = kDefaultServerAddress;
    while (address.endsWith(QLatin1Char('/')))
        address.chop(1);
    return address;
}

QByteArray MakerPublicKey(const Places &places)
{
    const QString stored =
        MachineSettings(places.machineDir).ReadMachineSetting(kPublicKeySetting).trimmed();
    return ParsePublicKey(stored.isEmpty() ? kDefaultPublicKey : stored).value_or(QByteArray());
}
