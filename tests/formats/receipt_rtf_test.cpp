/*
 * Tests the RTF receipt filler TRTFReplace and its output-name helpers. It covers escaping of
 * typed values, placeholder replacement with its case rules, and the split of a template into a
 * header and a repeatable body. It also covers rejection of malformed templates and the on-disk
 * sequence from template file to finished document. Most checks pass the filled output through
 * plainText, a small RTF reader defined here, and compare the text a reader would show rather than
 * raw bytes. Output naming runs against a temporary folder, and a last test loads the shipped
 * receipt model and checks every key it fills.
 */
#include "formats/rtf/document_name.h"
#include "formats/rtf/receipt_rtf.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <cctype>

namespace {

// The text a reader shows for an RTF document: groups of fonts, colours, pictures and other
// destinations are skipped, escapes are decoded, \par and \cell become line breaks. Enough to
// prove what the filler produced reads as the intended text, and that braces balance.
struct PlainText
{
    // Decoded visible text, with a newline for each paragraph, line, cell or page break.
    QString text;
    // Set false when a closing brace has no open group, or when groups are still open at the end.
    bool balanced = true;
};

PlainText plainText(const QByteArray &rtf)
{
    PlainText result;
    struct Group
    {
        bool skip;
        int uc;
    };
    // The base entry stands for the level outside any brace; the RTF default of one fallback
    // character applies there.
    QList<Group> groups{{false, 1}};
    int skipFallback = 0;
    // Pending fallback characters are consumed first, even inside skipped groups, so the count
    // stays in step with the bytes.
    auto put = [&](QChar c) {
        if (skipFallback > 0) {
            --skipFallback;
            return;
        }
        if (!groups.last().skip)
            result.text += c;
    };
    for (qsizetype i = 0; i < rtf.size(); ++i) {
        const char c = rtf.at(i);
        if (c == '{') {
            // Copying the top entry makes the new group inherit skip and uc; a group boundary also
            // ends any pending fallback.
            groups.append(groups.last());
            skipFallback = 0;
        } else if (c == '}') {
            // Only the base entry is left, so this brace closes nothing and the text is reported
            // unbalanced at once.
            if (groups.size() <= 1) {
                result.balanced = false;
                return result;
            }
            groups.removeLast();
            skipFallback = 0;
        } else if (c == '\r' || c == '\n') {
            continue;
        } else if (c == '\\' && i + 1 < rtf.size()) {
            const char next = rtf.at(i + 1);
            if (next == '\\' || next == '{' || next == '}') {
                put(QChar::fromLatin1(next));
                ++i;
            } else if (next == '\'' && i + 3 < rtf.size()) {
                const uint byte = rtf.mid(i + 2, 2).toUInt(nullptr, 16);
                put(QChar(byte)); // Latin-1 is enough for the tests' fallbacks
                i += 3;
            } else if (next == '*') {
                groups.last().skip = true;
                ++i;
            } else if (std::isalpha(uchar(next))) {
                qsizetype end = i + 1;
                while (end < rtf.size() && std::isalpha(uchar(rtf.at(end))))
                    ++end;
                const QByteArray word = rtf.mid(i + 1, end - i - 1);
                qsizetype numberEnd = end;
                if (numberEnd < rtf.size() && rtf.at(numberEnd) == '-')
                    ++numberEnd;
                while (numberEnd < rtf.size() && std::isdigit(uchar(rtf.at(numberEnd))))
                    ++numberEnd;
                const int parameter = rtf.mid(end, numberEnd - end).toInt();
                // For "\par x", i stops on the space so the next pass reads 'x'; with no space, i
                // stops on the last digit or letter instead.
                i = numberEnd < rtf.size() && rtf.at(numberEnd) == ' ' ? numberEnd : numberEnd - 1;
                // These destinations hold fonts, colours, images or metadata rather than document
                // text.
                if (word == "fonttbl" || word == "colortbl" || word == "pict" || word == "info" ||
                    word == "stylesheet") {
                    groups.last().skip = true;
                } else if (word == "par" || word == "line" || word == "cell" || word == "page") {
                    put(u'\n');
                } else if (word == "tab") {
                    put(u'\t');
                } else if (word == "uc") {
                    groups.last().uc = parameter;
                } else if (word == "u") {
                    const char16_t unit = char16_t(parameter < 0 ? parameter + 65536 : parameter);
                    if (!groups.last().skip)
                        result.text += QChar(unit);
                    skipFallback = groups.last().uc;
                }
            } else {
                // Any other control symbol, such as \~, is skipped together with its one
                // character.
                ++i;
            }
        } else {
            put(QChar::fromLatin1(c));
        }
    }
    // Only the base entry may remain, so the document's own outer group must have been closed.
    result.balanced = groups.size() == 1;
    return result;
}

// The blank line and the trailing space after \paperw11906 exercise the header and body split.
// [Nume] and [NUME] test the two spellings, and [Suma] is filled with the key [SUMA].
const QByteArray SmallTemplate =
    QByteArrayLiteral("{\\rtf1\\ansi\\ansicpg1250\\deff0\r\n"
                      "{\\fonttbl{\\f0 Arial;}}\r\n"
                      "\\paperw11906 \\pard\\plain Nume: [Nume]\\par\r\n"
                      "\r\n"
                      "{\\b [NUME]}\\par\r\n"
                      "Suma: [Suma]\\par }\r\n");

// Builds a complete document the same way the file writer is expected to: the header once, the
// body for the given number of copies, then the closing part.
QByteArray filled(TRTFReplace &filler, int copies = 1)
{
    return filler.header() + filler.body(copies) + TRTFReplace::documentEnd();
}

QString readAll(const QString &path)
{
    QFile file(path);
    // An empty string on failure makes later comparisons fail rather than stop the test.
    return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll()) : QString();
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    // True only when the file opens and every byte is written.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QByteArray shippedTemplate()
{
    // The templates folder comes from a build-time macro; an empty result tells the callers the
    // model could not be read.
    QFile file(QStringLiteral(TARVELO_TEMPLATES "/ModelChitanta.rtf"));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Every key the receipt fills, each with a value of its own.
QList<std::pair<QString, QString>> receiptValues()
{
    // The values differ from one another, so counting a value in the output tells which key
    // produced it.
    QList<std::pair<QString, QString>> values = {
        {QStringLiteral("[JUDET]"), QStringLiteral("BIHOR")},
        {QStringLiteral("[COMUNA]"), QStringLiteral("SÂNMARTIN")},
        {QStringLiteral("[NRC]"), QStringLiteral("58")},
        {QStringLiteral("[DATA]"), QStringLiteral("15.03.2024")},
        {QStringLiteral("[TOTAL]"), QStringLiteral("1060")},
        {QStringLiteral("[NUME]"), QStringLiteral("Popescu Ştefan")},
        {QStringLiteral("[ADRESA]"), QStringLiteral("STR. MARE 1, ORADEA, jud.BIHOR")},
        {QStringLiteral("[ROL]"), QStringLiteral("R12345")},
        {QStringLiteral("[CNP]"), QStringLiteral("1800101221144")},
        {QStringLiteral("[CODFISCAL]"), QStringLiteral("RO 4305857")},
        {QStringLiteral("[ADRESAPRIMARIE]"), QStringLiteral("Str. Primariei 2")},
        {QStringLiteral("[SERIA]"), QStringLiteral("BH")},
        {QStringLiteral("[SUMAINLITERE]"), QStringLiteral("una mie saizeci lei")},
    };
    // Seven table rows with five columns each; the offsets keep them apart, so row 3 gives C103,
    // R203, M303 and T403.
    for (int n = 1; n <= 7; ++n) {
        values.append({QStringLiteral("[LINIA%1]").arg(n),
                       QStringLiteral("CvC.nr.12-Rata %1/01.03.2024").arg(n)});
        values.append({QStringLiteral("[CURENT%1]").arg(n), QStringLiteral("C%1").arg(100 + n)});
        values.append({QStringLiteral("[REST%1]").arg(n), QStringLiteral("R%1").arg(200 + n)});
        values.append({QStringLiteral("[MAJ%1]").arg(n), QStringLiteral("M%1").arg(300 + n)});
        values.append({QStringLiteral("[TOTAL%1]").arg(n), QStringLiteral("T%1").arg(400 + n)});
    }
    return values;
}

} // namespace

// Each test that has a _data slot runs once per row that slot adds.
class ReceiptRtfTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void escape_data();
    void escape();
    void placeholders_data();
    void placeholders();
    void injectionStaysText();
    void valueNeverSearchedAgain();
    void headerAndBody_data();
    void headerAndBody();
    void copiesJoinedByPage();
    void refusedTemplates_data();
    void refusedTemplates();
    void garbageNeverCrashes();
    void documentOnDisk();
    void beginDocumentFailures();
    void chooseOutputName();
    void documentNameReusesOnlyTheOldest();
    void shippedTemplate();
};

void ReceiptRtfTest::escape_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("plain text") << QStringLiteral("POPESCU ION") << QByteArray("POPESCU ION");
    QTest::newRow("braces become parentheses") << QStringLiteral("a{b}c") << QByteArray("a(b)c");
    QTest::newRow("backslash doubled") << QStringLiteral("C:\\x") << QByteArray("C:\\\\x");
    QTest::newRow("S cedilla, byte AA") << QStringLiteral("Ş") << QByteArray("{\\uc1\\u350\\'aa}");
    QTest::newRow("T cedilla, byte DE") << QStringLiteral("Ţ") << QByteArray("{\\uc1\\u354\\'de}");
    QTest::newRow("s comma below falls back to cedilla byte")
        << QStringLiteral("ș") << QByteArray("{\\uc1\\u537\\'ba}");
    QTest::newRow("run of Romanian letters")
        << QStringLiteral("ăîâ") << QByteArray("{\\uc1\\u259\\'e3\\u238\\'ee\\u226\\'e2}");
    QTest::newRow("letter outside the code page")
        << QStringLiteral("Ω") << QByteArray("{\\uc1\\u937?}");
    // U+FB01 is 64257, above 32767, so it is written as 64257 - 65536 = -1279.
    QTest::newRow("code unit above 32767 negative")
        << QStringLiteral("\uFB01") << QByteArray("{\\uc1\\u-1279?}");
    QTest::newRow("control characters become blanks")
        << QStringLiteral("a\tb\nc") << QByteArray("a b c");
    QTest::newRow("C1 control becomes a blank") << QStringLiteral("a\u0085b") << QByteArray("a b");
    QTest::newRow("mixed") << QStringLiteral("Ion, nr. 5{A}") << QByteArray("Ion, nr. 5(A)");
}

void ReceiptRtfTest::escape()
{
    QFETCH(QString, value);
    QFETCH(QByteArray, expected);
    // escapeValue is static, so no template is needed here.
    QCOMPARE(TRTFReplace::escapeValue(value), expected);
}

// The template's spelling decides the case. A placeholder of at least five characters with no
// lower-case letter prints the value in capitals; any other spelling prints it as typed. The key
// itself matches in any case, and an empty value prints ten dots.
void ReceiptRtfTest::placeholders_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("expected");

    const QString nume = QStringLiteral("[NUME]");
    QTest::newRow("mixed case in template, value as typed")
        << QByteArray("N: [Nume]") << nume << QStringLiteral("ion pop")
        << QStringLiteral("N: ion pop");
    QTest::newRow("capitals in template, value in capitals")
        << QByteArray("N: [NUME]") << nume << QStringLiteral("ion pop")
        << QStringLiteral("N: ION POP");
    QTest::newRow("lower-case template, key in capitals")
        << QByteArray("N: [nume]") << nume << QStringLiteral("Ion") << QStringLiteral("N: Ion");
    QTest::newRow("both forms on one line")
        << QByteArray("[Nume] / [NUME] / [nUME]") << nume << QStringLiteral("ion")
        << QStringLiteral("ion / ION / ion");
    QTest::newRow("capitals of a diacritic")
        << QByteArray("[NUME]") << nume << QStringLiteral("ştefan") << QStringLiteral("ŞTEFAN");
    // "[AB]" has four characters, so even in capitals it keeps the value as typed.
    QTest::newRow("four characters are not enough for capitals")
        << QByteArray("[AB]") << QStringLiteral("[ab]") << QStringLiteral("x y")
        << QStringLiteral("x y");
    QTest::newRow("five capitals are") << QByteArray("[CNP]") << QStringLiteral("[cnp]")
                                       << QStringLiteral("ro12") << QStringLiteral("RO12");
    QTest::newRow("digits count as no lower case")
        << QByteArray("[MAJ1]") << QStringLiteral("[MAJ1]") << QStringLiteral("a1")
        << QStringLiteral("A1");
    QTest::newRow("empty value, ten dots")
        << QByteArray("A: [Adresa]") << QStringLiteral("[ADRESA]") << QString()
        << QStringLiteral("A: ..........");
    QTest::newRow("empty value in capitals, ten dots")
        << QByteArray("A: [ADRESA]") << QStringLiteral("[ADRESA]") << QString()
        << QStringLiteral("A: ..........");
    QTest::newRow("braces in a value")
        << QByteArray("[Nume]") << nume << QStringLiteral("SC {ALFA} SRL")
        << QStringLiteral("SC (ALFA) SRL");
    QTest::newRow("backslash in a value")
        << QByteArray("[Nume]") << nume << QStringLiteral("A\\B") << QStringLiteral("A\\B");
    QTest::newRow("Romanian letters print right")
        << QByteArray("[Nume]") << nume << QStringLiteral("Ţandără Ştefan")
        << QStringLiteral("Ţandără Ştefan");
    // The \b between the halves hides the placeholder from matching, and plainText drops \b, so
    // the reader shows the untouched "[Nume]".
    QTest::newRow("split by a control word: not a placeholder")
        << QByteArray("[Nu\\b me]") << nume << QStringLiteral("ion") << QStringLiteral("[Nume]");
    QTest::newRow("placeholder touching text")
        << QByteArray("x[Nume]y") << nume << QStringLiteral("ion") << QStringLiteral("xiony");
}

void ReceiptRtfTest::placeholders()
{
    QFETCH(QByteArray, line);
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(QString, expected);

    TRTFReplace filler;
    // The smallest template these tests accept: an \rtf start, a top-level \pard, and the "\par }"
    // that ends both the line and the document.
    QVERIFY(filler.setTemplate("{\\rtf1\\ansi\r\n\\pard " + line + "\\par }"));
    filler.AddReplacement(key, value);
    const PlainText text = plainText(filled(filler));
    QVERIFY(text.balanced);
    // The trailing newline comes from the template's \par.
    QCOMPARE(text.text, expected + u'\n');
}

// A typed value full of RTF syntax must print as its own characters and add no groups or control
// words.
void ReceiptRtfTest::injectionStaysText()
{
    const QString typed = QStringLiteral(
        "\\par}{\\rtf1\\ansi \\b HACK\\par} \\'41 {\\field{\\*\\fldinst HYPERLINK x}}");
    TRTFReplace filler;
    QVERIFY(filler.setTemplate(SmallTemplate));
    filler.AddReplacement(QStringLiteral("[NUME]"), typed);
    filler.AddReplacement(QStringLiteral("[SUMA]"), QStringLiteral("100"));
    const QByteArray rtf = filled(filler);

    const PlainText text = plainText(rtf);
    QVERIFY(text.balanced);
    // Braces print as parentheses, and doubled backslashes decode back to single ones. The second
    // template line is [NUME], so that copy comes out in capitals.
    QString asPrinted = typed;
    asPrinted.replace(u'{', u'(').replace(u'}', u')');
    QCOMPARE(text.text, QStringLiteral("Nume: ") + asPrinted + u'\n' + asPrinted.toUpper() +
                            QStringLiteral("\nSuma: 100\n"));
    // No control word of the typed text reached the document.
    QVERIFY(!rtf.contains("\\rtf1\\ansi \\b"));
    // A second \rtf1 would mean the typed value opened its own document.
    QCOMPARE(rtf.count("{\\rtf1"), 1);
}

void ReceiptRtfTest::valueNeverSearchedAgain()
{
    TRTFReplace filler;
    QVERIFY(filler.setTemplate(SmallTemplate));
    // A value holding its own placeholder goes in once; one holding a later key's placeholder
    // prints as typed instead of taking that key's value.
    filler.AddReplacement(QStringLiteral("[NUME]"), QStringLiteral("[Nume] [Suma]"));
    filler.AddReplacement(QStringLiteral("[SUMA]"), QStringLiteral("100"));
    // The second line is the capital form, so the typed text is uppercased to "[NUME] [SUMA]", and
    // neither placeholder in it is replaced.
    QCOMPARE(plainText(filled(filler)).text,
             QStringLiteral("Nume: [Nume] [Suma]\n[NUME] [SUMA]\nSuma: 100\n"));
}

// The header runs up to the line holding the first top-level \pard. Text before \pard on that line
// joins the header, trimmed of blanks. Lines end in CRLF, empty lines are dropped, and the body
// stops before the brace that closes the document.
void ReceiptRtfTest::headerAndBody_data()
{
    QTest::addColumn<QByteArray>("rtf");
    QTest::addColumn<QByteArray>("header");
    QTest::addColumn<QByteArray>("body");

    QTest::newRow("header lines, trimmed prefix, empty lines dropped, last line cut")
        << SmallTemplate
        << QByteArray("{\\rtf1\\ansi\\ansicpg1250\\deff0\r\n{\\fonttbl{\\f0 Arial;}}\r\n"
                      "\\paperw11906\r\n")
        << QByteArray("\\pard\\plain Nume: [Nume]\\par\r\n{\\b [NUME]}\\par\r\n"
                      "Suma: [Suma]\\par\r\n");
    QTest::newRow("whole document on one line")
        << QByteArray("{\\rtf1{\\fonttbl{\\f0 A;}}\\pard x{\\b y}\\par}")
        << QByteArray("{\\rtf1{\\fonttbl{\\f0 A;}}\r\n") << QByteArray("\\pard x{\\b y}\\par\r\n");
    QTest::newRow("pard first on its line: no prefix line")
        << QByteArray("{\\rtf1\n\\pard a\n}\n") << QByteArray("{\\rtf1\r\n")
        << QByteArray("\\pard a\r\n");
    QTest::newRow("groups across lines keep the body going")
        << QByteArray("{\\rtf1\r\n\\pard {\\b a\r\nb}\r\n{c\r\n}\r\nd}\r\n")
        << QByteArray("{\\rtf1\r\n") << QByteArray("\\pard {\\b a\r\nb}\r\n{c\r\n}\r\nd\r\n");
    QTest::newRow("closing brace alone on the last line")
        << QByteArray("{\\rtf1\r\n\\pard a\\par\r\n}\r\n") << QByteArray("{\\rtf1\r\n")
        << QByteArray("\\pard a\\par\r\n");
    QTest::newRow("text after the closing brace ignored")
        << QByteArray("{\\rtf1\r\n\\pard a}\r\nrest of the file {\\b x}\r\n")
        << QByteArray("{\\rtf1\r\n") << QByteArray("\\pard a\r\n");
    // "\}" is text, so the brace after "\\\\" closes the document, and " b\{" after it is dropped.
    QTest::newRow("escaped braces and backslashes are text")
        << QByteArray("{\\rtf1\r\n\\pard a\\} \\\\} b\\{\r\n}") << QByteArray("{\\rtf1\r\n")
        << QByteArray("\\pard a\\} \\\\\r\n");
    QTest::newRow("pardeftab is no pard")
        << QByteArray("{\\rtf1\\pardeftab720\r\n\\pard a}")
        << QByteArray("{\\rtf1\\pardeftab720\r\n") << QByteArray("\\pard a\r\n");
    QTest::newRow("pard inside a page header group belongs to the header")
        << QByteArray("{\\rtf1{\\header \\pard h\\par}\r\n\\pard a}")
        << QByteArray("{\\rtf1{\\header \\pard h\\par}\r\n") << QByteArray("\\pard a\r\n");
    // A lone CR ends a line and becomes CRLF; the empty line between the two CRs is dropped.
    QTest::newRow("CR alone ends lines")
        << QByteArray("{\\rtf1\r\\pard a\r\rb\r}") << QByteArray("{\\rtf1\r\n")
        << QByteArray("\\pard a\r\nb\r\n");
    QTest::newRow("leading blanks before the document")
        << QByteArray("  \r\n{\\rtf1 \\pard a}") << QByteArray("  \r\n{\\rtf1\r\n")
        << QByteArray("\\pard a\r\n");
}

// The balance check shows that documentEnd supplies the closing brace the body left out.
void ReceiptRtfTest::headerAndBody()
{
    QFETCH(QByteArray, rtf);
    QFETCH(QByteArray, header);
    QFETCH(QByteArray, body);

    TRTFReplace filler;
    QVERIFY2(filler.setTemplate(rtf), qPrintable(filler.errorString()));
    QCOMPARE(filler.header(), header);
    QCOMPARE(filler.body(1), body);
    QVERIFY(plainText(filled(filler)).balanced);
}

// Copies are joined by "\page\r\n" with nothing after the last one, and zero copies give an empty
// body.
void ReceiptRtfTest::copiesJoinedByPage()
{
    TRTFReplace filler;
    QVERIFY(filler.setTemplate(SmallTemplate));
    filler.AddReplacement(QStringLiteral("[Nume]"), QStringLiteral("Ion"));
    const QByteArray one = filler.body(1);
    QCOMPARE(filler.body(3), one + "\\page\r\n" + one + "\\page\r\n" + one);
    QCOMPARE(filler.body(0), QByteArray());
    const PlainText text = plainText(filled(filler, 2));
    QVERIFY(text.balanced);
    // Two copies must each carry the filled name.
    QCOMPARE(text.text.count(QStringLiteral("Nume: Ion")), 2);
}

// Each row lacks an \rtf start, a top-level \pard or the closing brace, or is empty.
void ReceiptRtfTest::refusedTemplates_data()
{
    QTest::addColumn<QByteArray>("rtf");

    QTest::newRow("empty") << QByteArray();
    QTest::newRow("blanks only") << QByteArray(" \r\n ");
    QTest::newRow("not RTF") << QByteArray("\\pard hello }");
    QTest::newRow("RTF without pard") << QByteArray("{\\rtf1\\ansi Hello\\par\r\n}\r\n");
    QTest::newRow("only pardeftab") << QByteArray("{\\rtf1\\pardeftab720 Hello}");
    QTest::newRow("pard only after the document closed") << QByteArray("{\\rtf1 a}\\pard b}");
    QTest::newRow("pard only inside a group") << QByteArray("{\\rtf1{\\header\\pard a}}");
    QTest::newRow("document never closes") << QByteArray("{\\rtf1\r\n\\pard a\r\n{\\b b}\r\n");
    QTest::newRow("closing brace escaped") << QByteArray("{\\rtf1\\pard a\\}");
    QTest::newRow("trailing backslash") << QByteArray("{\\rtf1\\pard a\\");
}

// A good template is loaded first, so a refusal must also drop it: no template, no header, no
// body.
void ReceiptRtfTest::refusedTemplates()
{
    QFETCH(QByteArray, rtf);
    TRTFReplace filler;
    QVERIFY(filler.setTemplate(SmallTemplate));
    QVERIFY(!filler.setTemplate(rtf));
    QVERIFY(!filler.errorString().isEmpty());
    QVERIFY(!filler.hasTemplate());
    QCOMPARE(filler.header(), QByteArray());
    QCOMPARE(filler.body(1), QByteArray());
}

// Each round adds random bytes, the same bytes after a minimal RTF start, and the model with 20
// random bytes overwritten; prefixes of the model every 97 bytes follow.
void ReceiptRtfTest::garbageNeverCrashes()
{
    const QByteArray model = ::shippedTemplate();
    QVERIFY(!model.isEmpty());
    // A fixed seed makes every run feed the same samples.
    QRandomGenerator random(20240315);
    QList<QByteArray> samples;
    for (int n = 0; n < 200; ++n) {
        QByteArray bytes(int(random.bounded(4000)), Qt::Uninitialized);
        for (char &c : bytes)
            c = char(random.bounded(256));
        samples.append(bytes);
        samples.append("{\\rtf1\\pard" + bytes);
        QByteArray damaged = model;
        for (int k = 0; k < 20; ++k)
            damaged[random.bounded(int(damaged.size()))] = char(random.bounded(256));
        samples.append(damaged);
    }
    // The cut of 0 yields an empty sample, which is always refused.
    for (qsizetype cut = 0; cut < model.size(); cut += 97)
        samples.append(model.first(cut));

    int accepted = 0;
    for (const QByteArray &bytes : std::as_const(samples)) {
        TRTFReplace filler;
        filler.AddReplacement(QStringLiteral("[NUME]"), QStringLiteral("Ion"));
        if (filler.setTemplate(bytes)) {
            ++accepted;
            // Whatever was accepted still has its document group closed by the filler.
            QVERIFY(!filled(filler, 2).isEmpty());
        } else {
            QVERIFY(!filler.errorString().isEmpty());
        }
    }
    // Both paths must occur, or the samples would test only one outcome.
    QVERIFY(accepted > 0);
    QVERIFY(accepted < samples.size());
}

// Runs the file sequence in the order the test expects: source, output name, BeginDocument,
// replacements, WriteBody, then EndDocument.
void ReceiptRtfTest::documentOnDisk()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString source = dir.filePath(QStringLiteral("ModelChitanta.rtf"));
    QVERIFY(writeFile(source, SmallTemplate));

    TRTFReplace filler;
    filler.setRTFSursa(source);
    QVERIFY(filler.ChooseOutputName(dir.filePath(QStringLiteral("Chitanta"))));
    // In an empty folder the first number, 0, is free.
    QCOMPARE(filler.RTFDest(), dir.filePath(QStringLiteral("Chitanta0.rtf")));
    filler.AddReplacement(QStringLiteral("[NUME]"), QStringLiteral("lost")); // cleared by Begin
    QVERIFY2(filler.BeginDocument(), qPrintable(filler.errorString()));
    filler.AddReplacement(QStringLiteral("[NUME]"), QStringLiteral("Ion"));
    filler.AddReplacement(QStringLiteral("[SUMA]"), QStringLiteral("100"));
    QVERIFY(filler.WriteBody(1));
    QVERIFY(filler.EndDocument());

    TRTFReplace expected;
    QVERIFY(expected.setTemplate(SmallTemplate));
    expected.AddReplacement(QStringLiteral("[NUME]"), QStringLiteral("Ion"));
    expected.AddReplacement(QStringLiteral("[SUMA]"), QStringLiteral("100"));
    // The file on disk must match the in-memory fill of the same template and values byte for
    // byte.
    QCOMPARE(readAll(filler.RTFDest()), QString::fromLatin1(filled(expected)));

    // WriteBody cleared the replacements, and a finished document takes no more writes.
    QVERIFY(filler.body(1).contains("[Nume]"));
    QVERIFY(!filler.WriteBody(1));
    QVERIFY(!filler.EndDocument());
}

// Each case breaks one input: no source, a nonexistent file, an empty file, no \pard, a folder as
// source, no destination, or a destination in a nonexistent folder.
void ReceiptRtfTest::beginDocumentFailures()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString good = dir.filePath(QStringLiteral("good.rtf"));
    const QString empty = dir.filePath(QStringLiteral("empty.rtf"));
    const QString noPard = dir.filePath(QStringLiteral("nopard.rtf"));
    QVERIFY(writeFile(good, SmallTemplate));
    QVERIFY(writeFile(empty, QByteArray()));
    QVERIFY(writeFile(noPard, "{\\rtf1\\ansi Hello}"));
    const QString dest = dir.filePath(QStringLiteral("out.rtf"));

    const QList<std::pair<QString, QString>> cases = {
        {QString(), dest},  {dir.filePath(QStringLiteral("missing.rtf")), dest},
        {empty, dest},      {noPard, dest},
        {dir.path(), dest}, // a folder is no template
        {good, QString()},  {good, dir.filePath(QStringLiteral("no/such/folder/out.rtf"))},
    };
    for (const auto &[source, destination] : cases) {
        TRTFReplace filler;
        filler.setRTFSursa(source);
        filler.setRTFDest(destination);
        QVERIFY2(!filler.BeginDocument(),
                 qPrintable(source + QStringLiteral(" -> ") + destination));
        QVERIFY(!filler.errorString().isEmpty());
        // The receipt goes no further: nothing is written and no document appears.
        QVERIFY(!filler.WriteBody(1));
        QVERIFY(!filler.EndDocument());
        // out.rtf is checked after every case, so no case may create it.
        QVERIFY(!QFileInfo::exists(dest));
    }
}

// Numbered names are tried from 0 upward, and an existing file is skipped rather than overwritten.
void ReceiptRtfTest::chooseOutputName()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString base = dir.filePath(QStringLiteral("Chitanta"));
    TRTFReplace filler;

    QVERIFY(filler.ChooseOutputName(base));
    QCOMPARE(filler.RTFDest(), base + QStringLiteral("0.rtf"));
    // A receipt written before is never replaced while a name is free: it may still be open.
    QVERIFY(writeFile(base + QStringLiteral("0.rtf"), "first"));
    QVERIFY(filler.ChooseOutputName(base));
    QCOMPARE(filler.RTFDest(), base + QStringLiteral("1.rtf"));
    QCOMPARE(readAll(base + QStringLiteral("0.rtf")), QStringLiteral("first"));

    // None of the names can be used (each a folder holding a file): the previous name stays.
    for (int n = 0; n <= kLastDocumentNumber; ++n) {
        const QString blocked = base + QString::number(n) + QStringLiteral(".rtf");
        QFile::remove(blocked);
        QVERIFY(QDir().mkpath(blocked));
        QVERIFY(writeFile(blocked + QStringLiteral("/keep"), "x"));
    }
    QVERIFY(!filler.ChooseOutputName(base));
    // A failed choice keeps the previous destination.
    QCOMPARE(filler.RTFDest(), base + QStringLiteral("1.rtf"));
    QVERIFY(!filler.errorString().isEmpty());
}

// With every name taken, the document written longest ago makes room, unless a program holds it
// open; the others are left as they are.
void ReceiptRtfTest::documentNameReusesOnlyTheOldest()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // Starting a day back keeps every set time in the past.
    const QDateTime start = QDateTime::currentDateTime().addDays(-1);
    const auto path = [&](int n) { return dir.filePath(QStringLiteral("Chitanta%1.rtf").arg(n)); };
    for (int n = 0; n <= kLastDocumentNumber; ++n) {
        QVERIFY(writeFile(path(n), "receipt"));
        // Written in a shuffled order: 7 first, then 3, then the rest by number.
        const int order = n == 7 ? -2 : n == 3 ? -1 : n;
        QFile file(path(n));
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.setFileTime(start.addSecs(order), QFileDevice::FileModificationTime));
    }
    // The office suite holds the oldest open: its lock file stands beside it.
    QVERIFY(writeFile(dir.filePath(QStringLiteral(".~lock.Chitanta7.rtf#")), "lock"));

    // 7 is held open, so the helper removes the next oldest, 3, and returns its path for reuse.
    QCOMPARE(NextDocumentName(dir.path(), QStringLiteral("Chitanta"), QStringLiteral(".rtf")),
             path(3));
    QVERIFY(!QFileInfo::exists(path(3)));
    QVERIFY(QFileInfo::exists(path(7)));
    // kLastDocumentNumber + 1 files were written and exactly one was removed.
    QCOMPARE(QDir(dir.path()).entryList({QStringLiteral("Chitanta*.rtf")}, QDir::Files).size(),
             kLastDocumentNumber);
}

// Loads the real receipt model and checks its placeholders, the text of each filled receipt and
// its layout.
void ReceiptRtfTest::shippedTemplate()
{
    const QByteArray model = ::shippedTemplate();
    TRTFReplace filler;
    QVERIFY2(filler.setTemplate(model), qPrintable(filler.errorString()));

    // Every placeholder stands whole on one line of the body, once per receipt.
    const QByteArray body = filler.body(1);
    const auto values = receiptValues();
    for (const auto &[key, value] : values) {
        // Uppercasing finds placeholders written in any case.
        const QByteArray upperBody = body.toUpper();
        // The name stands twice per receipt: in capitals and as typed.
        const int expected = key == QStringLiteral("[NUME]") ? 4 : 2;
        QVERIFY2(upperBody.count(key.toLatin1()) == expected, qPrintable(key));
    }

    for (const auto &[key, value] : values)
        filler.AddReplacement(key, value);
    const PlainText text = plainText(filled(filler));
    QVERIFY(text.balanced);
    // No '[' left means every placeholder was replaced.
    QVERIFY2(!text.text.contains(u'['), qPrintable(text.text));
    for (const auto &[key, value] : values) {
        if (key == QStringLiteral("[NUME]"))
            continue;
        // At least two, because a value may also appear inside another, as BIHOR does in the
        // address.
        QVERIFY2(text.text.count(value) >= 2, qPrintable(key));
    }
    // "Contribuabil" takes the name in capitals, "Platitor" as typed.
    QCOMPARE(text.text.count(QStringLiteral("Contribuabil: POPESCU ŞTEFAN")), 2);
    QCOMPARE(text.text.count(QStringLiteral("Platitor: Popescu Ştefan")), 2);
    for (const char *heading :
         {"JUDETUL", "PRIMARIA", "CHITANTA", "PENTRU CREANTE ALE BUGETELOR LOCALE",
          "NR.DE ROL NOMINAL UNIC", "Cod numeric personal", "DENUMIREA CREANTEI BUGETULUI LOCAL",
          "Curente", "Restante", "Majorari", "DATA INCASARII :"})
        QVERIFY2(text.text.count(QString::fromLatin1(heading)) >= 2, heading);
    QCOMPARE(text.text.count(QStringLiteral("Seria BH nr. 58")), 2);
    QCOMPARE(text.text.count(QStringLiteral("Cod fiscal: RO 4305857")), 2);
    QCOMPARE(text.text.count(QStringLiteral("Suma in litere: una mie saizeci lei")), 2);
    // The signature lines of the cashier and of the payer, on each receipt.
    QCOMPARE(text.text.count(QStringLiteral("Casier: ......")), 2);
    QCOMPARE(text.text.count(QStringLiteral("Platitor: ......")), 2);
    // Two receipts on one page, a dashed line between them, a picture in each head.
    QVERIFY(!body.contains("\\page"));
    QVERIFY(text.text.contains(QStringLiteral("- - - - - - - - - -")));
    QCOMPARE(body.count("\\pngblip"), 2);
}

// No application object is created, as these tests need no event loop or widgets.
QTEST_APPLESS_MAIN(ReceiptRtfTest)
#include "receipt_rtf_test.moc"
