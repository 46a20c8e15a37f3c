/*
 * Removes repeated and blank list values and sorts the rest, and finds a text's index without
 * regard to case.
 */
#include "core/list_helpers.h"

#include <algorithm>

QStringList DistinctListValues(const QStringList &values)
{
    QStringList result;
    QSet<QString> seen;
    for (const QString &value : values) {
        // Values of only whitespace are dropped; repeats compare case-sensitively, so "A" and "a"
        // both stay.
        if (value.trimmed().isEmpty() || seen.contains(value))
            continue;
        seen.insert(value);
        result.append(value);
    }
    std::sort(result.begin(), result.end());
    return result;
}

int FindListText(const QStringList &entries, const QString &text)
{
    for (int i = 0; i < entries.size(); ++i) {
        if (entries[i].compare(text, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}
