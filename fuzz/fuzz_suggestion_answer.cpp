// The suggestion server's answer, read as the window reads it.
#include "fuzz_support.h"

#include "suggestions/suggestion_request.h"

#include <QBuffer>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QBuffer answer;
    answer.setData(fuzzBytes(data, size));
    answer.open(QIODevice::ReadOnly);
    (void)AnswerDelivered(answer);
    return 0;
}
