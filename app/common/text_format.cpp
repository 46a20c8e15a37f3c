/*
 * Writes a percentage to four decimals, then drops trailing zeros and a bare point: 2.5 becomes
 * "2.5000", then "2.5".
 */
#include "common/text_format.h"

QString PercentText(double percent)
{
    QString text = QString::number(percent, 'f', 4);
    while (text.endsWith(QLatin1Char('0')))
        text.chop(1);
    if (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    if (text == QLatin1String("-0"))
        text = QStringLiteral("0");
    return text;
}
