/*
 * Converts one field of a dBase record buffer to and from Qt values, finding the field by its
 * offset and length. Reads strip the blank or zero-byte padding before parsing. Numeric writes
 * right-align the digits in a blank-filled field and report whether they fit, while text and date
 * writes blank the field and fill it from the left. Text passes through the Windows-1250 code page
 * both ways.
 */
#include "formats/dbf/dbf_value.h"

#include "core/amount.h"
#include "formats/codepage/cp1250.h"

#include <QLocale>
#include <cstring>

namespace {

// Numbers are right-aligned ASCII; blanks and zero bytes around them are padding.
QByteArrayView trimmedBytes(const char *record, const DbfField &field)
{
    const char *begin = record + field.offset;
    const char *end = begin + field.length;
    while (begin < end && (*begin == ' ' || *begin == '\0'))
        ++begin;
    while (end > begin && (end[-1] == ' ' || end[-1] == '\0'))
        --end;
    return QByteArrayView(begin, end - begin);
}

// The C locale makes '.' the decimal point whatever the user's locale is; text that does not parse
// gives 0.0.
double parseReal(QByteArrayView digits)
{
    bool ok = false;
    const double value = QLocale::c().toDouble(QString::fromLatin1(digits), &ok);
    return ok ? value : 0.0;
}

bool writeRightAligned(char *record, const DbfField &field, const QByteArray &digits)
{
    // Too many digits leave the record untouched, so 12345 in a width-4 field returns false.
    if (digits.size() > field.length)
        return false;
    char *target = record + field.offset;
    // "42" in a width-5 field becomes three blanks followed by 42.
    std::memset(target, ' ', field.length);
    std::memcpy(target + field.length - digits.size(), digits.constData(), digits.size());
    return true;
}

} // namespace

namespace DbfValue {

QString text(const char *record, const DbfField &field)
{
    const char *begin = record + field.offset;
    qsizetype length = field.length;
    // Only trailing padding is dropped; leading blanks stay part of the text.
    while (length > 0 && (begin[length - 1] == ' ' || begin[length - 1] == '\0'))
        --length;
    return Cp1250::decode(begin, length);
}

qint64 integer(const char *record, const DbfField &field)
{
    const QByteArrayView digits = trimmedBytes(record, field);
    qint64 value = 0;
    qsizetype i = 0;
    // The fast path accepts only an optional leading minus followed by digits, so "-305" gives
    // -305 directly; "12.50" goes through parseReal and rounding. A lone "-" gives 0.
    const bool negative = !digits.isEmpty() && digits[0] == '-';
    if (negative)
        i = 1;
    for (; i < digits.size(); ++i) {
        const char c = digits[i];
        if (c < '0' || c > '9')
            return RoundHalfUp(parseReal(digits)).value(); // decimals or an odd form: the slow way
        value = value * 10 + (c - '0');
    }
    return negative ? -value : value;
}

double real(const char *record, const DbfField &field)
{
    return parseReal(trimmedBytes(record, field));
}

QDate date(const char *record, const DbfField &field)
{
    const QByteArrayView digits = trimmedBytes(record, field);
    // After trimming, anything other than exactly eight characters, blank included, gives an
    // invalid QDate.
    if (digits.size() != 8)
        return {};
    return QDate::fromString(QString::fromLatin1(digits), QStringLiteral("yyyyMMdd"));
}

void writeText(char *record, const DbfField &field, const QString &value)
{
    // Bytes past the width are cut off after encoding, and the rest of the field is padded with
    // blanks.
    const QByteArray bytes = Cp1250::encode(value).left(field.length);
    char *target = record + field.offset;
    std::memset(target, ' ', field.length);
    std::memcpy(target, bytes.constData(), bytes.size());
}

bool writeInteger(char *record, const DbfField &field, qint64 value)
{
    // A field with decimals gets the number through writeReal, so 7 in a 2-decimal field is
    // written as "7.00".
    if (field.decimals > 0)
        return writeReal(record, field, double(value));
    return writeRightAligned(record, field, QByteArray::number(value));
}

bool writeReal(char *record, const DbfField &field, double value)
{
    QByteArray digits = QByteArray::number(value, 'f', field.decimals);
    // -0.001 with two decimals formats as "-0.00", which equals zero, so the written text is
    // "0.00".
    if (digits.startsWith("-0") && digits.toDouble() == 0.0)
        digits.remove(0, 1); // no negative zero in the file
    return writeRightAligned(record, field, digits);
}

void writeDate(char *record, const DbfField &field, const QDate &value)
{
    char *target = record + field.offset;
    std::memset(target, ' ', field.length);
    // An invalid date leaves the field all blank, which date() reads back as invalid.
    if (!value.isValid())
        return;
    const QByteArray digits = value.toString(QStringLiteral("yyyyMMdd")).toLatin1();
    std::memcpy(target, digits.constData(), qMin<qsizetype>(digits.size(), field.length));
}

} // namespace DbfValue
