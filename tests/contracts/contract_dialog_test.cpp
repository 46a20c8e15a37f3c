/*
 * Drives the contract dialog TAddCon the way a clerk would, typing into fields and pressing keys
 * and buttons, then checks its look, its defaults, how it normalises text, its refusals and what
 * it stores. init builds fresh empty tables in a temporary directory, sets a fixed clock and
 * program state, and creates scripted feedback and a new dialog for each test; cleanup destroys
 * the dialog and then releases the tables source. EditContract returns only after the dialog
 * closes, so editAndThen queues the test body on a zero timer to run while the dialog is shown,
 * then cancels if it is still open. Refusals are read from the problems ScriptedFeedback records,
 * and table snapshots show whether anything was written.
 */
#include "amount_compare.h"
#include "contracts/contract_dialog.h"
#include "contracts/contract_list_window.h"
#include "scripted_feedback.h"
#include "shell/date_field.h"
#include "startup/program_state.h"
#include "storage/settings.h"
#include "storage/tables.h"
#include "tables_on_both.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

using DialogChange = std::function<void(TAddCon &)>;
// Registered so refusals_data can carry a per-row edit of the dialog in its data table.
Q_DECLARE_METATYPE(DialogChange)

namespace {

// The clock is set to this day in init, and a new contract's dates default from it.
const QDate kToday(2024, 3, 10);

// The value field's refusal for half a leu, shared by two tests. It uses the number reader's
// wording with the field's caption and example 1250.
const QString kHalfLeuText =
    QStringLiteral("Valoarea contractului: \"0.5\" nu este un numar intreg de lei. Scrieti suma "
                   "fara zecimale, de exemplu 1250.");

// A line edit is cleared first because keyClicks inserts at the cursor. Other widgets get the keys
// without clearing.
void typeInto(QWidget *field, const QString &text)
{
    if (auto *edit = qobject_cast<QLineEdit *>(field))
        edit->clear();
    QTest::keyClicks(field, text);
}

// Fills a fresh dialog, by typing, with a contract every check accepts.
void typeValidContract(TAddCon &dialog)
{
    typeInto(dialog.numberEdit(), QStringLiteral("15"));
    typeInto(dialog.durationEdit(), QStringLiteral("3"));
    // Dates are set directly rather than typed. The penalty start lies after the first
    // installment, which the DATAPEN1 refusal below requires.
    dialog.firstInstallmentEdit()->setDate(QDate(2024, 6, 15));
    dialog.penaltyStartEdit()->setDate(QDate(2024, 7, 15));
    // Typed in lower case with a double blank; the stored row shows it upper case with a single
    // blank.
    typeInto(dialog.nameEdit(), QStringLiteral("popescu  ion"));
    // Passes the control-digit check; changing only its last digit is refused below.
    typeInto(dialog.cnpEdit(), QStringLiteral("1800101221144"));
    typeInto(dialog.rolEdit(), QStringLiteral("r123"));
    typeInto(dialog.addressEdit(), QStringLiteral("str. mare 1"));
    typeInto(dialog.localityEdit(), QStringLiteral("dej"));
    typeInto(dialog.surfaceEdit(), QStringLiteral("120.50"));
    typeInto(dialog.valueEdit(), QStringLiteral("1000"));
    typeInto(dialog.remarksEdit(), QStringLiteral("teren arabil"));
}

} // namespace

class ContractDialogTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup()
    {
        // The dialog is destroyed before the temporary directory's tables source is released, the
        // reverse of the order init creates them.
        m_dialog.reset();
        ReleaseTablesSource(m_state.places.dataDir);
    }

    void windowLooks();
    void newContractDefaults_data();
    void newContractDefaults();
    void typingAndEnter();
    void datesTyped();
    void stopBoxEnablesPicker();
    void refusals_data();
    void refusals();
    void normalisedTextsWrittenBack();
    void cancelStoresNothing();
    void enterOnAFocusedButtonPressesIt_data();
    void enterOnAFocusedButtonPressesIt();
    void typedContractIsStored();
    void storedContractLoaded();

private:
    // Runs EditContract and, once the dialog is up, `whileShown`; the dialog is closed with
    // "&Renunt" afterwards when `whileShown` left it open.
    bool editAndThen(qint64 contractId, const std::function<void()> &whileShown);
    // Builds a fully filled, inactive contract (ACTIV "NU") with a stop date, for tests that
    // insert it, load it or collide with it.
    Contract storedContract(qint64 id, qint64 number, const QDate &date) const;

    // Recreated in every init, so each test starts from empty tables in a directory of its own.
    std::unique_ptr<QTemporaryDir> m_dir;
    // Declared before m_state, because m_state's initialiser takes a reference to it.
    std::unique_ptr<FixedClock> m_clock = std::make_unique<FixedClock>(QDateTime());
    ProgramState m_state{*m_clock};
    ScriptedFeedback m_feedback;
    std::unique_ptr<TAddCon> m_dialog;
};

void ContractDialogTest::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    // Every table below is created in this directory, so a failure here stops the test before any
    // of them is used.
    QVERIFY(m_dir->isValid());
    const DataSource data = TablesSource(m_dir->path());
    Table<LogEntry>(data).create();
    Table<Contract>(data).create();
    Table<Installment>(data).create();
    Table<PaymentLine>(data).create();
    Table<RateSnapshot>(data).create();
    Table<InflationRate>(data).create();
    DataSettings(data).WriteDataNumber(kConstSection, QStringLiteral("JUDET"),
                                       FixedPoint4::fromWhole(12)); // CLUJ
    m_clock->set(QDateTime(kToday, QTime(9, 30)));
    // Rebuilt in every init so nothing set by an earlier test carries over.
    m_state = ProgramState(*m_clock);
    m_state.places.dataDir = data;
    m_state.userIdentity = QStringLiteral("BIROU - ana");
    m_feedback = ScriptedFeedback();
    // Created last, from the state and feedback just prepared.
    m_dialog = std::make_unique<TAddCon>(m_state, m_feedback);
}

bool ContractDialogTest::editAndThen(qint64 contractId, const std::function<void()> &whileShown)
{
    // The zero timer fires only once an event loop runs, which happens inside EditContract while
    // the dialog is shown. With the dialog as context object, the call is dropped if the dialog is
    // destroyed first.
    QTimer::singleShot(0, m_dialog.get(), [this, whileShown] {
        whileShown();
        // When whileShown already saved or cancelled, nothing more is pressed.
        if (m_dialog->isVisible())
            m_dialog->cancelButton()->click();
    });
    // Returns EditContract's result after the dialog closes. In these tests it is true only when a
    // save went through.
    return m_dialog->EditContract(contractId);
}

Contract ContractDialogTest::storedContract(qint64 id, qint64 number, const QDate &date) const
{
    Contract row;
    row.IDCON = id;
    row.NRCON = number;
    row.DATACON = DayNumber::fromDate(date);
    row.NRRATE = 10;
    row.ACTIV = QStringLiteral("NU");
    row.NUME = QStringLiteral("IONESCU ANA");
    row.CNP = QStringLiteral("18547290");
    row.ROL = QStringLiteral("X9");
    row.ADRESA = QStringLiteral("STR. MICA 2");
    row.LOC = QStringLiteral("GILAU");
    row.JUD = QStringLiteral("ARAD");
    // Four decimals, which the loaded surface field shows as "12.3457".
    row.SUPRAFT = 12.3457;
    row.RATA = Amount(2500);
    row.MONEDA = QStringLiteral("LEI");
    row.TIPRATA = QStringLiteral("AN");
    row.DATARATA1 = DayNumber::fromDate(QDate(2019, 6, 1));
    row.DATAPEN1 = DayNumber::fromDate(QDate(2019, 7, 1));
    // With a stop date set, loading ticks the stop box and enables its picker.
    row.StopPen = DayNumber::fromDate(QDate(2023, 1, 1));
    // Quotes in the remarks come back unchanged on load, unlike quotes typed into the name, which
    // saving drops.
    row.OBS = QStringLiteral("cu \"ghilimele\"");
    return row;
}

void ContractDialogTest::windowLooks()
{
    QCOMPARE(m_dialog->windowTitle(), QStringLiteral("Contract de Concesiune"));
    QCOMPARE(m_dialog->saveButton()->text(), QStringLiteral("&Memoreaza"));
    QCOMPARE(m_dialog->cancelButton()->text(), QStringLiteral("&Renunt"));
    QCOMPARE(m_dialog->stopBox()->text(),
             QStringLiteral("Nu se calculeaza penalitati incepand cu"));

    // Every field is found by its label; the limits are the columns'.
    const QList<std::pair<QWidget *, QString>> labelled = {
        {m_dialog->numberEdit(), QStringLiteral("Numar contract")},
        {m_dialog->contractDateEdit(), QStringLiteral("Din data")},
        {m_dialog->durationEdit(), QStringLiteral("Durata (ani)")},
        {m_dialog->firstInstallmentEdit(), QStringLiteral("Data primei rate")},
        {m_dialog->penaltyStartEdit(), QStringLiteral("Penalitati incepand cu")},
        {m_dialog->nameEdit(), QStringLiteral("Numele si prenumele")},
        {m_dialog->cnpEdit(), QStringLiteral("C.N.P./Cod Fiscal")},
        {m_dialog->rolEdit(), QStringLiteral("ROL unic")},
        {m_dialog->addressEdit(), QStringLiteral("Adresa")},
        {m_dialog->localityEdit(), QStringLiteral("Localitatea")},
        {m_dialog->countyList(), QStringLiteral("Judetul")},
        {m_dialog->surfaceEdit(), QStringLiteral("Suprafata concesionata")},
        {m_dialog->valueEdit(), QStringLiteral("Valoarea contractului")},
        {m_dialog->penaltyKindList(), QStringLiteral("Penalitatile sunt")},
        {m_dialog->remarksEdit(), QStringLiteral("Observatii")},
    };
    // Each field must carry its caption as accessible name and be the buddy of a label with
    // exactly that text.
    for (const auto &[field, caption] : labelled) {
        QCOMPARE(field->accessibleName(), caption);
        bool hasBuddy = false;
        for (const QLabel *label : m_dialog->findChildren<QLabel *>())
            hasBuddy = hasBuddy || (label->buddy() == field && label->text() == caption);
        QVERIFY2(hasBuddy, qPrintable(caption));
    }
    // These maxima match the stored columns' widths, so typed text can never exceed what a row
    // holds.
    QCOMPARE(m_dialog->nameEdit()->maxLength(), 50);
    QCOMPARE(m_dialog->cnpEdit()->maxLength(), 13);
    QCOMPARE(m_dialog->rolEdit()->maxLength(), 9);
    QCOMPARE(m_dialog->addressEdit()->maxLength(), 80);
    QCOMPARE(m_dialog->localityEdit()->maxLength(), 24);
    QCOMPARE(m_dialog->remarksEdit()->maxLength(), 240);
    // 42 counties, BUCURESTI last at index 41; the JUDET setting is an index into this list.
    QCOMPARE(m_dialog->countyList()->count(), 42);
    QCOMPARE(m_dialog->countyList()->itemText(41), QStringLiteral("BUCURESTI"));
    QCOMPARE(m_dialog->currencyList()->count(), 1);
    QCOMPARE(m_dialog->periodList()->itemText(0), QStringLiteral("AN"));
    QCOMPARE(m_dialog->penaltyKindList()->itemText(0),
             QStringLiteral("CONFORM LEGII (VEZI TABELUL DE LA BUTONUL ADMIN)"));
    QCOMPARE(m_dialog->contractDateEdit()->minimumDate(), EarliestContractDate());
    QCOMPARE(m_dialog->stopDateEdit()->maximumDate(), LatestContractDate());

    // Number fields keep every key typed, so that the checks see (and refuse) what was meant
    // rather than what a filter let through.
    typeInto(m_dialog->numberEdit(), QStringLiteral("1a2.3"));
    QCOMPARE(m_dialog->numberEdit()->text(), QStringLiteral("1a2.3"));
    // An over-long value with a decimal comma is also kept as typed.
    typeInto(m_dialog->valueEdit(), QStringLiteral("12345678901,5"));
    QCOMPARE(m_dialog->valueEdit()->text(), QStringLiteral("12345678901,5"));
}

void ContractDialogTest::newContractDefaults_data()
{
    QTest::addColumn<QDate>("today");
    QTest::addColumn<int>("county");
    QTest::addColumn<QDate>("penaltyStart");
    QTest::addColumn<QString>("countyText");

    // The penalty start defaults to the same day of the next month, clamped to that month's end:
    // 31 January 2024 gives 29 February 2024.
    QTest::newRow("next month, same day")
        << kToday << 12 << QDate(2024, 4, 10) << QStringLiteral("CLUJ");
    QTest::newRow("31 January to the end of February")
        << QDate(2024, 1, 31) << 41 << QDate(2024, 2, 29) << QStringLiteral("BUCURESTI");
    QTest::newRow("first county") << kToday << 0 << QDate(2024, 4, 10) << QStringLiteral("ALBA");
    // Index 42 lies past the last county, so none is selected and the expected text is empty.
    QTest::newRow("position outside the list") << kToday << 42 << QDate(2024, 4, 10) << QString();
}

void ContractDialogTest::newContractDefaults()
{
    QFETCH(QDate, today);
    QFETCH(int, county);
    QFETCH(QDate, penaltyStart);
    QFETCH(QString, countyText);

    // Clock and setting change before the dialog opens, since a new contract takes its defaults at
    // opening.
    m_clock->set(QDateTime(today, QTime(8, 0)));
    DataSettings(m_state.places.dataDir)
        .WriteDataNumber(kConstSection, QStringLiteral("JUDET"), FixedPoint4::fromWhole(county));
    // Left-overs of an earlier use go.
    m_dialog->nameEdit()->setText(QStringLiteral("VECHI"));
    // Ticked beforehand to show that opening a new contract clears it and disables the picker.
    m_dialog->stopBox()->setChecked(true);
    m_dialog->stopDateEdit()->setDate(QDate(2020, 1, 1));

    // -1 opens a new contract. The body only checks the defaults; editAndThen then cancels, so
    // nothing is saved.
    const bool saved = editAndThen(-1, [&] {
        QCOMPARE(m_dialog->heading()->text(), QStringLiteral("Adaugare Contract"));
        QCOMPARE(m_dialog->focusWidget(), m_dialog->numberEdit());
        QVERIFY(m_dialog->numberEdit()->text().isEmpty());
        QCOMPARE(m_dialog->durationEdit()->text(), QStringLiteral("0"));
        QCOMPARE(m_dialog->surfaceEdit()->text(), QStringLiteral("0"));
        QCOMPARE(m_dialog->valueEdit()->text(), QStringLiteral("0"));
        QVERIFY(m_dialog->nameEdit()->text().isEmpty());
        QCOMPARE(m_dialog->contractDateEdit()->date(), today);
        QCOMPARE(m_dialog->firstInstallmentEdit()->date(), today);
        QCOMPARE(m_dialog->penaltyStartEdit()->date(), penaltyStart);
        QVERIFY(!m_dialog->stopBox()->isChecked());
        QVERIFY(!m_dialog->stopDateEdit()->isEnabled());
        QCOMPARE(m_dialog->stopDateEdit()->date(), today);
        // A negative currentIndex means no county is selected, which is compared against an empty
        // string.
        QCOMPARE(m_dialog->countyList()->currentIndex() < 0 ? QString()
                                                            : m_dialog->countyList()->currentText(),
                 countyText);
        QCOMPARE(m_dialog->currencyList()->currentText(), QStringLiteral("LEI"));
        QCOMPARE(m_dialog->periodList()->currentText(), QStringLiteral("AN"));
        QCOMPARE(m_dialog->penaltyKindList()->currentIndex(), 0);
    });
    QVERIFY(!saved);
}

void ContractDialogTest::typingAndEnter()
{
    editAndThen(-1, [&] {
        // The name is upper-cased as it is typed, while the remarks keep their case.
        QTest::keyClicks(m_dialog->nameEdit(), QStringLiteral("popescu ion"));
        QCOMPARE(m_dialog->nameEdit()->text(), QStringLiteral("POPESCU ION"));
        QTest::keyClicks(m_dialog->rolEdit(), QStringLiteral("ab12cdefghij"));
        QCOMPARE(m_dialog->rolEdit()->text(), QStringLiteral("AB12CDEFG")); // nine characters
        QTest::keyClicks(m_dialog->remarksEdit(), QStringLiteral("Teren Arabil"));
        QCOMPARE(m_dialog->remarksEdit()->text(), QStringLiteral("Teren Arabil"));

        // Enter goes on to the next field in tab order and never saves.
        const QList<QWidget *> order = {
            m_dialog->numberEdit(),       m_dialog->contractDateEdit(),
            m_dialog->durationEdit(),     m_dialog->firstInstallmentEdit(),
            m_dialog->penaltyStartEdit(), m_dialog->stopBox(),
            m_dialog->stopDateEdit(),     m_dialog->nameEdit()};
        m_dialog->stopBox()->setChecked(true); // so that its picker takes the focus
        m_dialog->numberEdit()->setFocus();
        // The loop stops one short of the list's end, so each Return is checked to move focus
        // exactly one step, ending on the name field.
        for (int i = 0; i + 1 < order.size(); ++i) {
            QCOMPARE(m_dialog->focusWidget(), order[i]);
            QTest::keyClick(m_dialog->focusWidget(), Qt::Key_Return);
        }
        QCOMPARE(m_dialog->focusWidget(), m_dialog->nameEdit());
        m_dialog->countyList()->setFocus();
        // Keypad Enter on the county combo box also moves on, to the surface field.
        QTest::keyClick(m_dialog->countyList(), Qt::Key_Enter);
        QCOMPARE(m_dialog->focusWidget(), m_dialog->surfaceEdit());
        QVERIFY(m_dialog->isVisible());
        // No problem was raised, showing Enter never tried to save.
        QVERIFY(m_feedback.problems().isEmpty());
    });
}

void ContractDialogTest::datesTyped()
{
    // Each date picker must be a DateField, so typed dates go through its own parsing.
    for (QWidget *field : {static_cast<QWidget *>(m_dialog->contractDateEdit()),
                           static_cast<QWidget *>(m_dialog->firstInstallmentEdit()),
                           static_cast<QWidget *>(m_dialog->penaltyStartEdit()),
                           static_cast<QWidget *>(m_dialog->stopDateEdit())})
        QVERIFY(qobject_cast<DateField *>(field));
    // Ctrl+A selects the whole date so that the typed keys replace it.
    const auto typeDate = [](QWidget *field, const QString &keys) {
        field->setFocus();
        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(field, keys);
    };
    ContractForm typed;
    bool stayed = false;
    editAndThen(-1, [&] {
        // Activated so that setFocus and the key clicks reach the intended field.
        m_dialog->activateWindow();
        // Single-digit day and month are accepted ("2.3.2010" gives 2 March 2010), as is a date
        // typed without separators ("15032010" gives 15 March 2010).
        typeDate(m_dialog->contractDateEdit(), QStringLiteral("2.3.2010"));
        typeDate(m_dialog->firstInstallmentEdit(), QStringLiteral("15032010"));
        typeDate(m_dialog->penaltyStartEdit(), QStringLiteral("15.04.2010"));
        m_dialog->stopBox()->setChecked(true);
        typeDate(m_dialog->stopDateEdit(), QStringLiteral("5.3.2011"));
        // The form is captured before the impossible date is typed, so the four good dates can be
        // checked after the dialog closes.
        typed = m_dialog->form();
        // An impossible day keeps the dialog open with a balloon at it.
        typeDate(m_dialog->contractDateEdit(), QStringLiteral("31.02.2010"));
        m_dialog->saveButton()->click();
        stayed = m_dialog->isVisible();
    });
    QCOMPARE(typed.contractDate, QDate(2010, 3, 2));
    QCOMPARE(typed.firstInstallmentDate, QDate(2010, 3, 15));
    QCOMPARE(typed.penaltyStart, QDate(2010, 4, 15));
    QCOMPARE(typed.stopDate, QDate(2011, 3, 5));
    QVERIFY(stayed);
    QCOMPARE(m_feedback.problems().size(), 1);
    // The balloon points at the contract date field and quotes the date as typed.
    QCOMPARE(m_feedback.problems()[0].control.data(), m_dialog->contractDateEdit());
    QCOMPARE(m_feedback.problems()[0].text, QStringLiteral("Data 31.02.2010 nu exista!"));
}

void ContractDialogTest::stopBoxEnablesPicker()
{
    editAndThen(-1, [&] {
        QVERIFY(!m_dialog->stopDateEdit()->isEnabled());
        // Clicked 8 pixels in from the left at half height, where the check indicator sits, so the
        // click toggles the box.
        QTest::mouseClick(m_dialog->stopBox(), Qt::LeftButton, {},
                          QPoint(8, m_dialog->stopBox()->height() / 2));
        QVERIFY(m_dialog->stopBox()->isChecked());
        QVERIFY(m_dialog->stopDateEdit()->isEnabled());
        m_dialog->stopBox()->setFocus();
        // Space toggles the box back off and disables the picker again.
        QTest::keyClick(m_dialog->stopBox(), Qt::Key_Space);
        QVERIFY(!m_dialog->stopDateEdit()->isEnabled());
    });
}

void ContractDialogTest::refusals_data()
{
    // Each row applies one change to an otherwise valid typed contract and expects exactly one
    // balloon.
    QTest::addColumn<DialogChange>("change");
    QTest::addColumn<QString>("field"); // objectName of the field the balloon points at
    QTest::addColumn<QString>("text");

    const auto row = [](const char *name, DialogChange change, const char *field,
                        const QString &text) {
        QTest::newRow(name) << change << QString::fromLatin1(field) << text;
    };
    row(
        "empty number", [](TAddCon &d) { d.numberEdit()->clear(); }, "NRCON",
        QStringLiteral("Numar de contract incorect!"));
    row(
        "number 0", [](TAddCon &d) { d.numberEdit()->setText(QStringLiteral("0")); }, "NRCON",
        QStringLiteral("Numar de contract incorect!"));
    // When the penalty start and first installment both equal the contract date, the refusal lands
    // on DATACON rather than DATAPEN1.
    row(
        "penalty start on the contract date, before the later date check",
        [](TAddCon &d) {
            d.penaltyStartEdit()->setDate(d.contractDateEdit()->date());
            d.firstInstallmentEdit()->setDate(d.contractDateEdit()->date());
        },
        "DATACON", QStringLiteral("Data contractului este incorecta!"));
    row(
        "duration 0", [](TAddCon &d) { d.durationEdit()->setText(QStringLiteral("0")); }, "NRRATE",
        QStringLiteral("Durata este incorecta!"));
    // A duration of 2024 years is beyond the accepted bound.
    row(
        "duration beyond the bound",
        [](TAddCon &d) { d.durationEdit()->setText(QStringLiteral("2024")); }, "NRRATE",
        QStringLiteral("Durata este incorecta!"));
    // Trimmed, " IO " leaves two letters, too short for a name.
    row(
        "short name", [](TAddCon &d) { d.nameEdit()->setText(QStringLiteral(" IO ")); }, "NUME",
        QStringLiteral("Nume incorect!"));
    row(
        "wrong control digit",
        [](TAddCon &d) { d.cnpEdit()->setText(QStringLiteral("1800101221145")); }, "CNP",
        QStringLiteral("CNP/Cod Fiscal incorect!"));
    // The penalty start may not coincide with the first installment.
    row(
        "penalty start on the first installment",
        [](TAddCon &d) { d.penaltyStartEdit()->setDate(d.firstInstallmentEdit()->date()); },
        "DATAPEN1", QStringLiteral("Mai ganditi-va putin la datele astea...!"));
    // "0.5" is refused by the number reader itself, while "0" reads as a number and is refused
    // afterwards as a rate.
    row(
        "value 0.5", [](TAddCon &d) { d.valueEdit()->setText(QStringLiteral("0.5")); }, "RATA",
        kHalfLeuText);
    row(
        "value 0", [](TAddCon &d) { d.valueEdit()->setText(QStringLiteral("0")); }, "RATA",
        QStringLiteral("Rata este incorecta!"));
    // The length argument keeps the NUL inside the string. The message counts positions from 1, so
    // the NUL in "STR\0MARE" is at position 4.
    row(
        "NUL pasted into the address",
        [](TAddCon &d) { d.addressEdit()->setText(QString::fromLatin1("STR\0MARE", 8)); }, "ADRESA",
        QStringLiteral("Adresa: textul contine un caracter de control (codul 0, pozitia 4), care "
                       "nu se poate memora. Stergeti-l."));
    // Number 77 and 2 May 2019 match the contract that refusals() inserts before opening the
    // dialog.
    row(
        "same number and date as an inactive contract",
        [](TAddCon &d) {
            d.numberEdit()->setText(QStringLiteral("77"));
            d.contractDateEdit()->setDate(QDate(2019, 5, 2));
        },
        "NRCON", QStringLiteral("Mai exista un contract activ cu acelasi numar!"));
}

void ContractDialogTest::refusals()
{
    QFETCH(DialogChange, change);
    QFETCH(QString, field);
    QFETCH(QString, text);

    Table<Contract>(m_state.places.dataDir)
        .insert(storedContract(4, 77, QDate(2019, 5, 2))); // ACTIV "NU"
    // A snapshot of the contracts table, compared after the refusal to show nothing was written.
    const QByteArray before = TableState<Contract>(m_state.places.dataDir);

    const bool saved = editAndThen(-1, [&] {
        typeValidContract(*m_dialog);
        change(*m_dialog);
        m_dialog->saveButton()->click();
        // A refusal keeps the dialog open and raises exactly one problem.
        QVERIFY(m_dialog->isVisible());
        QCOMPARE(m_feedback.problems().size(), 1);
        QCOMPARE(m_feedback.problems().first().text, text);
        QCOMPARE(m_feedback.problems().first().controlName, field);
    });
    // Installments and the log also stay empty, so a refused save leaves every table untouched.
    QVERIFY(!saved);
    QCOMPARE(TableState<Contract>(m_state.places.dataDir), before);
    QCOMPARE(Table<Installment>(m_state.places.dataDir).count(), 0);
    QCOMPARE(Table<LogEntry>(m_state.places.dataDir).count(), 0);
}

// Normalised texts are written back into the fields even when a later check refuses the save.
void ContractDialogTest::normalisedTextsWrittenBack()
{
    editAndThen(-1, [&] {
        typeValidContract(*m_dialog);
        m_dialog->surfaceEdit()->setText(QStringLiteral("007.50"));
        m_dialog->durationEdit()->setText(QStringLiteral("03"));
        m_dialog->nameEdit()->setText(QStringLiteral("  POPESCU   \"ION\" "));
        m_dialog->localityEdit()->setText(QStringLiteral(" DEJ "));
        m_dialog->valueEdit()->setText(QStringLiteral("0.5")); // refused after normalising
        m_dialog->saveButton()->click();
        QCOMPARE(m_feedback.problems().size(), 1);
        QCOMPARE(m_feedback.problems().first().text, kHalfLeuText);
        // "007.50" becomes "7.5" and "03" becomes "3", the name loses extra blanks and quotes, and
        // the locality is trimmed. The refused value stays as typed.
        QCOMPARE(m_dialog->surfaceEdit()->text(), QStringLiteral("7.5"));
        QCOMPARE(m_dialog->durationEdit()->text(), QStringLiteral("3"));
        QCOMPARE(m_dialog->nameEdit()->text(), QStringLiteral("POPESCU ION"));
        QCOMPARE(m_dialog->localityEdit()->text(), QStringLiteral("DEJ"));
        QCOMPARE(m_dialog->valueEdit()->text(), QStringLiteral("0.5"));
    });
}

void ContractDialogTest::cancelStoresNothing()
{
    const bool saved = editAndThen(-1, [&] {
        typeValidContract(*m_dialog);
        // Escape in a field closes the dialog without saving.
        QTest::keyClick(m_dialog->nameEdit(), Qt::Key_Escape);
    });
    QVERIFY(!saved);
    // Closed by Escape, yet the contracts table is still empty.
    QVERIFY(!m_dialog->isVisible());
    QCOMPARE(Table<Contract>(m_state.places.dataDir).count(), 0);
}

void ContractDialogTest::enterOnAFocusedButtonPressesIt_data()
{
    QTest::addColumn<bool>("onSave");
    QTest::addColumn<int>("key");
    QTest::newRow("Return on Memoreaza") << true << int(Qt::Key_Return);
    QTest::newRow("keypad Enter on Memoreaza") << true << int(Qt::Key_Enter);
    QTest::newRow("Return on Renunt") << false << int(Qt::Key_Return);
}

void ContractDialogTest::enterOnAFocusedButtonPressesIt()
{
    QFETCH(bool, onSave);
    QFETCH(int, key);
    bool closedByKey = false;
    const bool saved = editAndThen(-1, [&] {
        typeValidContract(*m_dialog);
        QPushButton *button = onSave ? m_dialog->saveButton() : m_dialog->cancelButton();
        button->setFocus();
        // Return and keypad Enter on a focused push button press that button, rather than moving
        // focus as they do in fields.
        QTest::keyClick(button, Qt::Key(key));
        closedByKey = !m_dialog->isVisible();
    });
    QVERIFY(closedByKey);
    // Saved only when the focused button was "&Memoreaza".
    QCOMPARE(saved, onSave);
    QVERIFY(m_feedback.problems().isEmpty());
}

void ContractDialogTest::typedContractIsStored()
{
    // Through the list's "Adauga Contract", as the clerk does it.
    TEvidente list(m_state, m_feedback, *m_dialog);
    // The list must open before its add button can start the dialog.
    QVERIFY(list.Open());
    // Queued before the click because the add button opens the dialog and waits for it. reject
    // closes it if the save was refused, so the test cannot hang.
    QTimer::singleShot(0, m_dialog.get(), [&] {
        typeValidContract(*m_dialog);
        m_dialog->stopBox()->setChecked(true);
        m_dialog->stopDateEdit()->setDate(QDate(2030, 5, 6));
        QTest::mouseClick(m_dialog->saveButton(), Qt::LeftButton);
        if (m_dialog->isVisible())
            m_dialog->reject();
    });
    list.addButton()->click();
    QVERIFY(m_feedback.problems().isEmpty());

    const QList<Contract> contracts = Table<Contract>(m_state.places.dataDir).select();
    QCOMPARE(contracts.size(), 1);
    const Contract &row = contracts.first();
    QCOMPARE(row.NRCON, 15);
    // The contract date was never typed, so it stays at the default, kToday.
    QCOMPARE(row.DATACON, DayNumber::fromDate(kToday));
    QCOMPARE(row.NRRATE, 3);
    QCOMPARE(row.ACTIV, QStringLiteral("DA"));
    QCOMPARE(row.NUME, QStringLiteral("POPESCU ION"));
    QCOMPARE(row.ROL, QStringLiteral("R123"));
    QCOMPARE(row.ADRESA, QStringLiteral("STR. MARE 1"));
    QCOMPARE(row.LOC, QStringLiteral("DEJ"));
    QCOMPARE(row.JUD, QStringLiteral("CLUJ"));
    // Typed as "120.50", stored as 120.5.
    QCOMPARE(row.SUPRAFT, 120.5);
    // The value typed as "1000" is stored as a whole amount.
    QCOMPARE(row.RATA, 1000);
    QCOMPARE(row.MONEDA, QStringLiteral("LEI"));
    QCOMPARE(row.TIPRATA, QStringLiteral("AN"));
    QCOMPARE(row.StopPen, DayNumber::fromDate(QDate(2030, 5, 6)));
    QCOMPARE(row.OBS, QStringLiteral("teren arabil"));

    // A duration of 3 gives three installments. The last falls two years after the first, on 15
    // June 2026, each of 1000.
    const QList<Installment> rates = Table<Installment>(m_state.places.dataDir).select();
    QCOMPARE(rates.size(), 3);
    QCOMPARE(rates.last().DATARATA, DayNumber::fromDate(QDate(2026, 6, 15)));
    QCOMPARE(rates.last().RATACALC, 1000);

    // The list shows it, selected, with everything still unpaid.
    QCOMPARE(list.selectedContractId(), row.IDCON);
    // The first list row's arrears are the three unpaid installments, 3 × 1000.
    QCOMPARE(list.model()->rowAt(0).restanta, 3000);
    QCOMPARE(list.countLabel()->text(), QStringLiteral("1"));
}

void ContractDialogTest::storedContractLoaded()
{
    Contract stored = storedContract(4, 77, QDate(2019, 5, 2));
    Table<Contract>(m_state.places.dataDir).insert(stored);
    // LoadContract fills the fields from the row before EditContract opens the dialog for that id.
    m_dialog->LoadContract(stored);
    editAndThen(stored.IDCON, [&] {
        QCOMPARE(m_dialog->heading()->text(), QStringLiteral("Modificare Contract"));
        QCOMPARE(m_dialog->numberEdit()->text(), QStringLiteral("77"));
        QCOMPARE(m_dialog->contractDateEdit()->date(), QDate(2019, 5, 2));
        // The surface shows all four stored decimals.
        QCOMPARE(m_dialog->surfaceEdit()->text(), QStringLiteral("12.3457"));
        QCOMPARE(m_dialog->countyList()->currentText(), QStringLiteral("ARAD"));
        QVERIFY(m_dialog->stopBox()->isChecked());
        QVERIFY(m_dialog->stopDateEdit()->isEnabled());
        QCOMPARE(m_dialog->stopDateEdit()->date(), QDate(2023, 1, 1));
        QCOMPARE(m_dialog->remarksEdit()->text(), stored.OBS);
        // Saving the contract itself again is no duplicate.
        m_dialog->saveButton()->click();
        QVERIFY(m_feedback.problems().isEmpty());
        QVERIFY(!m_dialog->isVisible());
    });

    // Without a stop date the picker keeps what it held; a county not in the list selects none.
    stored.StopPen = kNoStopDate;
    // "Cluj" in mixed case does not match "CLUJ" in the list, so no county is selected and the
    // form's county is empty.
    stored.JUD = QStringLiteral("Cluj");
    // Set beforehand so the check below shows that loading without a stop date leaves the picker's
    // date alone.
    m_dialog->stopDateEdit()->setDate(QDate(2021, 2, 2));
    m_dialog->LoadContract(stored);
    QVERIFY(!m_dialog->stopBox()->isChecked());
    QVERIFY(!m_dialog->stopDateEdit()->isEnabled());
    QCOMPARE(m_dialog->stopDateEdit()->date(), QDate(2021, 2, 2));
    QCOMPARE(m_dialog->countyList()->currentIndex(), -1);
    QCOMPARE(m_dialog->form().county, QString());
}

QTEST_MAIN(ContractDialogTest)
#include "contract_dialog_test.moc"
