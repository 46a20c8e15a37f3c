#pragma once

#include "formats/codepage/write_filter.h"
#include "formats/xls/xls_workbook.h"

#include <QList>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>
#include <optional>

// Writes a produced report aside and puts it in place whole (SafeFile), so a report that could
// not be written leaves neither half a file nor an older report lost. Returns why it could not
// be written ("Discul este plin: <path>" on a full disk), or an empty text. The bytes go
// through `filter` when one is given.
[[nodiscard]] QString WriteReportFile(const QString &path, const QByteArray &bytes,
                                      const WriteFilter &filter = {});
// The same with the bytes put out by `write`, which returns false (with a reason, or an
// empty text for the device's own error) when it could not write them all.
using ReportWriter = std::function<bool(QIODevice &out, QString *why)>;
[[nodiscard]] QString WriteReportFile(const QString &path, const ReportWriter &write,
                                      const WriteFilter &filter = {});

// The records a report repeats its template row for: named columns, each kept as text or
// as a number, and one value per column in every record.
struct ReportColumn
{
    QString name;
    bool text = false;
};

struct ReportTable
{
    QList<ReportColumn> columns;
    // A number column takes any numeric QVariant; an invalid QVariant is an empty number.
    QList<QList<QVariant>> rows;

    int columnIndex(const QString &name) const; // -1 when there is none (case ignored)
};

// Records a report reads one at a time, in order, while the report file is written: a
// large council's list is never held whole as values. The columns are known at once.
class ReportRows
{
public:
    virtual ~ReportRows() = default;
    virtual const QList<ReportColumn> &columns() const = 0;
    virtual qsizetype size() const = 0;
    // One value per column, as a ReportTable row holds them. Asked for in increasing order
    // of `index`, from 0 on, each time the report is written.
    virtual QList<QVariant> record(qsizetype index) const = 0;
    // The longest text of text column `field`, when it is known without reading every
    // record; 0 otherwise.
    virtual qsizetype longestText(int field) const
    {
        Q_UNUSED(field);
        return 0;
    }
    int columnIndex(const QString &name) const; // -1 when there is none (case ignored)
};

// Fills an XLS template the way every report does: single-value placeholders ("#LADATA"),
// one copy of the template row (the row marked "#DBF") per record with its field
// placeholders ("#NUME") and counter ("%NRCRT") filled, then saves the result as a new
// report file and has it opened. The template file is only ever read.
class TExportXLSModel
{
public:
    // `opener` shows a saved report to the user (the desktop's program for .xls files).
    using Opener = std::function<void(const QString &path)>;

    TExportXLSModel(QString reportsFolder, Opener opener);

    // False when the file is missing or is no workbook we can read (lastError() says why).
    [[nodiscard]] bool OpenTemplate(const QString &path);
    // Whether zeros and empty numbers of number columns leave empty cells; false after
    // every opening.
    void BlankZeros(bool on) { m_blankZeros = on; }
    // False when the workbook refused to take the text (lastError()): a placeholder left in
    // place would otherwise reach the report as if it were its value.
    [[nodiscard]] bool SetSingleValue(const QString &placeholder, const QString &text);
    // False when the workbook refused a row operation or a cell write (lastError()). Records
    // that do not fit on the template's sheet continue on copies of it ("Datorii (2)", ...).
    [[nodiscard]] bool FillRows(const ReportTable &table);
    // The same with records read only when the report is saved: `rows` is kept until then.
    // Their texts must fit a cell (32,767 characters); a longer one fails the saving.
    [[nodiscard]] bool FillRows(std::shared_ptr<const ReportRows> rows);
    // Saves under NextReportName in the reports folder, closes the workbook and opens the
    // file. Returns the file written; empty when nothing was open, when no free name was
    // left (the workbook is then closed unsaved) or when writing failed (lastError()).
    [[nodiscard]] QString SaveAndOpen();

    // The first of <folder>/Rap0.xls .. Rap100.xls that does not exist. When all exist, the
    // one written longest ago that no program holds open (a spreadsheet program's lock file
    // beside it, or a lock on the file itself), removed to make room. Empty when all are in use.
    static QString NextReportName(const QString &folder);

    // Where SaveAndOpen writes; the program's temporary folder.
    void setReportsFolder(const QString &folder) { m_reportsFolder = folder; }
    // The report file is written through `filter`.
    void setWriteFilter(WriteFilter filter) { m_writeFilter = std::move(filter); }

    bool isOpen() const { return m_book.has_value(); }
    const QString &lastReport() const { return m_lastReport; }
    const QString &lastError() const { return m_error; }
    void close();

private:
    // A cell of the template row that takes a value: a table column, or -1 for the counter.
    struct FieldSlot
    {
        int col;
        int field;
    };
    // Fills `count` records from `from` on into the active sheet and removes its template row.
    [[nodiscard]] bool fillSheet(XlsWorkbook &book, int templateRow, const QList<FieldSlot> &slots,
                                 const std::shared_ptr<const ReportRows> &rows, int from,
                                 int count) const;

    std::optional<XlsWorkbook> m_book;
    QString m_reportsFolder;
    Opener m_opener;
    WriteFilter m_writeFilter;
    bool m_blankZeros = false;
    QString m_lastReport;
    QString m_error;
};
