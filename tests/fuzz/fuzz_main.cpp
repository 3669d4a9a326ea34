// The libFuzzer entry of one target, chosen when it is built:
// -DFOLVANE_FUZZ_TARGET=wholeInput and so on.
#include <cstddef>
#include <cstdint>

#include "fuzz_targets.h"

#ifndef FOLVANE_FUZZ_TARGET
#error "FOLVANE_FUZZ_TARGET must name the entry function of the target"
#endif

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz_targets::FOLVANE_FUZZ_TARGET(data, size);
    return 0;
}
