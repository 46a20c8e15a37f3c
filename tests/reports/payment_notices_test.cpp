/*
 * Checks the payment-notice report. It covers how a holder's locality comes from ADRESA or LOC,
 * and which holders the minimum and the village filter choose. It checks that each notice total
 * equals the debts list of the same day, and how the RTF template is filled, logged or skipped.
 * addCouncil stores council settings, one penalty rate, six contracts and their installments, and
 * the tests read them as of 15.05.2024 through notices or makeDocument. Template-filling tests
 * call BuildNoticesDocument on a model held in memory, and the LibreOffice read-back is skipped
 * when soffice is absent.
 */
#include "admin/administration.h"
#include "libreoffice_convert.h"
#include "report_fixture.h"
#include "reports/address_locality.h"
#include "reports/debts_list.h"
#include "reports/payment_notices.h"
#include "scripted_feedback.h"
#include "startup/startup_steps.h"
#include "storage/settings.h"
#include "template_redeploy.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QTest>

namespace {

using F = ReportFixture;

// A holder name with a closing and an opening brace, RTF-like control words and two trailing
// backslashes; the tests expect it printed in capitals with braces turned to parentheses and each
// backslash doubled, so the two trailing backslashes become four in the RTF and read back as two.
const QString kInjectedName = QStringLiteral("Rau }{\\par \\b0 Ion\\\\");

// Inserts an active contract straight into the data folder's table; NRCON is 100 + id, so
// contracts 1 and 2 are numbers 101 and 102, which the notice tests look for together with the
// fixed start day 01.02.2019. LOC stays empty unless given, so the locality then comes from
// ADRESA.
void addContract(const ReportFixture &f, qint64 id, const QString &name, const QString &cnp,
                 const QString &adresa, const QString &loc = QString())
{
    Contract c;
    c.IDCON = id;
    c.NRCON = 100 + id;
    c.DATACON = F::day(1, 2, 2019);
    c.NUME = name;
    c.CNP = cnp;
    c.ADRESA = adresa;
    c.LOC = loc;
    c.JUD = QStringLiteral("Brasov");
    c.ACTIV = QStringLiteral("DA");
    Table<Contract>(f.state.places.dataDir).insert(c);
}

// On 15.05.2024: Popescu owes on two contracts in Bradu, Ionescu a little in Valea Mare, Dobre
// in Valea Mare more than Ionescu, Enache a large installment not yet due, and a holder whose
// name tries to break out of the document lives in Stejar, named by LOC only.
void addCouncil(ReportFixture &f)
{
    // The log table is created empty so tests can tell whether a document left no entry or its
    // own.
    Table<LogEntry>(f.state.places.dataDir).create();
    // Council name, fiscal code and address go to the constants section; the notices print the
    // name in capitals and the other two on their own lines.
    DataSettings(f.state.places.dataDir)
        .WriteDataSetting(kConstSection, QStringLiteral("COMUNA"), QStringLiteral("Halchiu"));
    DataSettings(f.state.places.dataDir)
        .WriteDataSetting(kConstSection, kCouncilFiscalCodeKey, QStringLiteral("4267117"));
    DataSettings(f.state.places.dataDir)
        .WriteDataSetting(kConstSection, kCouncilAddressKey, QStringLiteral("Str. Morii 1"));
    // A single rate of 0.1 % a day from 2010 on applies to every installment below.
    f.addPenaltyRate(F::day(1, 1, 2010), 0.1);
    addContract(f, 1, QStringLiteral("Popescu Ion"), QStringLiteral("1700101123456"),
                QStringLiteral("Bradu, str. Morii 4"));
    // Same name and CNP as contract 1, and a locality with a blank before the comma that still
    // resolves to Bradu, so both contracts make one notice.
    addContract(f, 2, QStringLiteral("Popescu Ion"), QStringLiteral("1700101123456"),
                QStringLiteral("Bradu , nr. 7"));
    addContract(f, 3, QStringLiteral("Ionescu Ana"), QStringLiteral("2800202123456"),
                QStringLiteral("Valea Mare, nr. 2"));
    addContract(f, 4, QStringLiteral("Dobre Vasile"), QStringLiteral("1600303123456"),
                QStringLiteral("Valea Mare, nr. 9"));
    addContract(f, 5, QStringLiteral("Enache Dan"), QStringLiteral("1500404123456"),
                QStringLiteral("Bradu, nr. 1"));
    // No comma in ADRESA, so this holder's locality is the LOC Stejar.
    addContract(f, 6, kInjectedName, QStringLiteral("1900505123456"),
                QStringLiteral("str. Lunga 3"), QStringLiteral("Stejar"));
    // Arguments: contract, imposed day, penalised-from day, last-payment day, value, paid,
    // penalties left. This installment has been in arrears since 01.04.2023.
    f.addInstallment(1, F::day(1, 3, 2023), F::day(1, 4, 2023), F::day(1, 4, 2023), 1000, 0, 0);
    // Penalised only from 01.06.2024, after the report day: still current, so neither in the
    // notice rows nor in its total.
    f.addInstallment(1, F::day(1, 3, 2024), F::day(1, 6, 2024), F::day(1, 6, 2024), 900, 0, 0);
    // The 7 lei of penalties left push Popescu's penalties above 7; his arrears are 1000 + 500 =
    // 1500.
    f.addInstallment(2, F::day(1, 3, 2024), F::day(1, 4, 2024), F::day(1, 4, 2024), 500, 0, 7);
    // Ionescu's 100 lei plus a few lei of penalties stay under a 300 minimum.
    f.addInstallment(3, F::day(1, 3, 2024), F::day(1, 4, 2024), F::day(1, 4, 2024), 100, 0, 0);
    // Dobre's 400 lei have been in arrears a month longer than Ionescu's.
    f.addInstallment(4, F::day(1, 2, 2024), F::day(1, 3, 2024), F::day(1, 3, 2024), 400, 0, 0);
    // Due only 01.06.2025, so on 15.05.2024 Enache owes nothing in arrears.
    f.addInstallment(5, F::day(1, 3, 2024), F::day(1, 6, 2025), F::day(1, 6, 2025), 5000, 0, 0);
    f.addInstallment(6, F::day(1, 12, 2023), F::day(1, 1, 2024), F::day(1, 1, 2024), 800, 0, 0);
}

// The one report day every selection, debts list and document here uses, so their amounts can be
// compared.
DayNumber asOf()
{
    return F::day(15, 5, 2024);
}

// Selects notices as of asOf for holders owing more than the minimum; an empty village list
// selects every village.
QList<PaymentNotice> notices(const ReportFixture &f, qint64 minimum,
                             const QStringList &villages = {})
{
    ScriptedFeedback feedback;
    return SelectPaymentNotices(f.state, {asOf(), Amount(minimum), villages}, feedback);
}

// Keeps the order the notices come back in, so comparisons check the order too.
QStringList names(const QList<PaymentNotice> &list)
{
    QStringList result;
    for (const PaymentNotice &notice : list)
        result.append(notice.NUME);
    return result;
}

// Arrears and penalties per holder, as the debts list of the same day has them.
QHash<QString, Amount> debtsListArrears(const ReportFixture &f)
{
    ScriptedFeedback feedback;
    QHash<QString, Amount> owed;
    for (const DebtLine &line : DebtLines(f.state.places, asOf(), feedback))
        owed[line.NUME + u'|' + line.CNP] += line.RESTANTA + line.PENTOTAL;
    return owed;
}

// Writes Instiintari.rtf in the fixture's folder and returns its path whatever happens, so callers
// can check that no file was made; the outcome goes through the out pointer.
QString makeDocument(ReportFixture &f, const NoticeOptions &options, NoticesResult *result)
{
    const QString path = f.dir.filePath(QStringLiteral("Instiintari.rtf"));
    ScriptedFeedback feedback;
    *result = MakePaymentNotices(f.state, options, path, feedback);
    return path;
}

} // namespace

// Slots that need stored data build their own ReportFixture and council.
class PaymentNoticesTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void localityIsTheAddressBeforeItsFirstComma_data();
    void localityIsTheAddressBeforeItsFirstComma();
    void localitiesOfTheDataAreListedOnce();
    void holdersAboveTheMinimumAreChosen_data();
    void holdersAboveTheMinimumAreChosen();
    void holdersAtTheMinimumAreLeftOut();
    void eachTotalIsTheDebtsListsArrearsAndPenalties();
    void documentHasAPageAndRowsPerHolder();
    void typedNameCannotInjectRtf();
    void misplacedRowMarksAreRefused();
    void templateIsDeployedKeptAndRestoredFromTheAdministration();
    void missingTemplateIsReported();
    void documentIsLoggedWithItsCountAndDay();
    void nothingIsWrittenWhenNobodyOwesEnough();
    void documentReadsBackInLibreOffice();
};

// Rows cover each source of the locality: the trimmed text before the first comma wins over LOC;
// with nothing before the comma, or no comma, a non-blank LOC is used trimmed; with no comma and
// no LOC the whole trimmed address; both empty give empty.
void PaymentNoticesTest::localityIsTheAddressBeforeItsFirstComma_data()
{
    QTest::addColumn<QString>("adresa");
    QTest::addColumn<QString>("loc");
    QTest::addColumn<QString>("locality");
    QTest::newRow("village and street") << "Bradu, str. Morii 4"
                                        << "Ignored"
                                        << "Bradu";
    QTest::newRow("blanks around") << "  Valea Mare  , nr. 2"
                                   << ""
                                   << "Valea Mare";
    QTest::newRow("street only: LOC") << "str. Lunga 3"
                                      << " Stejar "
                                      << "Stejar";
    QTest::newRow("nothing before the comma: LOC") << ", nr. 5"
                                                   << "Cuciulata"
                                                   << "Cuciulata";
    QTest::newRow("no comma, no LOC") << " Satu Nou "
                                      << ""
                                      << "Satu Nou";
    QTest::newRow("empty") << ""
                           << ""
                           << "";
}

void PaymentNoticesTest::localityIsTheAddressBeforeItsFirstComma()
{
    QFETCH(QString, adresa);
    QFETCH(QString, loc);
    QFETCH(QString, locality);
    QCOMPARE(AddressLocality(adresa, loc), locality);
}

// Contract 7 adds BRADU in capitals, yet localities differing only by case are listed once,
// sorted, with the LOC-only Stejar included.
void PaymentNoticesTest::localitiesOfTheDataAreListedOnce()
{
    ReportFixture f;
    addCouncil(f);
    addContract(f, 7, QStringLiteral("Zaharia Ion"), QString(), QStringLiteral("BRADU, nr. 3"));
    QCOMPARE(ContractLocalities(f.state.places.dataDir),
             QStringList({QStringLiteral("Bradu"), QStringLiteral("Stejar"),
                          QStringLiteral("Valea Mare")}));
}

// The expected lists are in alphabetical order, kInjectedName last; Ionescu's small total is what
// a 300 minimum drops.
void PaymentNoticesTest::holdersAboveTheMinimumAreChosen_data()
{
    QTest::addColumn<qint64>("minimum");
    QTest::addColumn<QStringList>("villages");
    QTest::addColumn<QStringList>("chosen");
    const QString dobre = QStringLiteral("Dobre Vasile");
    const QString ionescu = QStringLiteral("Ionescu Ana");
    const QString popescu = QStringLiteral("Popescu Ion");
    // Enache owes only an installment not yet due: never chosen, whatever the minimum.
    QTest::newRow("everyone in arrears")
        << qint64(0) << QStringList() << QStringList({dobre, ionescu, popescu, kInjectedName});
    QTest::newRow("small debts left out")
        << qint64(300) << QStringList() << QStringList({dobre, popescu, kInjectedName});
    QTest::newRow("one village") << qint64(0) << QStringList({QStringLiteral("Bradu")})
                                 << QStringList({popescu});
    // Village names match whatever their case and surrounding blanks; Ionescu is dropped here by
    // the minimum, not by the village.
    QTest::newRow("villages in any case")
        << qint64(300) << QStringList({QStringLiteral("valea mare"), QStringLiteral(" STEJAR")})
        << QStringList({dobre, kInjectedName});
    // A minimum above every total selects nobody.
    QTest::newRow("nobody") << qint64(1000000) << QStringList() << QStringList();
}

void PaymentNoticesTest::holdersAboveTheMinimumAreChosen()
{
    QFETCH(qint64, minimum);
    QFETCH(QStringList, villages);
    QFETCH(QStringList, chosen);
    ReportFixture f;
    addCouncil(f);
    QCOMPARE(names(notices(f, minimum, villages)), chosen);
}

// Dobre comes first by name; a minimum equal to his total leaves him out and one unit less keeps
// him, so only totals strictly above the minimum are chosen.
void PaymentNoticesTest::holdersAtTheMinimumAreLeftOut()
{
    ReportFixture f;
    addCouncil(f);
    const QList<PaymentNotice> all = notices(f, 0);
    const PaymentNotice &dobre = all.first();
    QCOMPARE(dobre.NUME, QStringLiteral("Dobre Vasile"));
    QVERIFY(!names(notices(f, dobre.total().value())).contains(dobre.NUME));
    QVERIFY(names(notices(f, dobre.total().value() - 1)).contains(dobre.NUME));
}

void PaymentNoticesTest::eachTotalIsTheDebtsListsArrearsAndPenalties()
{
    ReportFixture f;
    addCouncil(f);
    // The debts list of the same day is the reference every notice total must equal.
    const QHash<QString, Amount> owed = debtsListArrears(f);
    const QList<PaymentNotice> all = notices(f, 0);
    // Four holders: Enache, owing nothing in arrears, has no notice even at minimum 0.
    QCOMPARE(all.size(), 4);
    for (const PaymentNotice &notice : all)
        QCOMPARE(notice.total(), owed.value(notice.NUME + u'|' + notice.CNP));
    // Popescu's two contracts share one notice, with the line of each still owed in arrears.
    const PaymentNotice &popescu = all[2];
    QCOMPARE(popescu.lines.size(), 2);
    // Adding the two numbers checks both contracts whatever the order of the lines.
    QCOMPARE(popescu.lines[0].NRCON + popescu.lines[1].NRCON, qint64(101 + 102));
    // 1000 on contract 1 plus 500 on contract 2; the 900 not yet due stays out.
    QCOMPARE(popescu.arrears(), Amount(1500));
    QVERIFY(popescu.penalties() > Amount(7));
    // The notice address is contract 1's ADRESA followed by ", jud. " and the county.
    QCOMPARE(popescu.address, QStringLiteral("Bradu, str. Morii 4, jud. Brasov"));
}

// Minimum 300 leaves Dobre, Popescu and the Stejar holder: three pages joined by two page breaks,
// with the heading once each.
void PaymentNoticesTest::documentHasAPageAndRowsPerHolder()
{
    ReportFixture f;
    addCouncil(f);
    NoticesResult result;
    const QString path = makeDocument(f, {asOf(), Amount(300), {}}, &result);
    QVERIFY2(result.error.isEmpty(), qPrintable(result.error));
    QCOMPARE(result.count, 3);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray rtf = file.readAll();
    QVERIFY(rtf.startsWith("{\\rtf1"));
    QVERIFY(rtf.trimmed().endsWith('}'));
    QCOMPARE(rtf.count("\\page\r\n"), 2);
    QCOMPARE(rtf.count("INSTIINTARE DE PLATA"), 3);
    // No row marker, placeholder or 0x01 byte may survive in the output.
    QVERIFY(!rtf.contains("[RANDURI]") && !rtf.contains("[/RANDURI]") && !rtf.contains('\x01'));
    QVERIFY(!rtf.contains("[NUME]") && !rtf.contains("[SCADENTA]") && !rtf.contains("[TOTAL]"));
    // Popescu's page holds one row per installment in arrears, with its due day and amount.
    QList<QByteArray> pages;
    // Splits on the 7-byte break: each piece runs to the next break, or to the end when indexOf
    // gives -1, which also sets from to -1 and ends the loop; two breaks give three pages.
    for (qsizetype from = 0, at = 0; from >= 0; from = at < 0 ? -1 : at + 7) {
        at = rtf.indexOf("\\page\r\n", from);
        pages.append(rtf.mid(from, at < 0 ? -1 : at - from));
    }
    QCOMPARE(pages.size(), 3);
    // Second page, since Popescu sorts between Dobre and Rau.
    const QByteArray &popescu = pages[1];
    QVERIFY(popescu.contains("POPESCU ION"));
    QVERIFY(popescu.contains("01.04.2023") && popescu.contains("01.04.2024"));
    // Each row names its contract as number/start day.
    QVERIFY(popescu.contains("101/01.02.2019") && popescu.contains("102/01.02.2019"));
    QVERIFY(!popescu.contains("01.06.2024")); // the installment still current
    QVERIFY(popescu.contains("HALCHIU"));     // [COMUNA] written in capitals
    // The council's address and fiscal code, as the administration window keeps them.
    QVERIFY(popescu.contains("Str. Morii 1\\line"));
    QVERIFY(popescu.contains("Cod fiscal: 4267117\\line"));
}

// One notice with kInjectedName, an address holding a typed end marker and braces, and a single
// row of 800 arrears and 12 penalties.
void PaymentNoticesTest::typedNameCannotInjectRtf()
{
    PaymentNotice notice{kInjectedName, QString(), QStringLiteral("[/RANDURI] {\\b x}"), {}};
    notice.lines.append({7, F::day(1, 2, 2019), F::day(1, 1, 2024), Amount(800), Amount(12)});
    const QByteArray model =
        "{\\rtf1\\ansi\r\n\\pard [NUME] [Adresa]\\par\r\n[RANDURI]\r\n\\pard [SCADENTA] "
        "[RESTANTA]\\par\r\n[/RANDURI]\r\n\\pard [TOTAL]\\par\r\n}";
    QString error;
    const QByteArray rtf = BuildNoticesDocument(model, {notice}, asOf(), {}, &error);
    QVERIFY2(!rtf.isEmpty(), qPrintable(error));
    // Name in capitals, braces as parentheses, backslashes doubled.
    QVERIFY(rtf.contains("RAU )(\\\\PAR \\\\B0 ION\\\\\\\\"));
    // The address keeps its case, and its typed [/RANDURI] stays plain text and closes no row
    // block.
    QVERIFY(rtf.contains("[/RANDURI] (\\\\b x)"));
    QVERIFY(rtf.contains("01.01.2024 800\\par"));
    // [TOTAL] is arrears plus penalties: 800 + 12.
    QVERIFY(rtf.contains("812\\par"));
    // The braces left are the document's own: one group from the first byte to the last.
    int depth = 0;
    // Skipping the byte after each backslash ignores escaped characters; depth must stay above
    // zero until the last non-blank byte, so no typed brace closes the outer group early.
    for (qsizetype i = 0; i < rtf.size(); ++i) {
        if (rtf.at(i) == '\\') {
            ++i;
            continue;
        }
        depth += rtf.at(i) == '{' ? 1 : rtf.at(i) == '}' ? -1 : 0;
        QVERIFY(depth > 0 || i >= rtf.trimmed().size() - 1);
    }
    QCOMPARE(depth, 0);
}

// Each model gives an empty result and a message: end marker before start, start marker with no
// end, and text that is not RTF.
void PaymentNoticesTest::misplacedRowMarksAreRefused()
{
    PaymentNotice notice{QStringLiteral("Ion"), QString(), QString(), {}};
    for (const QByteArray &model :
         {QByteArray("{\\rtf1\r\n\\pard [/RANDURI] x [RANDURI]\\par\r\n}"),
          QByteArray("{\\rtf1\r\n\\pard [RANDURI] x\\par\r\n}"), QByteArray("not rtf")}) {
        QString error;
        QVERIFY(BuildNoticesDocument(model, {notice}, asOf(), {}, &error).isEmpty());
        QVERIFY(!error.isEmpty());
    }
}

void PaymentNoticesTest::templateIsDeployedKeptAndRestoredFromTheAdministration()
{
    ReportFixture f;
    // A fresh fixture already holds the template in its data files folder, and it must carry every
    // placeholder the notices fill.
    QFile file(f.state.places.dataFilesDir() + QStringLiteral("/ModelInstiintare.rtf"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray shipped = file.readAll();
    file.close();
    QVERIFY(shipped.startsWith("{\\rtf1"));
    for (const char *placeholder :
         {"[JUDET]", "[COMUNA]", "[NUME]", "[Adresa]", "[CONTRACTE]", "[LADATA]", "[RANDURI]",
          "[CONTRACT]", "[SCADENTA]", "[RESTANTA]", "[MAJORARI]", "[DATORAT]", "[/RANDURI]",
          "[TOTAL]", "[AdresaPrimarie]", "[CodFiscal]"})
        QVERIFY2(shipped.contains(placeholder), placeholder);

    // Edited by the user, it is kept by the next start and made new from the administration.
    CheckEditedTemplateKeptAndRestored(f.state.places, ReportTemplate::PaymentNotice,
                                       QStringLiteral("ModelInstiintare.rtf"));
}

// With the template gone nothing is written: the error begins "Lipseste modelul ", the count is 0
// and the log stays empty.
void PaymentNoticesTest::missingTemplateIsReported()
{
    ReportFixture f;
    addCouncil(f);
    QVERIFY(QFile::remove(f.state.places.dataFilesDir() + QStringLiteral("/ModelInstiintare.rtf")));
    NoticesResult result;
    const QString path = makeDocument(f, {asOf(), Amount(0), {}}, &result);
    QCOMPARE(result.count, 0);
    QVERIFY(result.error.startsWith(QStringLiteral("Lipseste modelul ")));
    QVERIFY(!QFile::exists(path));
    QVERIFY(Table<LogEntry>(f.state.places.dataDir).select().isEmpty());
}

// The log's last entry gives the count and the report day as dd.MM.yyyy.
void PaymentNoticesTest::documentIsLoggedWithItsCountAndDay()
{
    ReportFixture f;
    addCouncil(f);
    NoticesResult result;
    makeDocument(f, {asOf(), Amount(300), {}}, &result);
    QCOMPARE(result.count, 3);
    const QList<LogEntry> log = Table<LogEntry>(f.state.places.dataDir).select();
    QVERIFY(!log.isEmpty());
    QCOMPARE(log.last().ACTIUNE, QStringLiteral("Instiintari de plata: 3 la data de 15.05.2024."));
}

// Nobody above the minimum is no error: no file, no log entry, empty error text.
void PaymentNoticesTest::nothingIsWrittenWhenNobodyOwesEnough()
{
    ReportFixture f;
    addCouncil(f);
    NoticesResult result;
    const QString path = makeDocument(f, {asOf(), Amount(1000000), {}}, &result);
    QCOMPARE(result.count, 0);
    QVERIFY(result.error.isEmpty());
    QVERIFY(!QFile::exists(path));
    QVERIFY(Table<LogEntry>(f.state.places.dataDir).select().isEmpty());
}

// Reads the RTF back as UTF-8 text through LibreOffice and checks each page against the notices of
// the same day, in the same order.
void PaymentNoticesTest::documentReadsBackInLibreOffice()
{
    if (libreoffice::program().isEmpty())
        QSKIP("LibreOffice (soffice) is not installed");
    ReportFixture f;
    addCouncil(f);
    NoticesResult result;
    const QString path = makeDocument(f, {asOf(), Amount(0), {}}, &result);
    QCOMPARE(result.count, 4);
    const QString outDir = f.dir.filePath(QStringLiteral("txt"));
    QVERIFY(libreoffice::convert(f.dir.filePath(QStringLiteral("lo")),
                                 QStringLiteral("txt:Text (encoded):UTF8"), outDir, path));
    QFile text(QDir(outDir).filePath(QStringLiteral("Instiintari.txt")));
    QVERIFY(text.open(QIODevice::ReadOnly));
    const QString read = QString::fromUtf8(text.readAll());
    // Splitting on the heading leaves the text before the first notice as a first piece, dropped
    // here.
    QStringList pages = read.split(QStringLiteral("INSTIINTARE DE PLATA"));
    pages.removeFirst();
    QCOMPARE(pages.size(), 4);
    const QList<PaymentNotice> all = notices(f, 0);
    for (qsizetype i = 0; i < all.size(); ++i) {
        // A brace typed in a name prints as a parenthesis.
        const QString shown = all[i]
                                  .NUME.toUpper()
                                  .replace(QLatin1Char('{'), QLatin1Char('('))
                                  .replace(QLatin1Char('}'), QLatin1Char(')'));
        QVERIFY2(pages[i].contains(shown), qPrintable(pages[i]));
        QVERIFY(pages[i].contains(QStringLiteral("Va aducem la cunostinta")));
        // The total as AmountText writes it, inside the template's wording.
        QVERIFY(pages[i].contains(QStringLiteral("este de ") + AmountText(all[i].total()) +
                                  QStringLiteral(" lei")));
    }
    // In the printed text the doubled backslashes read back single, so the name shows as typed, in
    // capitals.
    QVERIFY(read.contains(QStringLiteral("RAU )(\\PAR \\B0 ION\\\\")));
}

QTEST_GUILESS_MAIN(PaymentNoticesTest)
#include "payment_notices_test.moc"
