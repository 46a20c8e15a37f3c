#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <compare>

// A sum of money in whole lei, as the DECIMAL(10,0) columns keep it. Construction is explicit
// so that a document number, a count, an id or a day never passes for an amount by accident;
// a computed fraction becomes an amount only through RoundHalfUp.
class Amount
{
public:
    constexpr Amount() = default;
    constexpr explicit Amount(qint64 lei) : m_lei(lei) {}

    constexpr qint64 value() const { return m_lei; }

    constexpr Amount &operator+=(Amount other)
    {
        m_lei += other.m_lei;
        return *this;
    }
    constexpr Amount &operator-=(Amount other)
    {
        m_lei -= other.m_lei;
        return *this;
    }

    friend constexpr Amount operator+(Amount a, Amount b) { return Amount(a.m_lei + b.m_lei); }
    friend constexpr Amount operator-(Amount a, Amount b) { return Amount(a.m_lei - b.m_lei); }
    friend constexpr Amount operator-(Amount a) { return Amount(-a.m_lei); }

    friend constexpr auto operator<=>(Amount, Amount) = default;

private:
    qint64 m_lei = 0;
};

// Adds one half and cuts the fraction towards zero: 2.5 gives 3, 2.4999 gives 2, -2.7 gives -2.
Amount RoundHalfUp(double value);

// The lei as digits, with a leading "-" below zero and no separators: 1234567, -40.
QString AmountText(Amount amount);

// Qt Test finds this by argument-dependent lookup, so a failed comparison prints the lei.
inline char *toString(const Amount &amount)
{
    return qstrdup(QByteArray::number(amount.value()).constData());
}
