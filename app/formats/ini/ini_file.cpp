#include "formats/ini/ini_file.h"

#include "core/storage_error.h"
#include "formats/codepage/cp1250.h"
#include "platform/file_lock.h"
#include "platform/safe_file.h"

#include <QFileInfo>
#include <QSet>

namespace {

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
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QStringList lines = text.split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.constLast().isEmpty())
        lines.removeLast(); // the final line break
    return lines;
}

// The lines of the locked file from its current position; a read that fails raises, so that a
// short read is never taken for the whole file.
QStringList readLocked(QFile &file, const QString &path)
{
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw StorageError(
            QStringLiteral("Nu pot citi setarile din %1: %2").arg(path, file.errorString()));
    return splitLines(bytes);
}

// The first "[section] key" of `old` that `lines` no longer holds; empty when none is lost.
QString lostKey(const QStringList &old, const QStringList &lines)
{
    QSet<QString> kept;
    QString section;
    for (const QString &line : lines) {
        if (const auto name = sectionName(line))
            section = name->toLower();
        else if (const auto pair = keyValue(line))
            kept.insert(section + QLatin1Char('\n') + pair->first.toLower());
    }
    section.clear();
    QString sectionShown;
    for (const QString &line : old) {
        if (const auto name = sectionName(line)) {
            section = name->toLower();
            sectionShown = *name;
        } else if (const auto pair = keyValue(line);
                   pair && !kept.contains(section + QLatin1Char('\n') + pair->first.toLower())) {
            return QStringLiteral("[%1] %2").arg(sectionShown, pair->first);
        }
    }
    return {};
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
                lastKeyLine = i;
            }
            continue;
        }
        if (sectionLine < 0)
            continue;
        if (const auto pair = keyValue(lines[i])) {
            if (pair->first.compare(key, Qt::CaseInsensitive) == 0) {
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
    const QString usual = QStringLiteral("Nu pot scrie setarile in %1: %2");
    const QString what = QStringLiteral("Nu pot scrie setarile.");
    LockedFile file;
    if (!file.open(m_path, QIODevice::ReadWrite, LockKind::Exclusive, true, true))
        throw StorageError(usual.arg(m_path, file.errorString()));
    QFile &locked = file.file();
    const QStringList lines = readLocked(locked, m_path);
    const QString value = next(valueIn(lines, section, key));
    const QStringList written = withValue(lines, section, key, value);
    // The text on disk now, read again under the same lock, must lose no key to the new one:
    // a settings file that read short (a damaged disk, a failed earlier write) must never be
    // written back as the whole of the settings, or the id counters start again from 1.
    if (!locked.seek(0))
        throw StorageError(usual.arg(m_path, locked.errorString()));
    if (const QString lost = lostKey(readLocked(locked, m_path), written); !lost.isEmpty())
        throw StorageError(usual.arg(m_path, QStringLiteral("ar disparea cheia %1").arg(lost)));
    const QByteArray bytes = joinLines(written);
    // The lock stays on the file while the new text replaces it.
    SafeFile saved(m_path, &locked);
    if (!saved.open())
        throw StorageError(saved.message(usual, what));
    const std::unique_ptr<QIODevice> filtered = m_writeFilter ? m_writeFilter(saved) : nullptr;
    QIODevice &out = filtered ? *filtered : saved;
    if (out.write(bytes) != bytes.size()) {
        const QString message = saved.message(usual, what, out.errorString());
        saved.cancel();
        throw StorageError(message);
    }
    if (!saved.commit())
        throw StorageError(saved.message(usual, what));
}
