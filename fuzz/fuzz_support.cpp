/*
 * Sets up a private scratch environment for the fuzz targets and gives them helpers to write into
 * it. LLVMFuzzerInitialize runs once per process, before any input. It makes the temporary folder,
 * points the home, XDG and temp variables at subfolders of it, and starts a QCoreApplication. The
 * scratch helpers all build their paths from scratchFolder. Any broken expectation goes through
 * fuzzFailure.
 */
#include "fuzz_support.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

std::unique_ptr<QTemporaryDir> &scratchDir()
{
    // Stays empty until LLVMFuzzerInitialize fills it. Its destruction at exit removes the folder.
    static std::unique_ptr<QTemporaryDir> dir;
    return dir;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    auto &dir = scratchDir();
    dir =
        std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/tarvelo-fuzz-XXXXXX"));
    if (!dir->isValid())
        fuzzFailure("no scratch folder");
    for (const char *variable : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME",
                                 "XDG_RUNTIME_DIR", "HOME", "TMPDIR"}) {
        const QString folder = dir->path() + QLatin1Char('/') + QString::fromLatin1(variable);
        QDir().mkpath(folder);
        qputenv(variable, QFile::encodeName(folder));
    }
    // Lives until exit: some code under test asks the application for its folder or name.
    static QCoreApplication app(*argc, *argv);
    return 0;
}

const QString &scratchFolder()
{
    // Fixed at the first call. A call made before initialization would keep the empty path for the
    // rest of the process.
    static const QString path = scratchDir() ? scratchDir()->path() : QString();
    return path;
}

QString writeScratchFile(const QString &name, const QByteArray &bytes)
{
    const QString path = scratchFolder() + QLatin1Char('/') + name;
    QFile file(path);
    // A short write counts as a failure, just like a failed open.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        fuzzFailure("cannot write into the scratch folder");
    return path;
}

QString freshScratchFolder(const QString &name)
{
    const QString path = scratchFolder() + QLatin1Char('/') + name;
    // Drops whatever the previous input left there.
    QDir(path).removeRecursively();
    if (!QDir().mkpath(path))
        fuzzFailure("cannot make a folder in the scratch folder");
    return path;
}

void fuzzFailure(const char *what)
{
    std::fprintf(stderr, "fuzz target: %s\n", what);
    // An abort is what libFuzzer reports as a crash, and it keeps the input that caused it.
    std::abort();
}
