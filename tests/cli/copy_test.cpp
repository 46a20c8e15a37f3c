// tarvelo-cli copy and --data on a database server, run as the real program against the test
// cluster: a council copied to a server and back is the same byte for byte, a report made on
// the server is the folder's own, and a target holding data or a missing option is refused
// with one line and nothing changed; export and check read a server through the table layer.

#include "admin/data_copy.h"
#include "cli_process.h"
#include "file_helpers.h"
#include "local_state.h"
#include "small_council.h"
#include "source_content.h"
#include "storage/server/server_connection.h"
#include "test_data_source.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

namespace {

// These are the files of a council folder that must match byte for byte after the copy to the
// server and back. Each name is found in the folder through ResolveNoCase.
const QStringList kTableFiles = {QStringLiteral("Contract.DBF"), QStringLiteral("Rate.DBF"),
                                 QStringLiteral("Chitante.DBF"), QStringLiteral("UndoRate.DBF"),
                                 QStringLiteral("PenalIst.DBF"), QStringLiteral("Inflatie.DBF"),
                                 QStringLiteral("LOG.DBF")};

// An exported sheet says the second it was made ("Creat la dd.mm.yyyy hh:mm:ss"), which differs
// between two runs; the text keeps its length, so the rest of the file still compares byte for
// byte.
QByteArray withoutCreationMoment(QByteArray bytes)
{
    // The pattern is built once and shared by every call.
    static const QRegularExpression moment(
        QStringLiteral("Creat la \\d\\d\\.\\d\\d\\.\\d{4} \\d\\d:\\d\\d:\\d\\d"));
    // Latin-1 maps each byte to exactly one character, so a match's start and length in this
    // string are also its offsets in the byte array.
    const QString latin1 = QString::fromLatin1(bytes);
    for (QRegularExpressionMatchIterator it = moment.globalMatch(latin1); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        // Each match is overwritten in place with as many '#' as it is long. The pattern "Creat la
        // dd.mm.yyyy hh:mm:ss" is 9+10+1+8 = 28 characters, so it becomes 28 '#'. The array's
        // length never changes, so later matches, found on the unchanged string, still point at
        // the right bytes.
        bytes.replace(match.capturedStart(), match.capturedLength(),
                      QByteArray(match.capturedLength(), '#'));
    }
    // Bytes without any moment come back unchanged, which exportOnServerIsTheFolders relies on to
    // prove that an xls sheet does hold one.
    return bytes;
}

} // namespace

// The cases share one council folder made once in initTestCase. They read it but must not change
// it, since refusalsChangeNothing compares its files.
class CliCopyTest : public QObject
{
    Q_OBJECT

private:
    // This one folder holds the council, every output file and the machine directory of every run.
    QTemporaryDir m_dir;
    // This is the council's data folder as text, in the form passed to --from, --to and --data.
    QString m_council;
    // Passed to CopyData when a case fills a server directly instead of through the program.
    ScriptedFeedback m_feedback;

    QString path(const QString &name) const { return m_dir.filePath(name); }
    // Every run puts its machine directory under m_dir, never the user's own.
    CliRun run(const QStringList &arguments) const { return RunCli(arguments, m_dir); }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        const ProgramState state = LocalStateIn(path(QStringLiteral("council")));
        m_council = state.places.dataDir.text();
        MakeSmallCouncil(state);
        // What comes back holds no deleted records.
        Table<Contract>(DataSource::fromText(m_council)).pack();
        // Installments are packed as well as contracts, before any case copies the folder.
        Table<Installment>(DataSource::fromText(m_council)).pack();
    }

    void copyToServerAndBackAndReportThere()
    {
        const DataSource server = TestDataSource(path(QStringLiteral("server")));
        // Copying folder to server must exit 0 with an empty stderr, and the server must then hold
        // what the folder holds, as SourceContent lists it.
        CliRun copied = run({QStringLiteral("copy"), QStringLiteral("--from"), m_council,
                             QStringLiteral("--to"), server.text()});
        QCOMPARE(copied.exitCode, 0);
        QVERIFY2(copied.err.isEmpty(), qPrintable(copied.err));
        QCOMPARE(SourceContent(server), SourceContent(DataSource::fromText(m_council)));

        const QString back = path(QStringLiteral("back"));
        // The folder "back" is not made beforehand, so the copy itself has to create the target
        // folder.
        copied = run({QStringLiteral("copy"), QStringLiteral("--from"), server.text(),
                      QStringLiteral("--to"), back});
        QCOMPARE(copied.exitCode, 0);
        for (const QString &name : kTableFiles)
            QVERIFY2(readFile(ResolveNoCase(back, name)) ==
                         readFile(ResolveNoCase(m_council, name)),
                     qPrintable(name));

        // The same debts report with a fixed --date is written once from the folder and once from
        // the server, and the two sheets are compared as raw bytes.
        const QStringList report{QStringLiteral("report"), QStringLiteral("debts"),
                                 QStringLiteral("--date"), QStringLiteral("01.12.2024"),
                                 QStringLiteral("--out")};
        QCOMPARE(run(report + QStringList{path(QStringLiteral("folder.xls")),
                                          QStringLiteral("--data"), m_council})
                     .exitCode,
                 0);
        const CliRun onServer = run(report + QStringList{path(QStringLiteral("server.xls")),
                                                         QStringLiteral("--data"), server.text()});
        QVERIFY2(onServer.exitCode == 0, qPrintable(onServer.err));
        const QByteArray fromFolder = readFile(path(QStringLiteral("folder.xls")));
        // Without this check, two failed reports that left empty files would still compare equal
        // below.
        QVERIFY(!fromFolder.isEmpty());
        QVERIFY(readFile(path(QStringLiteral("server.xls"))) == fromFolder);
    }

    // Each row gives a table name as the export command takes it, and a format.
    void exportOnServerIsTheFolders_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("format");
        QTest::newRow("installments as csv") << QStringLiteral("rate") << QStringLiteral("csv");
        QTest::newRow("contracts as xls") << QStringLiteral("contract") << QStringLiteral("xls");
    }
    void exportOnServerIsTheFolders()
    {
        QFETCH(QString, table);
        QFETCH(QString, format);
        // The server is filled with CopyData directly rather than by the program, so only export
        // runs through tarvelo-cli here.
        const DataSource server = TestDataSource(path(QStringLiteral("export_") + table));
        QCOMPARE(CopyData(DataSource::fromText(m_council), server, m_feedback), QString());
        const QStringList exported{QStringLiteral("export"), table, QStringLiteral("--format"),
                                   format, QStringLiteral("--out")};
        const QString fromFolder = path(QStringLiteral("folder.") + format);
        const QString fromServer = path(QStringLiteral("server.") + format);
        QCOMPARE(
            run(exported + QStringList{fromFolder, QStringLiteral("--data"), m_council}).exitCode,
            0);
        const CliRun onServer =
            run(exported + QStringList{fromServer, QStringLiteral("--data"), server.text()});
        QVERIFY2(onServer.exitCode == 0, qPrintable(onServer.err));
        const QByteArray folderBytes = readFile(fromFolder);
        QVERIFY(!folderBytes.isEmpty());
        // Only the xls sheet carries a creation moment. Requiring the mask to change it keeps the
        // comparison below from passing on a pattern that no longer matches.
        if (format == QLatin1String("xls"))
            QVERIFY(withoutCreationMoment(folderBytes) != folderBytes); // the moment was found
        // Both files are masked, so a difference of a second between the two runs cannot fail the
        // case.
        QVERIFY(withoutCreationMoment(readFile(fromServer)) == withoutCreationMoment(folderBytes));
    }

    void checkOnServerFindsWhatAppliesAndRepairsCountersOnly()
    {
        const DataSource server = TestDataSource(path(QStringLiteral("check")));
        QCOMPARE(CopyData(DataSource::fromText(m_council), server, m_feedback), QString());
        const QStringList check{QStringLiteral("check"), QStringLiteral("--data"), server.text()};
        // On an unchanged server the check exits 0, and stderr must still mention "anteturile
        // fisierelor dBase".
        CliRun checked = run(check);
        QVERIFY2(checked.exitCode == 0, qPrintable(checked.err));
        QVERIFY(checked.err.contains(QLatin1String("anteturile fisierelor dBase")));

        // Three faults are planted with SQL on the server source: the IDCHIT counter set to 1,
        // ACHITAT raised by 7 on the first installment, and a second contract carrying the first
        // one's IDCON.
        ServerConnection &db = ServerConnection::forSource(server.text());
        db.exec("UPDATE tarvelo_settings SET value = '1' WHERE key = 'IDCHIT'");
        db.exec("UPDATE rate SET achitat = achitat + 7 WHERE rec = (SELECT min(rec) FROM rate)");
        db.exec("INSERT INTO contract (idcon, nume) SELECT idcon, 'DUBLURA' FROM contract "
                "ORDER BY rec LIMIT 1");
        // This snapshot lets the case prove that a check without --repair reports exactly three
        // lines, exits 1 and changes nothing.
        const QStringList damaged = SourceContent(server);
        checked = run(check);
        QCOMPARE(checked.exitCode, 1);
        const QStringList lines = checked.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 3);
        QVERIFY2(lines.filter(QStringLiteral("contract: IDCON")).size() == 1,
                 qPrintable(checked.out));
        QVERIFY2(lines.filter(QStringLiteral("are ACHITAT")).size() == 1, qPrintable(checked.out));
        QVERIFY2(lines.filter(QStringLiteral("contorul IDCHIT este 1")).size() == 1,
                 qPrintable(checked.out));
        QCOMPARE(SourceContent(server), damaged);

        // With --repair the check still exits 1 and reports exactly one repair.
        checked = run(check + QStringList{QStringLiteral("--repair")});
        QCOMPARE(checked.exitCode, 1);
        QCOMPARE(checked.out.count(QStringLiteral(" - reparat")), 1);
        const QStringList repaired = SourceContent(server);
        QCOMPARE(repaired.size(), damaged.size());
        // Entries are compared by position, which holds because the counts match. Only the IDCHIT
        // counter's entry may differ, so the duplicate contract and the raised ACHITAT are
        // reported and left as they were.
        for (qsizetype i = 0; i < damaged.size(); ++i)
            if (!damaged[i].startsWith(QLatin1String("INDEX/IDCHIT=")))
                QCOMPARE(repaired[i], damaged[i]);
    }

    // An empty schema, as a wrong address finds one: said in the program's words, not the
    // server's "relation ... does not exist".
    void checkOnServerWithoutOurTablesSaysSo()
    {
        const DataSource server = TestDataSource(path(QStringLiteral("empty")));
        const CliRun checked =
            run({QStringLiteral("check"), QStringLiteral("--data"), server.text()});
        QCOMPARE(checked.exitCode, 1);
        QCOMPARE(checked.out, QString());
        QVERIFY2(checked.err.contains(QLatin1String("nu contine tabelele programului")),
                 qPrintable(checked.err));
        // Both of the server's own phrases are checked to be absent, so a raw server message
        // cannot pass alongside the program's wording.
        QVERIFY2(!checked.err.contains(QLatin1String("does not exist")), qPrintable(checked.err));
        QVERIFY2(!checked.err.contains(QLatin1String("relation")), qPrintable(checked.err));
    }

    void refusalsChangeNothing()
    {
        const DataSource server = TestDataSource(path(QStringLiteral("held")));
        // The first copy fills the server. A second copy onto it must be refused with exit 1 and a
        // single stderr line, and must leave SourceContent unchanged.
        QCOMPARE(run({QStringLiteral("copy"), QStringLiteral("--from"), m_council,
                      QStringLiteral("--to"), server.text()})
                     .exitCode,
                 0);
        const QStringList before = SourceContent(server);
        CliRun again = run({QStringLiteral("copy"), QStringLiteral("--from"), m_council,
                            QStringLiteral("--to"), server.text()});
        QCOMPARE(again.exitCode, 1);
        QCOMPARE(again.errorLines().size(), 1);
        QVERIFY2(again.err.contains(QLatin1String("contine deja date")), qPrintable(again.err));
        QCOMPARE(SourceContent(server), before);

        // The reverse direction is refused too: copying the server onto the council folder, which
        // already holds data, must leave every file of the folder as it was.
        const Files council = filesOf(m_council);
        again = run({QStringLiteral("copy"), QStringLiteral("--from"), server.text(),
                     QStringLiteral("--to"), m_council});
        QCOMPARE(again.exitCode, 1);
        QCOMPARE(again.errorLines().size(), 1);
        QCOMPARE(filesOf(m_council), council);

        // A missing --to is a usage error with exit 2, unlike the refusals above, which exit 1.
        const CliRun missing = run({QStringLiteral("copy"), QStringLiteral("--from"), m_council});
        QCOMPARE(missing.exitCode, 2);
        QCOMPARE(missing.errorLines(), QStringList{QStringLiteral("Lipseste optiunea --to")});

        // A login the server refuses, through --data as through copy.
        const QString refused =
            TestServerUri(QStringLiteral("tarvelo_tests"), TestServerRefusedRole());
        // The refused login goes through --data on a report, and must leave no output sheet
        // behind.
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
