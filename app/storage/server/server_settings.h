#pragma once

#include <QString>
#include <functional>
#include <optional>

struct SettingEntry;

// The data settings on a database server: the table tarvelo_settings, one row per key, with
// the semantics of the settings file (sections and keys matched without regard to case,
// absent reading as absent, the case written kept). The counters' read-and-step locks their
// row until the transaction in progress ends, so no two workstations get one value.
std::optional<QString> ReadServerSetting(const QString &source, const QString &section,
                                         const QString &key);
void WriteServerSetting(const QString &source, const QString &section, const QString &key,
                        const QString &value);
void UpdateServerSetting(const QString &source, const QString &section, const QString &key,
                         const std::function<QString(const std::optional<QString> &)> &next);
QList<SettingEntry> ServerSettingEntries(const QString &source);

// The statements that create the settings table.
QByteArrayList ServerSettingsTableStatements();
