#pragma once

#include "formats/codepage/write_filter.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <tuple>

// A settings file with the semantics of Windows profile files: "[section]" lines and
// "key=value" lines, sections and keys matched without regard to case, a missing file,
// section or key reading as absent, a write creating file and section when needed and
// leaving every other line as it was. Text is Windows-1250.
//
// Each operation opens the file, takes its lock, works and closes, so a change made by
// another program or workstation is seen at the next read. Writes go to a copy that is put
// in place by a rename, so an interrupted or failed write never leaves half a file; a write
// that fails raises StorageError.
class IniFile
{
public:
    explicit IniFile(QString path) : m_path(std::move(path)) {}
    const QString &path() const { return m_path; }
    // Every write goes through `filter`.
    void setWriteFilter(WriteFilter filter) { m_writeFilter = std::move(filter); }

    [[nodiscard]] std::optional<QString> read(const QString &section, const QString &key) const;
    void write(const QString &section, const QString &key, const QString &value) const;

    // Reads the value and writes what `next` makes of it, holding the file's lock across
    // both, so that no other process can read the old value in between.
    void update(const QString &section, const QString &key,
                const std::function<QString(const std::optional<QString> &)> &next) const;

    // Every "key=value" of every section, in file order, as (section, key, value).
    [[nodiscard]] QList<std::tuple<QString, QString, QString>> entries() const;

    // The pure text rules, used by the operations above.
    [[nodiscard]] static std::optional<QString> valueIn(const QStringList &lines,
                                                        const QString &section, const QString &key);
    static QStringList withValue(QStringList lines, const QString &section, const QString &key,
                                 const QString &value);

private:
    QString m_path;
    WriteFilter m_writeFilter;
};
