/*
 * Sets platform behaviour for oversized writes, freed memory and scratch files, then runs
 * runFolvane.
 */
#include "platform/platform.h"
#include "run/run_modes.h"

int main(int argc, char* argv[]) {
    folvane::platform::failWritesPastTheFileSizeLimit();
    folvane::platform::keepFreedMemoryForReuse();
    folvane::platform::removeScratchFilesOnSignals();
    return folvane::runFolvane(argc, argv);
}
