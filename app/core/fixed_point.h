#pragma once

#include <QString>
#include <optional>

// A number with four decimals held exactly as a count of ten-thousandths. Numbers of the
// data settings file (versions, counters, positions in lists) are read and written this way.
class FixedPoint4
{
public:
    static constexpr qint64 kScale = 10000;

    constexpr FixedPoint4() = default;
    static constexpr FixedPoint4 fromUnits(qint64 units) { return FixedPoint4(units); }
    static constexpr FixedPoint4 fromWhole(qint64 whole) { return FixedPoint4(whole * kScale); }
    // The nearest ten-thousandth of a decimal text ("1.0006", "6489", "0.33333"); nullopt
    // when the text is not a number.
    [[nodiscard]] static std::optional<FixedPoint4> parse(const QString &text);

    constexpr qint64 units() const { return m_units; }
    constexpr qint64 wholePart() const { return m_units / kScale; }
    constexpr bool isZero() const { return m_units == 0; }
    // The shortest decimal form with "." as separator: 1.0006, 6489, 0.5.
    QString text() const;

    friend constexpr FixedPoint4 operator+(FixedPoint4 a, FixedPoint4 b)
    {
        return FixedPoint4(a.m_units + b.m_units);
    }
    friend constexpr bool operator==(FixedPoint4, FixedPoint4) = default;

private:
    constexpr explicit FixedPoint4(qint64 units) : m_units(units) {}
    qint64 m_units = 0;
};
