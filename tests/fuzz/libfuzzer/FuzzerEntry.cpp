// The libFuzzer entry of one target; FUZZ_TARGET names it (set by the build).
#include "targets/FuzzTargets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return fuzz::FUZZ_TARGET(data, size);
}
