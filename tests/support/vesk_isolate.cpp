// bin/vesk-isolate: runs a command in the tests' isolation, for scripts that
// start peers and the program together (a private user, mount and network
// namespace, the generated hosts file, only `lo` up). Refuses to run the
// command when it cannot isolate, so nothing it starts reaches the network.
#include "tests/support/network_isolation.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

int main(int argc, char** argv)
{
    int first = 1;
    if (first < argc && std::strcmp(argv[first], "--") == 0) {
        ++first;
    }
    if (first >= argc || argv[first][0] == '-') {
        std::fprintf(stderr, "usage: vesk-isolate [--] COMMAND [ARGUMENT...]\n");
        return 2;
    }
    if (!vesk::test::isolateProcess()) {
        std::fprintf(stderr, "vesk-isolate: cannot isolate: %s\n", vesk::test::isolationSkipReason().c_str());
        return 125;
    }
    ::execvp(argv[first], argv + first);
    std::fprintf(stderr, "vesk-isolate: %s: %s\n", argv[first], std::strerror(errno));
    return errno == ENOENT ? 127 : 126;
}
