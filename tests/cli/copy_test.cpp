// tarvelo-cli copy and --data on a database server, run as the real program against the test
// cluster: a council copied to a server and back is the same byte for byte, a report made on
// the server is the folder's own, and a target holding data or a missing option is refused
// with one line and nothing changed.

#include "cli_process.h"
#include "file_helpers.h"
#include "local_state.h"
#include "small_council.h"
#include "source_content.h"
#include "test_data_source.h"

#include <QTemporaryDir>
#include <QTest>

namespace {

const QStringList kTableFiles = {QStringLiteral("Contract.DBF"), QStringLiteral("Rate.DBF"),
                                 QStringLiteral("Chitante.DBF"), QStringLiteral("UndoRate.DBF"),
                                 QStringLiteral("PenalIst.DBF"), QStringLiteral("Inflatie.DBF"),
                                 QStringLiteral("LOG.DBF")};

} // namespace

class CliCopyTest : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QString m_council;

    QString path(const QString &name) const { return m_dir.filePath(name); }
    CliRun run(const QStringList &arguments) const { return RunCli(arguments, m_dir); }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        const ProgramState state = LocalStateIn(path(QStringLiteral("council")));
        m_council = state.places.dataDir;
        MakeSmallCouncil(state);
        // What comes back holds no deleted records.
        Table<Contract>(m_council).pack();
        Table<Installment>(m_council).pack();
    }

    void copyToServerAndBackAndReportThere()
    {
        const QString server = TestDataSource(path(QStringLiteral("server")));
        CliRun copied = run({QStringLiteral("copy"), QStringLiteral("--from"), m_council,
                             QStringLiteral("--to"), server});
        QCOMPARE(copied.exitCode, 0);
        QVERIFY2(copied.err.isEmpty(), qPrintable(copied.err));
        QCOMPARE(SourceContent(server), SourceContent(m_council));

        const QString back = path(QStringLiteral("back"));
        copied = run({QStringLiteral("copy"), QStringLiteral("--from"), server,
                      QStringLiteral("--to"), back});
        QCOMPARE(copied.exitCode, 0);
        for (const QString &name : kTableFiles)
            QVERIFY2(readFile(ResolveNoCase(back, name)) ==
                         readFile(ResolveNoCase(m_council, name)),
                     qPrintable(name));

        const QStringList report{QStringLiteral("report"), QStringLiteral("debts"),
                                 QStringLiteral("--date"), QStringLiteral("01.12.2024"),
                                 QStringLiteral("--out")};
        QCOMPARE(run(report + QStringList{path(QStringLiteral("folder.xls")),
                                          QStringLiteral("--data"), m_council})
                     .exitCode,
                 0);
        const CliRun onServer = run(report + QStringList{path(QStringLiteral("server.xls")),
                                                         QStringLiteral("--data"), server});
        QVERIFY2(onServer.exitCode == 0, qPrintable(onServer.err));
        const QByteArray fromFolder = readFile(path(QStringLiteral("folder.xls")));
        QVERIFY(!fromFolder.isEmpty());
        QVERIFY(readFile(path(QStringLiteral("server.xls"))) == fromFolder);
    }

    void refusalsChangeNothing()
    {
        const QString server = TestDataSource(path(QStringLiteral("held")));
        QCOMPARE(run({QStringLiteral("copy"), QStringLiteral("--from"), m_council,
                      QStringLiteral("--to"), server})
                     .exitCode,
                 0);
        const QStringList before = SourceContent(server);
        CliRun again = run({QStringLiteral("copy"), QStringLiteral("--from"), m_council,
                            QStringLiteral("--to"), server});
        QCOMPARE(again.exitCode, 1);
        QCOMPARE(again.errorLines().size(), 1);
        QVERIFY2(again.err.contains(QLatin1String("contine deja date")), qPrintable(again.err));
        QCOMPARE(SourceContent(server), before);

        const Files council = filesOf(m_council);
        again = run({QStringLiteral("copy"), QStringLiteral("--from"), server,
                     QStringLiteral("--to"), m_council});
        QCOMPARE(again.exitCode, 1);
        QCOMPARE(again.errorLines().size(), 1);
        QCOMPARE(filesOf(m_council), council);

        const CliRun missing = run({QStringLiteral("copy"), QStringLiteral("--from"), m_council});
        QCOMPARE(missing.exitCode, 2);
        QCOMPARE(missing.errorLines(), QStringList{QStringLiteral("Lipseste optiunea --to")});

        // A login the server refuses, through --data as through copy.
        const QString refused =
            TestServerUri(QStringLiteral("tarvelo_tests"), TestServerRefusedRole());
        const CliRun login =
            run({QStringLiteral("report"), QStringLiteral("debts"), QStringLiteral("--out"),
                 path(QStringLiteral("no.xls")), QStringLiteral("--data"), refused});
        QCOMPARE(login.exitCode, 1);
        QCOMPARE(login.errorLines().size(), 1);
        QVERIFY(!QFileInfo::exists(path(QStringLiteral("no.xls"))));
    }
};

QTEST_GUILESS_MAIN(CliCopyTest)
#include "copy_test.moc"
