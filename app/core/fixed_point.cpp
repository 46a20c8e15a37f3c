/*
 * Parses decimal text with the C locale into ten-thousandths, and prints units back as a whole
 * part and a trimmed fraction.
 */
#include "core/fixed_point.h"

#include <QLocale>
#include <cmath>

std::optional<FixedPoint4> FixedPoint4::parse(const QString &text)
{
    bool ok = false;
    const double value = QLocale::c().toDouble(text.trimmed(), &ok);
    // The 9e14 cap keeps value times 10000 inside the qint64 range for llround.
    if (!ok || !std::isfinite(value) || std::fabs(value) > 9.0e14)
        return std::nullopt;
    return FixedPoint4(std::llround(value * kScale));
}

QString FixedPoint4::text() const
{
    const qint64 magnitude = m_units < 0 ? -m_units : m_units;
    QString result = QString::number(magnitude / kScale);
    if (const qint64 fraction = magnitude % kScale; fraction != 0) {
        // Padding to four digits keeps the leading zeros: 6 units gives "0006", trimmed to
        // "0.0006".
        QString digits = QStringLiteral("%1").arg(fraction, 4, 10, QLatin1Char('0'));
        while (digits.endsWith(QLatin1Char('0')))
            digits.chop(1);
        result += QLatin1Char('.') + digits;
    }
    return m_units < 0 ? QLatin1Char('-') + result : result;
}
