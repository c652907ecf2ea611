// Prints a line to standard output with the C library's default buffering (held
// until exit when the output is a pipe), then waits until the file named by its
// argument exists, prints a second line and ends with 0. When the file does not
// appear within a minute it prints "gave up" and ends with 2, so that a runner
// that gets the first line only at exit fails instead of hanging.

#include <cstdio>
#include <ctime>
#include <unistd.h>

int main(int argc, char** argv)
{
    if (argc != 2)
        return 3;
    std::printf("first line\n");
    const timespec step{0, 10 * 1000 * 1000};
    for (int i = 0; i < 6000; ++i) {
        if (access(argv[1], F_OK) == 0) {
            std::printf("second line\n");
            return 0;
        }
        nanosleep(&step, nullptr);
    }
    std::printf("gave up\n");
    return 2;
}
