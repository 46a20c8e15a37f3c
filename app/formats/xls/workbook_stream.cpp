/*
 * Reads a BIFF8 Workbook stream into WorkbookData and writes it back out. Reading splits the
 * stream into the globals and one substream per BOUNDSHEET, each running from BOF to its matching
 * EOF. The SST is parsed into strings and its place kept as an empty record. Each worksheet is cut
 * into head records, a map of rows and cells, and tail records, and its shared formulas are made
 * cell-owned. Writing sends the sheets to the device first, building streamed rows as they are
 * reached and gathering the strings they add. Only then are the globals built, with the complete
 * string table and the BOUNDSHEET offsets. Last, the INDEX records and the late string indexes are
 * patched in the sheet bytes, which needs a seekable device.
 */
#include "binary.h"
#include "cells.h"
#include "formula_tokens.h"
#include "workbook_data.h"

#include <algorithm>
#include <climits>

namespace xls {

namespace {

// A record as read: its type and its body, without the 4-byte record header.
struct Located
{
    quint16 type;
    QByteArray data;
};

// Reads the records of one substream starting at `pos` (a BOF) up to its matching EOF.
bool readSubstream(const QByteArray &stream, qsizetype pos, std::vector<Located> &out,
                   QString *error)
{
    // Counts open BOFs, so the EOF of an embedded substream (a chart inside a sheet) does not end
    // the read; the EOF that brings the count back to 0 does.
    int depth = 0;
    out.clear();
    while (true) {
        // Each record starts with a 16-bit type and a 16-bit body size, so 4 header bytes must
        // remain.
        if (pos + 4 > stream.size()) {
            *error = QStringLiteral("registru trunchiat: lipseste sfarsitul unei foi");
            return false;
        }
        const quint16 type = u16(stream, pos);
        const quint16 size = u16(stream, pos + 2);
        // A body running past the end of the stream is refused rather than read short.
        if (pos + 4 + size > stream.size()) {
            *error = QStringLiteral("registru trunchiat: inregistrare incompleta");
            return false;
        }
        // Only the first record is checked for BOF; a BOF met later opens a nested substream.
        if (out.empty() && type != rt::Bof) {
            *error = QStringLiteral("foaia nu incepe cu o inregistrare BOF");
            return false;
        }
        out.push_back({type, stream.mid(pos + 4, size)});
        pos += 4 + size;
        if (type == rt::Bof)
            ++depth;
        else if (type == rt::Eof && --depth == 0)
            return true;
    }
}

// Record types that become cells of the cell table. MULRK and MULBLANK are listed, but
// parseWorksheet splits them in an earlier branch, so they never reach the size checks that follow
// this test.
bool isCellType(quint16 type)
{
    switch (type) {
    case rt::Blank:
    case rt::Number:
    case rt::Label:
    case rt::BoolErr:
    case rt::LabelSst:
    case rt::Rk:
    case rt::RString:
    case rt::Formula:
    case rt::MulRk:
    case rt::MulBlank:
        return true;
    default:
        return false;
    }
}

// The fewest body bytes each cell type needs before its fields are read; for a FORMULA, 22 covers
// everything up to the token length at offset 20, after which the tokens begin.
int minimumCellSize(quint16 type)
{
    switch (type) {
    case rt::Blank:
        return 6;
    case rt::Number:
        return 14;
    case rt::Label:
    case rt::RString:
        return 9;
    case rt::BoolErr:
        return 8;
    case rt::LabelSst:
        return 10;
    case rt::Rk:
        return 10;
    case rt::Formula:
        return 22;
    default:
        return 6;
    }
}

// Reads an SST body and the bodies of its CONTINUE records as one run of bytes; m_segment names
// the body being read and m_pos the offset in it.
class SegmentReader
{
public:
    explicit SegmentReader(const std::vector<QByteArray> &segments) : m_segments(segments) {}

    // Empty or used-up bodies are skipped first, so the end is reported only when no bytes remain
    // anywhere.
    bool atEnd()
    {
        skipEmpty();
        return m_segment >= m_segments.size();
    }
    // Plain bytes may run on into the next CONTINUE record.
    bool bytes(int count, QByteArray *out)
    {
        out->clear();
        while (count > 0) {
            skipEmpty();
            if (m_segment >= m_segments.size())
                return false;
            const QByteArray &seg = m_segments[m_segment];
            // Takes what is left of the current body; the rest of `count` comes from the following
            // ones.
            const int take = int(qMin<qsizetype>(count, seg.size() - m_pos));
            out->append(seg.mid(m_pos, take));
            m_pos += take;
            count -= take;
        }
        return true;
    }
    // Characters that run on into a CONTINUE record restart with a flags byte there.
    bool chars(int count, bool wide, QString *out)
    {
        // Unlike bytes(), no skipEmpty here: reaching the end of a body must go through the step
        // below, which reads the flags byte of the next one.
        while (count > 0) {
            if (m_segment >= m_segments.size())
                return false;
            if (m_pos >= m_segments[m_segment].size()) {
                ++m_segment;
                m_pos = 0;
                if (m_segment >= m_segments.size() || m_segments[m_segment].isEmpty())
                    return false;
                // Bit 0 of the continuation's flags byte decides the width for the remaining
                // characters, which may differ from the width the string started with.
                wide = u8(m_segments[m_segment], 0) & 1;
                m_pos = 1;
                continue;
            }
            const QByteArray &seg = m_segments[m_segment];
            const int unit = wide ? 2 : 1;
            // Only whole characters are taken; with a wide string and one byte left in the body,
            // take is 0 and the string is refused as split mid-character.
            const int take = int(qMin<qsizetype>(count, (seg.size() - m_pos) / unit));
            if (take == 0)
                return false;
            for (int i = 0; i < take; ++i)
                out->append(QChar(wide ? u16(seg, m_pos + 2 * i) : u8(seg, m_pos + i)));
            m_pos += take * unit;
            count -= take;
        }
        return true;
    }

private:
    // Moves past bodies that are used up or empty, leaving m_pos at 0 of the next one with bytes.
    void skipEmpty()
    {
        while (m_segment < m_segments.size() && m_pos >= m_segments[m_segment].size()) {
            ++m_segment;
            m_pos = 0;
        }
    }
    const std::vector<QByteArray> &m_segments;
    size_t m_segment = 0;
    qsizetype m_pos = 0;
};

// Splits a worksheet's records. The sheet's BOF and the records of nested substreams are kept as
// they are. Before the first ROW, cell or DIMENSIONS the kept records go to head, and afterwards
// to tail. ROW and cell records go into sheet.rows. MERGEDCELLS, INDEX and DBCELL are dropped,
// leaving at most one placeholder for the writer to fill. `last` is the cell that a following
// STRING, SHRFMLA, ARRAY, TABLE or CONTINUE belongs to.
bool parseWorksheet(const std::vector<Located> &records, Sheet &sheet, QString *error)
{
    auto damaged = [&](const QString &what) {
        *error = QStringLiteral("foaia \"%1\" este deteriorata: %2").arg(sheet.name, what);
        return false;
    };
    bool inTail = false;
    bool haveDimensions = false;
    bool haveIndex = false;
    bool mergesPlaced = false;
    int depth = 0;
    Cell *last = nullptr;
    for (size_t i = 0; i < records.size(); ++i) {
        const Located &rec = records[i];
        if (rec.type == rt::Bof)
            ++depth;
        // The sheet's own EOF is at depth 1 and counts as own, so it falls to the final branch and
        // ends the tail.
        const bool own = depth == 1 && rec.type != rt::Bof;
        if (rec.type == rt::Eof)
            --depth;
        if (!own) {
            (inTail ? sheet.tail : sheet.head).push_back({rec.type, rec.data});
            last = nullptr;
            continue;
        }
        const QByteArray &b = rec.data;
        if (rec.type == rt::Row) {
            if (b.size() < 16)
                return damaged(QStringLiteral("inregistrare ROW scurta"));
            // The whole ROW body is kept; its row number and column range are rewritten by
            // rowRecord on saving.
            sheet.rows[u16(b, 0)].record = b;
            inTail = true;
            last = nullptr;
        } else if (rec.type == rt::MulRk || rec.type == rt::MulBlank) {
            // Each MULRK entry is a 2-byte format and a 4-byte RK value; each MULBLANK entry is a
            // 2-byte format. A 4-byte row and first column lead, and the last column trails, hence
            // the 6 extra bytes.
            const int unit = rec.type == rt::MulRk ? 6 : 2;
            if (b.size() < 6 || (b.size() - 6) % unit != 0)
                return damaged(QStringLiteral("inregistrare MULRK/MULBLANK gresita"));
            const int row = u16(b, 0), first = u16(b, 2);
            const int count = int(b.size() - 6) / unit;
            // For example, a MULRK whose first column is 3 with 24 bytes has (24 - 6) / 6 = 3
            // entries, so its trailing column must be 5; the 256-column limit of the sheet is
            // checked as well.
            if (u16(b, b.size() - 2) != first + count - 1 || first + count > 256)
                return damaged(QStringLiteral("coloane gresite in MULRK/MULBLANK"));
            // Each entry becomes an RK or BLANK body of its own: row, column, then the entry's
            // bytes, which gives the 10 or 6 bytes that minimumCellSize asks of those types.
            for (int c = 0; c < count; ++c) {
                Cell cell;
                QByteArray body;
                append16(body, quint16(row));
                append16(body, quint16(first + c));
                body.append(b.mid(4 + c * unit, unit));
                cell.type = rec.type == rt::MulRk ? rt::Rk : rt::Blank;
                cell.body = body;
                // A later record for the same row and column replaces the earlier cell.
                sheet.rows[row].cells[first + c] = cell;
                last = &sheet.rows[row].cells[first + c];
            }
            inTail = true;
        } else if (isCellType(rec.type)) {
            if (b.size() < minimumCellSize(rec.type))
                return damaged(QStringLiteral("celula prea scurta"));
            if (u16(b, 2) > 255)
                return damaged(QStringLiteral("coloana in afara foii"));
            if (rec.type == rt::Formula && 22 + u16(b, 20) > b.size())
                return damaged(QStringLiteral("formula trunchiata"));
            const int row = u16(b, 0), col = u16(b, 2);
            sheet.rows[row].cells[col] = Cell{rec.type, b, {}};
            last = &sheet.rows[row].cells[col];
            inTail = true;
        } else if (rec.type == rt::String || rec.type == rt::ShrFmla || rec.type == rt::Array ||
                   rec.type == rt::Table || (rec.type == rt::Continue && last)) {
            if (!last)
                return damaged(QStringLiteral("inregistrare de formula fara celula"));
            last->extra.push_back({rec.type, b});
        } else if (rec.type == rt::DbCell) {
            last = nullptr;
        } else if (rec.type == rt::Index) {
            // Only an INDEX that comes before the cell table leaves a placeholder where it stood;
            // the body is rebuilt once the sheet's place in the stream is known.
            if (!haveIndex && !inTail)
                sheet.head.push_back({rt::Index, {}});
            haveIndex = true;
            last = nullptr;
        } else if (rec.type == rt::MergedCells) {
            // A count comes first, then 8 bytes per range: first row, last row, first column, last
            // column.
            if (b.size() < 2 || b.size() < 2 + 8 * u16(b, 0))
                return damaged(QStringLiteral("inregistrare MERGEDCELLS gresita"));
            for (int m = 0; m < u16(b, 0); ++m) {
                const int at = 2 + 8 * m;
                sheet.merges.push_back(
                    {u16(b, at), u16(b, at + 2), u16(b, at + 4), u16(b, at + 6)});
            }
            // The ranges of every MERGEDCELLS record are gathered, but only the first record
            // leaves a placeholder; all of them are written there.
            if (!mergesPlaced)
                (inTail ? sheet.tail : sheet.head).push_back({rt::MergedCells, {}});
            mergesPlaced = true;
            last = nullptr;
        } else {
            last = nullptr;
            (inTail ? sheet.tail : sheet.head).push_back({rec.type, rec.data});
            // The DIMENSIONS body kept here is replaced by dimensions() on writing; only its place
            // matters.
            if (rec.type == rt::Dimensions) {
                haveDimensions = true;
                inTail = true;
            }
        }
    }
    if (!haveDimensions) {
        // The cell table goes where DIMENSIONS would have stood: before the window settings.
        auto split = std::find_if(sheet.head.begin(), sheet.head.end(), [](const Record &r) {
            return r.type == rt::Window2 || r.type == rt::Eof;
        });
        // Without any cell or DIMENSIONS, every record stayed in head; from WINDOW2 (or the EOF)
        // on they move to the front of tail, so that the rebuilt cell table is written between the
        // two.
        std::vector<Record> moved(split, sheet.head.end());
        sheet.head.erase(split, sheet.head.end());
        sheet.tail.insert(sheet.tail.begin(), moved.begin(), moved.end());
        sheet.head.push_back({rt::Dimensions, {}});
    }
    // head[0] is always the sheet's BOF (readSubstream demands it), so the placeholder goes right
    // after it.
    if (!haveIndex)
        sheet.head.insert(sheet.head.begin() + 1, Record{rt::Index, {}});
    return true;
}

// Replaces shared formulas by a formula of each cell's own, so that rows can later move
// one by one. A cell whose shared formula cannot be read keeps its last value only.
void unshareFormulas(Sheet &sheet)
{
    // A SHRFMLA definition as read: the range of cells it covers, its tokens and their extra data.
    struct Shared
    {
        int firstRow, lastRow, firstCol, lastCol;
        QByteArray rgce, rgcb;
    };
    // Keyed by the cell the SHRFMLA record followed, which is the cell that shared-formula
    // references name as their host.
    std::map<std::pair<int, int>, Shared> shared;
    for (auto &[row, sheetRow] : sheet.rows) {
        for (auto &[col, cell] : sheetRow.cells) {
            for (auto it = cell.extra.begin(); it != cell.extra.end();) {
                const QByteArray &b = it->data;
                if (it->type != rt::ShrFmla) {
                    ++it;
                    continue;
                }
                // A definition whose token length runs past its body is not recorded, so the cells
                // pointing at it keep their values only; the record is removed either way.
                if (b.size() >= 10 && 10 + u16(b, 8) <= b.size()) {
                    const int cce = u16(b, 8);
                    shared[{row, col}] = {u16(b, 0), u16(b, 2),      u8(b, 4),
                                          u8(b, 5),  b.mid(10, cce), b.mid(10 + cce)};
                }
                it = cell.extra.erase(it);
            }
        }
    }
    for (auto &[row, sheetRow] : sheet.rows) {
        for (auto &[col, cell] : sheetRow.cells) {
            if (cell.type != rt::Formula)
                continue;
            const QByteArray rgce = formulaRgce(cell);
            int hostRow = 0, hostCol = 0;
            // Only a 5-byte formula whose first token is 0x01 and that formula::hostCell can read
            // refers to a host; every other formula is already the cell's own.
            if (rgce.size() != 5 || u8(rgce, 0) != 0x01 ||
                !formula::hostCell(rgce, &hostRow, &hostCol))
                continue;
            const auto found = shared.find({hostRow, hostCol});
            if (found == shared.end()) {
                // An array or table formula: its host carries the definition.
                const auto host = sheet.rows.find(hostRow);
                bool hosted = false;
                if (host != sheet.rows.end() && host->second.cells.count(hostCol))
                    for (const Record &extra : host->second.cells.at(hostCol).extra)
                        hosted = hosted || extra.type == rt::Array || extra.type == rt::Table;
                // A reference to a host with no shared, array or table definition cannot be
                // rebuilt, so the cell keeps its last value.
                if (!hosted)
                    formulaToValue(cell);
                continue;
            }
            const Shared &def = found->second;
            QByteArray own = def.rgce;
            // A cell outside the definition's range, or one whose tokens formula::unshare cannot
            // adjust to its own row and column, is turned into its value as well.
            if (row < def.firstRow || row > def.lastRow || col < def.firstCol ||
                col > def.lastCol || !formula::unshare(own, row, col)) {
                formulaToValue(cell);
                continue;
            }
            setFormulaRgce(cell, own, def.rgcb);
            put16(cell.body, 14, u16(cell.body, 14) & ~0x0008); // no longer shared
        }
    }
}

} // namespace

// Maps an EXTERNSHEET entry to a sheet of this workbook. SUPBOOK records are numbered in the order
// they stand, and the last EXTERNSHEET record is the one read. Returns -1 when the entry is out of
// range, goes to another workbook, or spans more than one tab. Tabs are read as signed 16-bit
// numbers, so a special negative tab on both ends is returned as it is.
int WorkbookData::sheetOfXti(quint16 ixti) const
{
    std::vector<bool> internal;
    QByteArray xti;
    for (const Record &rec : globals) {
        if (rec.type == rt::SupBook)
            internal.push_back(isInternalSupBook(rec));
        else if (rec.type == rt::ExternSheet)
            xti = rec.data;
    }
    // Entries are 6 bytes after a 2-byte count: entry 1 takes bytes 8 to 13, so the body must hold
    // at least 14 bytes.
    if (xti.size() < 2 || ixti >= u16(xti, 0) || 2 + 6 * (ixti + 1) > xti.size())
        return -1;
    const int at = 2 + 6 * ixti;
    const quint16 book = u16(xti, at);
    const int first = qint16(u16(xti, at + 2)), lastTab = qint16(u16(xti, at + 4));
    if (book >= internal.size() || !internal[book] || first != lastTab)
        return -1;
    return first;
}

// Parses SST strings in order from the body and its CONTINUEs. If the segments run out before the
// unique count given at offset 4 is reached, the strings read so far are kept and the parse
// succeeds. A string that is cut off after its header fails it.
bool parseSst(const std::vector<QByteArray> &segments, std::vector<SstString> &out, QString *error)
{
    SegmentReader reader(segments);
    QByteArray head;
    if (!reader.bytes(8, &head)) {
        *error = QStringLiteral("tabela de texte (SST) trunchiata");
        return false;
    }
    const quint32 unique = u32(head, 4);
    out.clear();
    for (quint32 i = 0; i < unique && !reader.atEnd(); ++i) {
        QByteArray field;
        if (!reader.bytes(3, &field))
            break;
        const int count = u16(field, 0);
        const quint8 flags = u8(field, 2);
        int runCount = 0;
        quint32 extSize = 0;
        bool headerWhole = true;
        // Flag 0x08 adds a 16-bit count of 4-byte formatting runs; flag 0x04 adds a 32-bit size of
        // the phonetic block; bit 0 gives the character width.
        if (flags & 0x08) {
            headerWhole = reader.bytes(2, &field);
            runCount = headerWhole ? u16(field, 0) : 0;
        }
        if (headerWhole && (flags & 0x04)) {
            headerWhole = reader.bytes(4, &field);
            extSize = headerWhole ? u32(field, 0) : 0;
        }
        SstString string;
        if (!headerWhole || !reader.chars(count, flags & 1, &string.text) ||
            !reader.bytes(runCount * 4, &string.runs) ||
            extSize > quint32(MaxRecordData) * quint32(segments.size()) ||
            !reader.bytes(int(extSize), &string.ext)) {
            *error = QStringLiteral("tabela de texte (SST) deteriorata");
            return false;
        }
        out.push_back(string);
    }
    return true;
}

// Writes the strings as one SST record, with CONTINUE records for what does not fit in
// MaxRecordData, then an EXTSST that points at every perBucket-th string. totalUses goes into the
// SST header.
void appendSst(QByteArray &stream, const std::vector<const SstString *> &strings, quint32 totalUses)
{
    const size_t total = strings.size();
    // At least 8 strings per bucket, and more for large tables so the buckets stay near 128: 1000
    // strings give 8, and 5000 give (5000 + 127) / 128 = 40.
    const int perBucket = qMax<int>(8, int((total + 127) / 128));
    QByteArray extsst;
    append16(extsst, quint16(perBucket));

    std::vector<QByteArray> records;
    QByteArray current;
    append32(current, totalUses);
    append32(current, quint32(total));
    // Positions in EXTSST are offsets in `stream`, so this starts from what the stream already
    // holds; flush moves it past each finished record and its 4-byte header.
    qsizetype recordStart = stream.size(); // where the record being filled will begin
    auto flush = [&]() {
        recordStart += 4 + current.size();
        records.push_back(current);
        current.clear();
    };
    for (size_t i = 0; i < total; ++i) {
        const SstString &s = *strings[i];
        // One byte per character is used only when every character fits in one byte; a single
        // wider character makes the whole string two bytes each.
        bool wide = false;
        for (QChar c : s.text)
            wide = wide || c.unicode() > 0xFF;
        const int unit = wide ? 2 : 1;
        QByteArray header;
        append16(header, quint16(s.text.size()));
        header.append(
            char((wide ? 1 : 0) | (s.runs.isEmpty() ? 0 : 0x08) | (s.ext.isEmpty() ? 0 : 0x04)));
        if (!s.runs.isEmpty())
            append16(header, quint16(s.runs.size() / 4));
        if (!s.ext.isEmpty())
            append32(header, quint32(s.ext.size()));
        // The header and the first character stay together in one record.
        if (current.size() + header.size() + (s.text.isEmpty() ? 0 : unit) > MaxRecordData)
            flush();
        if (i % perBucket == 0) {
            // The bucket entry gives the string header's position in the stream and its offset in
            // its record, both counting the 4-byte record header.
            append32(extsst, quint32(recordStart + 4 + current.size()));
            append16(extsst, quint16(4 + current.size()));
            append16(extsst, 0);
        }
        current.append(header);
        qsizetype done = 0;
        while (done < s.text.size()) {
            // In a two-byte string, a single free byte still gives a room of 0, so a character is
            // never split across records.
            qsizetype room = (MaxRecordData - current.size()) / unit;
            if (room == 0) {
                flush();
                // A string continued in a new record starts it with a flags byte that repeats the
                // width.
                current.append(char(wide ? 1 : 0));
                continue;
            }
            const qsizetype take = qMin(room, s.text.size() - done);
            for (qsizetype c = 0; c < take; ++c) {
                if (wide)
                    append16(current, s.text.at(done + c).unicode());
                else
                    current.append(char(s.text.at(done + c).unicode()));
            }
            done += take;
        }
        for (qsizetype r = 0; r < s.runs.size(); r += 4) {
            // Each 4-byte formatting run stays whole inside one record.
            if (current.size() + 4 > MaxRecordData)
                flush();
            current.append(s.runs.mid(r, 4));
        }
        for (qsizetype e = 0; e < s.ext.size();) {
            // The phonetic block may be cut anywhere and is continued with no flags byte.
            if (current.size() == MaxRecordData)
                flush();
            const qsizetype take = qMin(MaxRecordData - current.size(), s.ext.size() - e);
            current.append(s.ext.mid(e, take));
            e += take;
        }
    }
    // The record being filled is always kept, so an empty table still writes an SST with its
    // 8-byte header.
    records.push_back(current);
    for (size_t r = 0; r < records.size(); ++r)
        appendRecord(stream, r == 0 ? rt::Sst : rt::Continue, records[r]);
    appendRecord(stream, rt::ExtSst, extsst);
}

// Fills `data` from the stream. The globals are read from offset 0, then each sheet in BOUNDSHEET
// order. Errors stop at the first problem, and `data` may then hold what was read so far.
bool parseWorkbookStream(const QByteArray &stream, WorkbookData &data, QString *error)
{
    std::vector<Located> globals;
    if (!readSubstream(stream, 0, globals, error))
        return false;
    const QByteArray &bof = globals.front().data;
    // A first BOF with any other version or substream type is refused as not BIFF8.
    if (bof.size() < 4 || u16(bof, 0) != 0x0600 || u16(bof, 2) != 0x0005) {
        *error = QStringLiteral("nu este un registru Excel 97-2003 (BIFF8)");
        return false;
    }
    struct Bound
    {
        quint32 pos;
        QString name;
    };
    std::vector<Bound> bounds;
    // Where the globals end, which is where the first sheet starts when its BOUNDSHEET offset
    // cannot be used.
    qsizetype globalsEnd = 0;
    for (const Located &rec : globals)
        globalsEnd += 4 + rec.data.size();
    for (size_t i = 0; i < globals.size(); ++i) {
        const Located &rec = globals[i];
        // A workbook with a FILEPASS record is refused as password-protected.
        if (rec.type == rt::FilePass) {
            *error = QStringLiteral("registrul este protejat cu parola");
            return false;
        }
        if (rec.type == rt::Sst) {
            std::vector<QByteArray> segments{rec.data};
            // The CONTINUE records right after SST are its segments; they are consumed here and
            // not kept in the globals.
            while (i + 1 < globals.size() && globals[i + 1].type == rt::Continue)
                segments.push_back(globals[++i].data);
            if (!parseSst(segments, data.sst, error))
                return false;
            data.globals.push_back({rt::Sst, {}});
            continue;
        }
        if (rec.type == rt::ExtSst)
            continue; // rebuilt with the string table
        if (rec.type == rt::BoundSheet) {
            QString name;
            if (rec.data.size() < 8 || !decodeUnicodeString(rec.data, 6, true, &name, nullptr)) {
                *error = QStringLiteral("inregistrare BOUNDSHEET gresita");
                return false;
            }
            // The BOUNDSHEET record itself is kept as it is; its stream offset is rewritten by
            // writeWorkbookStream.
            bounds.push_back({u32(rec.data, 0), name});
        }
        data.globals.push_back({rec.type, rec.data});
    }
    // Only strings without formatting runs or phonetic data can be found by text; with duplicate
    // texts, the first index is kept.
    for (size_t i = 0; i < data.sst.size(); ++i)
        if (data.sst[i].runs.isEmpty() && data.sst[i].ext.isEmpty() &&
            !data.sstLookup.contains(data.sst[i].text))
            data.sstLookup.insert(data.sst[i].text, int(i));

    qsizetype next = globalsEnd;
    for (const Bound &bound : bounds) {
        // The offset in BOUNDSHEET is trusted when it shows a BOF; else the sheets follow
        // one another.
        // Sheets never overlap, so each byte is read once even in a crafted file.
        qsizetype start = bound.pos;
        // An offset pointing back into the globals or an earlier sheet is not followed, so each
        // sheet starts at or after the end of the one before.
        if (start < next || start + 4 > stream.size() || u16(stream, start) != rt::Bof)
            start = next;
        std::vector<Located> records;
        if (!readSubstream(stream, start, records, error))
            return false;
        qsizetype size = 0;
        for (const Located &rec : records)
            size += 4 + rec.data.size();
        next = start + size;
        Sheet sheet;
        sheet.name = bound.name;
        const QByteArray &sheetBof = records.front().data;
        // Sheets whose BOF has type 0x0010 in its second field are parsed as worksheets; any other
        // sheet is kept record by record in `raw` and written back unchanged.
        sheet.worksheet = sheetBof.size() >= 4 && u16(sheetBof, 2) == 0x0010;
        if (sheet.worksheet) {
            if (!parseWorksheet(records, sheet, error))
                return false;
            unshareFormulas(sheet);
        } else {
            for (const Located &rec : records)
                sheet.raw.push_back({rec.type, rec.data});
        }
        data.sheets.push_back(std::move(sheet));
    }
    // A stream with no BOUNDSHEET, or none that led to a sheet, is refused.
    if (data.sheets.empty()) {
        *error = QStringLiteral("registrul nu are nicio foaie");
        return false;
    }
    return true;
}

namespace {

void appendMerges(QByteArray &stream, const std::vector<MergedRange> &merges)
{
    // 1026 ranges of 8 bytes plus the 2-byte count come to 8210 bytes per record; 2500 ranges are
    // written as 1026, 1026 and 448.
    constexpr size_t PerRecord = 1026;
    for (size_t from = 0; from < merges.size(); from += PerRecord) {
        const size_t count = qMin(PerRecord, merges.size() - from);
        QByteArray body;
        append16(body, quint16(count));
        for (size_t m = from; m < from + count; ++m) {
            append16(body, quint16(merges[m].firstRow));
            append16(body, quint16(merges[m].lastRow));
            append16(body, quint16(merges[m].firstCol));
            append16(body, quint16(merges[m].lastCol));
        }
        appendRecord(stream, rt::MergedCells, body);
    }
}

// Bytes of the sheets on their way to the device, with the position they will have there.
class SheetOutput
{
public:
    // Records are gathered in a buffer and sent to the device in pieces of at least 256 KiB.
    explicit SheetOutput(QIODevice &device) : m_device(device) {}

    // The position the next record will have among the sheet bytes, counting what is still
    // buffered.
    qint64 pos() const { return m_written + m_buffer.size(); }
    void record(quint16 type, const QByteArray &body)
    {
        appendRecord(m_buffer, type, body);
        if (m_buffer.size() >= (1 << 18))
            flush();
    }
    bool flush()
    {
        if (!m_buffer.isEmpty()) {
            // m_ok stays false once a write fails; later flushes still advance m_written, so
            // positions stay consistent while the failure is reported by flush or overwrite.
            m_ok = m_ok && m_device.write(m_buffer) == m_buffer.size();
            m_written += m_buffer.size();
            m_buffer.clear();
        }
        return m_ok;
    }
    // Writes over bytes already written, then goes on at the end.
    bool overwrite(qint64 at, const QByteArray &bytes)
    {
        if (!flush())
            return false;
        // Needs a seekable device: it jumps back to `at` and then returns to the end of what has
        // been written.
        m_ok =
            m_device.seek(at) && m_device.write(bytes) == bytes.size() && m_device.seek(m_written);
        return m_ok;
    }

private:
    QIODevice &m_device;
    QByteArray m_buffer;
    qint64 m_written = 0;
    bool m_ok = true;
};

// Strings the written rows add to the workbook's string table. They follow the strings it
// had when the rows were laid out; those it took afterwards come after them, except one the
// rows use, which stands where the rows first use it.
struct SstAdditions
{
    // The workbook's own table; its strings are never changed, only ordered around the added ones.
    const WorkbookData &data;
    std::vector<SstString> strings;
    QHash<QString, int> lookup;
    std::map<int, int> moved; // own strings added after the rows: index -> index as written
    // Counts every LABELSST cell written, the total that goes into the SST header.
    quint32 uses = 0;

    explicit SstAdditions(const WorkbookData &workbook) : data(workbook) {}

    // The first own index that was added after the rows were laid out; with no streamed rows,
    // every own string counts as earlier.
    int laterFrom() const
    {
        return data.sstAfterStreamed < 0 ? int(data.sst.size()) : data.sstAfterStreamed;
    }

    quint32 indexOf(const QString &text)
    {
        // An earlier own string keeps its index. A string already added during this write reuses
        // its index; otherwise the text is added right after the earlier own strings and whatever
        // has been added so far.
        const auto own = data.sstLookup.constFind(text);
        if (own != data.sstLookup.constEnd() && own.value() < laterFrom())
            return quint32(own.value());
        const auto added = lookup.constFind(text);
        if (added != lookup.constEnd())
            return quint32(added.value());
        const int index = laterFrom() + int(strings.size());
        strings.push_back({text, {}, {}});
        lookup.insert(text, index);
        // An own string taken after the rows were laid out, met first in a streamed row, is
        // written at its new place and recorded in `moved` so that it is not written twice.
        if (own != data.sstLookup.constEnd())
            moved.emplace(own.value(), index);
        return quint32(index);
    }

    // Where own string `index` stands in the table as written, once every row is written.
    quint32 finalIndex(int index) const
    {
        if (index < laterFrom())
            return quint32(index);
        const auto found = moved.find(index);
        if (found != moved.end())
            return quint32(found->second);
        // A later own string shifts down by every added string, less those own strings before it
        // that moved into the added ones. For example, with laterFrom 10, three added strings and
        // own 12 moved to 11, own 14 becomes 14 + 3 - 1 = 16.
        const auto movedBefore = std::distance(moved.begin(), moved.lower_bound(index));
        return quint32(index + qsizetype(strings.size()) - movedBefore);
    }

    // The order the table is written in, which finalIndex follows: earlier own strings, then the
    // added ones, then the later own strings that were not moved.
    std::vector<const SstString *> ordered() const
    {
        std::vector<const SstString *> all;
        all.reserve(data.sst.size() + strings.size());
        for (int i = 0; i < laterFrom(); ++i)
            all.push_back(&data.sst[size_t(i)]);
        for (const SstString &s : strings)
            all.push_back(&s);
        for (int i = laterFrom(); i < int(data.sst.size()); ++i)
            if (!moved.count(i))
                all.push_back(&data.sst[size_t(i)]);
        return all;
    }
};

// A string table index written before every streamed row was, to be put right at the end.
struct LaterSstIndex
{
    // A position in the sheet bytes of a 4-byte SST index, and the own index to map through
    // finalIndex once all rows are written.
    qint64 at;
    int index;
};

// Copy `copy` of streamed rows as insertRowCopies, the cell writes and the later row
// changes would have left it.
bool makeStreamedRow(const StreamedRows &streamed, int copy, SstAdditions &sst, SheetRow &out,
                     QString *error)
{
    // The most text one cell holds; a longer text fails the whole write.
    constexpr int MaxCellText = 32767;
    const int target = streamed.first + copy;
    out.record = streamed.prototype.record;
    out.cells.clear();
    // Starts from the template row's cells; any formula is moved by the distance from the
    // template's row to this copy's row. For example, with sourceRow 5 and first 5, copy 2 lands
    // on row 7 and its references move by 2 rows.
    for (const auto &[col, original] : streamed.prototype.cells) {
        Cell cell = original;
        if (cell.type == rt::Formula) {
            QByteArray rgce = formulaRgce(cell);
            int hostRow = 0, hostCol = 0;
            // A formula that refers to a host cell, or whose references cannot be moved, keeps
            // only its value; a moved formula loses the ARRAY, TABLE and SHRFMLA records that
            // belonged to the template's cell.
            if (formula::hostCell(rgce, &hostRow, &hostCol) ||
                !formula::translateRows(rgce, target - streamed.sourceRow)) {
                formulaToValue(cell);
            } else {
                setFormulaRgce(cell, rgce);
                std::erase_if(cell.extra, [](const Record &r) {
                    return r.type == rt::Array || r.type == rt::Table || r.type == rt::ShrFmla;
                });
            }
        }
        out.cells.emplace(col, std::move(cell));
    }
    std::vector<XlsWorkbook::StreamedValue> values;
    values.reserve(streamed.columns.size());
    if (!streamed.values(copy, values, error))
        return false;
    // When the callback gives fewer values than columns, the remaining filled columns keep the
    // template's cell.
    for (size_t i = 0; i < streamed.columns.size() && i < values.size(); ++i) {
        const int col = streamed.columns[i];
        const XlsWorkbook::StreamedValue &value = values[i];
        if (value.isText && value.text.size() > MaxCellText) {
            *error = QStringLiteral("textul are mai mult de %1 de caractere").arg(MaxCellText);
            return false;
        }
        // A value's own format wins; otherwise the format stored for the column is used.
        const quint16 format = value.format >= 0 ? quint16(value.format) : streamed.formats[i];
        out.cells[col] = value.isText ? makeSstCell(target, col, format, sst.indexOf(value.text))
                                      : makeNumberCell(target, col, format, value.number);
    }
    for (auto &[col, cell] : out.cells) {
        for (const LaterRowChange &later : streamed.later) {
            // The cell type does not change inside this loop, so a non-formula cell leaves it at
            // once.
            if (cell.type != rt::Formula)
                break;
            const formula::SheetTest targets = [&later](quint16 ixti) {
                return ixti < later.targetXti.size() && later.targetXti[ixti];
            };
            QByteArray body = cell.body;
            bool moved = false;
            // Row changes are applied in the order they were made; the body is replaced only when
            // the change both succeeded and actually moved a reference.
            if (formula::applyRowChange(body, 22, u16(cell.body, 20), later.change, later.sameSheet,
                                        targets, &moved) &&
                moved)
                cell.body = std::move(body);
        }
    }
    return true;
}

// The DIMENSIONS body: first used row, last used row + 1, first used column, last used column + 1
// and a reserved 0. Cells on rows 2 to 9 and columns 1 to 4 give 2, 10, 1, 5; a sheet with no
// cells gives all zeros. Rows without cells do not count.
QByteArray dimensions(const Sheet &sheet)
{
    int firstRow = -1, lastRow = -1, firstCol = 256, lastCol = -1;
    const auto take = [&](int row, int first, int last) {
        firstRow = firstRow < 0 ? row : qMin(firstRow, row);
        lastRow = qMax(lastRow, row);
        firstCol = qMin(firstCol, first);
        lastCol = qMax(lastCol, last);
    };
    for (const auto &[row, sheetRow] : sheet.rows)
        if (!sheetRow.cells.empty())
            take(row, sheetRow.cells.begin()->first, sheetRow.cells.rbegin()->first);
    // Streamed rows count as their first and last row, with the widest column span of the
    // template's cells and the filled columns together.
    if (const auto &streamed = sheet.streamed) {
        int first = 256, last = -1;
        for (const auto &[col, cell] : streamed->prototype.cells) {
            first = qMin(first, col);
            last = qMax(last, col);
        }
        if (!streamed->columns.empty()) {
            first = qMin(first, streamed->columns.front());
            last = qMax(last, streamed->columns.back());
        }
        if (last >= 0) {
            take(streamed->first, first, last);
            take(streamed->end() - 1, first, last);
        }
    }
    QByteArray body;
    append32(body, firstRow < 0 ? 0 : quint32(firstRow));
    append32(body, firstRow < 0 ? 0 : quint32(lastRow + 1));
    append16(body, firstRow < 0 ? 0 : quint16(firstCol));
    append16(body, firstRow < 0 ? 0 : quint16(lastCol + 1));
    append16(body, 0);
    return body;
}

QByteArray rowRecord(int row, const SheetRow &sheetRow)
{
    QByteArray body;
    // A row with no ROW record read gets a fresh 16-byte body with the default height.
    if (sheetRow.record) {
        body = *sheetRow.record;
    } else {
        body = QByteArray(16, '\0');
        put16(body, 6, 0x00FF);  // default height
        put16(body, 12, 0x0100); // the bit that must be set
        put16(body, 14, 0x000F);
    }
    // The column range is the first used column and the last used column + 1, or 0 and 0 for a row
    // with no cells.
    put16(body, 0, quint16(row));
    if (!sheetRow.cells.empty()) {
        put16(body, 2, quint16(sheetRow.cells.begin()->first));
        put16(body, 4, quint16(sheetRow.cells.rbegin()->first + 1));
    } else {
        put16(body, 2, 0);
        put16(body, 4, 0);
    }
    return body;
}

void appendCell(SheetOutput &out, int row, int col, const Cell &cell, bool recalc,
                SstAdditions &sst, std::vector<LaterSstIndex> *pending)
{
    QByteArray body = cell.body;
    put16(body, 0, quint16(row));
    put16(body, 2, quint16(col));
    // Bit 0x0001 of the formula flags at offset 14 is set only on a sheet marked changed.
    if (cell.type == rt::Formula && recalc)
        put16(body, 14, u16(body, 14) | 0x0001); // recomputed when the file is opened
    if (cell.type == rt::LabelSst) {
        ++sst.uses;
        // A string the workbook took after rows were streamed has its place only once they
        // are all written.
        if (pending && body.size() >= 10 && sst.data.sstAfterStreamed >= 0 &&
            int(u32(body, 6)) >= sst.data.sstAfterStreamed)
            pending->push_back({out.pos() + 4 + 6, int(u32(body, 6))});
    }
    out.record(cell.type, body);
    for (const Record &extra : cell.extra)
        out.record(extra.type, extra.data);
}

// Where a sheet's INDEX record stands and what it must say, positions within the sheets'
// bytes: it is written last, once the place of the sheets in the stream is known.
struct SheetIndex
{
    // Positions are within the sheet bytes, not the stream; -1 means no INDEX was written (a chart
    // or macro sheet), and that sheet is skipped when patching.
    qint64 at = -1;
    quint32 firstRow = 0, endRow = 0;
    qint64 defColWidth = 0; // the stream's start when the sheet has none
    bool defColWidthSeen = false;
    qsizetype blocks = 0;
    std::vector<qint64> dbcells;
};

// The rows of a sheet in order, the streamed ones made as they are reached.
class RowWalk
{
public:
    // Merges the stored rows and the streamed range in row order. It relies on no stored row
    // standing inside the streamed range.
    RowWalk(const Sheet &sheet, SstAdditions &sst) : m_sheet(sheet), m_sst(sst)
    {
        m_stored = sheet.rows.begin();
        if (sheet.streamed)
            m_streamed = sheet.streamed->first;
    }
    bool atEnd() const { return m_stored == m_sheet.rows.end() && !streamedLeft(); }
    int nextRow() const
    {
        const int stored = m_stored == m_sheet.rows.end() ? INT_MAX : m_stored->first;
        return streamedLeft() ? qMin(stored, m_streamed) : stored;
    }
    // The next row; false with `error` set when a streamed row cannot be made.
    bool take(int &row, SheetRow &made, const SheetRow *&taken, QString *error)
    {
        row = nextRow();
        if (m_stored != m_sheet.rows.end() && m_stored->first == row) {
            taken = &m_stored->second;
            ++m_stored;
            return true;
        }
        const StreamedRows &streamed = *m_sheet.streamed;
        ++m_streamed;
        taken = &made;
        return makeStreamedRow(streamed, row - streamed.first, m_sst, made, error);
    }

private:
    bool streamedLeft() const { return m_sheet.streamed && m_streamed < m_sheet.streamed->end(); }

    const Sheet &m_sheet;
    SstAdditions &m_sst;
    std::map<int, SheetRow>::const_iterator m_stored;
    int m_streamed = 0;
};

// Row numbers of the sheet that hold a row, in order: stored and streamed.
std::vector<int> rowBlocks(const Sheet &sheet, int *firstRow, int *endRow)
{
    std::vector<int> blocks; // row blocks of 32 that hold rows
    *firstRow = -1;
    *endRow = 0;
    const auto add = [&](int row) {
        if (blocks.empty() || blocks.back() != row / 32)
            blocks.push_back(row / 32);
        if (*firstRow < 0)
            *firstRow = row;
        *endRow = row + 1;
    };
    auto it = sheet.rows.begin();
    const StreamedRows *streamed = sheet.streamed ? &*sheet.streamed : nullptr;
    for (; it != sheet.rows.end() && (!streamed || it->first < streamed->first); ++it)
        add(it->first);
    if (streamed) {
        for (int row = streamed->first; row < streamed->end(); ++row)
            add(row);
        for (; it != sheet.rows.end(); ++it)
            add(it->first);
    }
    return blocks;
}

// Writes one worksheet. The head comes first, then the rows in blocks of 32, each block as its ROW
// records, the cells and a DBCELL, and the tail last. The INDEX is written as zeros and its
// positions are recorded in `index` for writeWorkbookStream to fill.
bool appendWorksheet(SheetOutput &out, const Sheet &sheet, bool selected, SstAdditions &sst,
                     std::vector<LaterSstIndex> &pending, SheetIndex &index, QString *error)
{
    int firstRow = -1, endRow = 0;
    const std::vector<int> blocks = rowBlocks(sheet, &firstRow, &endRow);
    index.firstRow = firstRow < 0 ? 0 : quint32(firstRow);
    index.endRow = firstRow < 0 ? 0 : quint32(endRow);
    index.blocks = qsizetype(blocks.size());
    auto writeTailRecord = [&](const Record &rec) {
        if (rec.type == rt::MergedCells) {
            QByteArray merges;
            appendMerges(merges, sheet.merges);
            for (qsizetype at = 0; at < merges.size();) {
                const int size = u16(merges, at + 2);
                out.record(u16(merges, at), merges.mid(at + 4, size));
                at += 4 + size;
            }
        } else if (rec.type == rt::Window2 && rec.data.size() >= 2) {
            QByteArray body = rec.data;
            // Bits 0x0600 of the WINDOW2 flags are cleared on every sheet and set again only on
            // the sheet to be shown as active.
            quint16 flags = u16(body, 0) & ~0x0600;
            if (selected)
                flags |= 0x0600;
            put16(body, 0, flags);
            out.record(rec.type, body);
        } else {
            out.record(rec.type, rec.data);
        }
    };
    for (const Record &rec : sheet.head) {
        if (rec.type == rt::Index) {
            index.at = out.pos();
            // A placeholder of the final size: 16 bytes plus 4 per block, so the later overwrite
            // does not move anything.
            out.record(rt::Index, QByteArray(16 + 4 * qsizetype(blocks.size()), '\0'));
        } else if (rec.type == rt::Dimensions) {
            out.record(rt::Dimensions, dimensions(sheet));
        } else {
            if (rec.type == rt::DefColWidth) {
                index.defColWidth = out.pos();
                index.defColWidthSeen = true;
            }
            writeTailRecord(rec);
        }
    }
    RowWalk walk(sheet, sst);
    std::vector<std::pair<int, const SheetRow *>> group;
    // A block spans 32 row numbers, so it never holds more than 32 rows and `made` is never
    // indexed past its end.
    std::vector<SheetRow> made(32);
    while (!walk.atEnd()) {
        const int block = walk.nextRow() / 32;
        group.clear();
        while (!walk.atEnd() && walk.nextRow() / 32 == block) {
            int row = 0;
            const SheetRow *taken = nullptr;
            if (!walk.take(row, made[group.size()], taken, error))
                return false;
            group.emplace_back(row, taken);
        }
        const qint64 firstRowPos = out.pos();
        for (const auto &[row, sheetRow] : group)
            out.record(rt::Row, rowRecord(row, *sheetRow));
        QByteArray dbcell;
        append32(dbcell, 0);
        // DBCELL offsets chain from the end of the first ROW record (4-byte header and 16-byte
        // body) to each row's first cell. With three ROW records of 20 bytes, the first row's
        // cells are 40 bytes on.
        qint64 previous = firstRowPos + 20; // the end of the first ROW record
        for (const auto &[row, sheetRow] : group) {
            if (sheetRow->cells.empty())
                continue;
            const qint64 start = out.pos();
            append16(dbcell, quint16(start - previous));
            previous = start;
            // The filled cells of a streamed row already hold the strings' places as written.
            const bool streamedRow = sheet.streamed && sheet.streamed->holds(row);
            for (const auto &[col, cell] : sheetRow->cells) {
                const bool filled =
                    streamedRow && std::binary_search(sheet.streamed->columns.begin(),
                                                      sheet.streamed->columns.end(), col);
                // Only the filled cells of a streamed row skip `pending`; its template cells may
                // still hold later string indexes.
                appendCell(out, row, col, cell, sheet.changed, sst, filled ? nullptr : &pending);
            }
        }
        // The first DBCELL field is the distance back to the block's first ROW record.
        put32(dbcell, 0, quint32(out.pos() - firstRowPos));
        index.dbcells.push_back(out.pos());
        out.record(rt::DbCell, dbcell);
    }
    for (const Record &rec : sheet.tail)
        writeTailRecord(rec);
    return true;
}

// The INDEX body: the first row at 4, the row after the last at 8, the DEFCOLWIDTH position at 12
// and one DBCELL position per block. `base` is the sheets' offset in the stream, and a sheet
// without DEFCOLWIDTH gets 0 there.
QByteArray indexBody(const SheetIndex &index, qint64 base, qsizetype blocks)
{
    QByteArray body(16 + 4 * blocks, '\0');
    put32(body, 4, index.firstRow);
    put32(body, 8, index.endRow);
    put32(body, 12, quint32(index.defColWidthSeen ? base + index.defColWidth : 0));
    for (size_t b = 0; b < index.dbcells.size() && qsizetype(b) < blocks; ++b)
        put32(body, 16 + 4 * qsizetype(b), quint32(base + index.dbcells[b]));
    return body;
}

} // namespace

// The order is forced by the dependencies: the sheets must be written to know every added string
// and every sheet's length. The globals then take the complete string table, and the globals' size
// is the base needed by BOUNDSHEET offsets and INDEX positions.
bool writeWorkbookStream(const WorkbookData &data, QByteArray &globals, QIODevice &sheets,
                         QString *error)
{
    SstAdditions sst(data);
    std::vector<LaterSstIndex> pending;
    SheetOutput out(sheets);
    std::vector<qint64> sheetStarts;
    std::vector<SheetIndex> indexes(data.sheets.size());
    for (size_t s = 0; s < data.sheets.size(); ++s) {
        const Sheet &sheet = data.sheets[s];
        sheetStarts.push_back(out.pos());
        if (sheet.worksheet) {
            if (!appendWorksheet(out, sheet, int(s) == data.active, sst, pending, indexes[s],
                                 error))
                return false;
        } else {
            for (const Record &rec : sheet.raw)
                out.record(rec.type, rec.data);
        }
    }
    // Late string indexes can be patched only when every streamed row has added its strings, which
    // is now.
    if (!out.flush())
        return false;
    for (const LaterSstIndex &cell : pending) {
        QByteArray index;
        append32(index, sst.finalIndex(cell.index));
        if (!out.overwrite(cell.at, index))
            return false;
    }

    std::vector<qsizetype> boundPositions;
    bool sstWritten = false;
    for (size_t i = 0; i < data.globals.size(); ++i) {
        const Record &rec = data.globals[i];
        const bool lastRecord = i + 1 == data.globals.size();
        if (rec.type == rt::Sst) {
            appendSst(globals, sst.ordered(), sst.uses);
            sstWritten = true;
            continue;
        }
        // A workbook whose globals had no SST placeholder still gets one, before its final EOF,
        // when there are strings to write.
        if (lastRecord && rec.type == rt::Eof && !sstWritten &&
            !(data.sst.empty() && sst.strings.empty()))
            appendSst(globals, sst.ordered(), sst.uses);
        if (rec.type == rt::BoundSheet)
            boundPositions.push_back(globals.size() + 4);
        if (rec.type == rt::Window1 && rec.data.size() >= 14) {
            QByteArray body = rec.data;
            // WINDOW1 takes the active tab at offset 10; the first visible tab at 12 is lowered to
            // it when it is higher.
            put16(body, 10, quint16(data.active));
            if (u16(body, 12) > data.active)
                put16(body, 12, quint16(data.active));
            appendRecord(globals, rec.type, body);
            continue;
        }
        appendRecord(globals, rec.type, rec.data);
    }
    const qint64 base = globals.size();
    // BOUNDSHEET records pair with the sheets in order; the sheets follow the globals, so each
    // offset is the globals' size plus the sheet's own start.
    for (size_t s = 0; s < data.sheets.size() && s < boundPositions.size(); ++s)
        put32(globals, boundPositions[s], quint32(base + sheetStarts[s]));
    for (const SheetIndex &index : indexes) {
        if (index.at < 0)
            continue;
        // The +4 skips the INDEX record header, so only the body is replaced.
        if (!out.overwrite(index.at + 4, indexBody(index, base, index.blocks)))
            return false;
    }
    return true;
}

} // namespace xls
