#pragma once

#include "common/list_helpers.h"
#include "common/number_text.h"
#include "contracts/schedule.h"
#include "core/fixed_point.h"
#include "storage/data_source.h"
#include "storage/tables.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// What the contract dialog holds: the text of each field as shown and the picked dates. The
// dialog fills it, hands it to ValidateContractForm and writes the (normalised) texts back.
struct ContractForm
{
    QString number;             // "Numar contract"
    QDate contractDate;         // "Din data"
    QString duration;           // "Durata (ani)"
    QDate firstInstallmentDate; // "Data primei rate"
    QDate penaltyStart;         // "Penalitati incepand cu"
    bool stopPenalties = false; // the stop box; the picker beside it holds stopDate
    QDate stopDate;
    QString name;        // "Numele si prenumele"
    QString cnp;         // "C.N.P./Cod Fiscal"
    QString rol;         // "ROL unic"
    QString address;     // "Adresa"
    QString locality;    // "Localitatea"
    QString county;      // "Judetul": the selected item, empty when none is
    QString surface;     // "Suprafata concesionata"
    QString value;       // "Valoarea contractului", the yearly installment
    QString currency;    // the currency list beside the value: "LEI", empty when none is selected
    QString period;      // the period list after " / ": "AN", empty when none is selected
    int penaltyKind = 0; // position in "Penalitatile sunt", -1 when none is selected
    QString remarks;     // "Observatii"
};

// The dialog's fields a refusal can point at.
enum class ContractField {
    Number,
    ContractDate,
    Duration,
    FirstInstallmentDate,
    PenaltyStart,
    StopDate,
    Name,
    Cnp,
    Rol,
    Address,
    Locality,
    Surface,
    Value,
    Remarks,
};

// The first check a form failed: the field to show the balloon at and its text.
struct ContractProblem
{
    ContractField field;
    QString text;

    friend bool operator==(const ContractProblem &, const ContractProblem &) = default;
};

// The longest contract we accept. Concessions run for at most 49 years, extendable by half
// that again, so 99 years holds every lawful contract; it also keeps a year typed into the
// duration (2024) from filling Rate with thousands of installments.
inline constexpr qint64 kMaxContractYears = 99;

// Every date a contract stores lies in this range: from day 100 (dates below it show as
// "-", as if never set) to the day before 99999, the StopPen value that means "never stopped".
QDate EarliestContractDate();
QDate LatestContractDate();

// Largest values the whole-number columns hold.
inline constexpr qint64 kMaxContractNumber = 999999999999; // NRCON, 12 digits
inline constexpr Amount kMaxInstallmentValue{9999999999};  // RATA, RATAINI, 10 digits
// SUPRAFT keeps four decimals in ten characters.
inline constexpr qint64 kSurfaceLimitUnits = 100000 * FixedPoint4::kScale;

inline const QString kCurrencyLei = QStringLiteral("LEI");
inline const QString kPeriodYear = QStringLiteral("AN");
inline const QString kPenaltyKindByLaw =
    QStringLiteral("CONFORM LEGII (VEZI TABELUL DE LA BUTONUL ADMIN)");
inline const QString kActiveYes = QStringLiteral("DA");

// How the numeric fields (Number, Duration, Surface, Value) read what is typed into them: the
// number, the duration and the value whole, the surface with up to four decimals.
const NumberRule &ContractNumberRule(ContractField field);
NumberReading ReadContractNumber(ContractField field, const QString &text);

// The dialog's fields for a new contract on `today`: the penalty start one calendar month
// later, the county at `countyPosition` of ContractCounties() (none when out of range).
ContractForm NewContractForm(const QDate &today, int countyPosition);

// Loads a stored contract into the form for modification. List items not found among the
// dialog's items come out empty (none selected). When no stop date is stored the stop date
// keeps what the form held.
void LoadContractIntoForm(const Contract &contract, ContractForm &form);

// Numbers that read to their shortest text (others stay as typed), holder texts through
// CleanText.
void NormaliseContractForm(ContractForm &form);

// Whether another contract (any IDCON but editedId; -1 for a new contract) has this number and
// date. Whether it is active does not matter. Raises StorageError.
bool HasDuplicateContract(const DataSource &dataDir, qint64 number, DayNumber date,
                          qint64 editedId);

// The checks of "&Memoreaza", in their order; the first failure is returned. A numeric text that
// does not read as one number is refused, naming the text, where its field's check stands. The
// form is
// normalised in place once the number, the dates and the duration have passed, and keeps its
// normalised texts even when a later check fails. Raises StorageError (duplicate search).
[[nodiscard]] std::optional<ContractProblem>
ValidateContractForm(ContractForm &form, const DataSource &dataDir, qint64 editedId);

// Whether a contract other than the one checked has this number and date.
using DuplicateCheck = std::function<bool(qint64 number, DayNumber date)>;

// The same checks with the duplicate rule answered by `isDuplicate`: an import that knows the
// register's numbers and dates already asks without reading Contract once per row.
[[nodiscard]] std::optional<ContractProblem>
ValidateContractForm(ContractForm &form, const DuplicateCheck &isDuplicate);

// The Contract row a validated form stores (IDCON 0, ACTIV "DA", OBS as typed).
Contract ContractFromForm(const ContractForm &form);
ScheduleTerms ScheduleTermsFromForm(const ContractForm &form);

// "Numele si prenumele: textul contine un caracter de control (codul 0, pozitia 8), ..." for a
// text holding a character that UnstorableCharacterAt finds at `at`.
QString UnstorableTextProblem(const QString &caption, const QString &text, qsizetype at);

// Refusal texts of the dialog.
inline const QString kBadNumberText = QStringLiteral("Numar de contract incorect!");
inline const QString kBadContractDateText = QStringLiteral("Data contractului este incorecta!");
inline const QString kBadDurationText = QStringLiteral("Durata este incorecta!");
inline const QString kBadNameText = QStringLiteral("Nume incorect!");
inline const QString kBadCnpText = QStringLiteral("CNP/Cod Fiscal incorect!");
inline const QString kBadDatesText = QStringLiteral("Mai ganditi-va putin la datele astea...!");
inline const QString kBadValueText = QStringLiteral("Rata este incorecta!");
inline const QString kBadSurfaceText = QStringLiteral("Suprafata incorecta!");
inline const QString kDuplicateNumberText =
    QStringLiteral("Mai exista un contract activ cu acelasi numar!");
