// A CSV file from outside (a council's old register saved from a spreadsheet): read as the
// contract import reads it. Whatever reads must read again, record for record, once written
// back with every field quoted.
#include "fuzz_support.h"

#include "formats/csv/csv_file.h"

namespace {

QByteArray quotedAgain(const CsvFile &file)
{
    QString text;
    for (const QStringList &record : file.records) {
        QStringList fields;
        for (QString field : record)
            fields.append(QLatin1Char('"') +
                          field.replace(QLatin1Char('"'), QStringLiteral("\"\"")) +
                          QLatin1Char('"'));
        text += fields.join(file.separator) + QLatin1Char('\n');
    }
    return text.toUtf8();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QString error;
    const std::optional<CsvFile> file = ReadCsv(fuzzBytes(data, size), &error);
    if (!file) {
        if (error.isEmpty())
            fuzzFailure("a refused file without a reason");
        return 0;
    }
    for (const QStringList &record : file->records)
        if (record.isEmpty())
            fuzzFailure("a record without a field");

    const std::optional<CsvFile> again = ReadCsv(quotedAgain(*file), &error);
    if (!again)
        fuzzFailure("fields written back with quotes are refused");
    if (again->records != file->records || again->separator != file->separator)
        fuzzFailure("fields written back with quotes read differently");
    return 0;
}
