/*
 * Tests the contract dialog's rules and commands, each against a fresh folder of tables: the
 * form's defaults and its round trip with a stored row, the order and wording of validation
 * refusals, the normalisation of typed texts, duplicate numbers, and the add, modify and delete
 * commands with their installments, payment lines, log rows and questions. init builds the tables
 * and a ProgramState on a FixedClock before each test, and cleanup releases the folder's table
 * source, so no test sees another's rows. ScriptedFeedback stands in for the user: answers are
 * queued before a command, and the questions it asked are read back afterwards. Data-driven tests
 * pair a _data method of rows with a method that fetches each row's columns.
 */
#include "amount_compare.h"
#include "contracts/contract_operations.h"
#include "contracts/contract_rules.h"
#include "core/storage_error.h"
#include "scripted_feedback.h"
#include "startup/program_state.h"
#include "storage/change_log.h"
#include "storage/settings.h"
#include "storage/tables.h"
#include "tables_on_both.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

using FormChange = std::function<void(ContractForm &)>;
// Registers the std::function type with Qt's meta-type system so that a QTest data column can hold
// a change to apply to a form; addColumn<FormChange> needs it.
Q_DECLARE_METATYPE(FormChange)

namespace {

// The clock's date in every test and the date of validForm's contract; the duplicate-number rows
// shift it by a day to get a contract of another date.
const QDate kToday(2024, 3, 10);

// The exact refusal for a value of 0.5, used by a row of the validation table and as the eighth
// refusal in refusalsComeInOrder, where the value is also 0.5.
const QString kHalfLeuText =
    QStringLiteral("Valoarea contractului: \"0.5\" nu este un numar intreg de lei. Scrieti suma "
                   "fara zecimale, de exemplu 1250.");

// A form that passes every check: contract of 10.03.2024, three yearly installments of 1000
// from 15.06.2024, penalties from 15.07.2024.
ContractForm validForm()
{
    // County index 12 gives the county that addContract later reads back as CLUJ in the stored
    // row.
    ContractForm form = NewContractForm(kToday, 12);
    form.number = QStringLiteral("15");
    form.duration = QStringLiteral("3");
    form.firstInstallmentDate = QDate(2024, 6, 15);
    form.penaltyStart = QDate(2024, 7, 15);
    form.name = QStringLiteral("POPESCU ION");
    form.cnp = QStringLiteral("1800101221144");
    form.rol = QStringLiteral("R123");
    form.address = QStringLiteral("STR. MARE 1");
    form.locality = QStringLiteral("DEJ");
    // A surface may keep decimals, while the value and the duration must be whole numbers.
    form.surface = QStringLiteral("120.5");
    form.value = QStringLiteral("1000");
    form.remarks = QStringLiteral("teren arabil");
    return form;
}

// Formats a refusal as "field number: text", or "accepted" when there is none, so that QVERIFY2
// and qFatal messages show which check fired.
QString problemText(const std::optional<ContractProblem> &problem)
{
    return problem ? QStringLiteral("%1: %2").arg(int(problem->field)).arg(problem->text)
                   : QStringLiteral("accepted");
}

// Works for any row type with an IDCON member, RateSnapshot and PaymentLine included; the tests
// index the installments it returns as first, second and third, relying on the order that select
// gives.
template <class Row> QList<Row> rowsOf(const DataSource &dataDir, qint64 contractId)
{
    return Table<Row>(dataDir).select(
        [contractId](const Row &row) { return row.IDCON == contractId; });
}

// Collects the IDRATA of each installment, so that a rebuilt schedule can be checked for ids that
// differ from the old ones.
QList<qint64> rateIds(const QList<Installment> &rows)
{
    QList<qint64> ids;
    for (const Installment &row : rows)
        ids.append(row.IDRATA);
    return ids;
}

} // namespace

// Each test gets its own temporary folder and tables, made in init and released in cleanup.
class ContractRulesTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    // Releases the source that init opened with TablesSource, before the next init replaces the
    // folder.
    void cleanup() { ReleaseTablesSource(m_data); }

    // the dialog's values
    void newContractDefaults();
    void loadStoredContract();

    // validation
    void validation_data();
    void validation();
    void refusalsComeInOrder();
    void normalisation_data();
    void normalisation();
    void normalisedTextsStayAfterLaterFailure();
    void duplicateNumber_data();
    void duplicateNumber();

    // the commands
    void addContract();
    void fractionsAreRefusedNotRounded_data();
    void fractionsAreRefusedNotRounded();
    void modifyWithoutPayments();
    void modifyWithPaymentsYes();
    void modifyWithPaymentsNo();
    void modifyOfVanishedContract();
    void deleteContract();
    void deleteDeclined();
    void rowAfterDeletion_data();
    void rowAfterDeletion();

private:
    qint64 addValid(ContractForm form);
    // Tests count these rows to see which commands write to the log: additions and deletions do, a
    // modification does not.
    QList<LogEntry> logEntries() const { return Table<LogEntry>(m_data).select(); }

    // Held by pointer so that init can replace it with a fresh folder, and the old folder goes
    // when its owner is reset.
    std::unique_ptr<QTemporaryDir> m_dir;
    // Declared before m_state, which is built from *m_clock: members are built in declaration
    // order, so placing m_state first would dereference an empty pointer.
    std::unique_ptr<FixedClock> m_clock = std::make_unique<FixedClock>(QDateTime());
    // Rebuilt in init once the clock is set, then pointed at m_data and given the user identity
    // that log rows carry.
    ProgramState m_state{*m_clock};
    DataSource m_data;
    // Reset in init so that queued answers and recorded questions never carry over from one test
    // to the next.
    ScriptedFeedback m_feedback;
};

void ContractRulesTest::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    // A folder that could not be made fails the test here, not later during table creation.
    QVERIFY(m_dir->isValid());
    m_data = TablesSource(m_dir->path());
    // The tables without the shipped rate histories: no inflation unless a test puts some
    // in, so that RATACALC is RATAINI.
    Table<LogEntry>(m_data).create();
    Table<Contract>(m_data).create();
    Table<Installment>(m_data).create();
    Table<PaymentLine>(m_data).create();
    Table<RateSnapshot>(m_data).create();
    Table<InflationRate>(m_data).create();
    // The clock is set before ProgramState is rebuilt from it, so the time the commands read is
    // the same fixed moment in every run.
    m_clock->set(QDateTime(kToday, QTime(9, 30, 5)));
    m_state = ProgramState(*m_clock);
    // The commands reach the tables through the state's data folder, so it must be the same source
    // the test reads and checks.
    m_state.places.dataDir = m_data;
    m_state.userIdentity = QStringLiteral("BIROU - ana");
    m_feedback = ScriptedFeedback();
}

// Adds a contract only after the form passes validation as a new contract (edited id -1); a
// refusal aborts the run with qFatal, since every later check would be meaningless.
// ValidateContractForm also normalises the copy it is given, so AddContract receives the cleaned
// form.
qint64 ContractRulesTest::addValid(ContractForm form)
{
    const auto problem = ValidateContractForm(form, m_data, -1);
    if (problem)
        qFatal("form refused: %s", qPrintable(problemText(problem)));
    return AddContract(m_state, form, m_feedback);
}

void ContractRulesTest::newContractDefaults()
{
    // 31 January with county index 41, the last of the 42 counties.
    const ContractForm form = NewContractForm(QDate(2024, 1, 31), 41);
    QVERIFY(form.number.isEmpty());
    QCOMPARE(form.contractDate, QDate(2024, 1, 31));
    QCOMPARE(form.firstInstallmentDate, QDate(2024, 1, 31));
    QCOMPARE(form.penaltyStart, QDate(2024, 2, 29)); // the shorter month's last day
    QCOMPARE(form.stopDate, QDate(2024, 1, 31));
    // A new form has no stop date ticked; the stop date only mirrors the contract date.
    QVERIFY(!form.stopPenalties);
    QCOMPARE(form.duration, QStringLiteral("0"));
    QCOMPARE(form.surface, QStringLiteral("0"));
    QCOMPARE(form.value, QStringLiteral("0"));
    QCOMPARE(form.county, QStringLiteral("BUCURESTI"));
    QCOMPARE(form.currency, QStringLiteral("LEI"));
    QCOMPARE(form.period, QStringLiteral("AN"));
    QCOMPARE(form.penaltyKind, 0);

    // The county index is a position in ContractCounties: 0 gives the first entry, while 42 and
    // -1, just outside either end, give an empty county instead of failing.
    QCOMPARE(ContractCounties().size(), 42);
    QCOMPARE(NewContractForm(kToday, 0).county, QStringLiteral("ALBA"));
    QCOMPARE(NewContractForm(kToday, 42).county, QString());
    QCOMPARE(NewContractForm(kToday, -1).county, QString());
}

void ContractRulesTest::loadStoredContract()
{
    Contract stored;
    stored.IDCON = 4;
    stored.NRCON = 77;
    stored.DATACON = DayNumber::fromDate(QDate(2019, 5, 2));
    // Ten installments come back as a duration of "10" years.
    stored.NRRATE = 10;
    stored.NUME = QStringLiteral("IONESCU ANA");
    stored.CNP = QStringLiteral("18547290");
    stored.ROL = QStringLiteral("X9");
    stored.ADRESA = QStringLiteral("STR. MICA 2");
    stored.LOC = QStringLiteral("GILAU");
    stored.JUD = QStringLiteral("CLUJ");
    // Four decimals, written to the form as "12.3457" and read back below as the same double.
    stored.SUPRAFT = 12.3457;
    stored.RATA = Amount(2500);
    stored.MONEDA = QStringLiteral("LEI");
    stored.TIPRATA = QStringLiteral("AN");
    stored.DATARATA1 = DayNumber::fromDate(QDate(2019, 6, 1));
    stored.DATAPEN1 = DayNumber::fromDate(QDate(2019, 7, 1));
    stored.TIPPENAL = 0;
    // A stored stop date ticks the stop box and fills the form's stop date.
    stored.StopPen = DayNumber::fromDate(QDate(2023, 1, 1));
    stored.OBS = QStringLiteral("cu \"ghilimele\"");

    ContractForm form = validForm();
    LoadContractIntoForm(stored, form);
    QCOMPARE(form.number, QStringLiteral("77"));
    QCOMPARE(form.contractDate, QDate(2019, 5, 2));
    QCOMPARE(form.duration, QStringLiteral("10"));
    QCOMPARE(form.firstInstallmentDate, QDate(2019, 6, 1));
    QCOMPARE(form.penaltyStart, QDate(2019, 7, 1));
    QCOMPARE(form.surface, QStringLiteral("12.3457"));
    QCOMPARE(form.value, QStringLiteral("2500"));
    QCOMPARE(form.county, QStringLiteral("CLUJ"));
    QVERIFY(form.stopPenalties);
    QCOMPARE(form.stopDate, QDate(2023, 1, 1));
    QCOMPARE(form.remarks, stored.OBS);

    // Saved again unchanged, the form gives back the stored row.
    Contract again = ContractFromForm(form);
    QCOMPARE(again.NRCON, stored.NRCON);
    QCOMPARE(again.DATACON, stored.DATACON);
    QCOMPARE(again.SUPRAFT, stored.SUPRAFT);
    QCOMPARE(again.RATA, stored.RATA);
    QCOMPARE(again.StopPen, stored.StopPen);
    QCOMPARE(again.JUD, stored.JUD);

    // Items the lists do not have come out unselected; no stop date keeps the picker's date.
    stored.JUD = QStringLiteral("Cluj");
    // The county above differs from the list's CLUJ only in case and still comes out empty, so the
    // match is exact; EUR, an empty period and penalty kind 2 likewise match no item.
    stored.MONEDA = QStringLiteral("EUR");
    stored.TIPRATA = QString();
    stored.TIPPENAL = 2;
    // kNoStopDate clears the stop box and leaves the form's own date, which the line after sets so
    // that it can be seen kept.
    stored.StopPen = kNoStopDate;
    form.stopDate = QDate(2020, 2, 2);
    LoadContractIntoForm(stored, form);
    QCOMPARE(form.county, QString());
    QCOMPARE(form.currency, QString());
    QCOMPARE(form.period, QString());
    QCOMPARE(form.penaltyKind, -1);
    QVERIFY(!form.stopPenalties);
    QCOMPARE(form.stopDate, QDate(2020, 2, 2));
    // With the box clear, the form converts back to kNoStopDate, whatever date the picker holds.
    QCOMPARE(ContractFromForm(form).StopPen, kNoStopDate);
}

void ContractRulesTest::validation_data()
{
    QTest::addColumn<FormChange>("change");
    QTest::addColumn<int>("field"); // -1: accepted
    QTest::addColumn<QString>("text");

    // Each row's change is applied to a fresh validForm, so only one field is wrong per row and
    // the refusal seen must be that field's own.
    const auto accepted = [](const char *name, FormChange change) {
        QTest::newRow(name) << change << -1 << QString();
    };
    const auto refused = [](const char *name, FormChange change, ContractField field,
                            const QString &text) {
        QTest::newRow(name) << change << int(field) << text;
    };
    using F = ContractForm;
    using CF = ContractField;

    accepted("valid form", [](F &) {});

    refused(
        "number empty", [](F &f) { f.number.clear(); }, CF::Number, kBadNumberText);
    refused(
        "number not numeric", [](F &f) { f.number = QStringLiteral("12a"); }, CF::Number,
        QStringLiteral("Numar contract: \"12a\" nu este un numar. Scrieti doar cifre, de exemplu "
                       "15."));
    // Zero, negatives and thirteen digits share the generic number text, while a number that is
    // not numeric or not whole gets a text quoting what was typed.
    refused(
        "number 0", [](F &f) { f.number = QStringLiteral("0"); }, CF::Number, kBadNumberText);
    refused(
        "number 0.4", [](F &f) { f.number = QStringLiteral("0.4"); }, CF::Number,
        QStringLiteral("Numar contract: \"0.4\" nu este un numar intreg. Scrieti numarul fara "
                       "zecimale, de exemplu 15."));
    refused(
        "number negative", [](F &f) { f.number = QStringLiteral("-5"); }, CF::Number,
        kBadNumberText);
    refused(
        "number of 13 digits", [](F &f) { f.number = QStringLiteral("1000000000000"); }, CF::Number,
        kBadNumberText);
    // Twelve digits is the upper bound: 999999999999 passes where 1000000000000 fails.
    accepted("number of 12 digits", [](F &f) { f.number = QStringLiteral("999999999999"); });
    accepted("number 1", [](F &f) { f.number = QStringLiteral("1"); });

    // The penalty start must fall after the contract date; equality is refused, and the refusal
    // names the contract date even when it was the penalty start that moved.
    refused(
        "penalty start on the contract date", [](F &f) { f.penaltyStart = f.contractDate; },
        CF::ContractDate, kBadContractDateText);
    refused(
        "penalty start on the contract date and on the first installment",
        [](F &f) { f.penaltyStart = f.firstInstallmentDate = f.contractDate; }, CF::ContractDate,
        kBadContractDateText);
    refused(
        "penalty start before the contract date", [](F &f) { f.contractDate = QDate(2024, 8, 1); },
        CF::ContractDate, kBadContractDateText);
    // A date before day 100 is refused; 1 January 1900 is such a date.
    refused(
        "contract date before day 100", [](F &f) { f.contractDate = QDate(1900, 1, 1); },
        CF::ContractDate, kBadContractDateText);
    refused(
        "no contract date", [](F &f) { f.contractDate = QDate(); }, CF::ContractDate,
        kBadContractDateText);

    // Duration runs from 1 to 99 years; 2024, a year typed into the duration box, is refused as
    // too large.
    refused(
        "duration 0", [](F &f) { f.duration = QStringLiteral("0"); }, CF::Duration,
        kBadDurationText);
    refused(
        "duration empty", [](F &f) { f.duration.clear(); }, CF::Duration, kBadDurationText);
    refused(
        "duration 0.5", [](F &f) { f.duration = QStringLiteral("0.5"); }, CF::Duration,
        QStringLiteral("Durata (ani): \"0.5\" nu este un numar intreg de ani. Scrieti numarul "
                       "fara zecimale, de exemplu 10."));
    refused(
        "duration 100", [](F &f) { f.duration = QStringLiteral("100"); }, CF::Duration,
        kBadDurationText);
    refused(
        "duration a year typed", [](F &f) { f.duration = QStringLiteral("2024"); }, CF::Duration,
        kBadDurationText);
    accepted("duration 99", [](F &f) { f.duration = QStringLiteral("99"); });
    accepted("duration 1", [](F &f) { f.duration = QStringLiteral("1"); });
    // Sixty yearly installments from 13.09.2114 with penalties from 13.10.2114 put the last
    // penalty date on 13.10.2173, one day past 12.10.2173; the next row starts a day earlier,
    // lands exactly on 12.10.2173 and passes, so that date is the last one allowed.
    refused(
        "last installment after 12.10.2173",
        [](F &f) {
            f.duration = QStringLiteral("60");
            f.firstInstallmentDate = QDate(2114, 9, 13);
            f.penaltyStart = QDate(2114, 10, 13);
        },
        CF::Duration, kBadDurationText);
    accepted("last penalty date on 12.10.2173", [](F &f) {
        f.duration = QStringLiteral("60");
        f.firstInstallmentDate = QDate(2114, 9, 12);
        f.penaltyStart = QDate(2114, 10, 12);
    });

    // Name length is counted after trimming blanks and dropping quotes: "  \"A\"B  " leaves two
    // letters and is refused, while "  A   B " keeps one inner blank, three characters, and
    // passes.
    refused(
        "name of two letters", [](F &f) { f.name = QStringLiteral("AB"); }, CF::Name, kBadNameText);
    refused(
        "name of two letters among blanks and quotes",
        [](F &f) { f.name = QStringLiteral("  \"A\"B  "); }, CF::Name, kBadNameText);
    refused(
        "name empty", [](F &f) { f.name.clear(); }, CF::Name, kBadNameText);
    accepted("name of three characters", [](F &f) { f.name = QStringLiteral("  A   B "); });

    // The CNP's control digit is checked; an empty or blank-only CNP counts as none and passes,
    // and a fiscal code with an RO prefix and inner blanks is accepted.
    refused(
        "CNP with a wrong control digit", [](F &f) { f.cnp = QStringLiteral("1800101221145"); },
        CF::Cnp, kBadCnpText);
    refused(
        "CNP of letters", [](F &f) { f.cnp = QStringLiteral("ABC"); }, CF::Cnp, kBadCnpText);
    accepted("no CNP", [](F &f) { f.cnp.clear(); });
    accepted("blanks only count as no CNP", [](F &f) { f.cnp = QStringLiteral("   "); });
    accepted("fiscal code with RO and blanks",
             [](F &f) { f.cnp = QStringLiteral("RO 1854 72 90"); });

    // The first installment must fall before the penalty start; equality or the reverse order is
    // refused on the penalty start field.
    refused(
        "penalty start on the first installment",
        [](F &f) { f.penaltyStart = f.firstInstallmentDate; }, CF::PenaltyStart, kBadDatesText);
    refused(
        "penalty start before the first installment",
        [](F &f) { f.firstInstallmentDate = QDate(2024, 8, 1); }, CF::PenaltyStart, kBadDatesText);
    refused(
        "first installment before day 100",
        [](F &f) { f.firstInstallmentDate = QDate(1900, 2, 1); }, CF::PenaltyStart, kBadDatesText);
    // The stop date is checked only when the stop box is ticked: the same 1900 date passes with
    // the box clear.
    refused(
        "stop date before day 100",
        [](F &f) {
            f.stopPenalties = true;
            f.stopDate = QDate(1900, 2, 1);
        },
        CF::StopDate, kBadDatesText);
    accepted("such a stop date with the box clear", [](F &f) { f.stopDate = QDate(1900, 2, 1); });
    accepted("stop date set", [](F &f) {
        f.stopPenalties = true;
        f.stopDate = QDate(2026, 1, 1);
    });

    // The value must be a whole number of lei, from 1 up to ten digits; 0.5 gets its own text
    // naming the fraction.
    refused(
        "value 0.5", [](F &f) { f.value = QStringLiteral("0.5"); }, CF::Value, kHalfLeuText);
    refused(
        "value 0", [](F &f) { f.value = QStringLiteral("0"); }, CF::Value, kBadValueText);
    refused(
        "value not numeric", [](F &f) { f.value = QStringLiteral("mult"); }, CF::Value,
        QStringLiteral("Valoarea contractului: \"mult\" nu este un numar. Scrieti doar cifre, de "
                       "exemplu 1250."));
    refused(
        "value beyond ten digits", [](F &f) { f.value = QStringLiteral("10000000000"); }, CF::Value,
        kBadValueText);
    refused(
        "value negative", [](F &f) { f.value = QStringLiteral("-1000"); }, CF::Value,
        kBadValueText);
    accepted("value of ten digits", [](F &f) { f.value = QStringLiteral("9999999999"); });
    accepted("value 1", [](F &f) { f.value = QStringLiteral("1"); });

    // The surface accepts 0 and anything up to 99999.9999; 100000 and negatives are refused.
    accepted("surface 0", [](F &f) { f.surface = QStringLiteral("0"); });
    accepted("largest surface", [](F &f) { f.surface = QStringLiteral("99999.9999"); });
    refused(
        "surface too large", [](F &f) { f.surface = QStringLiteral("100000"); }, CF::Surface,
        kBadSurfaceText);
    refused(
        "negative surface", [](F &f) { f.surface = QStringLiteral("-1"); }, CF::Surface,
        kBadSurfaceText);
}

void ContractRulesTest::validation()
{
    QFETCH(FormChange, change);
    QFETCH(int, field);
    QFETCH(QString, text);

    ContractForm form = validForm();
    change(form);
    // An edited id of -1 checks the form as a new contract, so any stored contract with the same
    // number and date counts as a duplicate.
    const std::optional<ContractProblem> problem = ValidateContractForm(form, m_data, -1);
    if (field < 0) {
        QVERIFY2(!problem, qPrintable(problemText(problem)));
    } else {
        QVERIFY(problem);
        QCOMPARE(int(problem->field), field);
        QCOMPARE(problem->text, text);
    }
}

void ContractRulesTest::refusalsComeInOrder()
{
    ContractForm taken = validForm();
    // The stored contract has number 15 on kToday, so once the fixes below restore that number and
    // date, the duplicate check fires.
    addValid(taken);
    // Table contents are kept so the end of the test can show that refusals leave the files as
    // they were.
    const QByteArray contractsBefore = TableState<Contract>(m_data);
    const QByteArray ratesBefore = TableState<Installment>(m_data);

    // Everything wrong at once; each fix uncovers the next check.
    ContractForm form = validForm();
    form.number = QStringLiteral("0");
    // The contract date equals the penalty start, and the first installment below does too, so
    // both date checks fail.
    form.contractDate = form.penaltyStart;
    form.duration = QStringLiteral("0");
    form.name = QStringLiteral("AB");
    form.cnp = QStringLiteral("1800101221145");
    form.firstInstallmentDate = form.penaltyStart;
    form.stopPenalties = true;
    form.stopDate = QDate(1800, 1, 1);
    form.value = QStringLiteral("0.5");
    form.surface = QStringLiteral("-3");
    // Fix i is applied after refusal i is recorded, so refusal i+1 shows the next check in line;
    // the ten refusals give the order number, contract date, duration, name, CNP, first
    // installment, stop date, value, surface, and last of all the duplicate number.
    const QList<FormChange> fixes = {
        [](ContractForm &f) { f.number = QStringLiteral("15"); },
        [](ContractForm &f) { f.contractDate = kToday; },
        [](ContractForm &f) { f.duration = QStringLiteral("3"); },
        [](ContractForm &f) { f.name = QStringLiteral("POPESCU ION"); },
        [](ContractForm &f) { f.cnp.clear(); },
        [](ContractForm &f) { f.firstInstallmentDate = QDate(2024, 6, 15); },
        [](ContractForm &f) { f.stopDate = QDate(2025, 1, 1); },
        [](ContractForm &f) { f.value = QStringLiteral("1000"); },
        [](ContractForm &f) { f.surface = QStringLiteral("3"); },
        [](ContractForm &f) { f.contractDate = kToday.addDays(1); },
    };
    // The duplicate check runs after every field check and reports on the number field.
    const QList<ContractProblem> expected = {
        {ContractField::Number, QStringLiteral("Numar de contract incorect!")},
        {ContractField::ContractDate, QStringLiteral("Data contractului este incorecta!")},
        {ContractField::Duration, QStringLiteral("Durata este incorecta!")},
        {ContractField::Name, QStringLiteral("Nume incorect!")},
        {ContractField::Cnp, QStringLiteral("CNP/Cod Fiscal incorect!")},
        {ContractField::PenaltyStart, QStringLiteral("Mai ganditi-va putin la datele astea...!")},
        {ContractField::StopDate, QStringLiteral("Mai ganditi-va putin la datele astea...!")},
        {ContractField::Value, kHalfLeuText},
        {ContractField::Surface, QStringLiteral("Suprafata incorecta!")},
        {ContractField::Number, QStringLiteral("Mai exista un contract activ cu acelasi numar!")},
    };
    QList<ContractProblem> seen;
    for (const FormChange &fix : fixes) {
        const auto problem = ValidateContractForm(form, m_data, -1);
        QVERIFY(problem);
        seen.append(*problem);
        fix(form);
    }
    QCOMPARE(seen.size(), expected.size());
    for (qsizetype i = 0; i < seen.size(); ++i) {
        QCOMPARE(int(seen[i].field), int(expected[i].field));
        QCOMPARE(seen[i].text, expected[i].text);
    }
    // The tenth fix moves the contract date a day off the stored contract's, and the form is
    // accepted.
    QVERIFY(!ValidateContractForm(form, m_data, -1));

    // Refusals write nothing.
    QCOMPARE(TableState<Contract>(m_data), contractsBefore);
    QCOMPARE(TableState<Installment>(m_data), ratesBefore);
}

void ContractRulesTest::normalisation_data()
{
    QTest::addColumn<QString>("surface");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("duration");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("surfaceAfter");
    QTest::addColumn<QString>("valueAfter");
    QTest::addColumn<QString>("durationAfter");
    QTest::addColumn<QString>("nameAfter");

    // Trailing zeros and a bare fractional part go: 3.0000 years becomes 3 and 1000.0 lei becomes
    // 1000.
    QTest::newRow("trailing zeros go") << "12.50"
                                       << "1000.0"
                                       << "3.0000"
                                       << "ION POP"
                                       << "12.5"
                                       << "1000"
                                       << "3"
                                       << "ION POP";
    // A comma is read as the decimal point and rewritten as a point.
    QTest::newRow("decimal commas") << "12,3456"
                                    << "1000,00"
                                    << "2,0"
                                    << "ION POP"
                                    << "12.3456"
                                    << "1000"
                                    << "2"
                                    << "ION POP";
    // Surrounding blanks and leading zeros go: " 007 " becomes 7 and "0100" becomes 100.
    QTest::newRow("blanks and leading zeros") << " 007 "
                                              << "0100"
                                              << " 5"
                                              << "ION POP"
                                              << "7"
                                              << "100"
                                              << "5"
                                              << "ION POP";
    // The surface keeps its fourth decimal.
    QTest::newRow("decimals of a surface kept") << "0.0001"
                                                << "1"
                                                << "99"
                                                << "ION POP"
                                                << "0.0001"
                                                << "1"
                                                << "99"
                                                << "ION POP";
    QTest::newRow("name cleaned") << "1"
                                  << "1000"
                                  << "3"
                                  << "  ION   \"POP\"  "
                                  << "1"
                                  << "1000"
                                  << "3"
                                  << "ION POP";
}

void ContractRulesTest::normalisation()
{
    QFETCH(QString, surface);
    QFETCH(QString, value);
    QFETCH(QString, duration);
    QFETCH(QString, name);

    ContractForm form = validForm();
    form.surface = surface;
    form.value = value;
    form.duration = duration;
    form.name = name;
    // The other text fields are the same in every row: runs of blanks shrink to one and quotes are
    // dropped, while remarks stay as typed.
    form.cnp = QStringLiteral(" RO 1854  72 90 ");
    form.rol = QStringLiteral(" R\"12\"  3 ");
    form.address = QStringLiteral("STR.  MARE   1 ");
    form.locality = QStringLiteral("\"DEJ\"");
    form.remarks = QStringLiteral("  cu  \"ghilimele\" ");
    // Validation rewrites the form in place, so the checks below read the form itself, not any
    // stored row.
    QVERIFY(!ValidateContractForm(form, m_data, -1));

    QTEST(form.surface, "surfaceAfter");
    QTEST(form.value, "valueAfter");
    QTEST(form.duration, "durationAfter");
    QTEST(form.name, "nameAfter");
    QCOMPARE(form.cnp, QStringLiteral("RO 1854 72 90"));
    QCOMPARE(form.rol, QStringLiteral("R12 3"));
    QCOMPARE(form.address, QStringLiteral("STR. MARE 1"));
    QCOMPARE(form.locality, QStringLiteral("DEJ"));
    QCOMPARE(form.remarks, QStringLiteral("  cu  \"ghilimele\" ")); // not the dialog's to clean
}

void ContractRulesTest::normalisedTextsStayAfterLaterFailure()
{
    ContractForm form = validForm();
    form.surface = QStringLiteral("12,50");
    // "000" normalises to "0" and is then refused as a value, yet the surface and the name,
    // cleaned before that refusal, keep their cleaned texts.
    form.value = QStringLiteral("000");
    form.name = QStringLiteral(" A  B ");
    auto problem = ValidateContractForm(form, m_data, -1);
    QVERIFY(problem);
    QCOMPARE(problem->text, kBadValueText);
    QCOMPARE(form.surface, QStringLiteral("12.5"));
    QCOMPARE(form.value, QStringLiteral("0"));
    QCOMPARE(form.name, QStringLiteral("A B"));

    // A check before the normalisation fails: the texts stay as typed.
    form = validForm();
    form.duration = QStringLiteral("0.00");
    form.surface = QStringLiteral("12.50");
    problem = ValidateContractForm(form, m_data, -1);
    QVERIFY(problem);
    QCOMPARE(problem->text, kBadDurationText);
    QCOMPARE(form.duration, QStringLiteral("0.00"));
    QCOMPARE(form.surface, QStringLiteral("12.50"));
}

void ContractRulesTest::duplicateNumber_data()
{
    QTest::addColumn<QString>("number");
    QTest::addColumn<QDate>("date");
    QTest::addColumn<qint64>("editedId");
    QTest::addColumn<bool>("refused");

    // A number and a contract date together make a duplicate; the same number on another day does
    // not.
    QTest::newRow("new contract, same number and date") << "15" << kToday << qint64(-1) << true;
    // "015" compares as the number 15, so leading zeros do not make a new number.
    QTest::newRow("same number as typed with zeros") << "015" << kToday << qint64(-1) << true;
    QTest::newRow("same number on another date")
        << "15" << kToday.addDays(-1) << qint64(-1) << false;
    QTest::newRow("another number on the same date") << "16" << kToday << qint64(-1) << false;
    // Editing contract 5 with its own number and date is no duplicate, but editing any other id
    // with them is.
    QTest::newRow("the contract itself, modified") << "15" << kToday << qint64(5) << false;
    QTest::newRow("another contract, modified") << "15" << kToday << qint64(6) << true;
}

void ContractRulesTest::duplicateNumber()
{
    QFETCH(QString, number);
    QFETCH(QDate, date);
    QFETCH(qint64, editedId);
    QFETCH(bool, refused);

    // The contract already stored is not active: that makes no difference.
    Contract stored = ContractFromForm(validForm());
    // Id 5 is the one the "the contract itself, modified" row passes as the edited id.
    stored.IDCON = 5;
    stored.ACTIV = QStringLiteral("NU");
    Table<Contract>(m_data).insert(stored);

    ContractForm form = validForm();
    form.number = number;
    form.contractDate = date;
    const auto problem = ValidateContractForm(form, m_data, editedId);
    if (refused) {
        QVERIFY(problem);
        QCOMPARE(int(problem->field), int(ContractField::Number));
        QCOMPARE(problem->text, kDuplicateNumberText);
    } else {
        QVERIFY2(!problem, qPrintable(problemText(problem)));
    }
    // toLongLong reads "015" in base 10 as 15, and HasDuplicateContract must agree with the
    // validator on every row.
    QCOMPARE(HasDuplicateContract(m_data, number.toLongLong(), DayNumber::fromDate(date), editedId),
             refused);
}

void ContractRulesTest::addContract()
{
    // With the counter at 8, the new contract takes id 8.
    DataSettings(m_data).SetCounter(QStringLiteral("IDCON"), QStringLiteral("8"));
    // One inflation rate inside the contract's life: the installments are indexed at once.
    Table<InflationRate>(m_data).insert(
        InflationRate{1, DayNumber::fromDate(QDate(2025, 1, 1)), 10.0});

    ContractForm form = validForm();
    // Each text is typed in raw form to show that AddContract stores what validation normalised:
    // "0015" as 15, the name without quotes or extra blanks, "1001,00" as 1001.
    form.number = QStringLiteral("0015");
    form.name = QStringLiteral(" POPESCU   \"ION\" ");
    form.surface = QStringLiteral("12,3457");
    form.value = QStringLiteral("1001,00");
    form.stopPenalties = true;
    form.stopDate = QDate(2030, 5, 6);
    form.remarks = QStringLiteral(" teren  \"arabil\" ");
    // Validation comes first because it cleans the form in place; AddContract receives the cleaned
    // form.
    QVERIFY(!ValidateContractForm(form, m_data, -1));

    const qint64 id = AddContract(m_state, form, m_feedback);
    QCOMPARE(id, 8);

    const QList<Contract> contracts = Table<Contract>(m_data).select();
    QCOMPARE(contracts.size(), 1);
    const Contract &row = contracts.first();
    QCOMPARE(row.IDCON, 8);
    QCOMPARE(row.NRCON, 15);
    QCOMPARE(DayText(row.DATACON), QStringLiteral("10.03.2024"));
    QCOMPARE(row.NRRATE, 3);
    QCOMPARE(row.ACTIV, QStringLiteral("DA"));
    QCOMPARE(row.NUME, QStringLiteral("POPESCU ION"));
    QCOMPARE(row.CNP, QStringLiteral("1800101221144"));
    QCOMPARE(row.ROL, QStringLiteral("R123"));
    QCOMPARE(row.ADRESA, QStringLiteral("STR. MARE 1"));
    QCOMPARE(row.LOC, QStringLiteral("DEJ"));
    QCOMPARE(row.JUD, QStringLiteral("CLUJ"));
    QCOMPARE(row.SUPRAFT, 12.3457);
    QCOMPARE(row.RATA, 1001);
    QCOMPARE(row.MONEDA, QStringLiteral("LEI"));
    QCOMPARE(row.TIPRATA, QStringLiteral("AN"));
    QCOMPARE(DayText(row.DATARATA1), QStringLiteral("15.06.2024"));
    QCOMPARE(DayText(row.DATAPEN1), QStringLiteral("15.07.2024"));
    QCOMPARE(row.TIPPENAL, 0);
    QCOMPARE(DayText(row.StopPen), QStringLiteral("06.05.2030"));
    QCOMPARE(row.OBS, QStringLiteral("teren arabil"));

    const QList<Installment> rates = rowsOf<Installment>(m_data, 8);
    QCOMPARE(rates.size(), 3);
    // The first installment, due 15.06.2024, falls before the rate dated 1 January 2025 and keeps
    // its initial amount.
    QCOMPARE(rates[0].RATAINI, 1001);
    QCOMPARE(rates[0].RATACALC, 1001);
    QCOMPARE(rates[1].RATACALC, 1101); // 1001 x 1.10, whole lei
    QCOMPARE(rates[2].RATACALC, 1101);
    // The third penalty date falls two years after the first, 15.07.2024.
    QCOMPARE(DayText(rates[2].DATAPEN), QStringLiteral("15.07.2026"));

    const QList<LogEntry> log = logEntries();
    QCOMPARE(log.size(), 1);
    // The log keeps the number as typed, 0015, while NRCON holds 15.
    QCOMPARE(log.first().ACTIUNE,
             QStringLiteral("Adaugare Contract Nr.0015 / 10.03.2024, POPESCU ION."));
    QCOMPARE(log.first().UTILIZATOR, QStringLiteral("BIROU - ana"));
    // Adding a contract asks the user nothing.
    QVERIFY(m_feedback.questions().isEmpty());
}

void ContractRulesTest::fractionsAreRefusedNotRounded_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("duration");
    QTest::addColumn<int>("field");

    QTest::newRow("half a leu over") << "1000.5"
                                     << "3" << int(ContractField::Value);
    // 1000,4999 is under half a leu and would round to 1000, yet it is still refused.
    QTest::newRow("a fraction of a leu") << "1000,4999"
                                         << "3" << int(ContractField::Value);
    QTest::newRow("one leu and a half") << "1.5"
                                        << "1" << int(ContractField::Value);
    // A fractional duration is refused on the duration field, with the value valid.
    QTest::newRow("a fraction of a year") << "700"
                                          << "2.7" << int(ContractField::Duration);
}

// Whole-lei and whole-year fields once took a fraction and stored it rounded or cut: another
// number than the one typed. The fraction is refused and nothing is written.
void ContractRulesTest::fractionsAreRefusedNotRounded()
{
    QFETCH(QString, value);
    QFETCH(QString, duration);
    QFETCH(int, field);

    ContractForm form = validForm();
    form.value = value;
    form.duration = duration;
    const std::optional<ContractProblem> problem = ValidateContractForm(form, m_data, -1);
    QVERIFY(problem);
    QCOMPARE(int(problem->field), field);
    QVERIFY2(problem->text.contains(QStringLiteral("nu este un numar intreg")),
             qPrintable(problem->text));
    // The value text stays as typed, because the refusal comes before the text is rewritten.
    QCOMPARE(form.value, value);
    // No contract is stored: validation on its own writes nothing.
    QCOMPARE(Table<Contract>(m_data).count(), 0);
}

void ContractRulesTest::modifyWithoutPayments()
{
    ContractForm first = validForm();
    first.duration = QStringLiteral("5");
    const qint64 id = addValid(first);
    // A second contract, number 16, shows that the modification touches only its own contract's
    // installments.
    const qint64 other = addValid([] {
        ContractForm f = validForm();
        f.number = QStringLiteral("16");
        return f;
    }());
    const QList<qint64> oldIds = rateIds(rowsOf<Installment>(m_data, id));
    const QList<Installment> otherRates = rowsOf<Installment>(m_data, other);
    QCOMPARE(oldIds.size(), 5);

    ContractForm form = validForm();
    // value(0) gives a default Contract when the row is missing, so a vanished row would show as
    // failing checks instead of a crash.
    LoadContractIntoForm(rowsOf<Contract>(m_data, id).value(0), form);
    form.duration = QStringLiteral("2");
    form.firstInstallmentDate = QDate(2024, 9, 1);
    form.penaltyStart = QDate(2024, 10, 1);
    form.value = QStringLiteral("2000");
    form.name = QStringLiteral("POPESCU MARIA");
    form.remarks = QStringLiteral(" cu \"ghilimele\" ");
    // Validated with the contract's own id, so its number 15 on the same date is not taken for a
    // duplicate.
    QVERIFY(!ValidateContractForm(form, m_data, id));
    // With no payments on the contract, ModifyContract rebuilds the schedule from the new terms
    // without asking.
    QVERIFY(ModifyContract(m_state, id, form, m_feedback));
    QVERIFY(m_feedback.questions().isEmpty()); // no payments: nothing to ask

    const Contract row = rowsOf<Contract>(m_data, id).value(0);
    QCOMPARE(row.NUME, QStringLiteral("POPESCU MARIA"));
    QCOMPARE(row.NRRATE, 2);
    QCOMPARE(row.RATA, 2000);
    QCOMPARE(DayText(row.DATARATA1), QStringLiteral("01.09.2024"));
    QCOMPARE(DayText(row.DATAPEN1), QStringLiteral("01.10.2024"));
    QCOMPARE(row.OBS,
             QStringLiteral(" cu \"ghilimele\"")); // as typed; the column drops trailing blanks
    QCOMPARE(row.ACTIV, QStringLiteral("DA"));

    // Two new installments with fresh ids replace the five old ones, all unpaid at the new amount.
    const QList<Installment> rates = rowsOf<Installment>(m_data, id);
    QCOMPARE(rates.size(), 2);
    for (const Installment &rate : rates) {
        QVERIFY(!oldIds.contains(rate.IDRATA));
        QCOMPARE(rate.RATAINI, 2000);
        QCOMPARE(rate.ACHITAT, 0);
    }
    QCOMPARE(rates[0].NRRATA, 1);
    // The second installment falls a year after 01.09.2024, and ULTIMA a month after that, the
    // same gap as between the first installment and the first penalty date.
    QCOMPARE(DayText(rates[1].DATARATA), QStringLiteral("01.09.2025"));
    QCOMPARE(DayText(rates[1].ULTIMA), QStringLiteral("01.10.2025"));
    QCOMPARE(rowsOf<Installment>(m_data, other).size(), otherRates.size());
    QCOMPARE(logEntries().size(), 2); // the two additions; a modification is not logged

    // The success message is a separate call made once the modification returns true;
    // ModifyContract itself asked nothing above.
    ReportContractModified(m_feedback);
    QCOMPARE(m_feedback.questions().size(), 1);
    QCOMPARE(m_feedback.questions().first().heading, QStringLiteral("Modificare Contract"));
    QCOMPARE(m_feedback.questions().first().text,
             QStringLiteral("Contractul a fost modificat cu succes!"));
    QCOMPARE(m_feedback.questions().first().kind, MessageKind::Information);
    QCOMPARE(m_feedback.questions().first().buttons, Feedback::Buttons(Feedback::Ok));
}

void ContractRulesTest::modifyWithPaymentsYes()
{
    const qint64 id = addValid(validForm());
    // A payment line on the contract makes ModifyContract ask before changing anything.
    Table<PaymentLine>(m_data).insert(PaymentLine{1, id, 1, QStringLiteral("CHITANTA"),
                                                  DayNumber::fromDate(QDate(2024, 7, 1)), 33,
                                                  Amount(400), Amount(0)});
    // The first installment is marked as partly paid and given a wrong RATACALC, so that the
    // indexation run by the modification shows in the result.
    Table<Installment>(m_data).update([](const Installment &row) { return row.NRRATA == 1; },
                                      [](Installment &row) {
                                          row.ACHITAT = Amount(400);
                                          row.RATACALC =
                                              Amount(1); // indexation puts it right again
                                      });
    const QList<Installment> ratesBefore = rowsOf<Installment>(m_data, id);

    ContractForm form = validForm();
    LoadContractIntoForm(rowsOf<Contract>(m_data, id).value(0), form);
    // Every field changes, the terms included; with payments on the contract only the fields that
    // are not terms take effect.
    form.number = QStringLiteral("21");
    form.name = QStringLiteral("POPESCU MARIA");
    form.address = QStringLiteral("STR. NOUA 3");
    form.surface = QStringLiteral("99.5");
    form.stopPenalties = true;
    form.stopDate = QDate(2025, 2, 2);
    form.remarks = QStringLiteral("schimbat");
    form.duration = QStringLiteral("7");
    form.firstInstallmentDate = QDate(2024, 5, 1);
    form.penaltyStart = QDate(2024, 6, 1);
    form.value = QStringLiteral("5000");
    form.currency.clear();
    form.period.clear();
    form.penaltyKind = -1;
    QVERIFY(!ValidateContractForm(form, m_data, id));

    // Yes to the payments warning: the modification goes ahead with the terms kept.
    m_feedback.answer(Answer::Yes, QStringLiteral("incasari"));
    QVERIFY(ModifyContract(m_state, id, form, m_feedback));

    QCOMPARE(m_feedback.questions().size(), 1);
    const ScriptedFeedback::Question &question = m_feedback.questions().first();
    QCOMPARE(question.heading, QStringLiteral("Modificare Contract"));
    QCOMPARE(question.text, QStringLiteral("La acest Contract s-au facut incasari!\n"
                                           "Nu pot modifica valorile la Termene, Rata si Tip "
                                           "Contract!\nContinuam asa ?"));
    QCOMPARE(question.kind, MessageKind::Warning);
    QCOMPARE(question.buttons, Feedback::Buttons(Feedback::Yes | Feedback::No));

    const Contract row = rowsOf<Contract>(m_data, id).value(0);
    QCOMPARE(row.NRCON, 21);
    QCOMPARE(row.NUME, QStringLiteral("POPESCU MARIA"));
    QCOMPARE(row.ADRESA, QStringLiteral("STR. NOUA 3"));
    QCOMPARE(row.SUPRAFT, 99.5);
    QCOMPARE(DayText(row.StopPen), QStringLiteral("02.02.2025"));
    QCOMPARE(row.OBS, QStringLiteral("schimbat"));
    // The terms stay as stored.
    QCOMPARE(row.NRRATE, 3);
    QCOMPARE(DayText(row.DATARATA1), QStringLiteral("15.06.2024"));
    QCOMPARE(DayText(row.DATAPEN1), QStringLiteral("15.07.2024"));
    QCOMPARE(row.RATA, 1000);
    QCOMPARE(row.MONEDA, QStringLiteral("LEI"));
    QCOMPARE(row.TIPRATA, QStringLiteral("AN"));
    QCOMPARE(row.TIPPENAL, 0);

    // The same installments by id, due date and paid amount; only RATACALC is computed again, back
    // to 1000, since the tables hold no inflation rate.
    const QList<Installment> ratesAfter = rowsOf<Installment>(m_data, id);
    QCOMPARE(ratesAfter.size(), ratesBefore.size());
    for (qsizetype k = 0; k < ratesAfter.size(); ++k) {
        QCOMPARE(ratesAfter[k].IDRATA, ratesBefore[k].IDRATA);
        QCOMPARE(ratesAfter[k].DATARATA, ratesBefore[k].DATARATA);
        QCOMPARE(ratesAfter[k].ACHITAT, ratesBefore[k].ACHITAT);
        QCOMPARE(ratesAfter[k].RATACALC, 1000); // indexed again
    }
    // Only the addition is logged; the modification adds no row.
    QCOMPARE(logEntries().size(), 1);
}

void ContractRulesTest::modifyWithPaymentsNo()
{
    const qint64 id = addValid(validForm());
    Table<PaymentLine>(m_data).insert(PaymentLine{1, id, 1, QStringLiteral("CHITANTA"),
                                                  DayNumber::fromDate(QDate(2024, 7, 1)), 33,
                                                  Amount(400), Amount(0)});
    const QByteArray contractsBefore = TableState<Contract>(m_data);
    const QByteArray ratesBefore = TableState<Installment>(m_data);

    ContractForm form = validForm();
    form.name = QStringLiteral("ALTCINEVA");
    form.duration = QStringLiteral("9");
    // No and Cancel both decline; each uses up its queued answer, which pendingAnswers confirms
    // below.
    for (const Answer answer : {Answer::No, Answer::Cancel}) {
        m_feedback.answer(answer, QStringLiteral("incasari"));
        QVERIFY(!ModifyContract(m_state, id, form, m_feedback));
    }
    QCOMPARE(m_feedback.pendingAnswers(), 0);
    // A declined modification leaves the contract and installment tables exactly as they were.
    QCOMPARE(TableState<Contract>(m_data), contractsBefore);
    QCOMPARE(TableState<Installment>(m_data), ratesBefore);
}

void ContractRulesTest::modifyOfVanishedContract()
{
    const qint64 id = addValid(validForm());
    // Both tables are emptied behind the id, so the contract ModifyContract is asked to change is
    // no longer stored.
    Table<Contract>(m_data).remove([](const Contract &) { return true; });
    Table<Installment>(m_data).remove([](const Installment &) { return true; });

    ContractForm form = validForm();
    // Modifying a contract that is gone throws StorageError instead of returning false, and writes
    // no new schedule.
    QVERIFY_THROWS_EXCEPTION(StorageError, (void)ModifyContract(m_state, id, form, m_feedback));
    QCOMPARE(Table<Installment>(m_data).count(), 0); // no schedule for a contract that is gone
}

void ContractRulesTest::deleteContract()
{
    ContractForm form = validForm();
    // The quotes in the name are dropped on the way in, so the log row below shows the name
    // without them.
    form.name = QStringLiteral("POPESCU \"ION\"");
    const qint64 id = addValid(form);
    const qint64 other = addValid([] {
        ContractForm f = validForm();
        f.number = QStringLiteral("16");
        return f;
    }());
    const QList<Installment> rates = rowsOf<Installment>(m_data, id);
    // One payment line on each contract; the other contract's line must survive the deletion.
    Table<PaymentLine>(m_data).insert(
        {PaymentLine{1, id, rates[0].IDRATA, QStringLiteral("CHITANTA"),
                     DayNumber::fromDate(QDate(2024, 7, 1)), 33, Amount(400), Amount(0)},
         PaymentLine{2, other, 0, QStringLiteral("CHITANTA"),
                     DayNumber::fromDate(QDate(2024, 7, 2)), 34, Amount(100), Amount(0)}});
    // A rate snapshot of the deleted contract's installment; the deletion leaves it, as the count
    // of 1 below asserts.
    RateSnapshot snapshot;
    snapshot.IDCHIT = 1;
    snapshot.IDCON = id;
    snapshot.IDRATA = rates[0].IDRATA;
    snapshot.RATAINI = Amount(1000);
    Table<RateSnapshot>(m_data).insert(snapshot);

    m_feedback.answer(Answer::Yes, QStringLiteral("Stergere Contract"));
    QVERIFY(DeleteContract(m_state, id, m_feedback));

    const ScriptedFeedback::Question &question = m_feedback.questions().first();
    QCOMPARE(question.heading, QStringLiteral("Stergere Contract"));
    QCOMPARE(question.text,
             QStringLiteral("Doriti sa stergeti contractul selectat\ncu chitante cu tot?!"));
    QCOMPARE(question.kind, MessageKind::Confirmation);
    // A confirmation question whose default button is No.
    QCOMPARE(question.buttons, Feedback::Yes | Feedback::No | Feedback::DefaultNo);

    QVERIFY(rowsOf<Contract>(m_data, id).isEmpty());
    QVERIFY(rowsOf<Installment>(m_data, id).isEmpty());
    QVERIFY(rowsOf<PaymentLine>(m_data, id).isEmpty());
    QCOMPARE(rowsOf<RateSnapshot>(m_data, id).size(), 1);
    QCOMPARE(rowsOf<Contract>(m_data, other).size(), 1);
    QCOMPARE(rowsOf<Installment>(m_data, other).size(), 3);
    QCOMPARE(rowsOf<PaymentLine>(m_data, other).size(), 1);

    const QList<LogEntry> log = logEntries();
    // Two additions and the deletion, the deletion logged last.
    QCOMPARE(log.size(), 3);
    QCOMPARE(log.last().ACTIUNE,
             QStringLiteral("Stergere Contract Nr.15 / 10.03.2024, POPESCU ION."));
}

void ContractRulesTest::deleteDeclined()
{
    const qint64 id = addValid(validForm());
    // Contract, installment and log tables are compared byte for byte before and after a declined
    // deletion.
    const auto tables = [this] {
        return QList<QByteArray>{TableState<Contract>(m_data), TableState<Installment>(m_data),
                                 TableState<LogEntry>(m_data)};
    };
    const QList<QByteArray> before = tables();

    // Escape and the close box answer No here too: "Nu" is the only way to decline.
    m_feedback.answer(Answer::No);
    QVERIFY(!DeleteContract(m_state, id, m_feedback));
    // The question was asked with No as its default button.
    QVERIFY(m_feedback.questions().last().defaultNo());
    QCOMPARE(tables(), before);
}

void ContractRulesTest::rowAfterDeletion_data()
{
    QTest::addColumn<int>("deleted");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("selected");

    // Indexes are positions in the list before removal: the row after the deleted one is chosen,
    // the row above when the last row was deleted, and -1 when the list becomes empty.
    QTest::newRow("first of three: the next") << 0 << 3 << 1;
    QTest::newRow("middle of three: the next") << 1 << 3 << 2;
    QTest::newRow("last of three: the one above") << 2 << 3 << 1;
    QTest::newRow("last of two: the one above") << 1 << 2 << 0;
    QTest::newRow("the only one: none") << 0 << 1 << -1;
}

void ContractRulesTest::rowAfterDeletion()
{
    QFETCH(int, deleted);
    QFETCH(int, count);
    QTEST(RowToSelectAfterDeletion(deleted, count), "selected");
}

// No application object is created: the tests use neither widgets nor an event loop.
QTEST_APPLESS_MAIN(ContractRulesTest)
#include "contract_rules_test.moc"
