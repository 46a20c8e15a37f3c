#include "xls_workbook.h"

#include "binary.h"
#include "workbook_data.h"

using namespace xls;

namespace {

constexpr int MaxSheetName = 31;

// Records of drawings, pictures, shapes and comments. Their object ids must be unique in
// the workbook, so a copied sheet goes without them.
bool isDrawingRecord(quint16 type)
{
    switch (type) {
    case 0x001C: // NOTE
    case 0x005D: // OBJ
    case 0x00EC: // MSODRAWING
    case 0x00ED: // MSODRAWINGSELECTION
    case 0x01B6: // TXO
        return true;
    default:
        return false;
    }
}

// The tail of a copied sheet: the drawing records, what continues them and any chart
// embedded between BOF and EOF are left out; the sheet's own EOF is the last record.
std::vector<Record> tailWithoutDrawings(const std::vector<Record> &tail)
{
    std::vector<Record> kept;
    bool droppingContinues = false;
    int embedded = 0;
    for (size_t i = 0; i < tail.size(); ++i) {
        const Record &rec = tail[i];
        const bool last = i + 1 == tail.size();
        if (rec.type == rt::Bof && !last) {
            ++embedded;
            continue;
        }
        if (embedded > 0) {
            if (rec.type == rt::Eof)
                --embedded;
            continue;
        }
        if (isDrawingRecord(rec.type)) {
            droppingContinues = true;
            continue;
        }
        if (rec.type == rt::Continue && droppingContinues)
            continue;
        droppingContinues = false;
        kept.push_back(rec);
    }
    return kept;
}

bool nameTaken(const XlsWorkbook &book, const QString &name)
{
    for (int s = 0; s < book.sheetCount(); ++s)
        if (book.sheetName(s).compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

bool validSheetName(const QString &name)
{
    static const QString forbidden = QStringLiteral("[]:*?/\\");
    if (name.isEmpty() || name.size() > MaxSheetName)
        return false;
    for (const QChar c : name)
        if (forbidden.contains(c))
            return false;
    return true;
}

// Sheet positions kept in the workbook globals move one place on from `from`.
void shiftSheetReferences(WorkbookData &d, int from)
{
    std::vector<bool> internalBook;
    for (Record &rec : d.globals) {
        if (rec.type == rt::SupBook) {
            internalBook.push_back(isInternalSupBook(rec));
        } else if (rec.type == rt::Name && rec.data.size() >= 10) {
            const quint16 tab = u16(rec.data, 8); // one-based; 0 for a workbook-wide name
            if (tab != 0 && tab - 1 >= from)
                put16(rec.data, 8, quint16(tab + 1));
        } else if (rec.type == rt::ExternSheet && rec.data.size() >= 2) {
            const int count = u16(rec.data, 0);
            for (int i = 0; i < count && 2 + 6 * (i + 1) <= rec.data.size(); ++i) {
                const int at = 2 + 6 * i;
                const quint16 book = u16(rec.data, at);
                if (book >= internalBook.size() || !internalBook[book])
                    continue;
                for (const int field : {at + 2, at + 4}) {
                    const int tab = qint16(u16(rec.data, field)); // negative: special
                    if (tab >= from)
                        put16(rec.data, field, quint16(tab + 1));
                }
            }
        }
    }
}

} // namespace

QString XlsWorkbook::copyName(int sheet, int number) const
{
    const QString base = sheetName(sheet);
    for (int n = number;; ++n) {
        const QString suffix = QStringLiteral(" (%1)").arg(n);
        const QString name = base.left(MaxSheetName - int(suffix.size())) + suffix;
        if (!nameTaken(*this, name))
            return name;
    }
}

int XlsWorkbook::insertSheetCopy(int sheet, const QString &name)
{
    if (!d)
        return -1;
    if (sheet < 0 || sheet >= sheetCount() || !d->sheets[sheet].worksheet) {
        d->error = QStringLiteral("foaia %1 nu poate fi copiata").arg(sheet + 1);
        return -1;
    }
    if (d->sheets[size_t(sheet)].streamed) {
        d->error = QStringLiteral("foaia %1 nu poate fi copiata").arg(sheet + 1);
        return -1;
    }
    if (!validSheetName(name) || nameTaken(*this, name)) {
        d->error = QStringLiteral("numele de foaie \"%1\" nu poate fi folosit").arg(name);
        return -1;
    }

    // The BOUNDSHEET records stand in the order of the sheets.
    int bound = -1;
    int seen = 0;
    for (size_t i = 0; i < d->globals.size() && bound < 0; ++i)
        if (d->globals[i].type == rt::BoundSheet && seen++ == sheet)
            bound = int(i);
    if (bound < 0) {
        d->error = QStringLiteral("registrul nu descrie foaia %1").arg(sheet + 1);
        return -1;
    }
    const int copyIndex = sheet + 1;
    shiftSheetReferences(*d, copyIndex);

    const QByteArray &source = d->globals[size_t(bound)].data;
    QByteArray body(4, '\0');      // stream position, set on saving
    body.append(source.mid(4, 2)); // visibility and sheet type
    body.append(encodeUnicodeString(name, true));
    d->globals.insert(d->globals.begin() + bound + 1, Record{rt::BoundSheet, body});

    for (Record &rec : d->globals) {
        if (rec.type != 0x013D) // TABID: one id per sheet, in sheet order
            continue;
        quint16 highest = 0;
        for (qsizetype at = 0; at + 1 < rec.data.size(); at += 2)
            highest = qMax(highest, u16(rec.data, at));
        QByteArray id;
        append16(id, quint16(highest + 1));
        rec.data.insert(qMin<qsizetype>(2 * copyIndex, rec.data.size() & ~qsizetype(1)), id);
    }

    Sheet copy = d->sheets[size_t(sheet)];
    copy.name = name;
    copy.tail = tailWithoutDrawings(copy.tail);
    copy.changed = true;
    d->sheets.insert(d->sheets.begin() + copyIndex, std::move(copy));
    if (d->active >= copyIndex)
        ++d->active;
    return copyIndex;
}
