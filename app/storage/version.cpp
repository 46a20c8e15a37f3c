/*
 * Splits the version's units by the fixed-point scale into whole units and a four-digit,
 * zero-padded fraction.
 */
#include "storage/version.h"

QString VersionFormatted()
{
    const qint64 units = kProgramVersion.units();
    return QStringLiteral("%1.%2")
        .arg(units / FixedPoint4::kScale)
        .arg(units % FixedPoint4::kScale, 4, 10, QLatin1Char('0'));
}
