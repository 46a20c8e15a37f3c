#pragma once

#include "workbook_data.h"

#include <optional>

namespace xls {

// Reading and changing single cell records.
QString cellDisplayText(const Cell &cell, const std::vector<SstString> &sst);
[[nodiscard]] std::optional<double> cellNumberValue(const Cell &cell);
quint16 cellXf(const Cell &cell);

QByteArray formulaRgce(const Cell &cell);
// Replaces the token array (and the extra data after it) of a FORMULA cell.
void setFormulaRgce(Cell &cell, const QByteArray &rgce, const QByteArray &rgcb);
void setFormulaRgce(Cell &cell, const QByteArray &rgce);

// Keeps only the last computed value of a formula cell, with its format.
void formulaToValue(Cell &cell);

Cell makeNumberCell(int row, int col, quint16 xf, double value);
Cell makeSstCell(int row, int col, quint16 xf, quint32 index);
Cell makeBlankCell(int row, int col, quint16 xf);

} // namespace xls
