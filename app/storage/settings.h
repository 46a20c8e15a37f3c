#pragma once

#include "core/fixed_point.h"
#include "formats/ini/ini_file.h"
#include "storage/data_source.h"

// The machine settings file GMT.dII: what belongs to one computer. The program's keys live in
// section "56", its product number, and how its windows were left in a section per window;
// other sections are left alone.
class MachineSettings
{
public:
    explicit MachineSettings(const QString &machineDir);
    const QString &path() const { return m_file.path(); }

    QString ReadMachineSetting(const QString &key) const; // empty when absent
    void WriteMachineSetting(const QString &key, const QString &text) const;

    // How a window was left on this computer (its grids' column widths, whether it was
    // maximised): a section per window, named after it, beside the product section.
    QString ReadWindowSetting(const QString &window, const QString &key) const;
    void WriteWindowSetting(const QString &window, const QString &key, const QString &text) const;

private:
    IniFile m_file;
};

// One setting as kept: its section, key and text.
struct SettingEntry
{
    QString section;
    QString key;
    QString value;
    bool operator==(const SettingEntry &) const = default;
};

// The data settings: the file TVLO.set beside the tables of a data folder, or the settings
// table of a database server. They travel with the tables (and are shared by every
// workstation in network work), so they also hold the id counters of every table.
class DataSettings
{
public:
    explicit DataSettings(const DataSource &dataSource);
    // The settings file, or on a server the settings table and the server, for messages.
    const QString &path() const { return m_file.path(); }
    bool isOnServer() const { return !m_server.isEmpty(); }

    // Every setting in the order kept, to copy the settings elsewhere whole.
    QList<SettingEntry> entries() const;

    QString ReadDataSetting(const QString &section, const QString &key) const;
    void WriteDataSetting(const QString &section, const QString &key, const QString &text) const;
    // 0 when absent or not a number.
    FixedPoint4 ReadDataNumber(const QString &section, const QString &key) const;
    void WriteDataNumber(const QString &section, const QString &key, FixedPoint4 number) const;

    // Hands out the counter's value (a counter that is absent, 0 or not a number gives 1)
    // and stores the next one. The settings file stays locked across the step, so no two
    // processes, here or on other workstations, ever get the same identifier.
    QString NextCounter(const QString &key) const;
    QString PeekCounter(const QString &key) const;
    // NextCounter as a row identifier.
    qint64 NextId(const QString &key) const;
    // Draws `count` consecutive identifiers in one counter step and returns the first: the
    // same numbers `count` calls of NextId would give, for the price of one settings write.
    qint64 NextIds(const QString &key, qint64 count) const;
    void SetCounter(const QString &key, const QString &text) const;

private:
    std::optional<QString> read(const QString &section, const QString &key) const;
    void write(const QString &section, const QString &key, const QString &value) const;
    void update(const QString &section, const QString &key,
                const std::function<QString(const std::optional<QString> &)> &next) const;

    IniFile m_file;
    QString m_server; // the server's source; empty for a data folder
};

inline const QString kProductSection = QStringLiteral("56");
inline const QString kConstSection = QStringLiteral("CONST");
inline const QString kIndexSection = QStringLiteral("INDEX");
// Window sections read "[Fereastra Evidente]": the prefix keeps them apart from the sections
// other programs keep in the same file.
inline const QString kWindowSectionPrefix = QStringLiteral("Fereastra ");
