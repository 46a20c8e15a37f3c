#pragma once

#include "core/fixed_point.h"

// The program's version, 1.0006, and its product number, the section of its settings.
inline constexpr FixedPoint4 kProgramVersion = FixedPoint4::fromUnits(10006);
inline constexpr int kProductNumber = 56;
inline const QString kProductTitle = QStringLiteral("Tarvelo");

// "1.0006": the plain decimal text of the version.
inline QString VersionText()
{
    return kProgramVersion.text();
}
// The version in the form "0.0000".
QString VersionFormatted();
