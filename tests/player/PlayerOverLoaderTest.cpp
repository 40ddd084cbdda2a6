// The decoder switch as the program has it, over the SDK's loader: this test program is built
// into build/tests, so it finds the build tree's kivdecoder.so in ../lib/kivostream as the
// program in build/src does. The switch, built while the program starts, leaves the library
// alone until the first file needs it; then the file plays from the loaded library.

#include "src/player/DecoderManager.h"

#include "platform/win/ScriptedBoxes.h"
#include "src/params/TimeCode.h"
#include "tests/platform/decoder/MpegFixtures.h"
#include "tests/support/ProcessMaps.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using fixtures::Mpeg;

TEST(PlayerOverTheDecoderLibrary, TheFirstFileLoadsTheLibraryAndPlaysFromIt)
{
    fixtures::UsePrivateBoardLock();
    const std::string file = fixtures::Path(Mpeg::System);
    win::ScriptedBoxes boxes;
    CDecoderManager manager;
    EXPECT_FALSE(manager.IsActive());
    EXPECT_FALSE(IsMappedHere("kivdecoder.so"));

    ASSERT_TRUE(manager.Open(file, 0, QRect(), true));
    EXPECT_TRUE(IsMappedHere("kivdecoder.so"));
    CTimeCode length;
    EXPECT_EQ(manager.GetLength(length), 60);
    manager.Play();
    CTimeCode at;
    EXPECT_TRUE(fixtures::WaitUntil([&] { return manager.GetPosition(at) >= 10; }));
    manager.Close();
    EXPECT_TRUE(boxes.Boxes().empty()) << boxes.Boxes().front().text;
}

} // namespace
