#pragma once

#include "storage/server/server_rows.h"
#include "storage/settings.h"
#include "storage/tables.h"

#include <QStringList>

// What a data source holds, as text to compare between a folder and a server: every live row
// of the seven tables in order, each value as the server keeps it, then every setting.

template <class Row> void AppendSourceRows(QStringList &lines, const DataSource &source)
{
    const ServerRows<Row> codec;
    lines.append(QString::fromLatin1(ServerRows<Row>::name()));
    Table<Row>(source).forEach([&](const Row &row) {
        QStringList values;
        for (const QByteArray &value : codec.values(row))
            values.append(value.isNull() ? QStringLiteral("NULL") : QString::fromUtf8(value));
        lines.append(values.join(QLatin1Char('|')));
    });
}

inline QStringList SourceContent(const DataSource &source)
{
    QStringList lines;
    AppendSourceRows<Contract>(lines, source);
    AppendSourceRows<Installment>(lines, source);
    AppendSourceRows<PaymentLine>(lines, source);
    AppendSourceRows<RateSnapshot>(lines, source);
    AppendSourceRows<PenaltyRate>(lines, source);
    AppendSourceRows<InflationRate>(lines, source);
    AppendSourceRows<LogEntry>(lines, source);
    for (const SettingEntry &entry : DataSettings(source).entries())
        lines.append(entry.section + QLatin1Char('/') + entry.key + QLatin1Char('=') + entry.value);
    return lines;
}
