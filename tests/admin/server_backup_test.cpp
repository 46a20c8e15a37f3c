// Backups while the data are on a database server: the archive holds the data as a data
// folder with the edited templates, and restores into a folder; a folder's archive restores
// onto a server in one transaction, and one that fails leaves the server as it was. Runs on
// the test cluster only.

#include "admin/backup.h"
#include "admin/data_copy.h"
#include "file_helpers.h"
#include "local_state.h"
#include "scripted_feedback.h"
#include "small_council.h"
#include "source_content.h"
#include "storage/server/server_connection.h"
#include "storage/settings.h"
#include "test_data_source.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <thread>

namespace {

const QByteArray kEditedTemplate = "{\\rtf1 chitanta editata}";

} // namespace

class ServerBackupTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_council; // a folder made by the program's operations
    ScriptedFeedback m_feedback;

    QString path(const QString &name) const { return m_dir->filePath(name); }

    // The archives of the data a restore replaces go into the test's folder.
    void keepReplacedDataIn(const ProgramState &state, const QString &folder) const
    {
        MachineSettings(state.places.machineDir)
            .WriteMachineSetting(QStringLiteral("CALESALVARI"), path(folder));
    }

    // A program working on `server`: its own Data folder holds the templates and, to be sure
    // none of it travels, a local database of another council.
    ProgramState serverState(const QString &root, const QString &server) const
    {
        ProgramState state = LocalStateIn(root);
        CreateMissingTables(DataSource::folder(state.places.localDataDir()));
        Contract local;
        local.IDCON = 900;
        local.NUME = QStringLiteral("LOCAL");
        Table<Contract>(DataSource::folder(state.places.localDataDir())).insert(local);
        state.places.dataDir = DataSource::fromText(server);
        return state;
    }

private Q_SLOTS:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        const ProgramState state = LocalStateIn(path(QStringLiteral("council")));
        m_council = state.places.dataDir.text();
        MakeSmallCouncil(state);
        m_feedback = ScriptedFeedback();
    }

    void cleanup() { ServerConnection::setStatementHook({}); }

    void backupOnServerRestoresIntoFolder()
    {
        const DataSource server = TestDataSource(path(QStringLiteral("server")));
        QCOMPARE(CopyData(DataSource::fromText(m_council), server, m_feedback), QString());
        const ProgramState onServer = serverState(path(QStringLiteral("station")), server.text());
        writeFile(onServer.places.dataFilesDir() + QStringLiteral("/ModelChitanta.rtf"),
                  kEditedTemplate);
        const QString archive = path(QStringLiteral("server.tvl"));
        QCOMPARE(WriteDataArchive(onServer.places, archive, m_feedback), QString());

        // Restored over another folder's data, as any archive is.
        const ProgramState local = LocalStateIn(path(QStringLiteral("other")));
        CreateMissingTables(local.places.dataDir);
        keepReplacedDataIn(local, QStringLiteral("salvari"));
        QString error;
        QCOMPARE(RestoreFromArchive(local.places, archive, local.clock().now(), m_feedback, &error),
                 RestoreResult::Restored);
        QCOMPARE(error, QString());
        QCOMPARE(SourceContent(local.places.dataDir), SourceContent(server));
        QCOMPARE(readFile(local.places.dataDir.folderPath() + QStringLiteral("/ModelChitanta.rtf")),
                 kEditedTemplate);
        // The station's own tables stayed out of the archive.
        QCOMPARE(SourceContent(local.places.dataDir),
                 SourceContent(DataSource::fromText(m_council)));
    }

    // Another workstation adds a contract with its schedule once the backup has read Contract
    // and before it reads Rate: the archive holds neither, as the data were when it began.
    void backupOnServerIsOneMomentOfTheData()
    {
        const DataSource server = TestDataSource(path(QStringLiteral("server")));
        QCOMPARE(CopyData(DataSource::fromText(m_council), server, m_feedback), QString());
        const ProgramState onServer = serverState(path(QStringLiteral("station")), server.text());
        const QStringList before = SourceContent(server);

        bool added = false;
        const Qt::HANDLE backupThread = QThread::currentThreadId();
        ServerConnection::setStatementHook([&](const QByteArray &sql) {
            if (added || QThread::currentThreadId() != backupThread || !sql.startsWith("SELECT") ||
                !sql.contains(" FROM rate ORDER BY rec"))
                return;
            added = true;
            std::thread other([&onServer] {
                ScriptedFeedback feedback;
                ContractForm form = NewContractForm(QDate(2024, 3, 15), 12);
                form.number = QStringLiteral("40");
                form.duration = QStringLiteral("4");
                form.firstInstallmentDate = QDate(2024, 6, 15);
                form.penaltyStart = QDate(2024, 7, 15);
                form.name = QStringLiteral("VASILE DAN");
                form.value = QStringLiteral("900");
                AddContract(onServer, form, feedback);
            });
            other.join();
        });
        const QString archive = path(QStringLiteral("moment.tvl"));
        QCOMPARE(WriteDataArchive(onServer.places, archive, m_feedback), QString());
        ServerConnection::setStatementHook({});
        QVERIFY(added);
        QCOMPARE(Table<Installment>(server)
                     .select([](const Installment &row) { return row.RATAINI == Amount(900); })
                     .size(),
                 qsizetype(4));

        const QString restored = path(QStringLiteral("restored"));
        QCOMPARE(DecompressFiles(archive, restored), QString());
        QCOMPARE(SourceContent(DataSource::fromText(restored)), before);
    }

    void folderBackupRestoresOntoServerOrLeavesItAsItWas()
    {
        writeFile(m_council + QStringLiteral("/ModelChitanta.rtf"), kEditedTemplate);
        const ProgramState folderState = LocalStateIn(path(QStringLiteral("council")));
        const QString archive = path(QStringLiteral("folder.tvl"));
        QCOMPARE(WriteDataArchive(folderState.places, archive, m_feedback), QString());

        // The server holds another council: the shipped rates and one contract.
        const ProgramState other = LocalStateIn(path(QStringLiteral("other")));
        CreateMissingTables(other.places.dataDir);
        Contract contract;
        contract.IDCON = 40;
        contract.NUME = QStringLiteral("VASILE DAN");
        Table<Contract>(other.places.dataDir).insert(contract);
        const DataSource server = TestDataSource(path(QStringLiteral("server")));
        QCOMPARE(CopyData(other.places.dataDir, server, m_feedback), QString());
        const QStringList before = SourceContent(server);
        const ProgramState onServer = serverState(path(QStringLiteral("station")), server.text());
        keepReplacedDataIn(onServer, QStringLiteral("salvari"));

        // Broken off at the fourth table: nothing of the archive stays.
        auto copies = std::make_shared<int>(0);
        ServerConnection::setStatementHook([copies](const QByteArray &sql) {
            if (sql.startsWith("COPY") && ++*copies == 4)
                throw StorageError(QStringLiteral("conexiune pierduta (test)"));
        });
        QString error;
        QCOMPARE(RestoreFromArchive(onServer.places, archive, onServer.clock().now(), m_feedback,
                                    &error),
                 RestoreResult::Failed);
        QVERIFY2(error.contains(QLatin1String("conexiune pierduta")), qPrintable(error));
        ServerConnection::setStatementHook({});
        QCOMPARE(SourceContent(server), before);

        QCOMPARE(RestoreFromArchive(onServer.places, archive, onServer.clock().now(), m_feedback,
                                    &error),
                 RestoreResult::Restored);
        QCOMPARE(SourceContent(server), SourceContent(DataSource::fromText(m_council)));
        // The server's data it replaced are kept as an archive that restores into a folder.
        const QStringList kept = QDir(path(QStringLiteral("salvari"))).entryList(QDir::Files);
        QCOMPARE(kept.size(), 2); // the failed attempt kept them too
        const ProgramState back = LocalStateIn(path(QStringLiteral("back")));
        keepReplacedDataIn(back, QStringLiteral("salvari_back"));
        QCOMPARE(RestoreFromArchive(back.places, path(QStringLiteral("salvari/")) + kept.first(),
                                    back.clock().now(), m_feedback, &error),
                 RestoreResult::Restored);
        QCOMPARE(SourceContent(back.places.dataDir), before);
        QCOMPARE(readFile(onServer.places.dataFilesDir() + QStringLiteral("/ModelChitanta.rtf")),
                 kEditedTemplate);
        // No DataBAK: the server keeps no copy of what it replaced.
        QVERIFY(!QFileInfo::exists(onServer.places.programDir + QStringLiteral("/DataBAK")));
    }
};

QTEST_GUILESS_MAIN(ServerBackupTest)
#include "server_backup_test.moc"
