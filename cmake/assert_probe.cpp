// Breaks one rule that only a live assert catches, chosen by the argument, and says so if it
// gets past it. Tests run this to show that asserts are on in the build they belong to.
#include <QList>
#include <QtGlobal>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

// A failed assert aborts; CTest counts a crash as a failure whatever the output says, so the
// abort becomes a plain error exit and the test is decided by the report alone.
extern "C" void endOnAbort(int)
{
    std::_Exit(3);
}

int main(int argc, char **argv)
{
    if (argc != 2)
        return 2;
    std::signal(SIGABRT, endOnAbort);
    const char *fault = argv[1];
    // One past the end of a one-element container, worked out from the argument so that no
    // compiler sees it coming and the check has to happen at run time.
    const int beyond = std::strlen(fault) > 0 ? 1 : 0;
    if (std::strcmp(fault, "qt_assert") == 0) {
        Q_ASSERT(beyond == 0);
    } else if (std::strcmp(fault, "qt_container") == 0) {
        const QList<int> list(1, 7);
        std::printf("%d\n", list.at(beyond));
    } else if (std::strcmp(fault, "std_container") == 0) {
        const std::vector<int> vector(1, 7);
        std::printf("%d\n", vector[static_cast<std::size_t>(beyond)]);
    } else {
        return 2;
    }
    std::puts("probe survived");
    return 0;
}
