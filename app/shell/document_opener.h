#pragma once

#include <QString>

#include <functional>

class QUrl;

// Shows a document the program produced (a report, a receipt, an exported grid, a template)
// with the desktop's program for its type. When the desktop has none or cannot start it, the
// user is told where the file was saved and may open its folder instead: a document must never
// seem to vanish. A plain value, so that it can stand wherever an opener function is taken.
class DocumentOpener
{
public:
    // Hands a file or folder to the desktop; false when it refused.
    using UrlOpener = std::function<bool(const QUrl &url)>;
    // Whether the desktop names a program for the file at a path.
    using HandlerCheck = std::function<bool(const QString &path)>;

    DocumentOpener();

    // Tests replace the desktop with doubles.
    void setUrlOpener(UrlOpener opener) { m_openUrl = std::move(opener); }
    void setHandlerCheck(HandlerCheck check) { m_hasHandler = std::move(check); }

    // True when the desktop took the document; otherwise the user was told where it is.
    bool open(const QString &path) const;
    bool operator()(const QString &path) const { return open(path); }

private:
    void tellWhereSaved(const QString &path) const;

    UrlOpener m_openUrl;
    HandlerCheck m_hasHandler;
};

// True when the desktop has a program for the file's type. On freedesktop systems the
// desktop's opener is started whatever the type and fails out of sight, so the associations it
// would read (mimeapps.list and the applications' declared types) are looked at here;
// elsewhere the system's own open call reports a missing association.
bool DesktopHasHandlerFor(const QString &path);

// The heading, text and folder-button caption of the box shown when a document could not be
// opened; the text names the whole path.
inline const QString kDocumentSavedHeading = QStringLiteral("Document salvat");
inline const QString kOpenFolderCaption = QStringLiteral("&Deschide folderul");
QString DocumentNotOpenedText(const QString &path);
