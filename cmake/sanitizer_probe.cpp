// Commits one fault on purpose, so that the sanitizer build's tests show that a fault of that
// kind is reported and ends the process: `sanitizer_probe heap|leak|undefined`.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

int main(int argc, char **argv)
{
    if (argc != 2)
        return 2;
    volatile int index = 8;
    if (std::strcmp(argv[1], "heap") == 0) {
        volatile std::size_t size = 8;
        char *block = static_cast<char *>(std::malloc(size));
        std::memset(block, 1, size);
        std::printf("%d\n", block[index]); // one byte past the block
        std::free(block);
    } else if (std::strcmp(argv[1], "leak") == 0) {
        void *volatile lost = std::malloc(64);
        lost = nullptr;
        (void)lost;
    } else if (std::strcmp(argv[1], "undefined") == 0) {
        volatile int largest = std::numeric_limits<int>::max();
        std::printf("%d\n", largest + index); // signed overflow
    } else {
        return 2;
    }
    std::printf("probe survived\n");
    return 0;
}
