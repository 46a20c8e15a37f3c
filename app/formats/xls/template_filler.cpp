#include "formats/xls/template_filler.h"

#include "platform/file_lock.h"
#include "platform/safe_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace {

// Reports are Rap0.xls .. Rap100.xls: a user looking for the last one finds it among few.
constexpr int kLastReportNumber = 100;

QString normalised(const QString &text)
{
    return text.trimmed().toUpper();
}

// LibreOffice keeps a file it has open marked by a lock file beside it rather than by an OS
// lock, and on this system an open file can still be deleted: both would let a report
// replace one the user is looking at.
bool heldByAnotherProgram(const QString &path)
{
    const QFileInfo info(path);
    const QString officeLock =
        info.dir().filePath(QStringLiteral(".~lock.") + info.fileName() + QLatin1Char('#'));
    return QFileInfo::exists(officeLock) || IsFileLockedElsewhere(path);
}

} // namespace

QString WriteReportFile(const QString &path, const QByteArray &bytes, const WriteFilter &filter)
{
    return WriteReportFile(
        path, [&bytes](QIODevice &out, QString *) { return out.write(bytes) == bytes.size(); },
        filter);
}

QString WriteReportFile(const QString &path, const ReportWriter &write, const WriteFilter &filter)
{
    SafeFile file(path);
    if (!file.open())
        return file.errorString();
    std::unique_ptr<QIODevice> filtered = filter ? filter(file) : nullptr;
    QIODevice &out = filtered ? *filtered : file;
    QString why;
    const bool written = write(out, &why);
    if (!written && why.isEmpty())
        why = out.errorString();
    filtered.reset();
    if (written && file.commit())
        return {};
    if (written || file.isDiskFull())
        why = file.errorString();
    return why;
}

namespace {

int indexOfColumn(const QList<ReportColumn> &columns, const QString &name)
{
    for (int i = 0; i < columns.size(); ++i)
        if (columns[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// A table already in memory, read as rows; the copy shares the table's lists.
class TableRows : public ReportRows
{
public:
    explicit TableRows(ReportTable table) : m_table(std::move(table)) {}
    const QList<ReportColumn> &columns() const override { return m_table.columns; }
    qsizetype size() const override { return m_table.rows.size(); }
    QList<QVariant> record(qsizetype index) const override { return m_table.rows[index]; }
    qsizetype longestText(int field) const override
    {
        qsizetype longest = 0;
        for (const QList<QVariant> &record : m_table.rows)
            if (field < record.size())
                longest = qMax(longest, record[field].toString().size());
        return longest;
    }

private:
    ReportTable m_table;
};

constexpr int kMaxCellText = 32767; // what a cell of Excel 97-2003 can hold

} // namespace

int ReportRows::columnIndex(const QString &name) const
{
    return indexOfColumn(columns(), name);
}

int ReportTable::columnIndex(const QString &name) const
{
    for (int i = 0; i < columns.size(); ++i)
        if (columns[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

TExportXLSModel::TExportXLSModel(QString reportsFolder, Opener opener)
    : m_reportsFolder(std::move(reportsFolder)), m_opener(std::move(opener))
{
}

void TExportXLSModel::close()
{
    m_book.reset();
}

bool TExportXLSModel::OpenTemplate(const QString &path)
{
    m_error.clear();
    if (!QFileInfo(path).isFile()) {
        m_error = QStringLiteral("Sablonul %1 nu exista.").arg(QDir::toNativeSeparators(path));
        return false;
    }
    close();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        m_error = QStringLiteral("Nu pot citi sablonul %1: %2")
                      .arg(QDir::toNativeSeparators(path), file.errorString());
        return false;
    }
    QString why;
    std::optional<XlsWorkbook> book = XlsWorkbook::fromBytes(file.readAll(), &why);
    if (!book || !book->setActiveSheet(0)) {
        m_error = QStringLiteral("Sablonul %1 nu este un fisier Excel valid: %2")
                      .arg(QDir::toNativeSeparators(path), book ? book->lastError() : why);
        return false;
    }
    m_book = std::move(book);
    m_blankZeros = false;
    return true;
}

bool TExportXLSModel::SetSingleValue(const QString &placeholder, const QString &text)
{
    if (!m_book)
        return false;
    const QString wanted = normalised(placeholder);
    const int rows = m_book->usedRowCount();
    const int cols = m_book->usedColumnCount();
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c)
            if (normalised(m_book->cellText(r, c)) == wanted && !m_book->setCellText(r, c, text)) {
                m_error = QStringLiteral("Nu pot scrie %1 in raport: %2")
                              .arg(placeholder, m_book->lastError());
                return false;
            }
    return true;
}

bool TExportXLSModel::FillRows(const ReportTable &table)
{
    if (!m_book)
        return false;
    return FillRows(std::make_shared<TableRows>(table));
}

bool TExportXLSModel::FillRows(std::shared_ptr<const ReportRows> rows)
{
    if (!m_book || !rows)
        return false;
    XlsWorkbook &book = *m_book;
    const QString marker = QStringLiteral("#DBF");
    const int cols = book.usedColumnCount();
    int templateRow = -1;
    for (int r = 0; r < book.usedRowCount(); ++r)
        for (int c = 0; c < cols; ++c)
            if (normalised(book.cellText(r, c)) == marker) {
                if (!book.clearCellText(r, c)) {
                    m_error = book.lastError();
                    return false;
                }
                templateRow = r;
                break;
            }
    if (templateRow < 0)
        return true;

    // Every copy starts as the template row, so what each of its cells asks for is read
    // once; -1 stands for the counter.
    QList<FieldSlot> slots;
    for (int c = 0; c < cols; ++c) {
        const QString text = normalised(book.cellText(templateRow, c));
        if (text == QStringLiteral("%NRCRT")) {
            slots.append({c, -1});
        } else if (text.startsWith(QLatin1Char('#'))) {
            const int field = rows->columnIndex(text.mid(1));
            if (field >= 0)
                slots.append({c, field});
        }
    }

    // An Excel 97-2003 sheet holds 65,536 rows. Records beyond what the sheet has room for
    // go on copies of it, made before any is filled, so that each has the heading, its own
    // part of the records, numbered on from the sheet before, and totals of its own rows.
    const int count = int(rows->size());
    const int perSheet = XlsWorkbook::RowLimit - book.usedRowCount();
    if (perSheet <= 0) {
        m_error = QStringLiteral("Sablonul nu lasa loc pentru niciun rand de date.");
        return false;
    }
    // A text too long for its cell is refused before anything is filled, with the reason
    // the workbook gives for it.
    for (const FieldSlot &slot : slots)
        if (slot.field >= 0 && rows->columns()[slot.field].text &&
            rows->longestText(slot.field) > kMaxCellText) {
            m_error = QStringLiteral("textul are mai mult de %1 de caractere").arg(kMaxCellText);
            return false;
        }

    const int sheets = count <= perSheet ? 1 : (count + perSheet - 1) / perSheet;
    const int first = book.activeSheet();
    for (int k = 1; k < sheets; ++k) {
        if (book.insertSheetCopy(first + k - 1, book.copyName(first, k + 1)) < 0) {
            m_error = book.lastError();
            return false;
        }
    }
    for (int k = 0; k < sheets; ++k) {
        const int from = k * perSheet;
        if (!book.setActiveSheet(first + k)) {
            m_error =
                QStringLiteral("Foaia %1 a raportului nu poate fi completata.").arg(first + k + 1);
            return false;
        }
        if (!fillSheet(book, templateRow, slots, rows, from, qMin(perSheet, count - from))) {
            m_error = book.lastError();
            return false;
        }
    }
    // The sheet it began on was chosen before, so it can be chosen again.
    return book.setActiveSheet(first);
}

bool TExportXLSModel::fillSheet(XlsWorkbook &book, int templateRow, const QList<FieldSlot> &slots,
                                const std::shared_ptr<const ReportRows> &rows, int from,
                                int count) const
{
    // The copies go in at the template row's place, which leaves the template row directly
    // below the last of them, as a copy per record would; they are made and filled as the
    // report is written.
    std::vector<int> columns;
    for (const FieldSlot &slot : slots)
        columns.push_back(slot.col);
    const bool blankZeros = m_blankZeros;
    const auto values = [rows, slots, from, blankZeros](
                            int copy, std::vector<XlsWorkbook::StreamedValue> &out, QString *) {
        const QList<QVariant> record = rows->record(from + copy);
        const QList<ReportColumn> &columns = rows->columns();
        for (const FieldSlot &slot : slots) {
            XlsWorkbook::StreamedValue value;
            if (slot.field < 0) {
                value.number = from + copy + 1;
            } else {
                const QVariant field = slot.field < record.size() ? record[slot.field] : QVariant();
                if (columns[slot.field].text) {
                    value.isText = true;
                    value.text = field.toString();
                } else {
                    value.number = field.isValid() ? field.toDouble() : 0.0;
                    value.isText = blankZeros && value.number == 0;
                }
            }
            out.push_back(std::move(value));
        }
        return true;
    };
    return book.streamRowCopies(templateRow, count, columns, values);
}

QString TExportXLSModel::NextReportName(const QString &folder)
{
    const QDir dir(folder);
    QList<QFileInfo> existing;
    for (int n = 0; n <= kLastReportNumber; ++n) {
        const QFileInfo name(dir.filePath(QStringLiteral("Rap%1.xls").arg(n)));
        if (!name.exists())
            return name.filePath();
        existing.append(name);
    }
    // Every name was taken: the report the user has most likely finished with is the one
    // written longest ago. Equal times keep the order of the numbers.
    std::stable_sort(existing.begin(), existing.end(), [](const QFileInfo &a, const QFileInfo &b) {
        return a.lastModified() < b.lastModified();
    });
    for (const QFileInfo &name : existing) {
        // Removed before it is written again, so a file we may not write but may remove
        // still makes room, and one we cannot remove (a folder) is passed over.
        if (name.isFile() && !heldByAnotherProgram(name.filePath()) &&
            QFile::remove(name.filePath()))
            return name.filePath();
    }
    return {};
}

QString TExportXLSModel::SaveAndOpen()
{
    m_error.clear();
    if (!m_book)
        return {};
    QDir().mkpath(m_reportsFolder);
    const QString name = NextReportName(m_reportsFolder);
    if (name.isEmpty()) {
        close();
        return {};
    }
    const XlsWorkbook &book = *m_book;
    QString why = WriteReportFile(
        name, [&book](QIODevice &out, QString *error) { return book.write(out, error); },
        m_writeFilter);
    close();
    if (!why.isEmpty()) {
        m_error = WriteFailureMessage(why, QDir::toNativeSeparators(name),
                                      QStringLiteral("Nu pot scrie raportul %1: %2"),
                                      QStringLiteral("Nu pot scrie raportul."));
        return {};
    }
    m_lastReport = name;
    if (m_opener)
        m_opener(name);
    return name;
}
