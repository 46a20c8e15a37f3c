/*
 * Builds the values of drop-down lists and holds the fixed county list. DistinctListValues removes
 * duplicates and sorts the values, and FindListText finds where a typed text already stands in
 * such a list. ContractCounties is the list that the stored JUDET position indexes, both here and
 * in ReadCouncilData.
 */
#include "common/list_helpers.h"

#include <algorithm>

QStringList DistinctListValues(const QStringList &values)
{
    QStringList result;
    QSet<QString> seen;
    for (const QString &value : values) {
        // Only the blank test trims. Duplicates are found on the untrimmed text and match case
        // exactly, so "Alba", "Alba " and "alba" all stay as separate entries.
        if (value.trimmed().isEmpty() || seen.contains(value))
            continue;
        seen.insert(value);
        result.append(value);
    }
    // QString's operator< compares UTF-16 code units, so the order is case-sensitive: "Zlatna"
    // sorts before "alba".
    std::sort(result.begin(), result.end());
    return result;
}

int FindListText(const QStringList &entries, const QString &text)
{
    for (int i = 0; i < entries.size(); ++i) {
        // The first entry that matches without regard to case wins. An empty list, or no match,
        // gives -1.
        if (entries[i].compare(text, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

const QStringList &ContractCounties()
{
    // The order carries meaning: settings store a county as its position here, so inserting or
    // reordering entries changes which county every saved position names. The static is built
    // once, on the first call.
    static const QStringList counties = {
        QStringLiteral("ALBA"),          QStringLiteral("ARAD"),
        QStringLiteral("ARGES"),         QStringLiteral("BACAU"),
        QStringLiteral("BIHOR"),         QStringLiteral("BISTRITA-NASAUD"),
        QStringLiteral("BOTOSANI"),      QStringLiteral("BRASOV"),
        QStringLiteral("BRAILA"),        QStringLiteral("BUZAU"),
        QStringLiteral("CARAS-SEVERIN"), QStringLiteral("CALARASI"),
        QStringLiteral("CLUJ"),          QStringLiteral("CONSTANTA"),
        QStringLiteral("COVASNA"),       QStringLiteral("DAMBOVITA"),
        QStringLiteral("DOLJ"),          QStringLiteral("GALATI"),
        QStringLiteral("GIURGIU"),       QStringLiteral("GORJ"),
        QStringLiteral("HARGHITA"),      QStringLiteral("HUNEDOARA"),
        QStringLiteral("IALOMITA"),      QStringLiteral("IASI"),
        QStringLiteral("ILFOV"),         QStringLiteral("MARAMURES"),
        QStringLiteral("MEHEDINTI"),     QStringLiteral("MURES"),
        QStringLiteral("NEAMT"),         QStringLiteral("OLT"),
        QStringLiteral("PRAHOVA"),       QStringLiteral("SATU-MARE"),
        QStringLiteral("SALAJ"),         QStringLiteral("SIBIU"),
        QStringLiteral("SUCEAVA"),       QStringLiteral("TELEORMAN"),
        QStringLiteral("TIMIS"),         QStringLiteral("TULCEA"),
        QStringLiteral("VASLUI"),        QStringLiteral("VALCEA"),
        QStringLiteral("VRANCEA"),       QStringLiteral("BUCURESTI"),
    };
    return counties;
}
