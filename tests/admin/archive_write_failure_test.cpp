#include "admin/backup.h"
#include "core/clock.h"
#include "fail_device.h"
#include "file_helpers.h"
#include "formats/archive/archive.h"
#include "formats/dbf/dbf_header.h"
#include "scripted_feedback.h"
#include "startup/program_state.h"
#include "storage/tables.h"

#include <QBuffer>
#include <QDir>
#include <QTemporaryDir>
#include <QTest>

// Archives whose writing fails part of the way through, at several byte counts: the writer
// reports it, an archive of that name stays byte for byte as it was with nothing left beside
// it, and the backup tells the user in its "Salvare" box without losing the data it saved.

namespace {

const QString kWriteFailed = QStringLiteral("Nu pot scrie arhiva: ") + FailDevice::kErrorText;

// Where in the archive the write fails. The member is "Contract.dbf" (12 bytes of name), so its
// record starts with 4 + 12 + 4 bytes after the 4 of N.
enum class FailPoint { Start, InCount, InMemberHeader, InStream, LastByte, Nowhere };

qint64 failAfter(FailPoint point, qint64 total)
{
    switch (point) {
    case FailPoint::Start:
        return 0;
    case FailPoint::InCount:
        return 2;
    case FailPoint::InMemberHeader:
        return 4 + 4 + 6;
    case FailPoint::InStream:
        return total / 2;
    case FailPoint::LastByte:
        return total - 1;
    case FailPoint::Nowhere:
        break;
    }
    return total;
}

void addRows()
{
    QTest::addColumn<FailPoint>("point");
    QTest::newRow("nothing written") << FailPoint::Start;
    QTest::newRow("in the member count") << FailPoint::InCount;
    QTest::newRow("in a member's name") << FailPoint::InMemberHeader;
    QTest::newRow("in the middle of the data") << FailPoint::InStream;
    QTest::newRow("at the last byte") << FailPoint::LastByte;
}

QStringList entries(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                                  QDir::Name);
}

// Table-like rows: enough for a stream of several blocks.
QByteArray rows(int count)
{
    QByteArray bytes;
    for (int i = 0; i < count; ++i)
        bytes += " " + QByteArray::number(i * 7919 % 100003).rightJustified(10) + " POPESCU ION " +
                 QByteArray::number(i % 37).rightJustified(4);
    // As a table detached from its index has it, so the backup's copy archives these bytes.
    bytes[28] = '\0';
    return bytes;
}

// One thread and small blocks, so that the bytes written are the same at every run.
ArchiveOptions fixedOptions()
{
    ArchiveOptions options;
    options.threads = 1;
    options.blockSize = 16 * 1024;
    return options;
}

// A program in archive work: its program directory is DIR1 in the temporary folder, its data
// were opened from root/arhive/lucru.TVL.
struct Fixture
{
    QTemporaryDir root;
    FixedClock clock{QDateTime(QDate(2026, 12, 14), QTime(17, 30))};
    ProgramState state{clock};
    Places &places = state.places;

    Fixture()
    {
        places.machineDir = root.filePath(QStringLiteral("machine"));
        QDir().mkpath(places.machineDir);
        places.programDir = QDir(places.ensureTempFolder()).filePath(QStringLiteral("DIR1"));
        places.dataDir = DataSource::folder(places.localDataDir());
        places.nonNetworkDataDir = places.dataDir.folderPath();
        places.openedArchive = root.filePath(QStringLiteral("arhive/lucru.TVL"));
        QDir().mkpath(places.dataDir.text());
        QDir().mkpath(root.filePath(QStringLiteral("arhive")));
        state.administratorMode = true;
        // A header that reads (a backup refuses a damaged table), then rows it does not count.
        writeFile(QDir(places.dataDir.folderPath()).filePath(QStringLiteral("Contract.dbf")),
                  DbfHeader::forColumns(Contract::definition().dbfColumns()).serialize() +
                      rows(4000));
        writeFile(QDir(places.dataDir.folderPath()).filePath(QStringLiteral("TVLO.set")),
                  "[INDEX]\r\nIDCON=41\r\n");
    }
};

} // namespace

Q_DECLARE_METATYPE(FailPoint)
Q_DECLARE_METATYPE(ExitSave)

class ArchiveWriteFailureTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QStringList m_files;
    QByteArray m_archive; // the whole archive of m_files, written without failure

private Q_SLOTS:
    void initTestCase()
    {
        writeFile(m_dir.filePath(QStringLiteral("src/Contract.dbf")), rows(4000));
        writeFile(m_dir.filePath(QStringLiteral("src/TVLO.set")), "[INDEX]\r\nIDCON=41\r\n");
        m_files = IncarcaFisiere(m_dir.filePath(QStringLiteral("src")));
        QCOMPARE(m_files.size(), 2);
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        QCOMPARE(CompressFiles(buffer, m_files, fixedOptions()), QString());
        m_archive = buffer.data();
        QVERIFY(m_archive.size() > 100);
    }

    void deviceWriterReportsFailure_data()
    {
        addRows();
        QTest::newRow("no failure") << FailPoint::Nowhere;
    }

    void deviceWriterReportsFailure()
    {
        QFETCH(FailPoint, point);
        const qint64 limit = failAfter(point, m_archive.size());
        FailDevice device(limit);
        const QString error = CompressFiles(device, m_files, fixedOptions());
        if (point == FailPoint::Nowhere) {
            QCOMPARE(error, QString());
            QCOMPARE(device.data(), m_archive);
            return;
        }
        QCOMPARE(error, kWriteFailed);
        // What got through is the start of the archive, and nothing more.
        QCOMPARE(device.data(), m_archive.left(limit));
    }

    void archiveFileStaysWhole_data() { addRows(); }

    void archiveFileStaysWhole()
    {
        QFETCH(FailPoint, point);
        const QString folder = m_dir.filePath(QStringLiteral("out"));
        const QString archive = QDir(folder).filePath(QStringLiteral("Copie.tvl"));
        writeFile(archive, "an older archive");
        const QStringList before = entries(folder);

        ArchiveOptions options = fixedOptions();
        options.writeFilter = FailDevice::filter(failAfter(point, m_archive.size()));
        QCOMPARE(CompressFiles(archive, m_files, options), kWriteFailed);
        QCOMPARE(readFile(archive), QByteArray("an older archive"));
        QCOMPARE(entries(folder), before);
    }

    void failedBackupKeepsWhatItSaved_data()
    {
        QTest::addColumn<ExitSave>("choice");
        QTest::addColumn<FailPoint>("point");
        for (const auto &[name, choice] :
             {std::pair{"save-back", ExitSave::SaveBack},
              std::pair{"automatic backup", ExitSave::AutomaticBackup}}) {
            QTest::addRow("%s, nothing written", name) << choice << FailPoint::Start;
            QTest::addRow("%s, in a member's name", name) << choice << FailPoint::InMemberHeader;
            QTest::addRow("%s, in the middle", name) << choice << FailPoint::InStream;
            QTest::addRow("%s, at the last byte", name) << choice << FailPoint::LastByte;
        }
    }

    void failedBackupKeepsWhatItSaved()
    {
        QFETCH(ExitSave, choice);
        QFETCH(FailPoint, point);
        Fixture f;
        const QString backups = f.root.filePath(QStringLiteral("salvari"));
        QDir().mkpath(backups);
        writeFile(f.places.openedArchive, "the archive as opened");
        const QString archiveFolder = QFileInfo(f.places.openedArchive).absolutePath();
        const QStringList archivesBefore = entries(archiveFolder);
        const QByteArray data =
            readFile(QDir(f.places.dataDir.folderPath()).filePath("Contract.dbf"));

        ArchiveOptions options = fixedOptions();
        options.writeFilter = FailDevice::filter(failAfter(point, m_archive.size()));
        ScriptedFeedback feedback;
        const QString current = QDir::currentPath();
        QVERIFY(!SaveAtExit(f.state, feedback, choice, backups, options));
        QDir::setCurrent(current);

        QCOMPARE(feedback.questions().size(), 1);
        QCOMPARE(feedback.questions()[0].heading, QStringLiteral("Salvare"));
        QCOMPARE(feedback.questions()[0].text, kWriteFailed);
        QCOMPARE(feedback.questions()[0].kind, MessageKind::Error);
        // The archive, the backup folder and the data worked on are as they were; the copy
        // taken for the archive is gone.
        QCOMPARE(readFile(f.places.openedArchive), QByteArray("the archive as opened"));
        QCOMPARE(entries(archiveFolder), archivesBefore);
        QCOMPARE(entries(backups), QStringList());
        QCOMPARE(readFile(QDir(f.places.dataDir.folderPath()).filePath("Contract.dbf")), data);
        QCOMPARE(QDir(f.places.tempFolder())
                     .entryList({QStringLiteral("GMT*")}, QDir::Dirs | QDir::NoDotAndDotDot),
                 QStringList());
    }
};

QTEST_GUILESS_MAIN(ArchiveWriteFailureTest)
#include "archive_write_failure_test.moc"
