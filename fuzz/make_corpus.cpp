// Writes the seed corpora of the fuzz targets: small files made by the program's own writers
// (tables, settings files, archives, report templates, the receipt's placeholders), and
// server replies in the form the servers send. Usage: fuzz_make_corpus <corpus folder>.
#include "formats/archive/archive.h"
#include "formats/ini/ini_file.h"
#include "payments/receipt.h"
#include "report_templates.h"
#include "storage/tables.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>

namespace {

// Set in main before any put.
QDir g_out;

void put(const QString &target, const QString &name, const QByteArray &bytes)
{
    const QDir folder(g_out.filePath(target));
    QFile file(folder.filePath(name));
    // Makes the target's subfolder on demand. Any failure ends the program with exit code 1.
    if (!folder.mkpath(QStringLiteral(".")) || !file.open(QIODevice::WriteOnly) ||
        file.write(bytes) != bytes.size()) {
        std::fprintf(stderr, "fuzz_make_corpus: cannot write %s\n", qPrintable(file.fileName()));
        std::exit(1);
    }
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    // A file that cannot be read gives an empty array, which put then writes as an empty seed.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString makeContracts(const QString &folder)
{
    const auto table = Table<Contract>::inFile(folder + QStringLiteral("/Contract.DBF"));
    table.create();
    Contract first;
    first.IDCON = 1;
    first.NRCON = 14;
    first.DATACON = DayNumber(45000);
    first.NRRATE = 5;
    first.NUME = QStringLiteral("Popescu Ion");
    first.CNP = QStringLiteral("1800101123456");
    first.LOC = QStringLiteral("Sânmartin");
    first.SUPRAFT = 120.5;
    first.RATA = Amount(1500);
    // A copy of the first row that differs only in its id and name.
    Contract second = first;
    second.IDCON = 2;
    second.NUME = QStringLiteral("Ionescu Maria");
    // The second row is inserted and then removed, so the seed is a table that has been through a
    // removal as well as inserts.
    table.insert({first, second});
    table.remove([](const Contract &row) { return row.IDCON == 2; });
    return table.path();
}

QString makeRates(const QString &folder)
{
    const auto table = Table<PenaltyRate>::inFile(folder + QStringLiteral("/PenalIst.DBF"));
    table.create();
    table.insert(
        {PenaltyRate{1, DayNumber(36526), 0.15, 5}, PenaltyRate{2, DayNumber(43000), 0.02, 0.6}});
    return table.path();
}

QString makeLog(const QString &folder)
{
    const auto table = Table<LogEntry>::inFile(folder + QStringLiteral("/Log.DBF"));
    table.create();
    table.insert(LogEntry{1, QDate(2026, 12, 16), QStringLiteral("10:15:00"),
                          QStringLiteral("Pornire program"), QStringLiteral("PC1/ana")});
    return table.path();
}

QString makeSettings(const QString &folder)
{
    const QString path = folder + QStringLiteral("/TVLO.set");
    const IniFile file(path);
    // Writes keys in two sections, the same ones fuzz_settings_file reads.
    file.write(QStringLiteral("CONST"), QStringLiteral("LOCALITATE"), QStringLiteral("Sânmartin"));
    file.write(QStringLiteral("CONST"), QStringLiteral("EDITAT_CHITANTA"), QStringLiteral("DA"));
    file.write(QStringLiteral("Contoare"), QStringLiteral("IDCON"), QStringLiteral("42"));
    file.write(QStringLiteral("Contoare"), QStringLiteral("IDCHIT"), QStringLiteral("7"));
    return path;
}

QByteArray receiptTemplate()
{
    ReceiptData data;
    // One empty installment line makes ReceiptReplacements give the per-line keys as well.
    data.lines = {ReceiptLine{}};
    QByteArray rtf = "{\\rtf1\\ansi\\ansicpg1250\\deff0{\\fonttbl{\\f0\\fswiss Arial;}}\r\n"
                     "{\\colortbl;\\red0\\green0\\blue0;}\r\n\\paperw11906\\paperh16838\r\n"
                     "\\pard\\plain\\f0\\fs20 CHITANTA\\par\r\n";
    for (const auto &[key, value] : ReceiptReplacements(data))
        rtf += "\\pard " + key.toLatin1() + " {\\b " + key.toLower().toLatin1() + "}\\par\r\n";
    return rtf + "}\r\n";
}

} // namespace

int main(int argc, char **argv)
{
    // Created first, before any table or settings code runs.
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_make_corpus <corpus folder>\n");
        return 2;
    }
    g_out = QDir(QString::fromLocal8Bit(argv[1]));
    // Files are built in this temporary folder and copied out under chosen names; the folder is
    // removed when main returns.
    QTemporaryDir work;
    if (!work.isValid())
        return 1;

    try {
        const QString contracts = makeContracts(work.path());
        const QString settings = makeSettings(work.path());
        put(QStringLiteral("fuzz_dbf_table"), QStringLiteral("contract.dbf"), readFile(contracts));
        put(QStringLiteral("fuzz_dbf_table"), QStringLiteral("penalist.dbf"),
            readFile(makeRates(work.path())));
        put(QStringLiteral("fuzz_dbf_table"), QStringLiteral("log.dbf"),
            readFile(makeLog(work.path())));
        put(QStringLiteral("fuzz_settings_file"), QStringLiteral("tvlo.set"), readFile(settings));

        const QString archive = work.path() + QStringLiteral("/Salvare.tvl");
        // The archive holds the contract table and settings file made above, so it must be built
        // after them.
        if (const QString error = CompressFiles(archive, {contracts, settings}); !error.isEmpty()) {
            std::fprintf(stderr, "fuzz_make_corpus: %s\n", qPrintable(error));
            return 1;
        }
        put(QStringLiteral("fuzz_archive"), QStringLiteral("two_members.tvl"), readFile(archive));
    } catch (const StorageError &error) {
        std::fprintf(stderr, "fuzz_make_corpus: %s\n", error.what());
        return 1;
    }

    for (const auto &[name, builder] :
         {std::pair{"incas.xls", IncasTemplate()}, std::pair{"datorii.xls", DatoriiTemplate()}}) {
        QString error;
        const QByteArray bytes = builder.toBytes(&error);
        // An empty result means the builder failed and left its reason in `error`.
        if (bytes.isEmpty()) {
            std::fprintf(stderr, "fuzz_make_corpus: %s\n", qPrintable(error));
            return 1;
        }
        put(QStringLiteral("fuzz_xls_template"), QString::fromLatin1(name), bytes);
    }

    put(QStringLiteral("fuzz_rtf_receipt"), QStringLiteral("receipt.rtf"), receiptTemplate());

    // Section 56 is the one fuzz_update_list reads. It follows another section and lists three
    // versions, each with a change line starting with "//".
    put(QStringLiteral("fuzz_update_list"), QStringLiteral("three_versions.txt"),
        "[55]\r\nVER=3.0000\r\nFILE=http://server/UpAlt.exe\r\n"
        "[56]\r\nVER=1.0008\r\n//Listele se deschid mai repede\r\nFILE=demo/UpTarvelo.exe\r\n"
        "SIZE=2048\r\nVER=1.0007\r\n//Chitanta noua\r\nVER=1.0006\r\n//Prima versiune\r\n");
    // Line feeds only, and a key with spaces around it.
    put(QStringLiteral("fuzz_update_list"), QStringLiteral("settings.txt"),
        "[56]\nVER=1.0006\nadresaweb = http://server:8080 \n");

    // One answer of each of two shapes, so both outcomes of AnswerDelivered have a seed.
    put(QStringLiteral("fuzz_suggestion_answer"), QStringLiteral("delivered.txt"),
        "<html><body>\r\nSUC\r\nCES\r\n</body></html>\r\n");
    put(QStringLiteral("fuzz_suggestion_answer"), QStringLiteral("refused.txt"), "EROARE\n");

    // Starts with a byte-order mark and uses commas. It has a quoted field with a comma, doubled
    // quotes, a newline inside quotes and an empty last field.
    put(QStringLiteral("fuzz_csv_file"), QStringLiteral("contracts.csv"),
        "\xEF\xBB\xBFNRCON,DATACON,NUME,CNP,ADRESA,RATA,NRRATE,OBS\r\n"
        "101,15.01.2024,POPESCU ION,1800101221144,\"STR. MARE, NR. 1\",1000,3,\r\n"
        "102,20.01.2024,IONESCU MARIA,2850312123459,STR. MICA 2,500,2,\"zice \"\"da\"\"\nsi "
        "pleaca\"\r\n");
    // Semicolons as separators, a quoted semicolon, a decimal comma, a blank line and a record of
    // empty fields.
    put(QStringLiteral("fuzz_csv_file"), QStringLiteral("semicolons.csv"),
        "Nr;Nume titular;Suprafata\n7;\"POP; ANA\";120,5\n\n;;\n");
    return 0;
}
