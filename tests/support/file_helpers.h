#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QTest>

// Whole-file reads and writes for fixtures; a write makes the file's folder first, and one
// that fails fails the running test.
inline QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(path));
    QCOMPARE(file.write(bytes), bytes.size());
}

// Whether two paths spell the same file: Windows compares names without regard to case, so a
// file looked up there under another case keeps the spelling it has on the disk.
inline bool SamePath(const QString &a, const QString &b)
{
#ifdef Q_OS_WIN
    return a.compare(b, Qt::CaseInsensitive) == 0;
#else
    return a == b;
#endif
}

// A reader nobody here wrote (Python's csv, zlib, dbfread) checks what we write where it is
// installed; Windows has none, and the Linux run of the same test checks the format.
#define SKIP_WITHOUT_PYTHON()                                                                      \
    do {                                                                                           \
        if (QStandardPaths::findExecutable(QStringLiteral("python3")).isEmpty())                   \
            QSKIP("python3 is not installed on this system");                                      \
    } while (false)

// A process that we killed ended as killed: Windows' TerminateProcess leaves an ordinary exit
// with the code Qt gives it, where elsewhere the process died of a signal.
inline bool EndedKilled(const QProcess &process)
{
#ifdef Q_OS_WIN
    return process.exitStatus() == QProcess::CrashExit || process.exitCode() == 0xf291;
#else
    return process.exitStatus() == QProcess::CrashExit;
#endif
}

// A folder's files by name with their bytes, to compare a folder before and after.
using Files = QMap<QString, QByteArray>;

inline void writeFiles(const QString &folder, const Files &files)
{
    for (auto it = files.begin(); it != files.end(); ++it)
        writeFile(QDir(folder).filePath(it.key()), it.value());
}

// Every file of a folder with its bytes; a missing folder reads as empty.
inline Files filesOf(const QString &folder)
{
    Files files;
    for (const QString &name : QDir(folder).entryList(QDir::Files | QDir::Hidden))
        files.insert(name, readFile(QDir(folder).filePath(name)));
    return files;
}
