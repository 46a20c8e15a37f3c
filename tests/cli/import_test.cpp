#include "cli_process.h"
#include "file_helpers.h"
#include "report_fixture.h"

#include <QDir>
#include <QFile>
#include <QTest>

// tarvelo-cli import contracts: one stdout line per refused row and the summary, status 0 only
// when everything asked was done; refused rows without --skip-invalid, and a dry run, write
// nothing; a wrong command line or an unreadable file is one stderr line.

namespace {

const QByteArray kHeader = "NRCON;DATACON;Nume titular;CNP;RATA;NRRATE;DATARATA1;DATAPEN1\n";
const QByteArray kGood =
    "101;15.01.2024;POPESCU ION;1800101221144;1001,00;3;15.06.2024;15.07.2024\n"
    "102;20.01.2024;\"IONESCU; ANA\";2850312123459;500;2;01.07.2024;01.08.2024\n";
const QByteArray kBadCnp = "103;20.01.2024;STAN DAN;1800101221145;500;2;01.07.2024;01.08.2024\n";

} // namespace

class CliImportTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void importPrintsRefusedRowsAndTheSummary_data();
    void importPrintsRefusedRowsAndTheSummary();
};

void CliImportTest::importPrintsRefusedRowsAndTheSummary_data()
{
    // {file} is the spreadsheet, {data} the council's data folder.
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QStringList>("out");
    QTest::addColumn<QString>("err");
    QTest::addColumn<QList<qint64>>("written");

    const QStringList map{"--map", "Nume titular=NUME"};
    QTest::newRow("every row good")
        << kHeader + kGood << map << 0 << QStringList{"Contracte importate: 2, refuzate: 0"}
        << QString() << QList<qint64>{101, 102};
    QTest::newRow("a row refused")
        << kHeader + kGood + kBadCnp << map << 1
        << QStringList{"rand 4: CNP/Cod Fiscal incorect!",
                       "Contracte importate: 0, refuzate: 1 (nu s-a scris nimic)"}
        << QString() << QList<qint64>();
    QTest::newRow("a row refused and skipped")
        << kHeader + kBadCnp + kGood << map + QStringList{"--skip-invalid"} << 0
        << QStringList{"rand 2: CNP/Cod Fiscal incorect!", "Contracte importate: 2, refuzate: 1"}
        << QString() << QList<qint64>{101, 102};
    QTest::newRow("dry run") << kHeader + kGood << map + QStringList{"--dry-run"} << 0
                             << QStringList{"Contracte de importat: 2, refuzate: 0 (proba, nu s-a "
                                            "scris nimic)"}
                             << QString() << QList<qint64>();
    QTest::newRow("dry run with a row refused")
        << kHeader + kGood + kBadCnp << map + QStringList{"--dry-run", "--skip-invalid"} << 0
        << QStringList{"rand 4: CNP/Cod Fiscal incorect!",
                       "Contracte de importat: 2, refuzate: 1 (proba, nu s-a scris nimic)"}
        << QString() << QList<qint64>();
    QTest::newRow("header not mapped")
        << kHeader + kGood << QStringList() << 1 << QStringList()
        << "Coloana necunoscuta: \"Nume titular\"..." << QList<qint64>();
    QTest::newRow("mapping to no column")
        << kHeader + kGood << QStringList{"--map", "Nume titular=TITULAR"} << 2 << QStringList()
        << "Corespondenta \"Nume titular=TITULAR\": \"TITULAR\" nu este o coloana..."
        << QList<qint64>();
    QTest::newRow("no file") << QByteArray() << QStringList{"{dir}/lipsa.csv"} << 1 << QStringList()
                             << "Fisierul {dir}/lipsa.csv nu exista!" << QList<qint64>();
}

void CliImportTest::importPrintsRefusedRowsAndTheSummary()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, options);
    QFETCH(int, exitCode);
    QFETCH(QStringList, out);
    QFETCH(QString, err);
    QFETCH(QList<qint64>, written);

    ReportFixture f;
    const QString data = f.state.places.dataDir.text();
    const QString dir = f.dir.path();
    QString file = f.dir.filePath(QStringLiteral("contracte.csv"));
    if (!bytes.isEmpty()) {
        QFile csv(file);
        QVERIFY(csv.open(QIODevice::WriteOnly));
        QCOMPARE(csv.write(bytes), bytes.size());
    }
    QStringList arguments{"import", "contracts", "--data", data};
    for (const QString &option : options) {
        if (option.startsWith(QStringLiteral("{dir}")))
            file = QString(option).replace(QStringLiteral("{dir}"), dir);
        else
            arguments.append(option);
    }
    arguments.append(file);
    const QByteArray contractsBefore = readFile(data + QStringLiteral("/Contract.DBF"));

    const CliRun run = RunCli(arguments, f.dir);
    QVERIFY(run.finished);
    QVERIFY2(run.exitCode == exitCode, qPrintable(run.out + run.err));
    QCOMPARE(run.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts), out);
    const QString expectedErr =
        QDir::toNativeSeparators(QString(err).replace(QStringLiteral("{dir}"), dir));
    if (expectedErr.isEmpty()) {
        QCOMPARE(run.err, QString());
    } else {
        QCOMPARE(run.errorLines().size(), 1);
        if (expectedErr.endsWith(QStringLiteral("...")))
            QVERIFY2(run.errorLines().first().startsWith(expectedErr.chopped(3)),
                     qPrintable(run.err));
        else
            QCOMPARE(run.errorLines().first(), expectedErr);
    }

    if (written.isEmpty()) {
        QCOMPARE(readFile(data + QStringLiteral("/Contract.DBF")), contractsBefore);
        return;
    }
    QList<qint64> numbers;
    for (const Contract &contract : Table<Contract>(DataSource::fromText(data)).select({})) {
        numbers.append(contract.NRCON);
        QCOMPARE(Table<Installment>(DataSource::fromText(data))
                     .selectByKey(&Installment::IDCON, contract.IDCON)
                     .size(),
                 qsizetype(contract.NRRATE));
    }
    QCOMPARE(numbers, written);
    QCOMPARE(Table<Contract>(DataSource::fromText(data)).select({}).first().RATA, Amount(1001));
    QCOMPARE(Table<LogEntry>(DataSource::fromText(data)).count({}), qint64(written.size()));
}

QTEST_GUILESS_MAIN(CliImportTest)
#include "import_test.moc"
