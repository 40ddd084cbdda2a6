// The decoder switch's media-player type as the program has it: the graph's classes linked in,
// GStreamer behind them in kivactivemovie.so. This test program is built into build/tests, so it
// finds the build tree's module in ../lib/kivostream as the program in build/src does. Nothing of
// GStreamer is in the process until the first file is opened; then the file plays from the
// loaded library.

#include "src/player/DecoderManager.h"

#include "platform/activemovie/RendererStats.h"
#include "platform/win/ScriptedBoxes.h"
#include "src/params/TimeCode.h"
#include "tests/platform/decoder/MpegFixtures.h"
#include "tests/support/ProcessMaps.h"

#include <gtest/gtest.h>

#include <QWidget>

#include <string>

namespace {

using fixtures::Mpeg;

TEST(PlayerOverTheGraphLibrary, TheFirstFileLoadsTheLibraryAndPlaysFromIt)
{
    fixtures::UsePrivateBoardLock();
    win::ScriptedBoxes boxes;
    CDecoderManager manager{CDecoderManager::DECODER_ACTIVEMOVIE};
    QWidget owner;
    owner.resize(360, 260);
    owner.show();
    // Reading the renderer's counters is no reason to load the library.
    EXPECT_EQ(am::GetRendererStats().picturesDelivered, 0u);
    am::ResetRendererStats();
    EXPECT_FALSE(manager.IsActive());
    EXPECT_FALSE(IsMappedHere("kivactivemovie.so"));
    EXPECT_FALSE(IsMappedHere("libgstreamer-1.0"));

    ASSERT_TRUE(manager.Open(fixtures::Path(Mpeg::System), owner.winId(), QRect(0, 0, 360, 260),
                             true));
    EXPECT_TRUE(IsMappedHere("kivactivemovie.so"));
    EXPECT_TRUE(IsMappedHere("libgstreamer-1.0"));
    CTimeCode length;
    EXPECT_EQ(manager.GetLength(length), 59); // the last picture's number
    manager.Play();
    CTimeCode at;
    EXPECT_TRUE(fixtures::WaitUntil([&] { return manager.GetPosition(at) >= 10; }));
    // The counters now come from the library's renderer.
    EXPECT_TRUE(fixtures::WaitUntil([] { return am::GetRendererStats().picturesShown > 0; }));
    manager.Close();
    EXPECT_TRUE(boxes.Boxes().empty()) << boxes.Boxes().front().text;
}

} // namespace
