/*
 * Fills an RTF receipt model with placeholder values and writes the result to a file in three
 * appends. BeginDocument reads the model, splits it into a header (everything before the line
 * holding the body's first \pard) and body lines, then creates the output and writes the header.
 * WriteBody appends the body once per copy with placeholders replaced, and EndDocument appends the
 * closing brace. Each of these three calls clears the replacements, so they must be added after
 * BeginDocument and again before every WriteBody; every failure stores its message through fail()
 * and returns false.
 */
#include "payments/receipt_rtf.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <iterator>

namespace {

// A template larger than this is not a receipt model; reading it whole would only waste memory.
constexpr qint64 MaxTemplateSize = 64 * 1024 * 1024;

// Unicode to Windows-1250 for the characters above ASCII, sorted by code point. The comma-below
// S and T of Romanian, which the code page lacks, fall back to its cedilla letters.
struct CodePageEntry
{
    char16_t unicode;
    unsigned char byte;
};

// Must stay sorted by code point: cp1250Byte finds entries by binary search, and an entry out of
// order would be missed.
constexpr CodePageEntry Cp1250[] = {
    {0x00A0, 0xA0}, {0x00A4, 0xA4}, {0x00A6, 0xA6}, {0x00A7, 0xA7}, {0x00A8, 0xA8}, {0x00A9, 0xA9},
    {0x00AB, 0xAB}, {0x00AC, 0xAC}, {0x00AD, 0xAD}, {0x00AE, 0xAE}, {0x00B0, 0xB0}, {0x00B1, 0xB1},
    {0x00B4, 0xB4}, {0x00B5, 0xB5}, {0x00B6, 0xB6}, {0x00B7, 0xB7}, {0x00B8, 0xB8}, {0x00BB, 0xBB},
    {0x00C1, 0xC1}, {0x00C2, 0xC2}, {0x00C4, 0xC4}, {0x00C7, 0xC7}, {0x00C9, 0xC9}, {0x00CB, 0xCB},
    {0x00CD, 0xCD}, {0x00CE, 0xCE}, {0x00D3, 0xD3}, {0x00D4, 0xD4}, {0x00D6, 0xD6}, {0x00D7, 0xD7},
    {0x00DA, 0xDA}, {0x00DC, 0xDC}, {0x00DD, 0xDD}, {0x00DF, 0xDF}, {0x00E1, 0xE1}, {0x00E2, 0xE2},
    {0x00E4, 0xE4}, {0x00E7, 0xE7}, {0x00E9, 0xE9}, {0x00EB, 0xEB}, {0x00ED, 0xED}, {0x00EE, 0xEE},
    {0x00F3, 0xF3}, {0x00F4, 0xF4}, {0x00F6, 0xF6}, {0x00F7, 0xF7}, {0x00FA, 0xFA}, {0x00FC, 0xFC},
    {0x00FD, 0xFD}, {0x0102, 0xC3}, {0x0103, 0xE3}, {0x0104, 0xA5}, {0x0105, 0xB9}, {0x0106, 0xC6},
    {0x0107, 0xE6}, {0x010C, 0xC8}, {0x010D, 0xE8}, {0x010E, 0xCF}, {0x010F, 0xEF}, {0x0110, 0xD0},
    {0x0111, 0xF0}, {0x0118, 0xCA}, {0x0119, 0xEA}, {0x011A, 0xCC}, {0x011B, 0xEC}, {0x0139, 0xC5},
    {0x013A, 0xE5}, {0x013D, 0xBC}, {0x013E, 0xBE}, {0x0141, 0xA3}, {0x0142, 0xB3}, {0x0143, 0xD1},
    {0x0144, 0xF1}, {0x0147, 0xD2}, {0x0148, 0xF2}, {0x0150, 0xD5}, {0x0151, 0xF5}, {0x0154, 0xC0},
    {0x0155, 0xE0}, {0x0158, 0xD8}, {0x0159, 0xF8}, {0x015A, 0x8C}, {0x015B, 0x9C}, {0x015E, 0xAA},
    {0x015F, 0xBA}, {0x0160, 0x8A}, {0x0161, 0x9A}, {0x0162, 0xDE}, {0x0163, 0xFE}, {0x0164, 0x8D},
    {0x0165, 0x9D}, {0x016E, 0xD9}, {0x016F, 0xF9}, {0x0170, 0xDB}, {0x0171, 0xFB}, {0x0179, 0x8F},
    {0x017A, 0x9F}, {0x017B, 0xAF}, {0x017C, 0xBF}, {0x017D, 0x8E}, {0x017E, 0x9E}, {0x0218, 0xAA},
    {0x0219, 0xBA}, {0x021A, 0xDE}, {0x021B, 0xFE}, {0x02C7, 0xA1}, {0x02D8, 0xA2}, {0x02D9, 0xFF},
    {0x02DB, 0xB2}, {0x02DD, 0xBD}, {0x2013, 0x96}, {0x2014, 0x97}, {0x2018, 0x91}, {0x2019, 0x92},
    {0x201A, 0x82}, {0x201C, 0x93}, {0x201D, 0x94}, {0x201E, 0x84}, {0x2020, 0x86}, {0x2021, 0x87},
    {0x2022, 0x95}, {0x2026, 0x85}, {0x2030, 0x89}, {0x2039, 0x8B}, {0x203A, 0x9B}, {0x20AC, 0x80},
    {0x2122, 0x99},
};

// The Windows-1250 byte of a character, or 0 when the code page has none.
unsigned char cp1250Byte(char16_t unicode)
{
    // lower_bound gives the first entry not below `unicode`; it is a hit only when its code point
    // is equal, so a character between two entries or past the last one gives 0.
    const auto found =
        std::lower_bound(std::begin(Cp1250), std::end(Cp1250), unicode,
                         [](const CodePageEntry &entry, char16_t u) { return entry.unicode < u; });
    return found != std::end(Cp1250) && found->unicode == unicode ? found->byte : 0;
}

bool isAsciiLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

char asciiLower(char c)
{
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

// Reads key.size() bytes of `text` without looking for an end, so callers must check that that
// many bytes remain; case is folded for ASCII letters only.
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
        // A CR directly followed by LF is one break; skipping the LF here keeps it from closing a
        // second, empty line.
        if (text.at(i) == '\r' && i + 1 < text.size() && text.at(i + 1) == '\n')
            ++i;
        start = i + 1;
    }
    // Text after the last break is the final line: "a\r\nb" gives "a" and "b", while "a\n" gives
    // only "a".
    if (start < text.size())
        lines.append(text.sliced(start).toByteArray());
    return lines;
}

const QByteArray LineEnd = QByteArrayLiteral("\r\n");

} // namespace

bool TRTFReplace::setTemplate(const QByteArray &rtf)
{
    // Cleared first, so a failed parse leaves no template and body() then yields nothing.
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
    // Trace: in "{\rtf1{\header\pard x}\pard Hi}" the first \pard sits at depth 2 and is passed
    // over, the second at depth 1 becomes pardAt, and the last brace brings depth back to 0 and
    // becomes closeAt, which ends the loop.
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
            // Resumes after the control word's letters; a numeric parameter such as the 1 of
            // "\rtf1" is then read as plain bytes, which are never braces.
            i = end - 1;
        } else if (c == '{') {
            ++depth;
        } else if (c == '}') {
            if (--depth == 0) {
                // When the document's group closes before any \pard at its level, the walk stops
                // and the model is refused for lacking content.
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

    // The header ends at the start of the line holding \pard; whatever precedes \pard on that line
    // becomes one more trimmed header line, so the body always begins with "\pard".
    qsizetype lineStart = pardAt;
    while (lineStart > 0 && rtf.at(lineStart - 1) != '\n' && rtf.at(lineStart - 1) != '\r')
        --lineStart;
    for (const QByteArray &line : splitLines(QByteArrayView(rtf).first(lineStart)))
        m_header += line + LineEnd;
    const QByteArray prefix = rtf.mid(lineStart, pardAt - lineStart).trimmed();
    if (!prefix.isEmpty())
        m_header += prefix + LineEnd;

    // The body runs up to, but not including, the document's closing brace, which documentEnd
    // writes back; anything after that brace is dropped.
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
    // Copies are separated by a page break; a count of zero or less yields no bytes.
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
    // An empty value prints as ten dots in both forms; otherwise the value is escaped twice, as
    // given and upper-cased, and replaceInLine picks one.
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
        if (u >= 0x80) {
            // \uc1 inside the group: exactly one fallback follows each \uN, whatever the
            // template set around the placeholder.
            out += "{\\uc1";
            for (; i < value.size() && value.at(i).unicode() >= 0x80; ++i) {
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
        // Braces become parentheses and a backslash is doubled, so a value can never open or close
        // an RTF group.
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
            // Control characters and DEL print as spaces, so a line break inside a value cannot
            // split the RTF line.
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
            // The size check must come first because equalsIgnoringCase reads key.size() bytes
            // without a bound.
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
        // The capitals form is used only for a key longer than four bytes written without
        // lowercase letters: "[NUME]" prints the upper-cased value, "[Nume]" prints it as given,
        // and a key of four bytes or fewer always prints as given.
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

bool TRTFReplace::appendToDestination(const QByteArray &bytes)
{
    // The output is opened anew for each append, so nothing stays open between calls; a short
    // write or failed flush counts as failure.
    QFile file(m_dest);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        return fail(QStringLiteral("Nu pot scrie in fisierul ") + m_dest + u'!');
    if (file.write(bytes) != bytes.size() || !file.flush())
        return fail(QStringLiteral("Nu pot scrie in fisierul ") + m_dest + u'!');
    return true;
}

bool TRTFReplace::ChooseOutputName(const QString &base)
{
    // Tries <base>0.rtf through <base>99.rtf in turn; an existing name is taken only if its file
    // can be removed, otherwise the next number is tried, and after 100 the call fails.
    for (int n = 0; n < 100; ++n) {
        const QString name = base + QString::number(n) + QStringLiteral(".rtf");
        if (!QFileInfo::exists(name) || QFile::remove(name)) {
            m_dest = name;
            return true;
        }
    }
    return fail(QStringLiteral("Nu gasesc un nume liber pentru ") + base + u'!');
}

bool TRTFReplace::BeginDocument()
{
    // Reset first so that WriteBody and EndDocument refuse to append to an output whose header
    // this call did not write.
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
    // The model is parsed before the output is opened, so a bad model never truncates what is
    // already at m_dest.
    if (!setTemplate(bytes))
        return false;

    if (m_dest.isEmpty())
        return fail(QStringLiteral("Nu este ales fisierul de iesire!"));
    QFile destination(m_dest);
    if (!destination.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return fail(QStringLiteral("Nu pot crea fisierul ") + m_dest + u'!');
    if (destination.write(m_header) != m_header.size() || !destination.flush()) {
        // A file whose header could not be written is removed, leaving no half-made output.
        destination.remove();
        return fail(QStringLiteral("Nu pot scrie in fisierul ") + m_dest + u'!');
    }
    destination.close();
    m_documentBegun = true;
    clearReplacements();
    return true;
}

bool TRTFReplace::WriteBody(int copies)
{
    // The body is built and the replacements cleared before the check, so each WriteBody consumes
    // the replacements added since the previous call even when it fails.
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
    // Cleared before the append, so after a failed final write a new BeginDocument is needed.
    m_documentBegun = false;
    return appendToDestination(documentEnd());
}
