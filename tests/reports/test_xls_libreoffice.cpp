#include "xls_test_support.h"
#include "xls_workbook.h"

#include <QDate>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace xlstest;

// LibreOffice, a program nobody here wrote, opens a filled report and computes its totals.
class XlsLibreOfficeTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void filledReportOpensWithTotals();
};

void XlsLibreOfficeTest::filledReportOpensWithTotals()
{
    const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    if (soffice.isEmpty())
        QSKIP("LibreOffice (soffice) is not installed");

    auto book = registerTemplate().build(nullptr);
    QVERIFY(book);
    for (int r = 0; r < book->usedRowCount(); ++r)
        if (book->cellText(r, 4).trimmed().toUpper() == QStringLiteral("#PERIOADA"))
            book->setCellText(r, 4, QStringLiteral("in perioada 01.03.2024 - 31.03.2024"));
    const double march1 = double(QDate(1899, 12, 30).daysTo(QDate(2024, 3, 1)));
    const std::vector<Payment> payments{
        {QStringLiteral("Popescu Ion"), QStringLiteral("1800101123456"), 1500, 12, march1},
        {QStringLiteral("Ionescu Ana"), QStringLiteral("2800202123456"), 700, 0, march1 + 14},
        {QStringLiteral("SC Ţara SRL"), QStringLiteral("12345678"), 250, 3, march1 + 30}};
    QVERIFY(fillRegister(*book, payments));
    QString error;
    const QByteArray bytes = book->toBytes(&error);
    QVERIFY2(!bytes.isEmpty(), qPrintable(error));

    QTemporaryDir home;
    QVERIFY(home.isValid());
    QFile file(home.filePath(QStringLiteral("Rap0.xls")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.close();

    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home.path());
    process.setProcessEnvironment(env);
    process.start(soffice, {QStringLiteral("-env:UserInstallation=file://") +
                                home.filePath(QStringLiteral("profile")),
                            QStringLiteral("--headless"), QStringLiteral("--convert-to"),
                            QStringLiteral("csv:Text - txt - csv (StarCalc):44,34,76"),
                            QStringLiteral("--outdir"), home.path(), file.fileName()});
    QVERIFY(process.waitForFinished(-1));
    QFile csv(home.filePath(QStringLiteral("Rap0.csv")));
    QVERIFY2(csv.open(QIODevice::ReadOnly), process.readAllStandardError().constData());
    const QStringList lines = QString::fromUtf8(csv.readAll()).split(QChar('\n'));

    QVERIFY(lines.size() > 9);
    QVERIFY(lines[2].contains(QStringLiteral("in perioada 01.03.2024 - 31.03.2024")));
    // Placeholders of columns the records lack stay as they were; dates show in the
    // template's date format; the row formula and the totals are computed afresh.
    const QStringList expectedRows{
        QStringLiteral("1,Popescu Ion,1800101123456,#ROL,#DOCJUS,#NRCHIT,01.03.2024,1500,12,1512"),
        QStringLiteral("2,Ionescu Ana,2800202123456,#ROL,#DOCJUS,#NRCHIT,15.03.2024,700,0,700"),
        QStringLiteral("3,SC Ţara SRL,12345678,#ROL,#DOCJUS,#NRCHIT,31.03.2024,250,3,253"),
    };
    for (int i = 0; i < 3; ++i)
        QCOMPARE(lines[6 + i].trimmed(), expectedRows[i]);
    QCOMPARE(lines[9].trimmed(), QStringLiteral(",,,,,TOTAL,,2450,15,2465"));
}

QTEST_APPLESS_MAIN(XlsLibreOfficeTest)
#include "test_xls_libreoffice.moc"
