#pragma once

#include "platform/safe_file.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include <memory>

// Fills an RTF template: the template's header once, then its body once per copy with every
// placeholder replaced, then the closing brace. The work is done over bytes (setTemplate,
// header, body); the file operations BeginDocument, WriteBody and EndDocument write those
// bytes to RTFDest, written aside and put in place by EndDocument, so that a receipt that could
// not be written whole (a full disk) leaves no half document and no older one lost. Opening the
// finished document is left to the window that asked for it.
//
// Values typed by a user are escaped so that they can only ever become text: braces turn into
// parentheses, a backslash is written as "\\", control characters become blanks, and every
// character outside ASCII is written as "{\uc1\uN\'xx}", Unicode with its Windows-1250 byte
// (or "?") for readers that know no Unicode, so it prints right whatever code page the
// template declares.
class TRTFReplace
{
public:
    // Takes the template's bytes. Refuses (false, errorString) bytes that are not RTF, that have
    // no "\pard" in the document's own group, or whose outer group never closes.
    [[nodiscard]] bool setTemplate(const QByteArray &rtf);
    bool hasTemplate() const { return m_hasTemplate; }

    // Everything before the body's first "\pard": fonts, colours, page set-up.
    QByteArray header() const;
    // The body `copies` times, from the second copy on after a "\page" line, with the
    // replacements added so far. Empty without a template or for fewer than one copy.
    QByteArray body(int copies) const;
    // The document's closing brace on a line of its own.
    static QByteArray documentEnd();

    // Placeholders are matched without regard to case. An occurrence longer than four
    // characters written without lower-case letters gets the value in capitals; an empty
    // value prints as ten dots. Inserted values are never searched again for placeholders.
    void AddReplacement(const QString &key, const QString &value);
    void clearReplacements();

    // The value as it goes into the document (see the class comment).
    static QByteArray escapeValue(const QString &value);

    QString RTFSursa() const { return m_source; }
    void setRTFSursa(const QString &path) { m_source = path; }
    QString RTFDest() const { return m_dest; }
    void setRTFDest(const QString &path) { m_dest = path; }

    // Takes NextDocumentName of base + n + ".rtf" (the folder and file name `base` gives), so a
    // document still open elsewhere is never written over. On failure RTFDest keeps its
    // previous value.
    [[nodiscard]] bool ChooseOutputName(const QString &base);
    // Reads RTFSursa and begins the document that replaces RTFDest with its header; clears the
    // replacements.
    [[nodiscard]] bool BeginDocument();
    // Appends the body to the document and clears the replacements.
    [[nodiscard]] bool WriteBody(int copies);
    // Appends the closing brace, puts the document in place at RTFDest and clears the
    // replacements.
    [[nodiscard]] bool EndDocument();

    QString errorString() const { return m_error; }

private:
    struct Replacement
    {
        QByteArray key;
        QByteArray asTyped;
        QByteArray capitals;
    };

    QByteArray replaceInLine(const QByteArray &line) const;
    bool fail(const QString &error);
    [[nodiscard]] bool appendToDestination(const QByteArray &bytes);
    bool failWriting();

    bool m_hasTemplate = false;
    bool m_documentBegun = false;
    QByteArray m_header;
    QList<QByteArray> m_bodyLines;
    QList<Replacement> m_replacements;
    QString m_source;
    QString m_dest;
    QString m_error;
    std::unique_ptr<SafeFile> m_out; // the document being written, between Begin and End
};

// Fills `templatePath` into `destination`. Returns an empty text, or what went wrong (the
// destination is then removed).
[[nodiscard]] QString FillReceipt(const QString &templatePath, const QString &destination,
                                  const QList<QPair<QString, QString>> &replacements);
