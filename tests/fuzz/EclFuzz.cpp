// Fuzz target: the .ecl reader. Whatever it accepts must write back to the bytes it read (up to
// the records' end) and read again the same.
#include "src/ecl/EclFormat.h"

#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    ecl::EclContents contents;
    if (ecl::ReadEclBuffer({data, size}, &contents) != ecl::ReadResult::Ok)
        return 0;
    const auto bytes = ecl::WriteEclBuffer(contents.records, contents.version);
    if (bytes.size() > size || std::memcmp(bytes.data(), data, bytes.size()) != 0)
        std::abort();
    return 0;
}
