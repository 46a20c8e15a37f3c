// A backup archive (.tvl) from outside: checked, then extracted into a folder of its own.
// Extraction must never leave a file outside that folder.
#include "fuzz_support.h"

#include "formats/archive/archive.h"

#include <QBuffer>
#include <QDir>
#include <QDirIterator>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = fuzzBytes(data, size);
    const QString outside = freshScratchFolder(QStringLiteral("outside"));
    const QString folder = outside + QStringLiteral("/extract");

    QBuffer checked;
    checked.setData(bytes);
    checked.open(QIODevice::ReadOnly);
    (void)CheckArchive(checked);

    const QString path = writeScratchFile(QStringLiteral("arhiva.tvl"), bytes);
    (void)DecompressFiles(path, folder);

    // Only the extraction folder itself may be in `outside`.
    QDirIterator entries(outside,
                         QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    while (entries.hasNext()) {
        if (entries.next() != folder)
            fuzzFailure("extraction wrote beside its folder");
    }
    return 0;
}
