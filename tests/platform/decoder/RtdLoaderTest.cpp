// The SDK as the program reaches it: through the loader, from kivdecoder.so loaded at the first
// call. This test program is built into build/tests, so it finds the build tree's module in
// ../lib/kivostream as the program in build/src does. Copies of a probe program in scratch
// folders try the other layouts: the module beside the program, and no usable module at all.

#include "platform/decoder/Rtd.h"
#include "tests/platform/decoder/MpegFixtures.h"
#include "tests/support/ProcessMaps.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>

namespace fs = std::filesystem;

namespace {

using fixtures::Mpeg;

TEST(RtdLoader, LoadsTheModuleAtTheFirstCallAndForwardsToIt)
{
    fixtures::UsePrivateBoardLock();
    const std::string system = fixtures::Path(Mpeg::System);
    EXPECT_FALSE(IsMappedHere("kivdecoder.so"));
    EXPECT_FALSE(IsMappedHere("libavcodec.so"));

    // The first call may come from two threads at once (the user interface and the encoder's
    // preview): both wait for the one load.
    RTDRESULT first[2] = {RTD_ERR_PARAM, RTD_ERR_PARAM};
    std::thread other([&] { first[1] = rtdInitSystem(1, 0, 0); });
    first[0] = rtdInitSystem(1, 0, 0);
    other.join();
    ASSERT_EQ(first[0], RTD_OK);
    ASSERT_EQ(first[1], RTD_OK);
    EXPECT_TRUE(IsMappedHere("kivdecoder.so"));
    EXPECT_TRUE(IsMappedHere("libavcodec.so"));

    RTD_FILE_INFO* info = nullptr;
    ASSERT_EQ(rtdFileInfo(system.c_str(), &info), RTD_OK);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->fileType, RTD_FILE_SYSTEM);
    EXPECT_EQ(info->video->frameRate, 29.97f);
    EXPECT_EQ(info->audio->streamId, 0xC0);
    EXPECT_EQ(rtdFreeInfoBuf(info), RTD_OK);

    // The module's own failures and their texts come back as they are.
    EXPECT_EQ(rtdFileInfo("/nonexistent/clip.mpg", &info), RTD_ERR_FILE);
    char text[1024] = {};
    EXPECT_GT(rtdPrintErr(text, sizeof text), 0);
    EXPECT_NE(std::string(text).find("/nonexistent/clip.mpg"), std::string::npos) << text;
    EXPECT_EQ(rtdFreeSystem(), RTD_OK);
    EXPECT_EQ(rtdFileInfo(system.c_str(), &info), RTD_ERR_NOT_INIT);
}

// A scratch folder, removed with the object.
struct Scratch {
    explicit Scratch(const std::string& name)
        : path(fs::temp_directory_path() /
               ("kiv-rtd-loader-" + std::to_string(::getpid()) + "-" + name))
    {
        fs::remove_all(path);
        fs::create_directories(path);
    }
    ~Scratch() { fs::remove_all(path); }
    fs::path path;
};

void Place(const fs::path& from, const fs::path& to)
{
    fs::create_directories(to.parent_path());
    fs::copy_file(from, to, fs::copy_options::overwrite_existing);
    fs::permissions(to, fs::perms::owner_all);
}

// The probe's lines, by their first word.
std::map<std::string, std::string> RunProbe(const fs::path& probe, const std::string& file)
{
    std::map<std::string, std::string> out;
    FILE* pipe = ::popen(("'" + probe.string() + "' '" + file + "'").c_str(), "r");
    if (!pipe) return out;
    char line[2048];
    while (std::fgets(line, sizeof line, pipe)) {
        std::string s(line);
        if (!s.empty() && s.back() == '\n') s.pop_back();
        const std::size_t blank = s.find(' ');
        out[s.substr(0, blank)] = blank == std::string::npos ? "" : s.substr(blank + 1);
    }
    EXPECT_EQ(::pclose(pipe), 0);
    return out;
}

enum class Content { Module, NotALibrary, NoEntry };

struct Layout {
    const char* what;
    const char* probe;  // where the probe goes in the scratch folder
    const char* module; // where kivdecoder.so (or what stands in its place) goes, or NULL
    Content content;
    const char* named;  // the file the error text names, or NULL when the module loads
    const char* reason; // what the text says of it
};

constexpr Layout kLayouts[] = {
    {"beside the program", "rtd_loader_probe", "kivdecoder.so", Content::Module, nullptr, ""},
    {"nowhere", "bin/rtd_loader_probe", nullptr, Content::Module, "bin/kivdecoder.so",
     "No such file or directory"},
    {"not a library", "rtd_loader_probe", "kivdecoder.so", Content::NotALibrary,
     "kivdecoder.so", "cannot be loaded"},
    {"a library without the entry", "bin/rtd_loader_probe", "lib/kivostream/kivdecoder.so",
     Content::NoEntry, "lib/kivostream/kivdecoder.so", "has no entry KivDecoderCalls"},
};

constexpr const char* kCalls[] = {
    "rtdInitSystem", "rtdFileInfo", "rtdFreeInfoBuf", "rtdSetParams",  "rtdGetParams",
    "rtdOpen",       "rtdPlay",     "rtdPause",       "rtdPlayBuf",    "rtdInitBoard",
    "rtdFreeBoard",  "rtdFreeSystem",
};

TEST(RtdLoader, FindsTheModuleBesideTheProgramAndOtherwiseFailsEveryCallSayingWhy)
{
    fixtures::UsePrivateBoardLock();
    const std::string system = fixtures::Path(Mpeg::System);
    int index = 0;
    for (const Layout& layout : kLayouts) {
        SCOPED_TRACE(layout.what);
        Scratch scratch(std::to_string(index++));
        const fs::path probe = scratch.path / layout.probe;
        Place(KIV_RTD_PROBE, probe);
        if (layout.module) {
            const fs::path module = scratch.path / layout.module;
            switch (layout.content) {
            case Content::Module: Place(KIV_RTD_MODULE, module); break;
            case Content::NoEntry: Place(KIV_RTD_NO_ENTRY, module); break;
            case Content::NotALibrary: std::ofstream(module) << "not a library\n"; break;
            }
        }
        auto out = RunProbe(probe, system);
        ASSERT_FALSE(out.empty());
        if (!layout.named) {
            EXPECT_EQ(out["rtdInitSystem"], "0");
            EXPECT_EQ(out["rtdFileInfo"], "0");
            EXPECT_EQ(out["fileType"], std::to_string(RTD_FILE_SYSTEM));
            EXPECT_EQ(out["rtdInitBoard"], "0");
            EXPECT_EQ(out["rtdFreeSystem"], "0");
            continue;
        }
        for (const char* call : kCalls)
            EXPECT_EQ(out[call], std::to_string(RTD_ERR_NO_LIBRARY)) << call;
        EXPECT_EQ(out.count("fileType"), 0u);
        const std::string& text = out["error"];
        EXPECT_NE(text.find((scratch.path / layout.named).string()), std::string::npos) << text;
        EXPECT_NE(text.find(layout.reason), std::string::npos) << text;
        EXPECT_EQ(out["rtdPrintErr"], std::to_string(text.size()));
        // Cut to the buffer and terminated.
        EXPECT_EQ(out["rtdPrintErrCut"], "7");
        EXPECT_EQ(out["cut"], text.substr(0, 7));
    }
}

} // namespace
