#pragma once

#include <QString>
#include <QUrl>

// The outcome codes of a fetch.
enum FetchOutcome {
    FetchStored = 0,    // the body was received and stored
    FetchNotStored = 1, // the address answered but the file could not be written
    FetchNoAnswer = 2,  // no connection, or the address did not answer as it should
};

// Fetches `address` (agent "Sugestii", system proxy, never from a cache) into the file at
// `path`, reading the body in blocks of 1024 bytes and letting window messages through
// between them. A file left by a fetch that did not end well is removed.
[[nodiscard]] int FetchToFile(const QUrl &address, const QString &path);
