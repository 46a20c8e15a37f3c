#pragma once

#include "xls_workbook.h"

#include <QByteArray>
#include <QString>
#include <array>
#include <map>
#include <optional>
#include <vector>

struct XlsFont
{
    QString name = QStringLiteral("Arial");
    int heightPoints = 10;
    bool bold = false;
    bool italic = false;
};

struct XlsCellStyle
{
    enum class Align { General, Left, Center, Right };
    int font = 0;         // from XlsBuilder::addFont; 0 is the default font
    QString numberFormat; // empty for General; "0", "0.00" and "short date" are built in
    Align align = Align::General;
    bool wrap = false;
    bool border = false; // a thin line on all four sides
};

// Authors a workbook from a description: cells, fonts, formats, column widths, merged
// cells and simple formulas (cell references, ranges, + - * /, SUM, MIN, MAX, AVERAGE).
// Sheets, rows and columns are zero-based.
class XlsBuilder
{
public:
    XlsBuilder();

    int addFont(const XlsFont &font);
    int addStyle(const XlsCellStyle &style);
    int addSheet(const QString &name);

    void setText(int sheet, int row, int col, const QString &text, int style = 0);
    void setNumber(int sheet, int row, int col, double value, int style = 0);
    void setBlank(int sheet, int row, int col, int style);
    // The formula without its leading "=", written in A1 notation ("SUM(F6:F7)", "H7+I7").
    [[nodiscard]] bool setFormula(int sheet, int row, int col, const QString &formula,
                                  int style = 0, QString *error = nullptr);
    void setColumnWidth(int sheet, int col, double characters);
    // How the sheet prints: across the page, and shrunk to one page wide.
    void setPrintLayout(int sheet, bool landscape, bool fitToPageWidth);
    void mergeCells(int sheet, int firstRow, int firstCol, int lastRow, int lastCol);

    // The cell format (XF index) a cell of `style` has in the built workbook.
    static int cellFormat(int style);

    [[nodiscard]] std::optional<XlsWorkbook> build(QString *error) const;
    QByteArray toBytes(QString *error) const;

private:
    struct Entry
    {
        enum class Kind { Text, Number, Blank, Formula } kind = Kind::Blank;
        QString text;
        double number = 0;
        QByteArray tokens;
        int style = 0;
    };
    struct SheetPlan
    {
        QString name;
        std::map<std::pair<int, int>, Entry> cells;
        std::map<int, double> widths;
        std::vector<std::array<int, 4>> merges;
        bool landscape = false;
        bool fitToPageWidth = false;
    };
    QByteArray workbookStream() const;
    int formatIndex(const QString &format) const;

    std::vector<XlsFont> m_fonts;
    std::vector<XlsCellStyle> m_styles;
    std::vector<QString> m_customFormats;
    std::vector<SheetPlan> m_sheets;
};
