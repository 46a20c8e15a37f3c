#pragma once

#include "formats/dbf/dbf_header.h"

#include <QDate>
#include <QString>

// Reading and writing one field of a record buffer (the buffer starts at the deletion flag).
namespace DbfValue {

QString text(const char *record, const DbfField &field);   // trailing blanks dropped
qint64 integer(const char *record, const DbfField &field); // decimals rounded half up; blank is 0
double real(const char *record, const DbfField &field);    // blank is 0
QDate date(const char *record, const DbfField &field);     // blank gives an invalid date

void writeText(char *record, const DbfField &field, const QString &value); // cut to the width
// False when the number does not fit the field's width.
[[nodiscard]] bool writeInteger(char *record, const DbfField &field, qint64 value);
[[nodiscard]] bool writeReal(char *record, const DbfField &field, double value);
void writeDate(char *record, const DbfField &field, const QDate &value);

} // namespace DbfValue
