// Stand-ins for the mode bodies that work on PDF files, until they are built.
#include <cstdio>

#include "run_modes.h"

int runListMode(RunSettings&) {
    std::fputs("folvane: list mode is not available in this build\n", stderr);
    return 1;
}

int runUpdateMode(RunSettings&) {
    std::fputs("folvane: update mode is not available in this build\n", stderr);
    return 1;
}
