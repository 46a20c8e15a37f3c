/*
 * Turns the contract dialog's texts into checked values and back. ValidateContractForm runs its
 * checks in a fixed order and stops at the first failure. Partway through, once the number,
 * contract date and duration have passed, it normalises the form in place, so the later checks and
 * ContractFromForm read the shortest number texts and the cleaned holder texts.
 * LoadContractIntoForm goes the other way, from a stored row to the form. ContractFromForm and
 * ScheduleTermsFromForm read numbers through valueOrZero, so they rely on the form having passed
 * validation.
 */
#include "contracts/contract_rules.h"

#include "common/input_checks.h"
#include "contracts/identity_codes.h"
#include "core/day_number.h"

#include <cmath>
#include <tuple>

namespace {

// An invalid QDate is refused before any comparison, so a cleared picker fails every range check.
bool inContractRange(const QDate &date)
{
    return date.isValid() && date >= EarliestContractDate() && date <= LatestContractDate();
}

DayNumber dayOf(const QDate &date)
{
    return DayNumber::fromDate(date);
}

// The fields that read whole numbers give none with decimals; the surface is the only one kept
// with a fraction.
qint64 wholeValue(ContractField field, const QString &text)
{
    // Text that does not read as a number yields 0 here, so callers must validate first.
    return ReadContractNumber(field, text).valueOrZero().wholePart();
}

// Text that does not read is left exactly as typed, so the later check in ValidateContractForm
// refuses it and names what the user typed.
QString shortestText(ContractField field, const QString &text)
{
    const NumberReading reading = ReadContractNumber(field, text);
    return reading.isNumber() ? reading.value.text() : text;
}

// The first text field of the form holding a character no table keeps.
std::optional<ContractProblem> unstorableText(const ContractForm &form)
{
    // The order of this list decides which field is reported when several hold a bad character.
    // Pointers avoid copying the texts.
    const QList<std::tuple<ContractField, QString, const QString *>> texts = {
        {ContractField::Name, QStringLiteral("Numele si prenumele"), &form.name},
        {ContractField::Cnp, QStringLiteral("C.N.P./Cod Fiscal"), &form.cnp},
        {ContractField::Rol, QStringLiteral("ROL unic"), &form.rol},
        {ContractField::Address, QStringLiteral("Adresa"), &form.address},
        {ContractField::Locality, QStringLiteral("Localitatea"), &form.locality},
        {ContractField::Remarks, QStringLiteral("Observatii"), &form.remarks},
    };
    for (const auto &[field, caption, text] : texts)
        if (const qsizetype at = UnstorableCharacterAt(*text); at >= 0)
            return ContractProblem{field, UnstorableTextProblem(caption, *text, at)};
    return std::nullopt;
}

// The item equal to `text`, or empty when the list has none.
QString listItem(const QStringList &items, const QString &text)
{
    return items.contains(text) ? text : QString();
}

} // namespace

QDate EarliestContractDate()
{
    // Day 100 is the first day that does not show as "-".
    return DayNumber(100).toDate();
}

QDate LatestContractDate()
{
    // One day before the "never stopped" marker, so a real stop date can never be mistaken for it.
    return kNoStopDate.plusDays(-1).toDate();
}

const NumberRule &ContractNumberRule(ContractField field)
{
    // A minus sign reads: each field's own check refuses a negative number with its own text.
    static const NumberRule number{.caption = QStringLiteral("Numar contract"),
                                   .negativeAllowed = true,
                                   .example = QStringLiteral("15")};
    static const NumberRule duration{.caption = QStringLiteral("Durata (ani)"),
                                     .unit = QStringLiteral("ani"),
                                     .negativeAllowed = true,
                                     .example = QStringLiteral("10")};
    static const NumberRule surface{.caption = QStringLiteral("Suprafata concesionata"),
                                    .decimals = 4,
                                    .negativeAllowed = true,
                                    .example = QStringLiteral("250,5")};
    static const NumberRule value{.caption = QStringLiteral("Valoarea contractului"),
                                  .unit = QStringLiteral("lei"),
                                  .negativeAllowed = true,
                                  .example = QStringLiteral("1250")};
    switch (field) {
    case ContractField::Duration:
        return duration;
    case ContractField::Surface:
        return surface;
    case ContractField::Value:
        return value;
    // Number, and any field without a numeric rule, falls back to the contract number's rule.
    default:
        return number;
    }
}

NumberReading ReadContractNumber(ContractField field, const QString &text)
{
    return ReadTypedNumber(text, ContractNumberRule(field));
}

QString UnstorableTextProblem(const QString &caption, const QString &text, qsizetype at)
{
    return QStringLiteral("%1: textul contine un caracter de control (codul %2, pozitia %3), care "
                          "nu se poate memora. Stergeti-l.")
        .arg(caption)
        .arg(text.at(at).unicode())
        .arg(at + 1);
}

ContractForm NewContractForm(const QDate &today, int countyPosition)
{
    ContractForm form;
    form.contractDate = today;
    // Duration and value start at "0", which validation refuses, so the user has to type both.
    form.duration = QStringLiteral("0");
    form.firstInstallmentDate = today;
    form.penaltyStart = today.addMonths(1); // clamps to the last day of a shorter month
    form.stopPenalties = false;
    form.stopDate = today;
    // QStringList::value gives an empty string for an out-of-range position, which means no county
    // is selected.
    form.county = ContractCounties().value(countyPosition);
    form.surface = QStringLiteral("0");
    form.value = QStringLiteral("0");
    form.currency = kCurrencyLei;
    form.period = kPeriodYear;
    form.penaltyKind = 0;
    return form;
}

void LoadContractIntoForm(const Contract &contract, ContractForm &form)
{
    form.number = QString::number(contract.NRCON);
    form.contractDate = contract.DATACON.toDate();
    form.duration = QString::number(contract.NRRATE);
    form.firstInstallmentDate = contract.DATARATA1.toDate();
    form.penaltyStart = contract.DATAPEN1.toDate();
    form.name = contract.NUME;
    form.cnp = contract.CNP;
    form.rol = contract.ROL;
    form.address = contract.ADRESA;
    form.locality = contract.LOC;
    // The stored double is rounded to the nearest fixed-point unit, so floating-point noise such
    // as 250.4999999 shows as its four-decimal text.
    form.surface =
        FixedPoint4::fromUnits(qint64(std::llround(contract.SUPRAFT * double(FixedPoint4::kScale))))
            .text();
    form.value = AmountText(contract.RATA);
    form.county = listItem(ContractCounties(), contract.JUD);
    form.currency = listItem({kCurrencyLei}, contract.MONEDA);
    form.period = listItem({kPeriodYear}, contract.TIPRATA);
    // Only position 0 exists in the list, so any other stored kind shows as no selection (-1).
    form.penaltyKind = contract.TIPPENAL == 0 ? 0 : -1;
    form.stopPenalties = contract.StopPen != kNoStopDate;
    // Without a stored stop date, stopDate keeps the form's previous value rather than being
    // cleared.
    if (form.stopPenalties)
        form.stopDate = contract.StopPen.toDate();
    // Remarks are loaded as stored. Normalisation does not clean them.
    form.remarks = contract.OBS;
}

void NormaliseContractForm(ContractForm &form)
{
    // Remarks are not passed through CleanText here, so OBS is stored as typed unless the caller
    // cleans it.
    form.surface = shortestText(ContractField::Surface, form.surface);
    form.value = shortestText(ContractField::Value, form.value);
    form.duration = shortestText(ContractField::Duration, form.duration);
    form.name = CleanText(form.name);
    form.cnp = CleanText(form.cnp);
    form.rol = CleanText(form.rol);
    form.address = CleanText(form.address);
    form.locality = CleanText(form.locality);
}

bool HasDuplicateContract(const DataSource &dataDir, qint64 number, DayNumber date, qint64 editedId)
{
    // Every row is scanned. Excluding editedId keeps a modified contract from counting as its own
    // duplicate.
    return Table<Contract>(dataDir).count([&](const Contract &row) {
        return row.NRCON == number && row.DATACON == date && row.IDCON != editedId;
    }) > 0;
}

std::optional<ContractProblem> ValidateContractForm(ContractForm &form, const DataSource &dataDir,
                                                    qint64 editedId)
{
    return ValidateContractForm(form, [&](qint64 number, DayNumber date) {
        return HasDuplicateContract(dataDir, number, date, editedId);
    });
}

std::optional<ContractProblem> ValidateContractForm(ContractForm &form,
                                                    const DuplicateCheck &isDuplicate)
{
    // An empty numeric field counts as 0, which each field's own check refuses or takes.
    const NumberReading number = ReadContractNumber(ContractField::Number, form.number);
    if (number.isRefused())
        return ContractProblem{ContractField::Number, number.problem};
    const qint64 contractNumber = number.valueOrZero().wholePart();
    if (contractNumber < 1 || contractNumber > kMaxContractNumber)
        return ContractProblem{ContractField::Number, kBadNumberText};

    // The penalty start must fall strictly after the contract date, so the same day is refused.
    if (!inContractRange(form.contractDate) || !(form.penaltyStart > form.contractDate))
        return ContractProblem{ContractField::ContractDate, kBadContractDateText};

    const NumberReading durationRead = ReadContractNumber(ContractField::Duration, form.duration);
    if (durationRead.isRefused())
        return ContractProblem{ContractField::Duration, durationRead.problem};
    const qint64 duration = durationRead.valueOrZero().wholePart();
    if (duration < 1 || duration > kMaxContractYears)
        return ContractProblem{ContractField::Duration, kBadDurationText};
    // The last installment must still be a date we can store. First dates that are wrong
    // themselves are the dates check's business below.
    if (inContractRange(form.firstInstallmentDate) && inContractRange(form.penaltyStart)) {
        // Installments are yearly, so the last one is 12*(duration-1) months after the first. For
        // example, a first installment on 2020-03-15 with duration 10 gives 108 months, ending on
        // 2029-03-15. Both that date and the last penalty date must stay inside the range.
        const int lastStep = int(12 * (duration - 1));
        if (!inContractRange(form.firstInstallmentDate.addMonths(lastStep)) ||
            !inContractRange(form.penaltyStart.addMonths(lastStep)))
            return ContractProblem{ContractField::Duration, kBadDurationText};
    }

    // Normalising happens here, before the text checks, so unstorable characters and the name
    // length are judged on cleaned text. A later failure still leaves the form normalised.
    NormaliseContractForm(form);

    if (std::optional<ContractProblem> problem = unstorableText(form))
        return problem;

    // The length is counted after CleanText, so padding cannot make a name long enough.
    if (form.name.size() < 3)
        return ContractProblem{ContractField::Name, kBadNameText};

    // An empty code is accepted. Otherwise the text must pass as a personal code or as a fiscal
    // code.
    if (!form.cnp.isEmpty() && !IsValidCnp(form.cnp) && !IsValidFiscalCode(form.cnp))
        return ContractProblem{ContractField::Cnp, kBadCnpText};

    // Penalties must start strictly after the first installment, and both dates must be in range.
    if (!inContractRange(form.firstInstallmentDate) || !inContractRange(form.penaltyStart) ||
        !(form.penaltyStart > form.firstInstallmentDate))
        return ContractProblem{ContractField::PenaltyStart, kBadDatesText};
    // The stop date is only checked when the box is ticked, since otherwise it is never stored.
    if (form.stopPenalties && !inContractRange(form.stopDate))
        return ContractProblem{ContractField::StopDate, kBadDatesText};

    const NumberReading value = ReadContractNumber(ContractField::Value, form.value);
    if (value.isRefused())
        return ContractProblem{ContractField::Value, value.problem};
    const qint64 lei = value.valueOrZero().wholePart();
    // Only the whole part counts, so a value must be at least 1 lei.
    if (lei < 1 || Amount(lei) > kMaxInstallmentValue)
        return ContractProblem{ContractField::Value, kBadValueText};

    const NumberReading surface = ReadContractNumber(ContractField::Surface, form.surface);
    if (surface.isRefused())
        return ContractProblem{ContractField::Surface, surface.problem};
    // A zero surface is accepted. Negative values and anything at or above the column's limit are
    // refused.
    if (surface.valueOrZero().units() < 0 || surface.valueOrZero().units() >= kSurfaceLimitUnits)
        return ContractProblem{ContractField::Surface, kBadSurfaceText};

    // The duplicate check runs last because it may read the whole Contract table, so it only runs
    // for forms that passed every other check.
    if (isDuplicate(contractNumber, dayOf(form.contractDate)))
        return ContractProblem{ContractField::Number, kDuplicateNumberText};

    return std::nullopt;
}

Contract ContractFromForm(const ContractForm &form)
{
    // IDCON is left at its default. The caller draws the id when storing.
    Contract row;
    row.NRCON = wholeValue(ContractField::Number, form.number);
    row.DATACON = dayOf(form.contractDate);
    row.NRRATE = wholeValue(ContractField::Duration, form.duration);
    row.ACTIV = kActiveYes;
    row.NUME = form.name;
    row.ROL = form.rol;
    row.CNP = form.cnp;
    row.ADRESA = form.address;
    row.LOC = form.locality;
    row.JUD = form.county;
    // The surface goes through fixed-point units, so the stored double carries at most four
    // decimals.
    row.SUPRAFT =
        double(ReadContractNumber(ContractField::Surface, form.surface).valueOrZero().units()) /
        double(FixedPoint4::kScale);
    row.RATA = Amount(wholeValue(ContractField::Value, form.value));
    row.MONEDA = form.currency;
    row.TIPRATA = form.period;
    row.DATARATA1 = dayOf(form.firstInstallmentDate);
    row.DATAPEN1 = dayOf(form.penaltyStart);
    row.TIPPENAL = form.penaltyKind;
    // An unticked stop box stores the "never stopped" marker instead of the picker's date.
    row.StopPen = form.stopPenalties ? dayOf(form.stopDate) : kNoStopDate;
    row.OBS = form.remarks;
    return row;
}

ScheduleTerms ScheduleTermsFromForm(const ContractForm &form)
{
    ScheduleTerms terms;
    // The schedule terms repeat the duration and value as ContractFromForm reads them, so the row
    // and its installments agree.
    terms.installments = wholeValue(ContractField::Duration, form.duration);
    terms.firstInstallmentDate = dayOf(form.firstInstallmentDate);
    terms.firstPenaltyDate = dayOf(form.penaltyStart);
    terms.value = Amount(wholeValue(ContractField::Value, form.value));
    return terms;
}
