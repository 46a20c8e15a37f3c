/*
 * Reads and writes an INI-style text file stored in CP1250 with CRLF line ends, and section and
 * key lookups ignore case. Reads take a shared lock on the file. update takes an exclusive lock,
 * reads the text and lets a callback derive the new value from the old one. It then rebuilds the
 * lines in memory with withValue and writes them back before the lock is released.
 */
#include "storage/ini_file.h"

#include "platform/file_lock.h"
#include "storage/cp1250.h"
#include "storage/storage_error.h"

#include <QFileInfo>
#include <QSaveFile>

namespace {

// A line is a section header when, trimmed, it starts with '[' and contains a ']'; text after the
// ']' is ignored, so [Date] ; x names Date.
std::optional<QString> sectionName(const QString &line)
{
    const QString trimmed = line.trimmed();
    if (!trimmed.startsWith(QLatin1Char('[')))
        return std::nullopt;
    const qsizetype close = trimmed.indexOf(QLatin1Char(']'));
    if (close < 0)
        return std::nullopt;
    return trimmed.mid(1, close - 1).trimmed();
}

// Key and value of a "key=value" line; comment lines and lines without '=' are no keys.
std::optional<std::pair<QString, QString>> keyValue(const QString &line)
{
    const qsizetype equals = line.indexOf(QLatin1Char('='));
    // An '=' at position 0 would give an empty key, so such a line is not taken as one.
    if (equals <= 0 || line.trimmed().startsWith(QLatin1Char(';')))
        return std::nullopt;
    QString value = line.mid(equals + 1).trimmed();
    // A value written in quotes reads without them, as Windows does.
    if (value.size() >= 2 &&
        ((value.startsWith(QLatin1Char('"')) && value.endsWith(QLatin1Char('"'))) ||
         (value.startsWith(QLatin1Char('\'')) && value.endsWith(QLatin1Char('\'')))))
        value = value.mid(1, value.size() - 2);
    return std::make_pair(line.left(equals).trimmed(), value);
}

QStringList splitLines(const QByteArray &bytes)
{
    QString text = Cp1250::decode(bytes);
    // CRLF becomes LF before splitting, while a lone CR stays part of its line.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QStringList lines = text.split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.constLast().isEmpty())
        lines.removeLast(); // the final line break
    return lines;
}

QByteArray joinLines(const QStringList &lines)
{
    QByteArray bytes;
    for (const QString &line : lines)
        bytes += Cp1250::encode(line) + "\r\n";
    return bytes;
}

} // namespace

std::optional<QString> IniFile::valueIn(const QStringList &lines, const QString &section,
                                        const QString &key)
{
    bool inSection = false;
    for (const QString &line : lines) {
        if (const auto name = sectionName(line)) {
            // A later section of the same name is searched too, so a key missing from the first
            // one is found in a repeated one, unlike withValue, which works only in the first.
            inSection = name->compare(section, Qt::CaseInsensitive) == 0;
            continue;
        }
        if (!inSection)
            continue;
        if (const auto pair = keyValue(line);
            pair && pair->first.compare(key, Qt::CaseInsensitive) == 0)
            return pair->second;
    }
    return std::nullopt;
}

QStringList IniFile::withValue(QStringList lines, const QString &section, const QString &key,
                               const QString &value)
{
    qsizetype sectionLine = -1;
    qsizetype lastKeyLine = -1;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (const auto name = sectionName(lines[i])) {
            if (sectionLine >= 0)
                break; // only the first section of that name counts, as on Windows
            if (name->compare(section, Qt::CaseInsensitive) == 0) {
                sectionLine = i;
                // lastKeyLine starts at the header, so a new key in an empty section goes right
                // below it.
                lastKeyLine = i;
            }
            continue;
        }
        if (sectionLine < 0)
            continue;
        if (const auto pair = keyValue(lines[i])) {
            if (pair->first.compare(key, Qt::CaseInsensitive) == 0) {
                // The line is rebuilt as key=value in the key's own spelling; spaces around '='
                // and any quotes are dropped.
                lines[i] = pair->first + QLatin1Char('=') + value;
                return lines;
            }
            lastKeyLine = i;
        } else if (!lines[i].trimmed().isEmpty()) {
            lastKeyLine = i;
        }
    }
    const QString keyLine = key + QLatin1Char('=') + value;
    if (sectionLine >= 0) {
        lines.insert(lastKeyLine + 1, keyLine);
    } else {
        // A missing section is added at the end of the file, holding the one key.
        lines.append(QLatin1Char('[') + section + QLatin1Char(']'));
        lines.append(keyLine);
    }
    return lines;
}

std::optional<QString> IniFile::read(const QString &section, const QString &key) const
{
    if (!QFileInfo::exists(m_path))
        return std::nullopt;
    LockedFile file;
    if (!file.open(m_path, QIODevice::ReadOnly, LockKind::Shared))
        return std::nullopt; // unreadable reads like missing: the defaults apply
    return valueIn(splitLines(file.file().readAll()), section, key);
}

QList<std::tuple<QString, QString, QString>> IniFile::entries() const
{
    QList<std::tuple<QString, QString, QString>> found;
    if (!QFileInfo::exists(m_path))
        return found;
    LockedFile file;
    if (!file.open(m_path, QIODevice::ReadOnly, LockKind::Shared))
        throw StorageError(
            QStringLiteral("Nu pot citi setarile din %1: %2").arg(m_path, file.errorString()));
    QString section;
    // Keys before the first section header, and keys of a section with an empty name, are left
    // out.
    for (const QString &line : splitLines(file.file().readAll())) {
        if (const auto name = sectionName(line))
            section = *name;
        else if (const auto pair = keyValue(line); pair && !section.isEmpty())
            found.append({section, pair->first, pair->second});
    }
    return found;
}

void IniFile::write(const QString &section, const QString &key, const QString &value) const
{
    update(section, key, [&value](const std::optional<QString> &) { return value; });
}

void IniFile::update(const QString &section, const QString &key,
                     const std::function<QString(const std::optional<QString> &)> &next) const
{
    LockedFile file;
    // The exclusive lock is held from the read through the write, so the value handed to next is
    // the one being replaced.
    if (!file.open(m_path, QIODevice::ReadWrite, LockKind::Exclusive, true, true))
        throw StorageError(
            QStringLiteral("Nu pot scrie setarile in %1: %2").arg(m_path, file.errorString()));
    const QStringList lines = splitLines(file.file().readAll());
    // next receives nullopt when the key is missing, so it can choose a first value.
    const QString value = next(valueIn(lines, section, key));

    const QByteArray bytes = joinLines(withValue(lines, section, key, value));
#ifdef Q_OS_WIN
    // Windows will not replace a file that is open, and we hold it open for its lock: the
    // new text goes into the locked file itself.
    QFile &target = file.file();
    const std::unique_ptr<QIODevice> filtered = m_writeFilter ? m_writeFilter(target) : nullptr;
    QIODevice &out = filtered ? *filtered : target;
    // The steps run in order, and the first one that fails throws: seek to the start, truncate,
    // write every byte, flush.
    if (!out.seek(0) || !target.resize(0) || out.write(bytes) != bytes.size() || !target.flush())
        throw StorageError(
            QStringLiteral("Nu pot scrie setarile in %1: %2").arg(m_path, out.errorString()));
#else
    // QSaveFile writes to a temporary file and replaces the settings file only on commit, so a
    // failed write leaves the old text in place.
    QSaveFile saved(m_path);
    if (!saved.open(QIODevice::WriteOnly))
        throw StorageError(
            QStringLiteral("Nu pot scrie setarile in %1: %2").arg(m_path, saved.errorString()));
    // The optional write filter wraps the output device, and when it is present the bytes pass
    // through it.
    const std::unique_ptr<QIODevice> filtered = m_writeFilter ? m_writeFilter(saved) : nullptr;
    QIODevice &out = filtered ? *filtered : saved;
    if (out.write(bytes) != bytes.size())
        throw StorageError(
            QStringLiteral("Nu pot scrie setarile in %1: %2").arg(m_path, out.errorString()));
    if (!saved.commit())
        throw StorageError(
            QStringLiteral("Nu pot scrie setarile in %1: %2").arg(m_path, saved.errorString()));
#endif
}
