/*
 * Reads and writes the two settings stores: MachineSettings over the per-computer file GMT.dII,
 * and DataSettings over either the data folder's TVLO.set or the server's settings table.
 * DataSettings chooses its store at construction, by whether the data source gives a connection
 * text. Every public DataSettings call goes through the private read, write and update, which
 * route to the IniFile or to the server functions. Counters live in section INDEX and are stepped
 * through update, so the read and the store happen as one locked step on either store.
 */
#include "storage/settings.h"

#include "platform/machine_paths.h"
#include "storage/data_source.h"
#include "storage/server/server_settings.h"

namespace {

// Absent or unparsable text gives a zero FixedPoint4, so a bad stored number never throws here.
FixedPoint4 numberOf(const std::optional<QString> &text)
{
    if (!text)
        return {};
    return FixedPoint4::parse(*text).value_or(FixedPoint4());
}

FixedPoint4 counterValue(const std::optional<QString> &text)
{
    const FixedPoint4 value = numberOf(text);
    // Zero also covers absent and unparsable text, so a counter always starts at 1.
    return value.isZero() ? FixedPoint4::fromWhole(1) : value;
}

} // namespace

MachineSettings::MachineSettings(const QString &machineDir)
    : m_file(ResolveNoCase(machineDir, QStringLiteral("GMT.dII")))
{
}

QString MachineSettings::ReadMachineSetting(const QString &key) const
{
    return m_file.read(kProductSection, key).value_or(QString());
}

void MachineSettings::WriteMachineSetting(const QString &key, const QString &text) const
{
    m_file.write(kProductSection, key, text);
}

QString MachineSettings::ReadWindowSetting(const QString &window, const QString &key) const
{
    return m_file.read(kWindowSectionPrefix + window, key).value_or(QString());
}

void MachineSettings::WriteWindowSetting(const QString &window, const QString &key,
                                         const QString &text) const
{
    m_file.write(kWindowSectionPrefix + window, key, text);
}

// On a server, m_file is built on a label such as "tarvelo_settings (name)" that is used only
// through path() for messages. A non-empty m_server sends every read and write to the server
// instead.
DataSettings::DataSettings(const DataSource &dataSource)
    : m_file(dataSource.isServer()
                 ? QStringLiteral("tarvelo_settings (%1)").arg(dataSource.displayName())
                 : ResolveNoCase(dataSource.folderPath(), QStringLiteral("TVLO.set"))),
      m_server(dataSource.connectionText())
{
}

std::optional<QString> DataSettings::read(const QString &section, const QString &key) const
{
    return m_server.isEmpty() ? m_file.read(section, key)
                              : ReadServerSetting(m_server, section, key);
}

void DataSettings::write(const QString &section, const QString &key, const QString &value) const
{
    if (m_server.isEmpty())
        m_file.write(section, key, value);
    else
        WriteServerSetting(m_server, section, key, value);
}

void DataSettings::update(const QString &section, const QString &key,
                          const std::function<QString(const std::optional<QString> &)> &next) const
{
    if (m_server.isEmpty())
        m_file.update(section, key, next);
    else
        UpdateServerSetting(m_server, section, key, next);
}

QList<SettingEntry> DataSettings::entries() const
{
    if (!m_server.isEmpty())
        return ServerSettingEntries(m_server);
    QList<SettingEntry> found;
    for (const auto &[section, key, value] : m_file.entries())
        found.append({section, key, value});
    return found;
}

QString DataSettings::ReadDataSetting(const QString &section, const QString &key) const
{
    return read(section, key).value_or(QString());
}

void DataSettings::WriteDataSetting(const QString &section, const QString &key,
                                    const QString &text) const
{
    write(section, key, text);
}

FixedPoint4 DataSettings::ReadDataNumber(const QString &section, const QString &key) const
{
    return numberOf(read(section, key));
}

void DataSettings::WriteDataNumber(const QString &section, const QString &key,
                                   FixedPoint4 number) const
{
    write(section, key, number.text());
}

QString DataSettings::NextCounter(const QString &key) const
{
    FixedPoint4 handedOut;
    // Stored "7": the lambda hands out 7 and stores "8"; absent or "0": it hands out 1 and stores
    // "2". handedOut is set inside update, so it is read only after update returns.
    update(kIndexSection, key, [&handedOut](const std::optional<QString> &stored) {
        handedOut = counterValue(stored);
        return (handedOut + FixedPoint4::fromWhole(1)).text();
    });
    return handedOut.text();
}

qint64 DataSettings::NextId(const QString &key) const
{
    return FixedPoint4::parse(NextCounter(key)).value_or(FixedPoint4()).wholePart();
}

qint64 DataSettings::NextIds(const QString &key, qint64 count) const
{
    FixedPoint4 first;
    update(kIndexSection, key, [&first, count](const std::optional<QString> &stored) {
        first = counterValue(stored);
        // Stored 10 with count 5 stores 15 and returns 10, so the caller owns 10 to 14. A negative
        // count is taken as 0, which leaves the counter as it was and still returns its value.
        return (first + FixedPoint4::fromWhole(qMax<qint64>(count, 0))).text();
    });
    return first.wholePart();
}

QString DataSettings::PeekCounter(const QString &key) const
{
    // Reads without stepping, giving the value NextCounter would hand out next, which is 1 when
    // the counter is absent.
    return counterValue(read(kIndexSection, key)).text();
}

void DataSettings::SetCounter(const QString &key, const QString &text) const
{
    write(kIndexSection, key, text);
}
