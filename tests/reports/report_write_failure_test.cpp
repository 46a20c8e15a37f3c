#include "fail_device.h"
#include "file_helpers.h"
#include "report_fixture.h"
#include "reports/payments_register.h"
#include "scripted_feedback.h"

#include <QDir>
#include <QTest>

// A report whose file cannot be written whole: the half-written file is removed, the report
// the user still has open in a spreadsheet program is left as it was, nothing is opened and
// the user is told why in the "Raport" box.

namespace {

using F = ReportFixture;

QStringList entries(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                                  QDir::Name);
}

void makeRegister(const F &f, TExportXLSModel &filler, Feedback &feedback)
{
    MakePaymentsRegister(f.state, filler, feedback, F::day(1, 3, 2024), F::day(31, 3, 2024),
                         kAnyDocumentType);
}

} // namespace

class ReportWriteFailureTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void failedReportLeavesNoFile_data()
    {
        // Byte counts as parts of the whole report file.
        QTest::addColumn<int>("part");
        QTest::newRow("nothing written") << 0;
        QTest::newRow("in the file header") << 1;
        QTest::newRow("in the middle") << 2;
        QTest::newRow("at the last byte") << 3;
    }

    void failedReportLeavesNoFile()
    {
        QFETCH(int, part);
        F f;
        f.addContract(1, QStringLiteral("Popescu Ion"), QStringLiteral("0800101123456"), "R1");
        QStringList opened;
        TExportXLSModel filler(QString(), [&](const QString &path) { opened << path; });
        ScriptedFeedback feedback;

        // The whole report, written once to learn its size; then the user keeps it open.
        makeRegister(f, filler, feedback);
        QCOMPARE(opened.size(), 1);
        const QDir folder(f.state.places.tempFolder());
        const QString shown = folder.filePath(QStringLiteral("Rap0.xls"));
        QCOMPARE(opened[0], shown);
        const qint64 total = QFileInfo(shown).size();
        QVERIFY(total > 512);
        writeFile(folder.filePath(QStringLiteral(".~lock.Rap0.xls#")), "lock");
        const QByteArray shownBytes = readFile(shown);
        const QStringList before = entries(folder.path());

        const qint64 limit = QList<qint64>{0, 16, total / 2, total - 1}[part];
        filler.setWriteFilter(FailDevice::filter(limit));
        opened.clear();
        makeRegister(f, filler, feedback);

        QCOMPARE(opened, QStringList());
        QCOMPARE(entries(folder.path()), before);
        QCOMPARE(readFile(shown), shownBytes);
        QCOMPARE(feedback.questions().size(), 1);
        const auto &box = feedback.questions()[0];
        QCOMPARE(box.heading, QStringLiteral("Raport"));
        QCOMPARE(box.text, QStringLiteral("Raportul nu poate fi realizat!\nNu pot scrie raportul "
                                          "%1: %2")
                               .arg(QDir::toNativeSeparators(folder.filePath("Rap1.xls")),
                                    FailDevice::kErrorText));
        QVERIFY(!filler.isOpen());

        // With room for the whole file the same report is made under the next number.
        filler.setWriteFilter(FailDevice::filter(total));
        makeRegister(f, filler, feedback);
        QCOMPARE(opened, QStringList{folder.filePath(QStringLiteral("Rap1.xls"))});
        QCOMPARE(QFileInfo(opened[0]).size(), total);
    }
};

QTEST_MAIN(ReportWriteFailureTest)
#include "report_write_failure_test.moc"
