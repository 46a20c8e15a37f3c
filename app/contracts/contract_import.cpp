#include "contracts/contract_import.h"

#include "common/feedback.h"
#include "contracts/contract_operations.h"
#include "contracts/contract_rules.h"
#include "core/day_number.h"
#include "core/storage_error.h"
#include "formats/csv/csv_file.h"
#include "formats/xls/xls_workbook.h"
#include "startup/program_state.h"
#include "storage/settings.h"

#include <QDir>
#include <QFile>
#include <QPair>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <cmath>

namespace {

// A council's register runs to some thousands of rows; a file many times larger than that is
// not a register, and reading it whole would only exhaust the memory.
constexpr qint64 kMaxFileBytes = 32 * 1024 * 1024;

// The columns in ImportColumns() order: the order of the dialog's checks, so that a row wrong in
// two fields is refused for the one the dialog would name first.
enum class Column {
    NRCON,
    DATACON,
    NRRATE,
    NUME,
    CNP,
    DATARATA1,
    DATAPEN1,
    StopPen,
    RATA,
    SUPRAFT,
    ROL,
    ADRESA,
    LOC,
    JUD,
    TIPPENAL,
    OBS,
};

// One cell as the file holds it. A spreadsheet keeps the number behind a date cell (days since
// 30.12.1899, as DayNumber counts them) and shows it in any format, so dates are taken from the
// number, not from the text.
struct Cell
{
    QString text;
    std::optional<double> number;
};
// A row of the file that holds something (and the first, the header, always), with its number
// in the file as the refusals name it. Rows wholly empty are passed over as they are read:
// a file of a million empty lines is not held a million times over.
struct SheetRow
{
    int number = 0;
    QList<Cell> cells;
};
using Sheet = QList<SheetRow>;

bool isEmptyRow(const QList<Cell> &cells)
{
    return std::all_of(cells.begin(), cells.end(),
                       [](const Cell &cell) { return cell.text.trimmed().isEmpty(); });
}

// Trailing empty cells dropped: a sheet's used range is as wide as its widest row.
QList<Cell> trimmedRow(QList<Cell> cells)
{
    while (!cells.isEmpty() && cells.last().text.trimmed().isEmpty())
        cells.removeLast();
    return cells;
}

// Appends a row read, unless it is empty and not the header.
void keepRow(Sheet &sheet, int number, QList<Cell> &&cells)
{
    cells = trimmedRow(std::move(cells));
    if (sheet.isEmpty() || !cells.isEmpty())
        sheet.append(SheetRow{number, std::move(cells)});
}

std::optional<Sheet> readCsvSheet(const QByteArray &bytes, QString *error)
{
    Sheet sheet;
    const auto take = [&sheet](int row, QStringList &&record) {
        QList<Cell> cells;
        cells.reserve(record.size());
        for (QString &field : record)
            cells.append(Cell{std::move(field), std::nullopt});
        keepRow(sheet, row, std::move(cells));
    };
    if (!ReadCsvRecords(bytes, take, error))
        return std::nullopt;
    return sheet;
}

std::optional<Sheet> readXlsSheet(const QByteArray &bytes, QString *error)
{
    QString xlsError;
    std::optional<XlsWorkbook> book = XlsWorkbook::fromBytes(bytes, &xlsError);
    if (!book) {
        *error = QStringLiteral("Fisierul Excel nu poate fi citit: %1").arg(xlsError);
        return std::nullopt;
    }
    int first = 0;
    while (first < book->sheetCount() && !book->setActiveSheet(first))
        ++first;
    if (first == book->sheetCount()) {
        *error = QStringLiteral("Fisierul Excel nu are nici o foaie de calcul.");
        return std::nullopt;
    }
    Sheet sheet;
    const int rows = book->usedRowCount();
    const int columns = book->usedColumnCount();
    for (int row = 0; row < rows; ++row) {
        QList<Cell> cells;
        cells.reserve(columns);
        for (int column = 0; column < columns; ++column)
            cells.append(Cell{book->cellText(row, column), book->cellNumber(row, column)});
        keepRow(sheet, row + 1, std::move(cells));
    }
    return sheet;
}

std::optional<Sheet> readSheet(const QString &path, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("Fisierul %1 nu poate fi deschis: %2")
                     .arg(QDir::toNativeSeparators(path), file.errorString());
        return std::nullopt;
    }
    if (file.size() > kMaxFileBytes) {
        *error = QStringLiteral("Fisierul %1 este prea mare pentru import (peste %2 MB).")
                     .arg(QDir::toNativeSeparators(path))
                     .arg(kMaxFileBytes / (1024 * 1024));
        return std::nullopt;
    }
    const QByteArray bytes = file.readAll();
    // Told apart by their first bytes, whatever the name says: a sheet saved under the wrong
    // extension still reads.
    if (bytes.startsWith("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1"))
        return readXlsSheet(bytes, error);
    if (bytes.startsWith("PK\x03\x04")) {
        *error = QStringLiteral("Fisierele .xlsx nu pot fi citite: salvati foaia ca \"Excel "
                                "97-2003 (.xls)\" sau ca \"CSV UTF-8\".");
        return std::nullopt;
    }
    return readCsvSheet(bytes, error);
}

QString folded(const QString &name)
{
    return name.trimmed().toCaseFolded();
}

std::optional<Column> columnNamed(const QString &name)
{
    const QStringList &names = ImportColumns();
    for (int i = 0; i < names.size(); ++i)
        if (folded(names[i]) == folded(name))
            return Column(i);
    return std::nullopt;
}

QString columnName(Column column)
{
    return ImportColumns().at(int(column));
}

// The column each of the file's columns fills; none for a column without a name.
using Layout = QList<std::optional<Column>>;

std::optional<Layout> layoutOf(const QList<Cell> &header, const ColumnMapping &mapping,
                               QString *error)
{
    Layout layout;
    QList<bool> seen(ImportColumns().size(), false);
    for (const Cell &cell : header) {
        const QString name = cell.text.trimmed();
        if (name.isEmpty()) {
            layout.append(std::nullopt);
            continue;
        }
        const auto mapped = mapping.constFind(folded(name));
        const std::optional<Column> column =
            columnNamed(mapped != mapping.constEnd() ? *mapped : name);
        if (!column) {
            *error = QStringLiteral("Coloana necunoscuta: \"%1\". Coloanele recunoscute sunt %2; "
                                    "pentru alt nume dati o corespondenta \"%1=COLOANA\", cu "
                                    "COLOANA una din acestea.")
                         .arg(name, ImportColumns().join(QStringLiteral(", ")));
            return std::nullopt;
        }
        if (seen[int(*column)]) {
            *error = QStringLiteral("Coloana %1 apare de doua ori in primul rand.")
                         .arg(columnName(*column));
            return std::nullopt;
        }
        seen[int(*column)] = true;
        layout.append(column);
    }
    for (const QString &required : RequiredImportColumns()) {
        if (!seen[int(*columnNamed(required))]) {
            *error = QStringLiteral("Lipseste coloana %1 (obligatorii: %2).")
                         .arg(required, RequiredImportColumns().join(QStringLiteral(", ")));
            return std::nullopt;
        }
    }
    return layout;
}

// What the council's own settings give a contract that does not say: the county as the dialog
// picks it for a new contract, and the locality the administration window keeps.
struct CouncilDefaults
{
    int countyPosition = 0;
    QString locality;
};

CouncilDefaults councilDefaults(const DataSource &dataDir)
{
    CouncilDefaults defaults;
    try {
        const DataSettings settings(dataDir);
        const qint64 position =
            settings.ReadDataNumber(kConstSection, QStringLiteral("JUDET")).wholePart();
        defaults.countyPosition =
            position >= 0 && position < ContractCounties().size() ? int(position) : -1;
        defaults.locality = settings.ReadDataSetting(kConstSection, QStringLiteral("COMUNA"))
                                .trimmed()
                                .toUpper()
                                .left(24);
    } catch (const StorageError &) {
        // An unreadable settings file counts as a missing one, as in the dialog.
    }
    return defaults;
}

// The text a numeric cell gives its field. A spreadsheet keeps a number cell as a binary number
// and shows it in whatever format the sheet chose ("1.250" or "1 250,50"): the number itself is
// taken, written out plainly, so that the field's reading sees the exact figure. To ten
// decimals, which is closer than any field keeps and drops the binary noise of a computed cell
// (0.30000000000000004).
QString numberCellText(const Cell &cell)
{
    if (!cell.number)
        return cell.text.trimmed();
    if (!std::isfinite(*cell.number))
        return cell.text.trimmed();
    QString text = QString::number(*cell.number, 'f', 10);
    while (text.endsWith(u'0'))
        text.chop(1);
    if (text.endsWith(u'.'))
        text.chop(1);
    return text == QStringLiteral("-0") ? QStringLiteral("0") : text;
}

QDate cellDate(const Cell &cell)
{
    if (cell.number) {
        if (!std::isfinite(*cell.number) || std::abs(*cell.number) > 1e7)
            return {};
        return DayNumber(qint64(std::floor(*cell.number))).toDate();
    }
    static const QRegularExpression pattern(
        QStringLiteral("^([0-9]{1,2})\\.([0-9]{1,2})\\.([0-9]{4})$"));
    const QRegularExpressionMatch match = pattern.match(cell.text.trimmed());
    if (!match.hasMatch())
        return {};
    return QDate(match.captured(3).toInt(), match.captured(2).toInt(), match.captured(1).toInt());
}

// "Bistrița-Năsăud" as the list spells it: capitals without diacritics.
QString countyText(const QString &text)
{
    QString plain;
    for (const QChar c : text.normalized(QString::NormalizationForm_D))
        if (c.category() != QChar::Mark_NonSpacing)
            plain.append(c);
    return plain.toUpper();
}

std::optional<QString> fillText(QString &field, const QString &text, int maxLength,
                                const QString &refusal, bool upperCase = true)
{
    if (text.size() > maxLength)
        return refusal;
    field = upperCase ? text.toUpper() : text;
    return std::nullopt;
}

// Puts one cell into the form as the dialog's field would take it; the refusal when the field
// could not hold it.
std::optional<QString> fillField(ContractForm &form, Column column, const Cell &cell)
{
    const QString text = cell.text.trimmed();
    switch (column) {
    // Numbers are read, and refused, by the dialog's own checks, with the dialog's texts.
    case Column::NRCON:
        form.number = numberCellText(cell);
        return std::nullopt;
    case Column::NRRATE:
        form.duration = numberCellText(cell);
        return std::nullopt;
    case Column::DATACON:
        form.contractDate = cellDate(cell);
        return form.contractDate.isValid() ? std::nullopt : std::optional(kBadContractDateText);
    case Column::DATARATA1:
        form.firstInstallmentDate = cellDate(cell);
        return form.firstInstallmentDate.isValid() ? std::nullopt : std::optional(kBadDatesText);
    case Column::DATAPEN1:
        form.penaltyStart = cellDate(cell);
        return form.penaltyStart.isValid() ? std::nullopt : std::optional(kBadDatesText);
    case Column::StopPen:
        form.stopPenalties = true;
        form.stopDate = cellDate(cell);
        return form.stopDate.isValid() ? std::nullopt : std::optional(kBadDatesText);
    case Column::NUME:
        return fillText(form.name, text, 50, kBadNameText);
    case Column::CNP:
        return fillText(form.cnp, text, 13, kBadCnpText);
    case Column::ROL:
        return fillText(form.rol, text, 9, TooLongText(QStringLiteral("ROL unic"), 9));
    case Column::ADRESA:
        return fillText(form.address, text, 80, TooLongText(QStringLiteral("Adresa"), 80));
    case Column::LOC:
        return fillText(form.locality, text, 24, TooLongText(QStringLiteral("Localitatea"), 24));
    case Column::OBS:
        return fillText(form.remarks, text, 240, TooLongText(QStringLiteral("Observatii"), 240),
                        false);
    case Column::JUD: {
        const QString county = countyText(text);
        if (!ContractCounties().contains(county))
            return kUnknownCountyText;
        form.county = county;
        return std::nullopt;
    }
    case Column::RATA:
        form.value = numberCellText(cell);
        return std::nullopt;
    case Column::SUPRAFT:
        form.surface = numberCellText(cell);
        return std::nullopt;
    case Column::TIPPENAL:
        if (text != QStringLiteral("0") &&
            text.compare(kPenaltyKindByLaw, Qt::CaseInsensitive) != 0)
            return kUnknownPenaltyKindText;
        form.penaltyKind = 0;
        return std::nullopt;
    }
    return std::nullopt;
}

// The row's cells in the form, in the order of the dialog's checks; an empty cell keeps what the
// form holds. The first refusal, if any.
std::optional<QString> fillForm(ContractForm &form, const QList<Cell> &cells, const Layout &layout)
{
    QList<std::pair<Column, const Cell *>> filled;
    for (qsizetype index = 0; index < cells.size(); ++index) {
        if (cells[index].text.trimmed().isEmpty())
            continue;
        // A value under no name would be lost without a word.
        if (index >= layout.size() || !layout[index])
            return kUnnamedColumnValueText;
        filled.append({*layout[index], &cells[index]});
    }
    std::sort(filled.begin(), filled.end(),
              [](const auto &a, const auto &b) { return a.first < b.first; });
    for (const auto &[column, cell] : filled)
        if (std::optional<QString> refusal = fillField(form, column, *cell))
            return refusal;
    return std::nullopt;
}

} // namespace

const QStringList &ImportColumns()
{
    static const QStringList names = {
        QStringLiteral("NRCON"),    QStringLiteral("DATACON"), QStringLiteral("NRRATE"),
        QStringLiteral("NUME"),     QStringLiteral("CNP"),     QStringLiteral("DATARATA1"),
        QStringLiteral("DATAPEN1"), QStringLiteral("StopPen"), QStringLiteral("RATA"),
        QStringLiteral("SUPRAFT"),  QStringLiteral("ROL"),     QStringLiteral("ADRESA"),
        QStringLiteral("LOC"),      QStringLiteral("JUD"),     QStringLiteral("TIPPENAL"),
        QStringLiteral("OBS"),
    };
    return names;
}

const QStringList &RequiredImportColumns()
{
    // The dialog's defaults for these (no number, no name, duration and value 0) never pass.
    static const QStringList names = {QStringLiteral("NRCON"), QStringLiteral("NUME"),
                                      QStringLiteral("NRRATE"), QStringLiteral("RATA")};
    return names;
}

std::optional<ColumnMapping> ParseColumnMapping(const QString &text, QString *error)
{
    static const QRegularExpression pairSeparator(QStringLiteral("[,;\\r\\n]"));
    ColumnMapping mapping;
    for (const QString &pair : text.split(pairSeparator, Qt::SkipEmptyParts)) {
        if (pair.trimmed().isEmpty())
            continue;
        const qsizetype equals = pair.indexOf(u'=');
        const QString header = equals < 0 ? QString() : pair.left(equals).trimmed();
        if (header.isEmpty()) {
            *error =
                QStringLiteral("Corespondenta \"%1\" nu are forma \"Nume din fisier=COLOANA\".")
                    .arg(pair.trimmed());
            return std::nullopt;
        }
        const std::optional<Column> column = columnNamed(pair.mid(equals + 1));
        if (!column) {
            *error = QStringLiteral("Corespondenta \"%1\": \"%2\" nu este o coloana a "
                                    "contractelor (%3).")
                         .arg(pair.trimmed(), pair.mid(equals + 1).trimmed(),
                              ImportColumns().join(QStringLiteral(", ")));
            return std::nullopt;
        }
        mapping.insert(folded(header), columnName(*column));
    }
    return mapping;
}

QString TooLongText(const QString &caption, int maxLength)
{
    return QStringLiteral("%1 prea lung (cel mult %2 caractere)!").arg(caption).arg(maxLength);
}

QString RefusedRow::line() const
{
    return QStringLiteral("rand %1: %2").arg(row).arg(text);
}

QString ImportReport::summary() const
{
    if (dryRun)
        return QStringLiteral("Contracte de importat: %1, refuzate: %2 (proba, nu s-a scris "
                              "nimic)")
            .arg(accepted)
            .arg(refused.size());
    QString line =
        QStringLiteral("Contracte importate: %1, refuzate: %2").arg(imported).arg(refused.size());
    if (imported == 0 && accepted > 0)
        line += QStringLiteral(" (nu s-a scris nimic)");
    return line;
}

ImportReport ImportContracts(const ProgramState &state, const QString &path,
                             const ImportOptions &options, Feedback &feedback)
{
    ImportReport report;
    report.dryRun = options.dryRun;
    report.skipInvalid = options.skipInvalid;

    const std::optional<ColumnMapping> mapping = ParseColumnMapping(options.mapping, &report.error);
    if (!mapping)
        return report;
    const std::optional<Sheet> sheet = readSheet(path, &report.error);
    if (!sheet)
        return report;
    if (sheet->isEmpty() || isEmptyRow(sheet->first().cells)) {
        report.error = QStringLiteral("Primul rand al fisierului trebuie sa numeasca coloanele "
                                      "(%1).")
                           .arg(ImportColumns().join(QStringLiteral(", ")));
        return report;
    }
    const std::optional<Layout> layout = layoutOf(sheet->first().cells, *mapping, &report.error);
    if (!layout)
        return report;

    const DataSource &dataDir = state.places.dataDir;
    const QDate today = state.clock().today();
    try {
        const CouncilDefaults defaults = councilDefaults(dataDir);
        // The dialog looks for a duplicate with one pass over Contract per contract saved; a
        // thousand rows into a register of 20,000 would read it a thousand times (40 ms each).
        // The folder's numbers and dates are read once instead, and rows accepted before a row
        // count as the folder's: a second row with their number and date is refused as the
        // dialog would refuse it once the first was saved.
        QSet<QPair<qint64, qint64>> takenKeys;
        Table<Contract>(dataDir).forEach([&takenKeys](const Contract &row) {
            takenKeys.insert(QPair<qint64, qint64>(row.NRCON, row.DATACON.value()));
        });
        const auto isTaken = [&takenKeys](qint64 number, DayNumber date) {
            return takenKeys.contains(QPair<qint64, qint64>(number, date.value()));
        };
        QList<ContractForm> accepted;
        {
            const ProgressScope progress(feedback,
                                         QStringLiteral("Verificare contracte de importat..."));
            feedback.setProgressMaximum(int(sheet->size() - 1));
            for (qsizetype index = 1; index < sheet->size(); ++index) {
                feedback.stepProgress();
                const QList<Cell> &cells = sheet->at(index).cells;
                if (isEmptyRow(cells))
                    continue;
                ContractForm form = NewContractForm(today, defaults.countyPosition);
                form.locality = defaults.locality;
                std::optional<QString> refusal = fillForm(form, cells, *layout);
                if (!refusal)
                    if (const auto problem = ValidateContractForm(form, isTaken))
                        refusal = problem->text;
                if (!refusal) {
                    const Contract row = ContractFromForm(form);
                    takenKeys.insert(QPair<qint64, qint64>(row.NRCON, row.DATACON.value()));
                }
                if (refusal)
                    report.refused.append(RefusedRow{sheet->at(index).number, *refusal});
                else
                    accepted.append(form);
            }
        }
        report.accepted = int(accepted.size());
        if (options.dryRun || (!report.refused.isEmpty() && !options.skipInvalid))
            return report;

        const ProgressScope progress(feedback, QStringLiteral("Import contracte..."));
        feedback.setProgressMaximum(int(accepted.size()));
        for (const ContractForm &form : accepted) {
            AddContract(state, form, feedback);
            ++report.imported;
            feedback.stepProgress();
        }
    } catch (const StorageError &error) {
        report.error = error.message();
    }
    return report;
}
