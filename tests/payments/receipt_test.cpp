#include "file_helpers.h"
#include "formats/rtf/receipt_rtf.h"
#include "libreoffice_convert.h"
#include "payments/receipt.h"
#include "payments_fixture.h"
#include "scripted_feedback.h"
#include "storage/settings.h"

#include <QDirIterator>
#include <QRegularExpression>

namespace {

using Values = QMap<QString, QString>;

Values valuesOf(const QList<QPair<QString, QString>> &pairs)
{
    Values values;
    for (const auto &[key, value] : pairs)
        values.insert(key, value);
    return values;
}

const QString kShippedTemplate =
    QStringLiteral(TARVELO_TEMPLATES) + QStringLiteral("/ModelChitanta.rtf");

// Two installments: the first overdue on 10.05.2016, the second falling due that very day.
ReceiptData twoInstallmentPayment()
{
    ReceiptData data;
    data.county = QStringLiteral("PRAHOVA");
    data.locality = QStringLiteral("BARCANESTI");
    data.contract.NRCON = 112;
    data.contract.NUME = QStringLiteral("popescu ion");
    data.contract.ADRESA = QStringLiteral("Str. Morii 4");
    data.contract.LOC = QStringLiteral("Tatarani");
    data.contract.JUD = QStringLiteral("PRAHOVA");
    data.contract.ROL = QStringLiteral("R-55");
    data.contract.CNP = QStringLiteral("1800101223344");
    data.payment.IDCHIT = 3;
    data.payment.DOCJUS = QStringLiteral("Chitanta");
    data.payment.NRCHIT = 57;
    data.payment.DATACHIT = day("10.05.2016");
    data.payment.SUMA = Amount(1234);
    data.payment.PENAL = Amount(56);
    data.lines = {{Amount(1000), Amount(56), 4, day("31.03.2016"), day("31.03.2016")},
                  {Amount(234), Amount(0), 5, day("10.05.2016"), day("10.05.2016")}};
    return data;
}

QStringList filesIn(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files);
}

} // namespace

class ReceiptTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void replacementsOfTwoInstallments();
    void filledTemplateHasNoPlaceholderLeft();
    void typedTextCannotInjectRtf();
    void missingTemplateIsAnError();

    void printQuestions();
    void printAfterPayment();
    void printWithoutTemplateOpensNothing();

    void libreOfficeReadsTheReceipt();
};

void ReceiptTest::replacementsOfTwoInstallments()
{
    const Values values = valuesOf(ReceiptReplacements(twoInstallmentPayment()));
    QCOMPARE(values[QStringLiteral("[JUDET]")], QStringLiteral("PRAHOVA"));
    QCOMPARE(values[QStringLiteral("[COMUNA]")], QStringLiteral("BARCANESTI"));
    QCOMPARE(values[QStringLiteral("[NRC]")], QStringLiteral("57"));
    QCOMPARE(values[QStringLiteral("[DATA]")], QStringLiteral("10.05.2016"));
    QCOMPARE(values[QStringLiteral("[TOTAL]")], QStringLiteral("1290"));
    QCOMPARE(values[QStringLiteral("[ADRESA]")],
             QStringLiteral("Str. Morii 4, Tatarani, jud.PRAHOVA"));

    QCOMPARE(values[QStringLiteral("[LINIA1]")], QStringLiteral("CvC.nr.112-Rata 4/31.03.2016"));
    QCOMPARE(values[QStringLiteral("[CURENT1]")], QStringLiteral("-"));
    QCOMPARE(values[QStringLiteral("[REST1]")], QStringLiteral("1000"));
    QCOMPARE(values[QStringLiteral("[MAJ1]")], QStringLiteral("56"));
    QCOMPARE(values[QStringLiteral("[TOTAL1]")], QStringLiteral("1056"));
    // Paid on its DATAPEN day: still current.
    QCOMPARE(values[QStringLiteral("[CURENT2]")], QStringLiteral("234"));
    QCOMPARE(values[QStringLiteral("[REST2]")], QStringLiteral("-"));
    QCOMPARE(values[QStringLiteral("[MAJ2]")], QStringLiteral("0"));
    QCOMPARE(values[QStringLiteral("[TOTAL2]")], QStringLiteral("234"));
    for (int n = 3; n <= 7; ++n) {
        for (const char *name : {"LINIA", "CURENT", "REST", "MAJ", "TOTAL"}) {
            const QString key = u'[' + QLatin1StringView(name) + QString::number(n) + u']';
            QCOMPARE(values.value(key, QStringLiteral("absent")), QStringLiteral("-"));
        }
    }
    QVERIFY(!values.contains(QStringLiteral("[LINIA8]")));
    // The keys of a line come in the order the template rows read.
    const auto pairs = ReceiptReplacements(twoInstallmentPayment());
    QCOMPARE(pairs[9].first, QStringLiteral("[LINIA1]"));
    QCOMPARE(pairs.size(), 9 + 7 * 5);
}

void ReceiptTest::filledTemplateHasNoPlaceholderLeft()
{
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("Chitanta0.rtf"));
    ReceiptData data = twoInstallmentPayment();
    data.contract.ROL.clear();
    QCOMPARE(FillReceipt(kShippedTemplate, out, ReceiptReplacements(data)), QString());
    const QByteArray rtf = readFile(out);
    QVERIFY(rtf.startsWith("{\\rtf"));

    // Every placeholder of the shipped template is filled, whatever its case.
    const QRegularExpression placeholder(
        QStringLiteral("\\[(judet|comuna|nrc|data|total\\d*|nume|adresa|rol|cnp|linia\\d|"
                       "curent\\d|rest\\d|maj\\d)\\]"),
        QRegularExpression::CaseInsensitiveOption);
    QVERIFY2(!placeholder.match(QString::fromLatin1(rtf)).hasMatch(),
             qPrintable(placeholder.match(QString::fromLatin1(rtf)).captured()));

    // Written in capitals in the template ([NUME]) the name prints in capitals, as typed under
    // [Nume]; an empty value prints as ten dots; both receipts of the page are filled.
    QCOMPARE(rtf.count("POPESCU ION"), 2);
    QCOMPARE(rtf.count("popescu ion"), 2);
    QCOMPARE(rtf.count("UNIC {\\b ..........}"), 2);
    QCOMPARE(rtf.count("CvC.nr.112-Rata 4/31.03.2016"), 2);
    QVERIFY(rtf.contains("[TOTAL]") == false);
    QVERIFY(rtf.trimmed().endsWith('}'));
}

void ReceiptTest::typedTextCannotInjectRtf()
{
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("Chitanta0.rtf"));
    ReceiptData data = twoInstallmentPayment();
    data.contract.NUME = QStringLiteral("Ion}\\par{\\b Hack");
    data.contract.ADRESA = QStringLiteral("Bloc {A}");
    QCOMPARE(FillReceipt(kShippedTemplate, out, ReceiptReplacements(data)), QString());
    const QByteArray rtf = readFile(out);
    QVERIFY(!rtf.contains("Ion}\\par{\\b Hack"));
    QVERIFY(rtf.contains("Ion)\\\\par(\\\\b Hack"));
    QVERIFY(rtf.contains("Bloc (A)"));
    QVERIFY(!rtf.contains("Bloc {A}"));
}

void ReceiptTest::missingTemplateIsAnError()
{
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("Chitanta0.rtf"));
    QVERIFY(!FillReceipt(dir.filePath(QStringLiteral("ModelChitanta.rtf")), out,
                         ReceiptReplacements(twoInstallmentPayment()))
                 .isEmpty());
    QVERIFY(!QFileInfo::exists(out));

    QFile broken(dir.filePath(QStringLiteral("Broken.rtf")));
    QVERIFY(broken.open(QIODevice::WriteOnly));
    broken.write("{\\rtf1 no body here}");
    broken.close();
    QVERIFY(!FillReceipt(broken.fileName(), out, {}).isEmpty());
    QVERIFY(!QFileInfo::exists(out));
}

void ReceiptTest::printQuestions()
{
    PaymentsFixture data;
    QFile::copy(kShippedTemplate, data.filesDir() + QStringLiteral("/ModelChitanta.rtf"));
    ScriptedFeedback feedback;
    QObject button;

    QCOMPARE(PrintReceipt(data.state(), data.contract(), nullptr, &button, feedback), QString());
    QCOMPARE(feedback.problems().size(), 1);
    QCOMPARE(feedback.problems()[0].text, kNothingToPrintText);
    QCOMPARE(feedback.problems()[0].control.data(), &button);

    PaymentSummary order;
    order.IDCHIT = 1;
    order.DOCJUS = QStringLiteral("Ordin de plata");
    feedback.answer(Answer::No, QStringLiteral("Incasarea selectata este ORDIN DE PLATA!\n"
                                               "Doriti sa o afisez sub forma de Chitanta?"));
    QCOMPARE(PrintReceipt(data.state(), data.contract(), &order, &button, feedback), QString());
    QCOMPARE(feedback.questions().size(), 1);
    QCOMPARE(feedback.questions()[0].heading, kReceiptHeading);
    QCOMPARE(feedback.questions()[0].kind, MessageKind::Warning);
    QVERIFY(filesIn(data.state().places.tempFolder()).isEmpty());

    // Da goes on; the template was never edited, so the reminder comes first.
    feedback.answer(Answer::Yes);
    const QString path = PrintReceipt(data.state(), data.contract(), &order, &button, feedback);
    QVERIFY(!path.isEmpty());
    QCOMPARE(feedback.questions().size(), 3);
    QCOMPARE(feedback.questions()[2].heading, kReceiptNoticeHeading);
    QCOMPARE(feedback.questions()[2].text,
             QStringLiteral("Datele lipsa de pe chitanta le puteti completa\nde la butonul "
                            "Administrare > Modele formulare pentru listare!"));

    DataSettings(data.dataDir())
        .WriteDataSetting(kConstSection, QStringLiteral("EDITAT_CHITANTA"), QStringLiteral("DA"));
    order.DOCJUS = QStringLiteral("Chitanta");
    QVERIFY(!PrintReceipt(data.state(), data.contract(), &order, &button, feedback).isEmpty());
    QCOMPARE(feedback.questions().size(), 3);
}

void ReceiptTest::printAfterPayment()
{
    PaymentsFixture data;
    QFile::copy(kShippedTemplate, data.filesDir() + QStringLiteral("/ModelChitanta.rtf"));
    const DataSettings settings(data.dataDir());
    settings.WriteDataSetting(kConstSection, QStringLiteral("EDITAT_CHITANTA"),
                              QStringLiteral("DA"));
    settings.WriteDataSetting(kConstSection, QStringLiteral("JUDET"), QStringLiteral("41"));
    settings.WriteDataSetting(kConstSection, QStringLiteral("COMUNA"), QStringLiteral("SECTOR 2"));
    data.setSchedule({{"31.03.2015", 500, 0, 30}, {"10.05.2016", 500}, {"31.03.2017", 500}});
    ScriptedFeedback feedback;
    const PaymentDialog dialog = [](DayNumber, Amount, qint64) {
        return std::optional<PaymentInput>(
            PaymentInput{QStringLiteral("Chitanta"), 57, Amount(600)});
    };
    const qint64 id = RecordPayment(data.state(), data.contract(), PenaltyRateTable(),
                                    day("10.05.2016"), dialog, feedback);
    QVERIFY(id > 0);
    const QList<PaymentSummary> payments = LoadPayments(data.dataDir(), data.contract().IDCON);
    QCOMPARE(payments.size(), 1);

    const QList<ReceiptLine> lines = LoadReceiptLines(data.dataDir(), id);
    QCOMPARE(lines.size(), 2);
    QCOMPARE(lines[0].NRRATA, 1);
    QCOMPARE(lines[0].SUMA, 500);
    QCOMPARE(lines[0].PENAL, 30);
    QCOMPARE(lines[1].NRRATA, 2);
    QCOMPARE(lines[1].SUMA, 70);

    const QString path =
        PrintReceipt(data.state(), data.contract(), &payments[0], nullptr, feedback);
    QCOMPARE(QFileInfo(path).fileName(), QStringLiteral("Chitanta0.rtf"));
    QVERIFY(path.startsWith(data.state().places.tempFolder()));
    const QByteArray rtf = readFile(path);
    QVERIFY(rtf.contains("BUCURESTI"));
    QVERIFY(rtf.contains("SECTOR 2"));
    QVERIFY(rtf.contains("\\b 600\\cell"));
    QVERIFY(feedback.questions().isEmpty());

    // The next receipt takes the first free name again.
    QVERIFY(QFile::remove(path));
    QCOMPARE(PrintReceipt(data.state(), data.contract(), &payments[0], nullptr, feedback), path);
}

void ReceiptTest::printWithoutTemplateOpensNothing()
{
    PaymentsFixture data;
    ScriptedFeedback feedback;
    PaymentSummary payment;
    payment.IDCHIT = 1;
    payment.DOCJUS = QStringLiteral("Chitanta");
    DataSettings(data.dataDir())
        .WriteDataSetting(kConstSection, QStringLiteral("EDITAT_CHITANTA"), QStringLiteral("DA"));
    QCOMPARE(PrintReceipt(data.state(), data.contract(), &payment, nullptr, feedback), QString());
    QCOMPARE(feedback.questions().size(), 1);
    QCOMPARE(feedback.questions()[0].heading, kReceiptHeading);
    QCOMPARE(feedback.questions()[0].kind, MessageKind::Error);
    QVERIFY(feedback.questions()[0].text.contains(QStringLiteral("ModelChitanta.rtf")));
    QVERIFY(filesIn(data.state().places.tempFolder()).isEmpty());
}

// LibreOffice, which nobody here wrote, reads the filled receipt as the intended text.
void ReceiptTest::libreOfficeReadsTheReceipt()
{
    if (libreoffice::program().isEmpty())
        QSKIP("LibreOffice (soffice) is not installed");

    QTemporaryDir home;
    const QString out = home.filePath(QStringLiteral("Chitanta0.rtf"));
    ReceiptData data = twoInstallmentPayment();
    data.contract.NUME = QStringLiteral("Ţugui Ştefan");
    QCOMPARE(FillReceipt(kShippedTemplate, out, ReceiptReplacements(data)), QString());

    QVERIFY(libreoffice::convert(home.path(), QStringLiteral("txt:Text (encoded):UTF8"),
                                 home.path(), out));
    QFile txt(home.filePath(QStringLiteral("Chitanta0.txt")));
    QVERIFY(txt.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(txt.readAll());

    QCOMPARE(text.count(QStringLiteral("ŢUGUI ŞTEFAN")), 2);
    QCOMPARE(text.count(QStringLiteral("Platitor: Ţugui Ştefan")), 2);
    QCOMPARE(text.count(QStringLiteral("CvC.nr.112-Rata 4/31.03.2016")), 2);
    QCOMPARE(text.count(QStringLiteral("CvC.nr.112-Rata 5/10.05.2016")), 2);
    for (const char *amount : {"1290", "1056", "1000", "234"}) {
        QVERIFY2(text.count(QRegularExpression(
                     QStringLiteral("\\b%1\\b").arg(QLatin1StringView(amount)))) >= 2,
                 amount);
    }
    QVERIFY(text.contains(QStringLiteral("DATA INCASARII : 10.05.2016")));
    QVERIFY(!text.contains(u'['));
}

QTEST_GUILESS_MAIN(ReceiptTest)
#include "receipt_test.moc"
