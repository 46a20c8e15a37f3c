/*
 * Tests how a payment becomes a printed receipt: ReceiptReplacements turns a ReceiptData into
 * ordered placeholder/value pairs, FillReceipt writes those pairs into the shipped RTF template,
 * and PrintReceipt builds the same output from the program state. PrintReceipt also puts questions
 * through a ScriptedFeedback and lets one ReceiptReminder decide whether the missing-data reminder
 * is shown. The tests check the values and their order, brace and backslash escaping, refusal of a
 * missing or unusable template, file naming in the temp folder and how often the reminder appears.
 * They also check that LibreOffice reads the result as the expected text on one page.
 */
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

// Turns the ordered pairs into a map so tests can look up values by key; if a key repeats,
// QMap::insert keeps the later value.
Values valuesOf(const QList<QPair<QString, QString>> &pairs)
{
    Values values;
    for (const auto &[key, value] : pairs)
        values.insert(key, value);
    return values;
}

// Path of the template that ships with the program; the directory comes from the TARVELO_TEMPLATES
// build macro.
const QString kShippedTemplate =
    QStringLiteral(TARVELO_TEMPLATES) + QStringLiteral("/ModelChitanta.rtf");

// Two installments: the first overdue on 10.05.2016, the second falling due that very day.
ReceiptData twoInstallmentPayment()
{
    ReceiptData data;
    data.county = QStringLiteral("PRAHOVA");
    data.locality = QStringLiteral("BARCANESTI");
    data.fiscalCode = QStringLiteral("RO 2845710");
    data.councilAddress = QStringLiteral("Str. Principala nr. 1");
    data.receiptSeries = QStringLiteral("BRC");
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
    // SUMA 1234 plus PENAL 56 makes the [TOTAL] of 1290 the tests expect; it matches the lines,
    // whose sums 1000 + 234 = 1234 and whose penalties 56 + 0 = 56.
    data.payment.SUMA = Amount(1234);
    data.payment.PENAL = Amount(56);
    // Each line gives a sum, a penalty, the installment number and two dates; the first line's
    // dates fall before DATACHIT, and the second line's dates equal it.
    data.lines = {{Amount(1000), Amount(56), 4, day("31.03.2016"), day("31.03.2016")},
                  {Amount(234), Amount(0), 5, day("10.05.2016"), day("10.05.2016")}};
    return data;
}

QStringList filesIn(const QString &folder)
{
    // Gives bare file names, without paths, and is used only to check whether anything was written
    // to a folder.
    return QDir(folder).entryList(QDir::Files);
}

// The council data a receipt prints, all of it filled in.
void storeWholeCouncil(const DataSource &dataDir)
{
    // Writes the commune, fiscal code, address and receipt series; with all of them stored, the
    // reminder rows below expect no reminder.
    const DataSettings settings(dataDir);
    settings.WriteDataSetting(kConstSection, QStringLiteral("COMUNA"),
                              QStringLiteral("BARCANESTI"));
    settings.WriteDataSetting(kConstSection, kCouncilFiscalCodeKey, QStringLiteral("2845710"));
    settings.WriteDataSetting(kConstSection, kCouncilAddressKey, QStringLiteral("Str. Mare 1"));
    settings.WriteDataSetting(kConstSection, kReceiptSeriesKey, QStringLiteral("BRC"));
}

// The exact reminder text; tests compare question texts against it character for character.
const QString kReminderText =
    QStringLiteral("Datele lipsa de pe chitanta le puteti completa\nde la butonul "
                   "Administrare > Modele formulare pentru listare!");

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
    void reminderOncePerSession_data();
    void reminderOncePerSession();
    void printAfterPayment();
    void eachReceiptItsOwnFile();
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
    // 1234 paid on the installments plus 56 of penalties.
    QCOMPARE(values[QStringLiteral("[TOTAL]")], QStringLiteral("1290"));
    QCOMPARE(values[QStringLiteral("[ADRESA]")],
             QStringLiteral("Str. Morii 4, Tatarani, jud.PRAHOVA"));
    QCOMPARE(values[QStringLiteral("[CODFISCAL]")], QStringLiteral("RO 2845710"));
    QCOMPARE(values[QStringLiteral("[ADRESAPRIMARIE]")], QStringLiteral("Str. Principala nr. 1"));
    QCOMPARE(values[QStringLiteral("[SERIA]")], QStringLiteral("BRC"));
    // The 1290 total written out in words.
    QCOMPARE(values[QStringLiteral("[SUMAINLITERE]")],
             QStringLiteral("una mie doua sute nouazeci lei"));

    // The label joins the contract number NRCON, the installment number and its date.
    QCOMPARE(values[QStringLiteral("[LINIA1]")], QStringLiteral("CvC.nr.112-Rata 4/31.03.2016"));
    // The overdue installment prints "-" in the current column and its sum under REST.
    QCOMPARE(values[QStringLiteral("[CURENT1]")], QStringLiteral("-"));
    QCOMPARE(values[QStringLiteral("[REST1]")], QStringLiteral("1000"));
    QCOMPARE(values[QStringLiteral("[MAJ1]")], QStringLiteral("56"));
    // 1000 of the installment plus its 56 of penalties.
    QCOMPARE(values[QStringLiteral("[TOTAL1]")], QStringLiteral("1056"));
    // Paid on its DATAPEN day: still current.
    QCOMPARE(values[QStringLiteral("[CURENT2]")], QStringLiteral("234"));
    QCOMPARE(values[QStringLiteral("[REST2]")], QStringLiteral("-"));
    QCOMPARE(values[QStringLiteral("[MAJ2]")], QStringLiteral("0"));
    QCOMPARE(values[QStringLiteral("[TOTAL2]")], QStringLiteral("234"));
    // Rows 3 to 7 are unused but still get "-" for every column, so no placeholder is left in the
    // template. The "absent" default shows the difference between a missing key and a dash.
    for (int n = 3; n <= 7; ++n) {
        for (const char *name : {"LINIA", "CURENT", "REST", "MAJ", "TOTAL"}) {
            const QString key = u'[' + QLatin1StringView(name) + QString::number(n) + u']';
            QCOMPARE(values.value(key, QStringLiteral("absent")), QStringLiteral("-"));
        }
    }
    // Seven rows is the limit: no key exists for an eighth.
    QVERIFY(!values.contains(QStringLiteral("[LINIA8]")));
    // The keys of a line come in the order the template rows read.
    const auto pairs = ReceiptReplacements(twoInstallmentPayment());
    // Thirteen header pairs come first, so index 13 is the first line key.
    QCOMPARE(pairs[13].first, QStringLiteral("[LINIA1]"));
    // 13 header pairs plus 7 rows of 5 columns each give 48 pairs.
    QCOMPARE(pairs.size(), 13 + 7 * 5);
}

void ReceiptTest::filledTemplateHasNoPlaceholderLeft()
{
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("Chitanta0.rtf"));
    ReceiptData data = twoInstallmentPayment();
    // ROL is left empty so the check below can see how an empty value prints.
    data.contract.ROL.clear();
    // An empty string from FillReceipt means success; any other text is the error message.
    QCOMPARE(FillReceipt(kShippedTemplate, out, ReceiptReplacements(data)), QString());
    const QByteArray rtf = readFile(out);
    QVERIFY(rtf.startsWith("{\\rtf"));

    // Every placeholder of the shipped template is filled, whatever its case.
    const QRegularExpression placeholder(
        QStringLiteral("\\[(judet|comuna|nrc|data|total\\d*|nume|adresa|rol|cnp|codfiscal|"
                       "adresaprimarie|seria|sumainlitere|linia\\d|curent\\d|rest\\d|maj\\d)\\]"),
        QRegularExpression::CaseInsensitiveOption);
    // On failure, the message shows the first placeholder still left in the file.
    QVERIFY2(!placeholder.match(QString::fromLatin1(rtf)).hasMatch(),
             qPrintable(placeholder.match(QString::fromLatin1(rtf)).captured()));

    // Written in capitals in the template ([NUME]) the name prints in capitals, as typed under
    // [Nume]; an empty value prints as ten dots; both receipts of the page are filled.
    QCOMPARE(rtf.count("POPESCU ION"), 2);
    // The name as typed, from the mixed-case placeholder.
    QCOMPARE(rtf.count("popescu ion"), 2);
    // The empty ROL prints as ten bold dots after the UNIC label, once on each receipt.
    QCOMPARE(rtf.count("UNIC {\\b ..........}"), 2);
    QCOMPARE(rtf.count("CvC.nr.112-Rata 4/31.03.2016"), 2);
    // The plain [TOTAL] placeholder is checked on its own, because the pattern above could miss
    // it.
    QVERIFY(rtf.contains("[TOTAL]") == false);
    // The council's data, the sum in words and the signature lines, on both receipts.
    QCOMPARE(rtf.count("Cod fiscal: {\\b RO 2845710}"), 2);
    QCOMPARE(rtf.count("Str. Principala nr. 1\\line"), 2);
    QCOMPARE(rtf.count("Seria {\\b BRC} nr. {\\b 57}"), 2);
    QCOMPARE(rtf.count("Suma in litere: {\\b una mie doua sute nouazeci lei}"), 2);
    QCOMPARE(rtf.count("Casier: ......"), 2);
    QCOMPARE(rtf.count("Platitor: ......"), 2);
    // A closing brace at the end shows the RTF group structure survived the replacement.
    QVERIFY(rtf.trimmed().endsWith('}'));
}

void ReceiptTest::typedTextCannotInjectRtf()
{
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("Chitanta0.rtf"));
    ReceiptData data = twoInstallmentPayment();
    // Braces and a backslash in typed text would open or close RTF groups or start control words
    // if written as they are.
    data.contract.NUME = QStringLiteral("Ion}\\par{\\b Hack");
    data.contract.ADRESA = QStringLiteral("Bloc {A}");
    QCOMPARE(FillReceipt(kShippedTemplate, out, ReceiptReplacements(data)), QString());
    const QByteArray rtf = readFile(out);
    QVERIFY(!rtf.contains("Ion}\\par{\\b Hack"));
    // The braces come out as parentheses and each backslash is doubled, so RTF shows them as plain
    // text.
    QVERIFY(rtf.contains("Ion)\\\\par(\\\\b Hack"));
    QVERIFY(rtf.contains("Bloc (A)"));
    QVERIFY(!rtf.contains("Bloc {A}"));
}

void ReceiptTest::missingTemplateIsAnError()
{
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("Chitanta0.rtf"));
    // The template path points into an empty temp folder: an error comes back and no output file
    // is made.
    QVERIFY(!FillReceipt(dir.filePath(QStringLiteral("ModelChitanta.rtf")), out,
                         ReceiptReplacements(twoInstallmentPayment()))
                 .isEmpty());
    QVERIFY(!QFileInfo::exists(out));

    QFile broken(dir.filePath(QStringLiteral("Broken.rtf")));
    QVERIFY(broken.open(QIODevice::WriteOnly));
    // The file begins like RTF but is not a usable template. It is refused the same way, even with
    // no replacements.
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
    ReceiptReminder reminder;
    QObject button;

    // With no payment selected, nothing is printed. One problem is reported, tied to the button
    // that was pressed.
    QCOMPARE(PrintReceipt(data.state(), data.contract(), nullptr, &button, feedback, reminder),
             QString());
    QCOMPARE(feedback.problems().size(), 1);
    QCOMPARE(feedback.problems()[0].text, kNothingToPrintText);
    QCOMPARE(feedback.problems()[0].control.data(), &button);

    PaymentSummary order;
    order.IDCHIT = 1;
    order.DOCJUS = QStringLiteral("Ordin de plata");
    // Scripts a No for the question with this exact text, which is asked because the payment's
    // DOCJUS is an order, not a receipt.
    feedback.answer(Answer::No, QStringLiteral("Incasarea selectata este ORDIN DE PLATA!\n"
                                               "Doriti sa o afisez sub forma de Chitanta?"));
    QCOMPARE(PrintReceipt(data.state(), data.contract(), &order, &button, feedback, reminder),
             QString());
    QCOMPARE(feedback.questions().size(), 1);
    QCOMPARE(feedback.questions()[0].heading, kReceiptHeading);
    QCOMPARE(feedback.questions()[0].kind, MessageKind::Warning);
    // Refusing the question leaves the temp folder empty.
    QVERIFY(filesIn(data.state().places.tempFolder()).isEmpty());
    // Refused before anything was printed: the reminder is still to come.
    QVERIFY(!reminder.shown());

    // Da goes on; the council's data are missing and the template was never edited, so the
    // reminder comes first.
    feedback.answer(Answer::Yes);
    // After the Yes, the same question is asked again and the receipt is written.
    const QString path =
        PrintReceipt(data.state(), data.contract(), &order, &button, feedback, reminder);
    QVERIFY(!path.isEmpty());
    // The refused question, the repeated one, then the reminder: three questions in all.
    QCOMPARE(feedback.questions().size(), 3);
    QCOMPARE(feedback.questions()[2].heading, kReceiptNoticeHeading);
    QCOMPARE(feedback.questions()[2].kind, MessageKind::Warning);
    QCOMPARE(feedback.questions()[2].text, kReminderText);
}

// The reminder of missing council data: at most once in a run (one ReceiptReminder), and not
// at all when there is nothing to remind of.
void ReceiptTest::reminderOncePerSession_data()
{
    QTest::addColumn<bool>("wholeCouncil");
    // Rows use an empty QString for a setting never written.
    QTest::addColumn<QString>("edited"); // EDITAT_CHITANTA
    QTest::addColumn<int>("reminders");  // over three receipts

    QTest::newRow("data missing, template never edited") << false << QString() << 1;
    // NU counts the same as never edited: only DA stops the reminder.
    QTest::newRow("data missing, template reset") << false << QStringLiteral("NU") << 1;
    QTest::newRow("data missing, template edited") << false << QStringLiteral("DA") << 0;
    // With the council data complete, the unedited template alone does not cause a reminder.
    QTest::newRow("whole council, template never edited") << true << QString() << 0;
}

void ReceiptTest::reminderOncePerSession()
{
    QFETCH(bool, wholeCouncil);
    QFETCH(QString, edited);
    QFETCH(int, reminders);

    PaymentsFixture data;
    QFile::copy(kShippedTemplate, data.filesDir() + QStringLiteral("/ModelChitanta.rtf"));
    if (wholeCouncil)
        storeWholeCouncil(data.dataDir());
    if (!edited.isEmpty())
        DataSettings(data.dataDir())
            .WriteDataSetting(kConstSection, QStringLiteral("EDITAT_CHITANTA"), edited);
    PaymentSummary payment;
    payment.IDCHIT = 1;
    payment.DOCJUS = QStringLiteral("Chitanta");

    ScriptedFeedback feedback;
    ReceiptReminder session;
    // Three receipts share one ReceiptReminder, so the question count is 0 or 1, never 3.
    for (int receipt = 0; receipt < 3; ++receipt)
        QVERIFY(!PrintReceipt(data.state(), data.contract(), &payment, nullptr, feedback, session)
                     .isEmpty());
    QCOMPARE(feedback.questions().size(), reminders);
    for (const auto &question : feedback.questions())
        QCOMPARE(question.text, kReminderText);

    // The next run (the program started again) reminds again while the data are missing.
    ReceiptReminder nextRun;
    // A new ReceiptReminder starts over: a row that showed the reminder once shows it again, and a
    // row with 0 stays at 0.
    QVERIFY(!PrintReceipt(data.state(), data.contract(), &payment, nullptr, feedback, nextRun)
                 .isEmpty());
    QCOMPARE(feedback.questions().size(), reminders * 2);
}

void ReceiptTest::printAfterPayment()
{
    PaymentsFixture data;
    QFile::copy(kShippedTemplate, data.filesDir() + QStringLiteral("/ModelChitanta.rtf"));
    const DataSettings settings(data.dataDir());
    // DA marks the template as edited; together with the council data written below, this leaves
    // no reason for a reminder.
    settings.WriteDataSetting(kConstSection, QStringLiteral("EDITAT_CHITANTA"),
                              QStringLiteral("DA"));
    settings.WriteDataSetting(kConstSection, QStringLiteral("JUDET"), QStringLiteral("41"));
    settings.WriteDataSetting(kConstSection, QStringLiteral("COMUNA"), QStringLiteral("SECTOR 2"));
    settings.WriteDataSetting(kConstSection, kCouncilFiscalCodeKey, QStringLiteral("4505359"));
    settings.WriteDataSetting(kConstSection, kCouncilAddressKey,
                              QStringLiteral("Bd. Garii Obor 10"));
    settings.WriteDataSetting(kConstSection, kReceiptSeriesKey, QStringLiteral("SB"));
    // Installment 1 is overdue with 500 due and 30 of penalties kept, installment 2 falls due on
    // the payment day, and installment 3 falls due later.
    data.setSchedule({{"31.03.2015", 500, 0, 30}, {"10.05.2016", 500}, {"31.03.2017", 500}});
    ScriptedFeedback feedback;
    ReceiptReminder reminder;
    // Every call gets a Chitanta, number 57, of 600 lei, whatever the three arguments are.
    const PaymentDialog dialog = [](DayNumber, Amount, qint64) {
        return std::optional<PaymentInput>(
            PaymentInput{QStringLiteral("Chitanta"), 57, Amount(600)});
    };
    const qint64 id = RecordPayment(data.state(), data.contract(), PenaltyRateTable(),
                                    day("10.05.2016"), dialog, feedback);
    QVERIFY(id > 0);
    const QList<PaymentSummary> payments = LoadPayments(data.dataDir(), data.contract().IDCON);
    QCOMPARE(payments.size(), 1);

    // The 600 is split as 30 of penalties and 500 to installment 1, then the remaining 70 to
    // installment 2. Installment 3 gets nothing, so there are two lines.
    const QList<ReceiptLine> lines = LoadReceiptLines(data.dataDir(), id);
    QCOMPARE(lines.size(), 2);
    QCOMPARE(lines[0].NRRATA, 1);
    QCOMPARE(lines[0].SUMA, 500);
    QCOMPARE(lines[0].PENAL, 30);
    QCOMPARE(lines[1].NRRATA, 2);
    QCOMPARE(lines[1].SUMA, 70);

    const QString path =
        PrintReceipt(data.state(), data.contract(), &payments[0], nullptr, feedback, reminder);
    // The first receipt in an empty temp folder takes the name Chitanta0.rtf.
    QCOMPARE(QFileInfo(path).fileName(), QStringLiteral("Chitanta0.rtf"));
    QVERIFY(path.startsWith(data.state().places.tempFolder()));
    const QByteArray rtf = readFile(path);
    QVERIFY(rtf.contains("BUCURESTI"));
    QVERIFY(rtf.contains("SECTOR 2"));
    // The 600 total printed in bold in a table cell.
    QVERIFY(rtf.contains("\\b 600\\cell"));
    // The administration window's council data reach the receipt.
    QCOMPARE(rtf.count("Cod fiscal: {\\b 4505359}"), 2);
    QCOMPARE(rtf.count("Bd. Garii Obor 10"), 2);
    QCOMPARE(rtf.count("Seria {\\b SB} nr. {\\b 57}"), 2);
    // The 600 total written out in words.
    QCOMPARE(rtf.count("{\\b sase sute lei}"), 2);
    // No reminder: the template is marked DA and the council data are complete.
    QVERIFY(feedback.questions().isEmpty());
}

// A receipt never takes the name of one written before, which may still be open in the program
// that shows it; a name is used again only once the file is gone.
void ReceiptTest::eachReceiptItsOwnFile()
{
    PaymentsFixture data;
    QFile::copy(kShippedTemplate, data.filesDir() + QStringLiteral("/ModelChitanta.rtf"));
    storeWholeCouncil(data.dataDir());
    ScriptedFeedback feedback;
    ReceiptReminder reminder;
    PaymentSummary first;
    first.IDCHIT = 1;
    first.DOCJUS = QStringLiteral("Chitanta");
    first.NRCHIT = 57;
    PaymentSummary second = first;
    second.IDCHIT = 2;
    second.NRCHIT = 58;

    const QString one =
        PrintReceipt(data.state(), data.contract(), &first, nullptr, feedback, reminder);
    const QString two =
        PrintReceipt(data.state(), data.contract(), &second, nullptr, feedback, reminder);
    // Names are numbered from 0; a name already taken in the folder is skipped.
    QCOMPARE(QFileInfo(one).fileName(), QStringLiteral("Chitanta0.rtf"));
    QCOMPARE(QFileInfo(two).fileName(), QStringLiteral("Chitanta1.rtf"));
    // The first receipt is still the first payment's.
    QVERIFY(readFile(one).contains("nr. {\\b 57}"));
    // Writing the second receipt did not overwrite the first file.
    QVERIFY(!readFile(one).contains("nr. {\\b 58}"));
    QVERIFY(readFile(two).contains("nr. {\\b 58}"));

    // A name written in other letters is taken all the same.
    QVERIFY(QFile::rename(two, QFileInfo(two).path() + QStringLiteral("/CHITANTA1.RTF")));
    QCOMPARE(
        QFileInfo(PrintReceipt(data.state(), data.contract(), &second, nullptr, feedback, reminder))
            .fileName(),
        QStringLiteral("Chitanta2.rtf"));

    // Once the clerk's viewer let the first go and it was removed, its name is free again.
    QVERIFY(QFile::remove(one));
    // With Chitanta0.rtf gone, the lowest free name is chosen again and the same path comes back.
    QCOMPARE(PrintReceipt(data.state(), data.contract(), &first, nullptr, feedback, reminder), one);
    // Complete council data mean none of these prints asked anything.
    QVERIFY(feedback.questions().isEmpty());
}

void ReceiptTest::printWithoutTemplateOpensNothing()
{
    PaymentsFixture data;
    ScriptedFeedback feedback;
    PaymentSummary payment;
    payment.IDCHIT = 1;
    payment.DOCJUS = QStringLiteral("Chitanta");
    // DA keeps the reminder away, so the only question left is the error about the template.
    DataSettings(data.dataDir())
        .WriteDataSetting(kConstSection, QStringLiteral("EDITAT_CHITANTA"), QStringLiteral("DA"));
    ReceiptReminder reminder;
    QCOMPARE(PrintReceipt(data.state(), data.contract(), &payment, nullptr, feedback, reminder),
             QString());
    QCOMPARE(feedback.questions().size(), 1);
    QCOMPARE(feedback.questions()[0].heading, kReceiptHeading);
    QCOMPARE(feedback.questions()[0].kind, MessageKind::Error);
    // The error names the template file that could not be found in the data files folder.
    QVERIFY(feedback.questions()[0].text.contains(QStringLiteral("ModelChitanta.rtf")));
    // When the template is missing, nothing is written to the temp folder.
    QVERIFY(filesIn(data.state().places.tempFolder()).isEmpty());
}

// LibreOffice, which nobody here wrote, reads the filled receipt as the intended text.
void ReceiptTest::libreOfficeReadsTheReceipt()
{
    // The test skips itself when the soffice program cannot be found.
    if (libreoffice::program().isEmpty())
        QSKIP("LibreOffice (soffice) is not installed");

    QTemporaryDir home;
    const QString out = home.filePath(QStringLiteral("Chitanta0.rtf"));
    ReceiptData data = twoInstallmentPayment();
    // Letters outside Latin-1 check that the RTF carries them in a form LibreOffice decodes.
    data.contract.NUME = QStringLiteral("Ţugui Ştefan");
    QCOMPARE(FillReceipt(kShippedTemplate, out, ReceiptReplacements(data)), QString());

    // Converts the receipt to UTF-8 text, next to the RTF file, in the same folder.
    QVERIFY(libreoffice::convert(home.path(), QStringLiteral("txt:Text (encoded):UTF8"),
                                 home.path(), out));
    QFile txt(home.filePath(QStringLiteral("Chitanta0.txt")));
    QVERIFY(txt.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(txt.readAll());

    // The uppercase form from [NUME] keeps its diacritics.
    QCOMPARE(text.count(QStringLiteral("ŢUGUI ŞTEFAN")), 2);
    QCOMPARE(text.count(QStringLiteral("Platitor: Ţugui Ştefan")), 2);
    QCOMPARE(text.count(QStringLiteral("CvC.nr.112-Rata 4/31.03.2016")), 2);
    QCOMPARE(text.count(QStringLiteral("CvC.nr.112-Rata 5/10.05.2016")), 2);
    // The word boundaries stop a match inside a longer number; two matches stand for the two
    // receipts on the page.
    for (const char *amount : {"1290", "1056", "1000", "234"}) {
        QVERIFY2(text.count(QRegularExpression(
                     QStringLiteral("\\b%1\\b").arg(QLatin1StringView(amount)))) >= 2,
                 amount);
    }
    QVERIFY(text.contains(QStringLiteral("DATA INCASARII : 10.05.2016")));
    // No opening bracket remains, so no placeholder was left unfilled.
    QVERIFY(!text.contains(u'['));
    QCOMPARE(text.count(QStringLiteral("Cod fiscal: RO 2845710")), 2);
    QCOMPARE(text.count(QStringLiteral("Seria BRC nr. 57")), 2);
    QCOMPARE(text.count(QStringLiteral("Suma in litere: una mie doua sute nouazeci lei")), 2);
    QCOMPARE(text.count(QStringLiteral("Casier: ......")), 2);
    QCOMPARE(text.count(QStringLiteral("Platitor: ......")), 2);

    // The council's lines, the sum in words and the signatures still leave both receipts on one
    // page, even with the longest sum a payment can hold and addresses that wrap.
    ReceiptData longest = twoInstallmentPayment();
    // Taking off PENAL makes the [TOTAL] exactly 9'999'999'999, which gives the longest sum in
    // words.
    longest.payment.SUMA = Amount(9'999'999'999) - longest.payment.PENAL;
    longest.councilAddress =
        QStringLiteral("Str. Mihai Viteazul nr. 120, bl. A4, sc. B, Localitatea Sanmartin");
    longest.contract.ADRESA = QStringLiteral("Str. Mihai Viteazul nr. 120, bl. A4, sc. B, ap. 12");
    longest.contract.NUME = QStringLiteral("Popescu-Ionescu Maria Alexandra");
    const QString longOut = home.filePath(QStringLiteral("Chitanta1.rtf"));
    QCOMPARE(FillReceipt(kShippedTemplate, longOut, ReceiptReplacements(longest)), QString());
    QVERIFY(libreoffice::convert(home.path(), QStringLiteral("pdf"), home.path(), longOut));
    const QString pdf =
        QString::fromLatin1(readFile(home.filePath(QStringLiteral("Chitanta1.pdf"))));
    // Counts PDF page objects; the lookahead leaves out the /Pages tree node, so exactly one match
    // means one page.
    QCOMPARE(pdf.count(QRegularExpression(QStringLiteral("/Type\\s*/Page\\b(?!s)"))), 1);
}

// Runs the tests on a QCoreApplication, since none of them needs widgets.
QTEST_GUILESS_MAIN(ReceiptTest)
#include "receipt_test.moc"
