// A settings file from outside (GMT.dII, TVLO.set in a shared folder): read, written back
// with one key changed, and read again.
#include "fuzz_support.h"

#include "core/storage_error.h"
#include "formats/ini/ini_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString path = writeScratchFile(QStringLiteral("TVLO.set"), fuzzBytes(data, size));
    const IniFile file(path);
    try {
        // Includes an empty section and key. Reads may only fail with a StorageError, which the
        // catch below absorbs.
        for (const auto &[section, key] :
             {std::pair{"CONST", "LOCALITATE"}, std::pair{"Contoare", "IDCON"},
              std::pair{"Tarvelo", "CALESALVARI"}, std::pair{"", ""}})
            (void)file.read(QString::fromLatin1(section), QString::fromLatin1(key));
        const QString value = QStringLiteral("Valoare noua");
        file.write(QStringLiteral("CONST"), QStringLiteral("LOCALITATE"), value);
        // The read uses a different letter case from the write, so the check requires a case-blind
        // lookup.
        if (file.read(QStringLiteral("const"), QStringLiteral("localitate")) != value)
            fuzzFailure("a value written is not read back");
        file.update(QStringLiteral("Contoare"), QStringLiteral("IDCON"),
                    [](const std::optional<QString> &old) {
                        // A missing or non-numeric value counts as 0 and becomes "1"; "41" becomes
                        // "42".
                        return QString::number(old.value_or(QString()).toLongLong() + 1);
                    });
    } catch (const StorageError &) {
    }
    return 0;
}
