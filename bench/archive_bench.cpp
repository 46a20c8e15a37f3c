// Times saving and restoring a data directory through the backup archive, side by side with
// gzip -9 and gzip -d over the same files, in one run on this machine.
// Usage: archive_bench [runs] [megabytes] [--data=<dataDir>]
// The data are the large council: --data=<dir>, else TARVELO_BENCH_DATA, else large-council
// beside the program, generated there by generate_council when it holds no Rate table. Given
// a size in megabytes, a synthetic directory of that size is made instead.

#include "formats/archive/archive.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cstdio>

#ifdef Q_OS_UNIX
#include <sys/resource.h>
#endif

namespace {

// One synthetic table: its file name, the fraction of the requested size it takes, and the length
// of each record. The shares in kTables add up to 1.0.
struct TableShape
{
    const char *name;
    double share; // of the whole size
    int recordLength;
};

// Shaped like the large council's tables: many payment and installment rows, fewer contracts.
constexpr TableShape kTables[] = {
    {"Contract.dbf", 0.12, 420}, {"Rate.dbf", 0.40, 96}, {"Chitante.dbf", 0.28, 120},
    {"UndoRate.dbf", 0.14, 96},  {"Log.dbf", 0.05, 140}, {"PenalIst.dbf", 0.005, 40},
    {"Inflatie.dbf", 0.005, 30},
};

// record() picks with bounded(8) and bounded(5), so these two lists must keep eight and five
// entries.
const char *const kNames[] = {"POPESCU ION",     "IONESCU MARIA",       "SC AGROTERRA SRL",
                              "VASILE GHEORGHE", "CONSTANTIN ELENA",    "II MUNTEANU DAN",
                              "SC PRESTCOM SA",  "DUMITRESCU ALEXANDRU"};
const char *const kStreets[] = {"STR. PRINCIPALA", "STR. LIBERTATII", "STR. MORII",
                                "CALEA NATIONALA", "STR. SCOLII"};

QByteArray record(QRandomGenerator &random, int index, int length)
{
    // Each row starts with one space byte, then gets random fields until it reaches `length`. The
    // last field is cut, so for length 40 the row is " " plus a 30-character name (31 bytes), then
    // a 10-digit number (41 bytes), truncated to 40.
    QByteArray row = " ";
    while (row.size() < length) {
        // Six outcomes: case 5 falls to default, a six-digit amount with ".00".
        switch (random.bounded(6)) {
        case 0:
            row += QByteArray::number(index).rightJustified(8, ' ');
            break;
        case 1:
            row += QByteArray(kNames[random.bounded(8)]).leftJustified(30, ' ');
            break;
        case 2:
            row += QByteArray(kStreets[random.bounded(5)]).leftJustified(25, ' ');
            break;
        case 3:
            row += QByteArray::number(44000 + random.bounded(3000)).rightJustified(6, ' ');
            break;
        case 4:
            row += QByteArray::number(random.bounded(250000)).rightJustified(10, ' ');
            break;
        default:
            row += QByteArray::number(random.bounded(10000)).rightJustified(6, ' ') + ".00";
        }
    }
    row.truncate(length);
    return row;
}

QStringList makeDataDirectory(const QString &dir, qint64 totalBytes)
{
    // A fixed seed makes the same bytes for the same size on every invocation, so archive sizes
    // can be compared from run to run.
    QRandomGenerator random(2026);
    for (const TableShape &table : kTables) {
        QFile file(dir + "/" + table.name);
        if (!file.open(QIODevice::WriteOnly))
            qFatal("cannot write %s", table.name);
        // A 32-byte header opens each table: four fixed bytes, then 28 zeros.
        file.write(QByteArray("\x03\x7A\x0C\x10", 4) + QByteArray(28, '\0'));
        // For 64 MB, Rate.dbf gets 67108864 × 0.40 = 26843545 bytes, divided by 96 = 279620
        // records.
        const qint64 records = qint64(totalBytes * table.share) / table.recordLength;
        QByteArray chunk;
        for (qint64 i = 0; i < records; ++i) {
            chunk += record(random, int(i), table.recordLength);
            // Flushing after each megabyte keeps memory bounded whatever size is asked for.
            if (chunk.size() > (1 << 20)) {
                file.write(chunk);
                chunk.clear();
            }
        }
        file.write(chunk + "\x1A");
    }
    QFile settings(dir + "/TVLO.set");
    if (settings.open(QIODevice::WriteOnly))
        settings.write("[CONTOR]\r\nIDCON=81234\r\nIDPLATA=402311\r\n");
    // The files timed are the ones IncarcaFisiere lists for the directory, TVLO.set included if it
    // lists it, not kTables itself.
    return IncarcaFisiere(dir);
}

double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    const qsizetype n = values.size();
    // For five runs this picks index 2. For {1, 2, 3, 4} it gives (2 + 3) / 2 = 2.5. main makes
    // runs at least 1, so the list is never empty here.
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

bool runGzip(const QStringList &args, const QString &in, const QString &out)
{
    QProcess gzip;
    // gzip reads the whole file on standard input and writes to `out`, as the shell redirections
    // "< in > out" would.
    gzip.setStandardInputFile(in);
    gzip.setStandardOutputFile(out);
    gzip.start(QStringLiteral("gzip"), args);
    // False when gzip could not start, crashed or exited non-zero. -1 waits with no time limit.
    return gzip.waitForFinished(-1) && gzip.exitStatus() == QProcess::NormalExit &&
           gzip.exitCode() == 0;
}

qint64 sizeOfFiles(const QString &dir)
{
    qint64 total = 0;
    // Only regular files directly in `dir` count; subdirectories are not entered.
    for (const QFileInfo &info : QDir(dir).entryInfoList(QDir::Files))
        total += info.size();
    return total;
}

// Processor time of this process or of its finished children. Beside the wall time it shows
// how much work each side did, which other load on the machine does not change much.
double cpuSeconds(bool children)
{
#ifdef Q_OS_UNIX
    // Zeroed, so a failed getrusage reads as 0 s. RUSAGE_CHILDREN covers only children already
    // waited for; that is why it is read before and after each whole gzip loop.
    rusage usage{};
    getrusage(children ? RUSAGE_CHILDREN : RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
#else
    Q_UNUSED(children);
    return 0;
#endif
}

// Other work on the machine skews every figure; the load average is printed beside each run.
QByteArray loadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    // The first field of /proc/loadavg is the one-minute average; "?" where that file cannot be
    // opened.
    return file.open(QIODevice::ReadOnly) ? file.readAll().split(' ').value(0) : "?";
}

// Where the large council is looked for, as the other benchmarks look for it.
QString councilDirectory(QStringList &args)
{
    for (qsizetype i = 0; i < args.size(); ++i) {
        if (args[i].startsWith("--data=")) {
            // Skips the seven characters of "--data=". The argument is removed so that runs and
            // megabytes are the first two positional arguments left.
            const QString dir = args[i].mid(7);
            args.removeAt(i);
            return dir;
        }
    }
    const QString fromEnvironment = qEnvironmentVariable("TARVELO_BENCH_DATA");
    if (!fromEnvironment.isEmpty())
        return fromEnvironment;
    return QCoreApplication::applicationDirPath() + "/large-council";
}

bool hasRateTable(const QString &dir)
{
    // File names are compared without case, so RATE.DBF counts too.
    for (const QString &path : IncarcaFisiere(dir)) {
        if (QFileInfo(path).fileName().compare("Rate.dbf", Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// The council of 20,000 contracts, made by the generator built beside this program.
void ensureCouncil(const QString &dir)
{
    // A council already generated is reused, so only the first invocation pays for the generator.
    if (hasRateTable(dir))
        return;
    QDir().mkpath(dir);
    QProcess generator;
    // The generator's output goes straight to this console.
    generator.setProcessChannelMode(QProcess::ForwardedChannels);
    generator.start(QCoreApplication::applicationDirPath() + "/generate_council", {dir, "20000"});
    // It is fatal unless the generator ended normally with code 0 and a Rate table now exists.
    if (!generator.waitForFinished(-1) || generator.exitStatus() != QProcess::NormalExit ||
        generator.exitCode() != 0 || !hasRateTable(dir))
        qFatal("could not generate the large council in %s", qPrintable(dir));
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    const QString council = councilDirectory(args);
    // "archive_bench 3 64" gives 3 runs over a 64 MB synthetic directory; with no arguments, 5
    // runs over the council.
    const int runs = args.size() > 0 ? std::max(1, args[0].toInt()) : 5;
    const qint64 megabytes = args.size() > 1 ? std::max(1, args[1].toInt()) : 0;

    QTemporaryDir work;
    QString data = work.filePath("Data");
    QStringList files;
    if (megabytes > 0) {
        QDir().mkpath(data);
        // Megabytes are binary: 64 << 20 = 67108864 bytes, printed below as 67.1 MB because that
        // line divides by 1e6.
        files = makeDataDirectory(data, megabytes << 20);
    } else {
        ensureCouncil(council);
        data = council;
        // The council is read where it lies; only the outputs go into the temporary directory.
        files = IncarcaFisiere(data);
    }
    const qint64 dataBytes = sizeOfFiles(data);
    std::printf("data: %s, %lld files, %.1f MB; %d runs; %d processor threads\n",
                megabytes > 0 ? "synthetic" : qPrintable(QDir::toNativeSeparators(data)),
                static_cast<long long>(files.size()), dataBytes / 1e6, runs,
                QThread::idealThreadCount());

    // The archive's processor time is this process's own, its threads included. gzip's is its
    // children's, measured in the same way.
    QList<double> save, saveOneThread, restore, gzip9, gunzip, saveCpu, gzip9Cpu;
    qint64 archiveBytes = 0, gzipBytes = 0;
    for (int run = 0; run < runs; ++run) {
        // The same archive path every run: each save overwrites the last one, and archiveBytes
        // keeps the size from the last run.
        const QString archive = work.filePath("copie.tvl");
        const QString out = work.filePath("out%1").arg(run);
        QElapsedTimer timer;

        double cpu = cpuSeconds(false);
        timer.start();
        if (const QString error = CompressFiles(archive, files); !error.isEmpty())
            qFatal("save failed: %s", qPrintable(error));
        save << timer.nsecsElapsed() / 1e9;
        saveCpu << cpuSeconds(false) - cpu;
        archiveBytes = QFileInfo(archive).size();

        // The same save on one thread shows how much the second core gives on this machine.
        timer.start();
        ArchiveOptions oneThread;
        oneThread.threads = 1;
        // Written to a separate file so the restore below reads the archive from the save on all
        // threads.
        if (const QString error = CompressFiles(work.filePath("one.tvl"), files, oneThread);
            !error.isEmpty())
            qFatal("save failed: %s", qPrintable(error));
        saveOneThread << timer.nsecsElapsed() / 1e9;

        timer.start();
        if (const QString error = DecompressFiles(archive, out); !error.isEmpty())
            qFatal("restore failed: %s", qPrintable(error));
        restore << timer.nsecsElapsed() / 1e9;

        const QString gz = work.filePath("gz%1").arg(run);
        const QString plain = work.filePath("plain%1").arg(run);
        QDir().mkpath(gz);
        QDir().mkpath(plain);
        cpu = cpuSeconds(true);
        timer.start();
        // One gzip process per file, so starting each process is part of gzip's time, as it would
        // be when files are compressed one by one.
        for (const QString &file : files) {
            if (!runGzip({"-9", "-c"}, file, gz + "/" + QFileInfo(file).fileName() + ".gz"))
                qFatal("gzip -9 failed");
        }
        gzip9 << timer.nsecsElapsed() / 1e9;
        gzip9Cpu << cpuSeconds(true) - cpu;
        gzipBytes = sizeOfFiles(gz);

        timer.start();
        for (const QString &file : files) {
            const QString name = QFileInfo(file).fileName();
            // The names decompressed are the ones compressed above, so every .gz file is read
            // back.
            if (!runGzip({"-d", "-c"}, gz + "/" + name + ".gz", plain + "/" + name))
                qFatal("gzip -d failed");
        }
        gunzip << timer.nsecsElapsed() / 1e9;

        // Each run's outputs are dropped before the next run, so runs do not pile up in the
        // temporary directory.
        DelDir(out);
        DelDir(gz);
        DelDir(plain);
        std::printf("run %d: save %.3f s (one thread %.3f s), restore %.3f s, gzip -9 %.3f s, "
                    "gzip -d %.3f s, load %s\n",
                    run + 1, save.last(), saveOneThread.last(), restore.last(), gzip9.last(),
                    gunzip.last(), loadAverage().constData());
    }

    std::printf("\nmedian of %d runs over %.1f MB\n", runs, dataBytes / 1e6);
    std::printf("  save (CompressFiles)      %8.3f s   archive %.2f MB, processor %.3f s\n",
                median(save), archiveBytes / 1e6, median(saveCpu));
    std::printf("  save on one thread        %8.3f s\n", median(saveOneThread));
    std::printf("  gzip -9, file by file     %8.3f s   gzip files %.2f MB, processor %.3f s\n",
                median(gzip9), gzipBytes / 1e6, median(gzip9Cpu));
    std::printf("  restore (DecompressFiles) %8.3f s\n", median(restore));
    std::printf("  gzip -d, file by file     %8.3f s\n", median(gunzip));
    // Below 1 means the archive is faster: a 0.8 s save against 1.6 s of gzip -9 prints 0.50.
    std::printf("  save / gzip -9      = %.2f\n", median(save) / median(gzip9));
    std::printf("  restore / gzip -d   = %.2f\n", median(restore) / median(gunzip));
    return 0;
}
