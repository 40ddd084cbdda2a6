// Fuzz target: the default-settings (.mdd) reader on arbitrary files. A file is taken exactly when
// its first 1212 bytes are there with the format id and a version below 2; then the record is the
// file's bytes, the record check copes with whatever values it holds, and writing it back gives
// the file's bytes with this program's version. A refused file leaves the current set alone.
#include "src/params/DefaultRecord.h"
#include "src/params/EclRecordCheck.h"
#include "src/params/MpegDefaultFile.h"
#include "tests/fuzz/FuzzFile.h"

#include "platform/win/MessageBox.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

namespace {
constexpr unsigned char kGuid[16] = {0x40, 0x45, 0xa3, 0xc3, 0x0c, 0x9c, 0xd1, 0x11,
                                     0xb5, 0x07, 0xaf, 0x09, 0x57, 0xbf, 0xe4, 0x03};
std::unique_ptr<CMpegDefaultFile> g_file;
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    ::setenv("KIVOSTREAM_CONFIG_DIR", fuzz::ScratchFolder().c_str(), 1);
    win::SetBoxHandler([](const win::BoxRequest&) { return win::IDOK; });
    g_file = std::make_unique<CMpegDefaultFile>(nullptr);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const ECLRECORD before = g_file->GetRecord();
    const std::string& path = fuzz::WriteInput(data, size);
    std::int32_t version = 0;
    if (size >= 20)
        std::memcpy(&version, data + 16, sizeof version);
    const bool acceptable = size >= CMpegDefaultFile::kFileSize && std::memcmp(data, kGuid, 16) == 0
                            && version < 2;

    const int read = g_file->ReadContents(path, false);
    if (read != (acceptable ? 1 : 0))
        std::abort();
    const ECLRECORD& record = g_file->GetRecord();
    if (!read) {
        if (std::memcmp(&record, &before, sizeof record) != 0)
            std::abort();
        return 0;
    }
    if (std::memcmp(&record, data + 20, sizeof record) != 0 || g_file->GetVersion() != version)
        std::abort();

    // The loaded set as the template a row is built from, then checked against the built-in set.
    ECLRECORD builtIn{};
    FillDefaultRecord(&builtIn);
    ECLRECORD edited = record;
    CEclRecordCheck().Reconcile(&edited, &builtIn, nullptr, nullptr);

    const std::string copy = fuzz::ScratchFolder() + "/copy.mdd";
    if (!CMpegDefaultFile::WriteContents(copy, record))
        std::abort();
    std::ifstream in(copy, std::ios::binary);
    const std::vector<unsigned char> bytes{std::istreambuf_iterator<char>(in), {}};
    const std::int32_t written = CMpegDefaultFile::kVersion;
    if (bytes.size() != CMpegDefaultFile::kFileSize || std::memcmp(bytes.data(), data, 16) != 0
        || std::memcmp(bytes.data() + 16, &written, 4) != 0
        || std::memcmp(bytes.data() + 20, data + 20, sizeof record) != 0)
        std::abort();
    return 0;
}
