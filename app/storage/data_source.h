#pragma once

#include <QString>

// Where the data live: a folder of dBase tables with TVLO.set beside them, or a PostgreSQL
// server. A server is named as libpq names one: a URI (postgresql://user@host/db?...) or a
// keyword string ("service=tarvelo", "host=srv dbname=tarvelo"). Everything that takes a data
// folder takes either.
//
// Which of the two a text names is decided once, where the text is read (a setting, the
// command line, a field of a window); from there on the layers ask the value, never the text.
class DataSource
{
public:
    // No data place yet (a folder with an empty path).
    DataSource() = default;

    // A folder or a server, as the text reads.
    static DataSource fromText(const QString &text);
    static DataSource folder(const QString &path);
    static DataSource server(const QString &connection);

    bool isServer() const { return m_server; }
    bool isFolder() const { return !m_server; }
    bool isEmpty() const { return m_text.isEmpty(); }

    // The folder's path; empty on a server.
    QString folderPath() const { return m_server ? QString() : m_text; }
    // The text libpq connects with; empty on a folder.
    QString connectionText() const { return m_server ? m_text : QString(); }
    // The folder's path or the connection text, as it is stored in the settings.
    const QString &text() const { return m_text; }
    // As it may be shown or logged: a server's user, host, port and database, never a
    // password given in it; a folder's path.
    const QString &displayName() const { return m_displayName; }

    friend bool operator==(const DataSource &a, const DataSource &b)
    {
        return a.m_server == b.m_server && a.m_text == b.m_text;
    }

private:
    DataSource(bool server, QString text);

    bool m_server = false;
    QString m_text;
    QString m_displayName;
};

// Whether a text names a server rather than a folder; for the places that read such a text.
bool IsServerSource(const QString &text);

// A server's connection text as it may be shown or logged (see DataSource::displayName).
QString ServerDisplayName(const QString &connection);
