// Numbers typed the Romanian way into the contract dialog's fields and into the cells of an
// imported spreadsheet: one table of texts, each either stored as the number meant or refused
// with the same words on both roads.

#include "contracts/contract_dialog.h"
#include "contracts/contract_import.h"
#include "contracts/contract_list_window.h"
#include "scripted_feedback.h"
#include "startup/program_state.h"
#include "storage/settings.h"
#include "storage/tables.h"

#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>

namespace {

// Fixed day for the clock, so every date the program takes from it is the same on every run.
const QDate kToday(2024, 3, 10);

// A stored column as text, to compare with the table's expectation.
QString storedText(const Contract &row, const QString &column)
{
    // Any column not named here is read as NRCON; SUPRAFT uses 12 significant digits so 250.5 and
    // 0.1234 print exactly as the table expects.
    if (column == u"RATA")
        return QString::number(row.RATA.value());
    if (column == u"SUPRAFT")
        return QString::number(row.SUPRAFT, 'g', 12);
    if (column == u"NRRATE")
        return QString::number(row.NRRATE);
    return QString::number(row.NRCON);
}

// Maps a column name to the dialog's edit for it; any other name, NRCON in the table, goes to the
// number field.
QLineEdit *fieldOf(TAddCon &dialog, const QString &column)
{
    if (column == u"RATA")
        return dialog.valueEdit();
    if (column == u"SUPRAFT")
        return dialog.surfaceEdit();
    if (column == u"NRRATE")
        return dialog.durationEdit();
    return dialog.numberEdit();
}

// Builds the expected refusal for a number written with thousands separators. With unit lei the
// text adds " de lei" and asks for the sum; an empty unit, as for the contract number, drops that
// part and asks for the number. For example, kValue, "1,250", lei, 1250 gives: Valoarea
// contractului: "1,250" nu este un numar intreg de lei. Scrieti suma fara separator de mii, de
// exemplu 1250.
QString thousands(const QString &caption, const QString &text, const QString &unit,
                  const QString &example)
{
    return QStringLiteral("%1: \"%2\" nu este un numar intreg%3. Scrieti %4 fara separator de mii, "
                          "de exemplu %5.")
        .arg(caption, text, unit.isEmpty() ? QString() : QStringLiteral(" de ") + unit,
             unit == u"lei" ? QStringLiteral("suma") : QStringLiteral("numarul"), example);
}

// Expected refusal for decimals where only whole numbers are taken; unlike thousands, the unit is
// always written, so the duration row reads "intreg de ani" and asks for "numarul".
QString fraction(const QString &caption, const QString &text, const QString &unit,
                 const QString &example)
{
    return QStringLiteral("%1: \"%2\" nu este un numar intreg de %3. Scrieti %4 fara zecimale, de "
                          "exemplu %5.")
        .arg(caption, text, unit,
             unit == u"lei" ? QStringLiteral("suma") : QStringLiteral("numarul"), example);
}

const QString kValue = QStringLiteral("Valoarea contractului");
const QString kSurface = QStringLiteral("Suprafata concesionata");

} // namespace

// Feeds one table of typed texts through both the contract dialog and the CSV import; both data
// functions call typedNumbers, so the two paths see the same rows and must agree on what is stored
// and on the exact refusal text.
class TypedNumbersTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();

    void dialogStoresTheNumberMeantOrRefuses_data() { typedNumbers(); }
    void dialogStoresTheNumberMeantOrRefuses();
    void importStoresTheNumberMeantOrRefuses_data() { typedNumbers(); }
    void importStoresTheNumberMeantOrRefuses();

private:
    static void typedNumbers();

    std::unique_ptr<QTemporaryDir> m_dir;
    FixedClock m_clock{QDateTime(kToday, QTime(9, 30))};
    ProgramState m_state{m_clock};
    ScriptedFeedback m_feedback;
};

void TypedNumbersTest::typedNumbers()
{
    QTest::addColumn<QString>("column"); // the field's column, and its objectName in the dialog
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("stored"); // empty when refused
    // empty when the text is stored; otherwise the exact message expected
    QTest::addColumn<QString>("refusal");

    // Rows whose text must be stored; the value is the stored column as storedText prints it.
    const auto stored = [](const char *name, const char *column, const QString &text,
                           const char *value) {
        QTest::newRow(name) << QString::fromLatin1(column) << text << QString::fromLatin1(value)
                            << QString();
    };
    const auto refused = [](const char *name, const char *column, const QString &text,
                            const QString &refusal) {
        QTest::newRow(name) << QString::fromLatin1(column) << text << QString() << refusal;
    };

    stored("value in whole lei", "RATA", QStringLiteral("1250"), "1250");
    stored("value with zero decimals", "RATA", QStringLiteral("1250,00"), "1250");
    // This refusal is spelled out in full, checking the thousands helper's wording against one
    // literal.
    refused("value with a thousands point", "RATA", QStringLiteral("1.250"),
            QStringLiteral("Valoarea contractului: \"1.250\" nu este un numar intreg de lei. "
                           "Scrieti suma fara separator de mii, de exemplu 1250."));
    refused(
        "value with a thousands comma", "RATA", QStringLiteral("1,250"),
        thousands(kValue, QStringLiteral("1,250"), QStringLiteral("lei"), QStringLiteral("1250")));
    refused(
        "value with a thousands blank", "RATA", QStringLiteral("1 250"),
        thousands(kValue, QStringLiteral("1 250"), QStringLiteral("lei"), QStringLiteral("1250")));
    refused("value of millions", "RATA", QStringLiteral("1.250.000"),
            thousands(kValue, QStringLiteral("1.250.000"), QStringLiteral("lei"),
                      QStringLiteral("1250000")));
    // Thousands and decimals together count as a thousands problem, with only the whole part given
    // as the example.
    refused("value with thousands and decimals", "RATA", QStringLiteral("1.250,75"),
            thousands(kValue, QStringLiteral("1.250,75"), QStringLiteral("lei"),
                      QStringLiteral("1250")));
    refused(
        "value with a fraction", "RATA", QStringLiteral("1250,5"),
        fraction(kValue, QStringLiteral("1250,5"), QStringLiteral("lei"), QStringLiteral("1250")));
    // A point before a single digit is not read as thousands: 0.5 is refused as a fraction.
    refused("value of half a leu", "RATA", QStringLiteral("0.5"),
            fraction(kValue, QStringLiteral("0.5"), QStringLiteral("lei"), QStringLiteral("1250")));
    refused("value with its currency", "RATA", QStringLiteral("1250 lei"),
            QStringLiteral("Valoarea contractului: \"1250 lei\" nu este un numar. Scrieti doar "
                           "cifre, de exemplu 1250."));
    // Eleven digits, and zero, get the short generic message instead of a worded explanation.
    refused("value of eleven digits", "RATA", QStringLiteral("12345678901"),
            QStringLiteral("Rata este incorecta!"));
    refused("value 0", "RATA", QStringLiteral("0"), QStringLiteral("Rata este incorecta!"));

    // The surface takes either a comma or a point as its decimal mark, with at most four decimals.
    stored("surface with a decimal comma", "SUPRAFT", QStringLiteral("250,5"), "250.5");
    stored("surface with a decimal point", "SUPRAFT", QStringLiteral("250.5"), "250.5");
    stored("surface with four decimals", "SUPRAFT", QStringLiteral("0,1234"), "0.1234");
    refused("surface with thousands and decimals", "SUPRAFT", QStringLiteral("1.250,5"),
            QStringLiteral("Suprafata concesionata: \"1.250,5\" nu se poate citi ca un singur "
                           "numar. Scrieti numarul fara separator de mii, cu virgula inainte de "
                           "zecimale, de exemplu 1250,5."));
    refused("surface with five decimals", "SUPRAFT", QStringLiteral("0,12345"),
            kSurface + QStringLiteral(": \"0,12345\" are prea multe zecimale. Scrieti cel mult "
                                      "4 zecimale, de exemplu 250,5."));

    stored("duration", "NRRATE", QStringLiteral("10"), "10");
    refused("duration with a fraction", "NRRATE", QStringLiteral("2,5"),
            fraction(QStringLiteral("Durata (ani)"), QStringLiteral("2,5"), QStringLiteral("ani"),
                     QStringLiteral("10")));

    // Leading zeros are dropped: 0015 is stored as 15.
    stored("contract number", "NRCON", QStringLiteral("0015"), "15");
    refused("contract number with its year", "NRCON", QStringLiteral("12/2024"),
            QStringLiteral("Numar contract: \"12/2024\" nu este un numar. Scrieti doar cifre, de "
                           "exemplu 15."));
    // With an empty unit, the thousands message names neither lei nor the sum.
    refused("contract number with a thousands point", "NRCON", QStringLiteral("1.250"),
            thousands(QStringLiteral("Numar contract"), QStringLiteral("1.250"), QString(),
                      QStringLiteral("1250")));
}

// Creates the log, contract, installment, payment, snapshot and inflation tables empty in a new
// folder and sets JUDET in the constants section. It then rebuilds the program state over that
// folder so nothing carries over from the previous data row.
void TypedNumbersTest::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    const QString data = m_dir->path();
    Table<LogEntry>(DataSource::fromText(data)).create();
    Table<Contract>(DataSource::fromText(data)).create();
    Table<Installment>(DataSource::fromText(data)).create();
    Table<PaymentLine>(DataSource::fromText(data)).create();
    Table<RateSnapshot>(DataSource::fromText(data)).create();
    Table<InflationRate>(DataSource::fromText(data)).create();
    DataSettings(DataSource::fromText(data))
        .WriteDataNumber(kConstSection, QStringLiteral("JUDET"), FixedPoint4::fromWhole(12));
    // m_feedback is reset below so problems reported for the previous row are not counted again.
    m_state = ProgramState(m_clock);
    m_state.places.dataDir = DataSource::fromText(data);
    m_state.userIdentity = QStringLiteral("BIROU - ana");
    m_feedback = ScriptedFeedback();
}

void TypedNumbersTest::dialogStoresTheNumberMeantOrRefuses()
{
    QFETCH(QString, column);
    QFETCH(QString, text);
    QFETCH(QString, stored);
    QFETCH(QString, refusal);

    // Clicking add does not return until the dialog closes, so the typing is queued on a zero
    // timer that runs once the dialog is showing.
    TAddCon dialog(m_state, m_feedback);
    TEvidente list(m_state, m_feedback, dialog);
    QVERIFY(list.Open());
    // Nothing in here may return early: the dialog must close whatever happened.
    bool stayedOpen = false;
    QString shown;
    QTimer::singleShot(0, &dialog, [&] {
        const auto type = [](QLineEdit *field, const QString &keys) {
            field->clear();
            QTest::keyClicks(field, keys);
        };
        // Every other field gets a valid value first, so the only thing that can be refused is the
        // field under test.
        type(dialog.numberEdit(), QStringLiteral("15"));
        type(dialog.durationEdit(), QStringLiteral("3"));
        dialog.firstInstallmentEdit()->setDate(QDate(2024, 6, 15));
        dialog.penaltyStartEdit()->setDate(QDate(2024, 7, 15));
        type(dialog.nameEdit(), QStringLiteral("popescu ion"));
        type(dialog.surfaceEdit(), QStringLiteral("120"));
        type(dialog.valueEdit(), QStringLiteral("1000"));
        // The text under test goes in key by key, as the clerk types it.
        type(fieldOf(dialog, column), text);
        // Read back before saving, to confirm that every key reached the field.
        shown = fieldOf(dialog, column)->text();
        QTest::mouseClick(dialog.saveButton(), Qt::LeftButton);
        // Still visible after save means the dialog refused; it is then rejected so that the add
        // click returns.
        stayedOpen = dialog.isVisible();
        if (dialog.isVisible())
            dialog.reject();
    });
    list.addButton()->click();
    QCOMPARE(shown, text); // every key went in

    const QList<Contract> contracts = Table<Contract>(m_state.places.dataDir).select();
    if (refusal.isEmpty()) {
        QVERIFY(m_feedback.problems().isEmpty());
        QCOMPARE(contracts.size(), 1);
        QCOMPARE(storedText(contracts.first(), column), stored);
        return;
    }
    // A refusal must leave the dialog open, report exactly one problem that names the field by its
    // column, and write neither a contract nor any installments.
    QVERIFY(stayedOpen);
    QCOMPARE(m_feedback.problems().size(), 1);
    QCOMPARE(m_feedback.problems().first().text, refusal);
    QCOMPARE(m_feedback.problems().first().controlName, column);
    QVERIFY(contracts.isEmpty());
    QCOMPARE(Table<Installment>(m_state.places.dataDir).count(), 0);
}

void TypedNumbersTest::importStoresTheNumberMeantOrRefuses()
{
    QFETCH(QString, column);
    QFETCH(QString, text);
    QFETCH(QString, stored);
    QFETCH(QString, refusal);

    // One header row and one data row, all valid except the cell under test.
    QStringList header = {QStringLiteral("NRCON"),   QStringLiteral("NUME"),
                          QStringLiteral("NRRATE"),  QStringLiteral("RATA"),
                          QStringLiteral("SUPRAFT"), QStringLiteral("DATARATA1"),
                          QStringLiteral("DATAPEN1")};
    QStringList cells = {QStringLiteral("15"),        QStringLiteral("Popescu Ion"),
                         QStringLiteral("3"),         QStringLiteral("1000"),
                         QStringLiteral("120"),       QStringLiteral("15.06.2024"),
                         QStringLiteral("15.07.2024")};
    // In quotes, as a spreadsheet saves a cell holding the separator.
    cells[header.indexOf(column)] = u'"' + text + u'"';
    const QString path = m_dir->filePath(QStringLiteral("contracte.csv"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write((header.join(u',') + u'\n' + cells.join(u',') + u'\n').toUtf8());
    file.close();

    const ImportReport report = ImportContracts(m_state, path, ImportOptions(), m_feedback);
    // A refused row is not an import error: the file as a whole must still read without one.
    QCOMPARE(report.error, QString());
    const QList<Contract> contracts = Table<Contract>(m_state.places.dataDir).select();
    if (refusal.isEmpty()) {
        QVERIFY(report.refused.isEmpty());
        QCOMPARE(contracts.size(), 1);
        QCOMPARE(storedText(contracts.first(), column), stored);
        return;
    }
    QCOMPARE(report.refused.size(), 1);
    // An import refusal carries the same words as the dialog's, prefixed with its row.
    QCOMPARE(report.refused.first().line(), QStringLiteral("rand 2: ") + refusal);
    QVERIFY(contracts.isEmpty());
}

QTEST_MAIN(TypedNumbersTest)
#include "typed_numbers_test.moc"
