// Writes the committed seed corpus: small valid files and a few near misses.
#include "src/ecl/EclFormat.h"
#include "src/params/RecordText.h"

#include <cstdio>
#include <string>

namespace {
void Write(const std::string& path, const std::vector<unsigned char>& bytes)
{
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
}
} // namespace

int main(int argc, char** argv)
{
    const std::string dir = argc > 1 ? argv[1] : ".";
    ECLRECORD r{};
    SetRecordText(r.szClipName, "File1");
    r.nGopSize = 15;
    Write(dir + "/ecl/empty.ecl", ecl::WriteEclBuffer({}));
    Write(dir + "/ecl/one.ecl", ecl::WriteEclBuffer(std::vector<ECLRECORD>{r}));
    auto trailing = ecl::WriteEclBuffer(std::vector<ECLRECORD>{r, r});
    trailing.push_back(0x5A);
    Write(dir + "/ecl/two_trailing.ecl", trailing);
    auto layout = ecl::BuiltInLayout();
    Write(dir + "/etc/builtin.etc", ecl::WriteEtcBuffer(layout));
    std::swap(layout[0], layout[92]);
    layout[3].flags |= ecl::kFlagHidden;
    Write(dir + "/etc/swapped_hidden.etc", ecl::WriteEtcBuffer(layout));
    return 0;
}
