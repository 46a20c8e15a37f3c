// The update server's reply: the update list read for the running version, and the file name
// the offered download would be saved under.
#include "fuzz_support.h"

#include "update_exchange.h"

#include <QBuffer>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QBuffer reply;
    reply.setData(fuzzBytes(data, size));
    reply.open(QIODevice::ReadOnly);
    const UpdateOffer offer = ParseUpdateList(reply, QStringLiteral("56"), 10006);
    if (offer.offersUpdate() && !offer.sectionFound)
        fuzzFailure("an update offered outside the product's section");
    const QString name = LocalFileName(offer.fileAddress);
    if (name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) ||
        name == QStringLiteral("..") || name == QStringLiteral("."))
        fuzzFailure("a download name reaches outside the updater's folder");
    if (offer.shownVersion)
        (void)VersionUnitsText(*offer.shownVersion);
    for (const QString &line : offer.changes)
        (void)ParseVersionUnits(line);
    return 0;
}
