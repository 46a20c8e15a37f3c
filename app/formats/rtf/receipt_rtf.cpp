#include "formats/rtf/receipt_rtf.h"

#include "formats/codepage/cp1250.h"
#include "formats/rtf/document_name.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace {

// A template larger than this is not a receipt model; reading it whole would only waste memory.
constexpr qint64 MaxTemplateSize = 64 * 1024 * 1024;

// The Windows-1250 byte of a character above ASCII, or 0 when the code page has none. The
// comma-below S and T of Romanian fall back to the code page's cedilla letters.
unsigned char cp1250Byte(char16_t unicode)
{
    if (QChar::isSurrogate(unicode))
        return 0;
    const QByteArray encoded = Cp1250::encode(QString(QChar(unicode)));
    return encoded.size() == 1 && encoded.at(0) != '?' ? uchar(encoded.at(0)) : 0;
}

bool isAsciiLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

char asciiLower(char c)
{
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

bool equalsIgnoringCase(const char *text, const QByteArray &key)
{
    for (qsizetype i = 0; i < key.size(); ++i) {
        if (asciiLower(text[i]) != asciiLower(key.at(i)))
            return false;
    }
    return true;
}

bool hasLowerCase(const char *text, qsizetype length)
{
    return std::any_of(text, text + length, [](char c) { return c >= 'a' && c <= 'z'; });
}

// Splits at CR LF, CR or LF; a final line break gives no empty last line.
QList<QByteArray> splitLines(QByteArrayView text)
{
    QList<QByteArray> lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) != '\r' && text.at(i) != '\n')
            continue;
        lines.append(text.sliced(start, i - start).toByteArray());
        if (text.at(i) == '\r' && i + 1 < text.size() && text.at(i + 1) == '\n')
            ++i;
        start = i + 1;
    }
    if (start < text.size())
        lines.append(text.sliced(start).toByteArray());
    return lines;
}

const QByteArray LineEnd = QByteArrayLiteral("\r\n");

} // namespace

bool TRTFReplace::setTemplate(const QByteArray &rtf)
{
    m_hasTemplate = false;
    m_header.clear();
    m_bodyLines.clear();

    if (rtf.isEmpty())
        return fail(QStringLiteral("Modelul RTF este gol!"));
    qsizetype start = 0;
    while (start < rtf.size() && QChar::isSpace(uchar(rtf.at(start))))
        ++start;
    if (!QByteArrayView(rtf).sliced(start).startsWith("{\\rtf"))
        return fail(QStringLiteral("Modelul nu este un document RTF!"));

    // One walk over the braces finds where the body starts (the first "\pard" standing directly
    // in the document's own group, so a "\pard" of a page header group is not taken for it, nor
    // a longer word such as "\pardeftab") and where it ends (the brace closing that group).
    // Escaped braces and backslashes are text, not structure.
    qsizetype depth = 0;
    qsizetype pardAt = -1;
    qsizetype closeAt = -1;
    for (qsizetype i = start; i < rtf.size() && closeAt < 0; ++i) {
        const char c = rtf.at(i);
        if (c == '\\') {
            if (i + 1 >= rtf.size())
                break;
            if (!isAsciiLetter(rtf.at(i + 1))) {
                ++i; // "\{", "\}", "\\", "\'": the next byte is not structure
                continue;
            }
            qsizetype end = i + 1;
            while (end < rtf.size() && isAsciiLetter(rtf.at(end)))
                ++end;
            if (pardAt < 0 && depth == 1 &&
                QByteArrayView(rtf).sliced(i + 1, end - i - 1) == "pard")
                pardAt = i;
            i = end - 1;
        } else if (c == '{') {
            ++depth;
        } else if (c == '}') {
            if (--depth == 0) {
                if (pardAt < 0)
                    break;
                closeAt = i;
            }
        }
    }
    if (pardAt < 0)
        return fail(QStringLiteral("Modelul RTF nu are continut (lipseste \\pard)!"));
    if (closeAt < 0)
        return fail(QStringLiteral("Modelul RTF este deteriorat (documentul nu se inchide)!"));

    qsizetype lineStart = pardAt;
    while (lineStart > 0 && rtf.at(lineStart - 1) != '\n' && rtf.at(lineStart - 1) != '\r')
        --lineStart;
    for (const QByteArray &line : splitLines(QByteArrayView(rtf).first(lineStart)))
        m_header += line + LineEnd;
    const QByteArray prefix = rtf.mid(lineStart, pardAt - lineStart).trimmed();
    if (!prefix.isEmpty())
        m_header += prefix + LineEnd;

    const QByteArrayView bodyText = QByteArrayView(rtf).sliced(pardAt, closeAt - pardAt);
    QList<QByteArray> lines = splitLines(bodyText);
    // The line holding the closing brace is written trimmed, and not at all when nothing is left.
    if (bodyText.endsWith('\n') || bodyText.endsWith('\r'))
        lines.append(QByteArray());
    lines.last() = lines.last().trimmed();
    for (const QByteArray &line : std::as_const(lines)) {
        if (!line.isEmpty())
            m_bodyLines.append(line);
    }
    m_hasTemplate = true;
    m_error.clear();
    return true;
}

QByteArray TRTFReplace::header() const
{
    return m_header;
}

QByteArray TRTFReplace::body(int copies) const
{
    QByteArray out;
    if (!m_hasTemplate)
        return out;
    for (int copy = 0; copy < copies; ++copy) {
        if (copy > 0)
            out += QByteArrayLiteral("\\page") + LineEnd;
        for (const QByteArray &line : m_bodyLines)
            out += replaceInLine(line) + LineEnd;
    }
    return out;
}

QByteArray TRTFReplace::documentEnd()
{
    return QByteArrayLiteral("}") + LineEnd;
}

void TRTFReplace::AddReplacement(const QString &key, const QString &value)
{
    if (key.isEmpty())
        return; // an empty key would match everywhere
    const QByteArray dots = QByteArrayLiteral("..........");
    m_replacements.append({key.toUtf8(), value.isEmpty() ? dots : escapeValue(value),
                           value.isEmpty() ? dots : escapeValue(value.toUpper())});
}

void TRTFReplace::clearReplacements()
{
    m_replacements.clear();
}

QByteArray TRTFReplace::escapeValue(const QString &value)
{
    QByteArray out;
    out.reserve(value.size() + 16);
    qsizetype i = 0;
    while (i < value.size()) {
        const char16_t u = value.at(i).unicode();
        if (u >= 0x80 && u <= 0x9F) {
            out += ' '; // C1 controls, like the C0 ones below, print as blanks
            ++i;
            continue;
        }
        if (u >= 0x80) {
            // \uc1 inside the group: exactly one fallback follows each \uN, whatever the
            // template set around the placeholder.
            out += "{\\uc1";
            for (; i < value.size() && value.at(i).unicode() > 0x9F; ++i) {
                const char16_t wide = value.at(i).unicode();
                out += "\\u" + QByteArray::number(wide > 32767 ? int(wide) - 65536 : int(wide));
                const unsigned char byte = cp1250Byte(wide);
                if (byte != 0)
                    out += "\\'" + QByteArray::number(byte, 16).rightJustified(2, '0');
                else
                    out += '?';
            }
            out += '}';
            continue;
        }
        switch (u) {
        case u'{':
            out += '(';
            break;
        case u'}':
            out += ')';
            break;
        case u'\\':
            out += "\\\\";
            break;
        default:
            out += (u < 0x20 || u == 0x7F) ? ' ' : char(u);
            break;
        }
        ++i;
    }
    return out;
}

QByteArray TRTFReplace::replaceInLine(const QByteArray &line) const
{
    if (m_replacements.isEmpty())
        return line;
    // One pass over the template's line: text that a value brings in is never looked at again,
    // so a typed "[CNP]" prints as typed. Where several keys would match, the first added wins.
    QByteArray out;
    out.reserve(line.size());
    const char *text = line.constData();
    qsizetype i = 0;
    while (i < line.size()) {
        const Replacement *found = nullptr;
        for (const Replacement &replacement : m_replacements) {
            if (replacement.key.size() <= line.size() - i &&
                equalsIgnoringCase(text + i, replacement.key)) {
                found = &replacement;
                break;
            }
        }
        if (!found) {
            out += line.at(i++);
            continue;
        }
        const qsizetype length = found->key.size();
        const bool capitals = length > 4 && !hasLowerCase(text + i, length);
        out += capitals ? found->capitals : found->asTyped;
        i += length;
    }
    return out;
}

bool TRTFReplace::fail(const QString &error)
{
    m_error = error;
    return false;
}

bool TRTFReplace::failWriting()
{
    m_documentBegun = false;
    const QString usual = QStringLiteral("Nu pot scrie in fisierul ") + m_dest + u'!';
    const QString message = m_out && m_out->isDiskFull()
                                ? m_out->message(usual, QStringLiteral("Nu pot scrie documentul."))
                                : usual;
    m_out.reset();
    return fail(message);
}

bool TRTFReplace::appendToDestination(const QByteArray &bytes)
{
    if (!m_out || m_out->write(bytes) != bytes.size())
        return failWriting();
    return true;
}

bool TRTFReplace::ChooseOutputName(const QString &base)
{
    const QFileInfo where(base);
    const QString name = NextDocumentName(where.path(), where.fileName(), QStringLiteral(".rtf"));
    if (!name.isEmpty()) {
        m_dest = name;
        return true;
    }
    return fail(QStringLiteral("Nu gasesc un nume liber pentru ") + base + u'!');
}

bool TRTFReplace::BeginDocument()
{
    m_documentBegun = false;
    if (m_source.isEmpty())
        return fail(QStringLiteral("Modelul RTF nu este ales!"));
    QFile source(m_source);
    if (!source.exists())
        return fail(QStringLiteral("Lipseste modelul ") + m_source + u'!');
    if (!source.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("Nu pot citi modelul ") + m_source + u'!');
    if (source.size() > MaxTemplateSize)
        return fail(QStringLiteral("Modelul ") + m_source + QStringLiteral(" este prea mare!"));
    const QByteArray bytes = source.readAll();
    if (source.error() != QFileDevice::NoError)
        return fail(QStringLiteral("Nu pot citi modelul ") + m_source + u'!');
    source.close();
    if (!setTemplate(bytes))
        return false;

    if (m_dest.isEmpty())
        return fail(QStringLiteral("Nu este ales fisierul de iesire!"));
    m_out = std::make_unique<SafeFile>(m_dest);
    if (!m_out->open()) {
        m_out.reset();
        return fail(QStringLiteral("Nu pot crea fisierul ") + m_dest + u'!');
    }
    m_documentBegun = true;
    if (!appendToDestination(m_header))
        return false;
    clearReplacements();
    return true;
}

bool TRTFReplace::WriteBody(int copies)
{
    const QByteArray bytes = body(copies);
    clearReplacements();
    if (!m_documentBegun)
        return fail(QStringLiteral("Documentul RTF nu a fost inceput!"));
    return appendToDestination(bytes);
}

bool TRTFReplace::EndDocument()
{
    clearReplacements();
    if (!m_documentBegun)
        return fail(QStringLiteral("Documentul RTF nu a fost inceput!"));
    if (!appendToDestination(documentEnd()))
        return false;
    m_documentBegun = false;
    if (!m_out->commit())
        return failWriting();
    m_out.reset();
    return true;
}

QString FillReceipt(const QString &templatePath, const QString &destination,
                    const QList<QPair<QString, QString>> &replacements)
{
    TRTFReplace filler;
    filler.setRTFSursa(templatePath);
    filler.setRTFDest(destination);
    bool done = filler.BeginDocument();
    if (done) {
        for (const auto &[key, value] : replacements)
            filler.AddReplacement(key, value);
        done = filler.WriteBody(1) && filler.EndDocument();
    }
    if (done)
        return {};
    // A half-written receipt must not be mistaken for a good one.
    QFile::remove(destination);
    return filler.errorString();
}
