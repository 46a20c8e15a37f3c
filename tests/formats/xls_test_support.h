#pragma once

#include "formats/xls/biff_records.h"
#include "formats/xls/binary.h"
#include "formats/xls/compound_file.h"
#include "formats/xls/xls_builder.h"

#include <QByteArray>
#include <QStringList>
#include <vector>

// Shared by the XLS tests: a hand-made workbook from raw cell records, the report template
// of the payments register and the filling sequence a report runs on it.
namespace xlstest {

QByteArray cellRecordBody(int row, int col, int xf);

// One worksheet named "Foaie" holding `cells`, with a string table of `strings`.
QByteArray rawWorkbook(const std::vector<xls::Record> &cells, const QStringList &strings = {},
                       quint16 version = 0x0600, const std::vector<xls::Record> &globalsExtra = {});

// The payments register template: header rows, template row 7 (zero-based 6) with a row
// formula, totals row 8 summing from row 6 down to the template row.
XlsBuilder registerTemplate();

struct Payment
{
    QString name;
    QString cnp;
    double amount;
    double penalty;
    double day = 0; // day number of the payment
};

// The report filling sequence: a copy of the template row at its own place per record, the
// copy filled, the template row removed at the end.
bool fillRegister(XlsWorkbook &book, const std::vector<Payment> &payments);

} // namespace xlstest
