#include "contracts/contract_rules.h"

#include "contracts/identity_codes.h"
#include "core/input_checks.h"
#include "storage/day_number.h"

#include <cmath>

namespace {

// qint64 ten-thousandths hold 14 whole digits with room to spare.
constexpr int kMaxWholeDigits = 14;

bool inContractRange(const QDate &date)
{
    return date.isValid() && date >= EarliestContractDate() && date <= LatestContractDate();
}

DayNumber dayOf(const QDate &date)
{
    return DayNumber::fromDate(date);
}

Amount wholeAmount(FixedPoint4 number)
{
    return RoundHalfUp(double(number.units()) / double(FixedPoint4::kScale));
}

// The contract number is rounded the same way as the installment value.
qint64 wholeNumber(FixedPoint4 number)
{
    return wholeAmount(number).value();
}

QString shortestText(const QString &text)
{
    return FormNumber(text).text();
}

// The item equal to `text`, or empty when the list has none.
QString listItem(const QStringList &items, const QString &text)
{
    return items.contains(text) ? text : QString();
}

} // namespace

QDate EarliestContractDate()
{
    return DayNumber(100).toDate();
}

QDate LatestContractDate()
{
    return kNoStopDate.plusDays(-1).toDate();
}

const QStringList &ContractCounties()
{
    static const QStringList counties = {
        QStringLiteral("ALBA"),          QStringLiteral("ARAD"),
        QStringLiteral("ARGES"),         QStringLiteral("BACAU"),
        QStringLiteral("BIHOR"),         QStringLiteral("BISTRITA-NASAUD"),
        QStringLiteral("BOTOSANI"),      QStringLiteral("BRASOV"),
        QStringLiteral("BRAILA"),        QStringLiteral("BUZAU"),
        QStringLiteral("CARAS-SEVERIN"), QStringLiteral("CALARASI"),
        QStringLiteral("CLUJ"),          QStringLiteral("CONSTANTA"),
        QStringLiteral("COVASNA"),       QStringLiteral("DAMBOVITA"),
        QStringLiteral("DOLJ"),          QStringLiteral("GALATI"),
        QStringLiteral("GIURGIU"),       QStringLiteral("GORJ"),
        QStringLiteral("HARGHITA"),      QStringLiteral("HUNEDOARA"),
        QStringLiteral("IALOMITA"),      QStringLiteral("IASI"),
        QStringLiteral("ILFOV"),         QStringLiteral("MARAMURES"),
        QStringLiteral("MEHEDINTI"),     QStringLiteral("MURES"),
        QStringLiteral("NEAMT"),         QStringLiteral("OLT"),
        QStringLiteral("PRAHOVA"),       QStringLiteral("SATU-MARE"),
        QStringLiteral("SALAJ"),         QStringLiteral("SIBIU"),
        QStringLiteral("SUCEAVA"),       QStringLiteral("TELEORMAN"),
        QStringLiteral("TIMIS"),         QStringLiteral("TULCEA"),
        QStringLiteral("VASLUI"),        QStringLiteral("VALCEA"),
        QStringLiteral("VRANCEA"),       QStringLiteral("BUCURESTI"),
    };
    return counties;
}

FixedPoint4 FormNumber(const QString &text)
{
    const QString trimmed = text.trimmed();
    qsizetype at = 0;
    bool negative = false;
    if (at < trimmed.size() && (trimmed[at] == u'-' || trimmed[at] == u'+'))
        negative = trimmed[at++] == u'-';

    QString whole;
    QString fraction;
    bool seenPoint = false;
    for (; at < trimmed.size(); ++at) {
        const QChar c = trimmed[at];
        if (c == u'.' && !seenPoint)
            seenPoint = true;
        else if (c >= u'0' && c <= u'9')
            (seenPoint ? fraction : whole).append(c);
        else
            return FixedPoint4();
    }
    if (whole.isEmpty() && fraction.isEmpty())
        return FixedPoint4();
    while (whole.size() > 1 && whole.startsWith(u'0'))
        whole.remove(0, 1);
    if (whole.size() > kMaxWholeDigits)
        return FixedPoint4();

    // Exact decimal rounding: a double would turn 1.00005 into 1.0000499999...
    qint64 units = whole.toLongLong() * FixedPoint4::kScale;
    const QString kept = fraction.left(4).leftJustified(4, u'0');
    units += kept.toLongLong();
    if (fraction.size() > 4 && fraction[4] >= u'5')
        ++units;
    return FixedPoint4::fromUnits(negative ? -units : units);
}

ContractForm NewContractForm(const QDate &today, int countyPosition)
{
    ContractForm form;
    form.contractDate = today;
    form.duration = QStringLiteral("0");
    form.firstInstallmentDate = today;
    form.penaltyStart = today.addMonths(1); // clamps to the last day of a shorter month
    form.stopPenalties = false;
    form.stopDate = today;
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
    form.surface =
        FixedPoint4::fromUnits(qint64(std::llround(contract.SUPRAFT * double(FixedPoint4::kScale))))
            .text();
    form.value = AmountText(contract.RATA);
    form.county = listItem(ContractCounties(), contract.JUD);
    form.currency = listItem({kCurrencyLei}, contract.MONEDA);
    form.period = listItem({kPeriodYear}, contract.TIPRATA);
    form.penaltyKind = contract.TIPPENAL == 0 ? 0 : -1;
    form.stopPenalties = contract.StopPen != kNoStopDate;
    if (form.stopPenalties)
        form.stopDate = contract.StopPen.toDate();
    form.remarks = contract.OBS;
}

void NormaliseContractForm(ContractForm &form)
{
    form.surface = shortestText(form.surface);
    form.value = shortestText(form.value);
    form.duration = shortestText(form.duration);
    form.name = CleanText(form.name);
    form.cnp = CleanText(form.cnp);
    form.rol = CleanText(form.rol);
    form.address = CleanText(form.address);
    form.locality = CleanText(form.locality);
}

bool HasDuplicateContract(const QString &dataDir, qint64 number, DayNumber date, qint64 editedId)
{
    return Table<Contract>(dataDir).count([&](const Contract &row) {
        return row.NRCON == number && row.DATACON == date && row.IDCON != editedId;
    }) > 0;
}

std::optional<ContractProblem> ValidateContractForm(ContractForm &form, const QString &dataDir,
                                                    qint64 editedId)
{
    return ValidateContractForm(form, [&](qint64 number, DayNumber date) {
        return HasDuplicateContract(dataDir, number, date, editedId);
    });
}

std::optional<ContractProblem> ValidateContractForm(ContractForm &form,
                                                    const DuplicateCheck &isDuplicate)
{
    const FixedPoint4 one = FixedPoint4::fromWhole(1);

    const FixedPoint4 number = FormNumber(form.number);
    if (number.units() < one.units() || wholeNumber(number) > kMaxContractNumber)
        return ContractProblem{ContractField::Number, kBadNumberText};

    if (!inContractRange(form.contractDate) || !(form.penaltyStart > form.contractDate))
        return ContractProblem{ContractField::ContractDate, kBadContractDateText};

    const FixedPoint4 duration = FormNumber(form.duration);
    if (duration.units() < one.units() || duration.wholePart() > kMaxContractYears)
        return ContractProblem{ContractField::Duration, kBadDurationText};
    // The last installment must still be a date we can store. First dates that are wrong
    // themselves are the dates check's business below.
    if (inContractRange(form.firstInstallmentDate) && inContractRange(form.penaltyStart)) {
        const int lastStep = int(12 * (duration.wholePart() - 1));
        if (!inContractRange(form.firstInstallmentDate.addMonths(lastStep)) ||
            !inContractRange(form.penaltyStart.addMonths(lastStep)))
            return ContractProblem{ContractField::Duration, kBadDurationText};
    }

    NormaliseContractForm(form);

    if (form.name.size() < 3)
        return ContractProblem{ContractField::Name, kBadNameText};

    if (!form.cnp.isEmpty() && !IsValidCnp(form.cnp) && !IsValidFiscalCode(form.cnp))
        return ContractProblem{ContractField::Cnp, kBadCnpText};

    if (!inContractRange(form.firstInstallmentDate) || !inContractRange(form.penaltyStart) ||
        !(form.penaltyStart > form.firstInstallmentDate))
        return ContractProblem{ContractField::PenaltyStart, kBadDatesText};
    if (form.stopPenalties && !inContractRange(form.stopDate))
        return ContractProblem{ContractField::StopDate, kBadDatesText};

    const FixedPoint4 value = FormNumber(form.value);
    if (value.units() < one.units() || wholeAmount(value) > kMaxInstallmentValue)
        return ContractProblem{ContractField::Value, kBadValueText};

    const FixedPoint4 surface = FormNumber(form.surface);
    if (surface.units() < 0 || surface.units() >= kSurfaceLimitUnits)
        return ContractProblem{ContractField::Surface, kBadSurfaceText};

    if (isDuplicate(wholeNumber(number), dayOf(form.contractDate)))
        return ContractProblem{ContractField::Number, kDuplicateNumberText};

    return std::nullopt;
}

Contract ContractFromForm(const ContractForm &form)
{
    Contract row;
    row.NRCON = wholeNumber(FormNumber(form.number));
    row.DATACON = dayOf(form.contractDate);
    row.NRRATE = FormNumber(form.duration).wholePart();
    row.ACTIV = kActiveYes;
    row.NUME = form.name;
    row.ROL = form.rol;
    row.CNP = form.cnp;
    row.ADRESA = form.address;
    row.LOC = form.locality;
    row.JUD = form.county;
    row.SUPRAFT = double(FormNumber(form.surface).units()) / double(FixedPoint4::kScale);
    row.RATA = wholeAmount(FormNumber(form.value));
    row.MONEDA = form.currency;
    row.TIPRATA = form.period;
    row.DATARATA1 = dayOf(form.firstInstallmentDate);
    row.DATAPEN1 = dayOf(form.penaltyStart);
    row.TIPPENAL = form.penaltyKind;
    row.StopPen = form.stopPenalties ? dayOf(form.stopDate) : kNoStopDate;
    row.OBS = form.remarks;
    return row;
}

ScheduleTerms ScheduleTermsFromForm(const ContractForm &form)
{
    ScheduleTerms terms;
    terms.installments = FormNumber(form.duration).wholePart();
    terms.firstInstallmentDate = dayOf(form.firstInstallmentDate);
    terms.firstPenaltyDate = dayOf(form.penaltyStart);
    terms.value = wholeAmount(FormNumber(form.value));
    return terms;
}
