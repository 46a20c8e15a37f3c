#pragma once

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>

// What every fuzz target shares: a QCoreApplication, and one scratch folder per process under
// the system's temporary folder, removed at a normal exit. Before anything runs, the user's
// data, configuration and cache folders are pointed into the scratch folder, so that nothing
// the code under test writes can land outside it.

// The scratch folder; created by LLVMFuzzerInitialize.
const QString &scratchFolder();

// Writes `bytes` to `name` in the scratch folder, replacing what was there, and returns the
// full path.
QString writeScratchFile(const QString &name, const QByteArray &bytes);

// Removes and recreates a sub-folder of the scratch folder; returns its full path.
QString freshScratchFolder(const QString &name);

inline QByteArray fuzzBytes(const uint8_t *data, size_t size)
{
    return QByteArray(reinterpret_cast<const char *>(data), qsizetype(size));
}

// Stops the process as libFuzzer reports a crash, when a promise the code makes is broken.
[[noreturn]] void fuzzFailure(const char *what);
