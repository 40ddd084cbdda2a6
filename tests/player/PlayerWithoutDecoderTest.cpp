// The decoder switch as the program has it, over the SDK's loader, when the decoder board's
// library is missing: this test program is built into a folder where no kivdecoder.so is found.
// Playback and the preview fail with the loader's reason in their boxes; nothing crashes and the
// switch stays usable.

#include "src/player/DecoderManager.h"

#include "platform/win/ScriptedBoxes.h"
#include "src/params/TimeCode.h"
#include "tests/platform/decoder/MpegFixtures.h"

#include <gtest/gtest.h>

namespace {

using fixtures::Mpeg;

void ExpectEveryBoxSaysWhy(const win::ScriptedBoxes& boxes)
{
    ASSERT_FALSE(boxes.Boxes().empty());
    for (const win::BoxRequest& box : boxes.Boxes()) {
        EXPECT_NE(box.text.find("kivdecoder.so"), std::string::npos) << box.text;
        EXPECT_NE(box.text.find("No such file or directory"), std::string::npos) << box.text;
    }
}

TEST(PlayerWithoutTheDecoderLibrary, PlaybackAndPreviewFailSayingWhyAndTheSwitchStaysUsable)
{
    win::ScriptedBoxes boxes;
    CDecoderManager manager;

    EXPECT_FALSE(manager.Open(fixtures::Path(Mpeg::System), 0, QRect(), true));
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].caption, "Error report");
    ExpectEveryBoxSaysWhy(boxes);
    boxes.Clear();

    manager.StartLivePreview(LivePreviewFormat{0xC0, 0xE0, 0, 0});
    const char buffer[188] = {};
    manager.PlayBuffer(buffer, sizeof buffer);
    manager.Stop();
    ExpectEveryBoxSaysWhy(boxes);

    manager.Close();
    CTimeCode length;
    EXPECT_EQ(manager.GetLength(length), 0);
    EXPECT_FALSE(manager.IsActive());
    EXPECT_FALSE(manager.IsPlaying());
}

} // namespace
