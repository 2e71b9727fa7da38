// One libFuzzer binary per entry of fuzz_entries.h, chosen by the target name
// it is compiled with.

#include <cstring>

#include "fuzz/fuzz_entries.h"

namespace {

fuzzing::Entry findEntry() {
    for (const fuzzing::Target& target : fuzzing::targets)
        if (std::strcmp(target.name, QUILVANE_FUZZ_TARGET) == 0) return target.entry;
    throw std::logic_error("no fuzz entry named " QUILVANE_FUZZ_TARGET);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const fuzzing::Entry entry = findEntry();
    entry(data, size);
    return 0;
}
