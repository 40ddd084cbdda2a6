// Fuzz target: the .etc reader. An accepted layout holds every built-in column once, and writes
// back to a file that reads as the same layout.
#include "src/ecl/EclFormat.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    ecl::EtcLayout layout;
    if (ecl::ReadEtcBuffer({data, size}, &layout) != ecl::ReadResult::Ok)
        return 0;
    bool seen[ecl::kColumnCount] = {};
    for (const ecl::EtcColumn& c : layout) {
        const int b = ecl::BuiltInIndexOf(c.id);
        if (b < 0 || seen[b] || c.strings[1].size() > ecl::kMaxColumnString)
            std::abort();
        seen[b] = true;
    }
    const auto bytes = ecl::WriteEtcBuffer(layout);
    ecl::EtcLayout again;
    if (ecl::ReadEtcBuffer(bytes, &again) != ecl::ReadResult::Ok || ecl::WriteEtcBuffer(again) != bytes)
        std::abort();
    return 0;
}
