// Writes the shipped report templates into the folder given as the only argument.
#include "report_templates.h"

#include <QDir>
#include <QSaveFile>
#include <cstdio>

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_templates <output folder>\n");
        // A wrong argument count exits with 2; every other failure below exits with 1.
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    if (!out.mkpath(QStringLiteral(".")))
        return 1;
    // All four builders are filled in here, before any file is written. The loop stops at the
    // first failure, and files written before it stay.
    const std::pair<const char *, XlsBuilder> templates[] = {
        {"FisaCalcul.xls", FisaCalculTemplate()},
        {"Incas.xls", IncasTemplate()},
        {"Datorii.xls", DatoriiTemplate()},
        {"Vechime.xls", VechimeTemplate()},
    };
    for (const auto &[name, builder] : templates) {
        QString error;
        const QByteArray bytes = builder.toBytes(&error);
        // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
        // template leaves any older file of that name in place.
        QSaveFile file(out.filePath(QString::fromLatin1(name)));
        // An empty byte array counts as a build failure, and its message then comes from toBytes
        // rather than from the file.
        if (bytes.isEmpty() || !file.open(QIODevice::WriteOnly) ||
            file.write(bytes) != bytes.size() || !file.commit()) {
            std::fprintf(stderr, "make_templates: %s: %s\n", name,
                         qPrintable(bytes.isEmpty() ? error : file.errorString()));
            return 1;
        }
    }
    return 0;
}
