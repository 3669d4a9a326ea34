#include "platform/platform.h"
#include "run/run_modes.h"

int main(int argc, char* argv[]) {
    platform::failWritesPastTheFileSizeLimit();
    return runFolvane(argc, argv);
}
