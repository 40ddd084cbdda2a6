// The Colour page: values held to their range, the live preview posted to the encoder window.

#include "tests/ecl_views/PageFixture.h"

#include "src/ecl_views/PageColor.h"
#include "src/encoder/EncoderMessages.h"
#include "src/encoder/EncoderRegistrations.h"

#include "platform/win/Window.h"

using namespace pagetest;

namespace {

// Runs the page against a plain window that takes the encoder window's place and collects the
// adjust blocks posted to it.
class ColorPage : public PageTest<CPageColor> {
protected:
    // The handle is cleared before the window goes, so that the page does not find a stale one
    // while the base class takes it down.
    void TearDown() override
    {
        g_hEncoderWnd.store(0);
        window.reset();
        PageTest<CPageColor>::TearDown();
    }
    // Called only by tests that want a preview; without it the page finds no encoder window. Each
    // payload is copied into posted, and one of another type would make any_cast throw.
    void UseEncoderWindow()
    {
        window = std::make_unique<win::Window>([this](const win::Message& m) -> win::LRESULT {
            if (m.message == WM_ENCODER_VIDEO_ADJUST)
                posted.push_back(std::any_cast<VideoAdjustBlock>(m.payload));
            return 0;
        });
        g_hEncoderWnd.store(window->Handle());
    }
    // Posted messages arrive only when the queue is pumped, so that comes first. The list is not
    // emptied between calls: a second call returns the earlier blocks too, and new ones are at the
    // end.
    std::vector<VideoAdjustBlock> Posted()
    {
        Pump();
        return posted;
    }
    // Every value is different, so a mixed-up field shows. For the colours the tens digit is the
    // channel (1 red, 2 green, 3 blue) and the units digit the control (1 pedestal, 2 gain, 3
    // gamma): 22 is green gain.
    static ECLRECORD Colored()
    {
        ECLRECORD r = Clip();
        r.nPedestalR = 11;
        r.nGainR = 12;
        r.nGammaR = 13;
        r.nPedestalG = 21;
        r.nGainG = 22;
        r.nGammaG = 23;
        r.nPedestalB = 31;
        r.nGainB = 32;
        r.nGammaB = 33;
        r.nBrightness = 1;
        r.nContrast = 2;
        r.nSaturation = 3;
        r.nHue = 4;
        r.nY = 5;
        r.nU = 6;
        r.nV = 7;
        return r;
    }

    std::unique_ptr<win::Window> window;
    std::vector<VideoAdjustBlock> posted;
};

TEST_F(ColorPage, TypedValuesAreHeldToTheRangeWithoutAMessage)
{
    Show({Colored()});
    EXPECT_EQ(Edit(CPageColor::IDC_GAIN_G)->text(), "22");
    // The range is -128 to 127, so 200 becomes 127 and -300 becomes -128. Text without a number
    // counts as 0, and "12x" keeps its leading digits.
    const struct {
        int id;
        const char* typed;
        const char* shown;
    } cases[] = {{CPageColor::IDC_GAIN_G, "200", "127"}, {CPageColor::IDC_HUE, "-300", "-128"},
                 {CPageColor::IDC_SATURATION, "", "0"},   {CPageColor::IDC_Y, "abc", "0"},
                 {CPageColor::IDC_V, "12x", "12"}};
    for (const auto& c : cases) {
        Type(c.id, c.typed);
        EXPECT_EQ(Edit(c.id)->text(), c.shown) << c.typed;
    }
    // Read once after all the cases, so it also shows that later edits did not disturb the values
    // stored earlier.
    const ECLRECORD r = Row();
    EXPECT_EQ(r.nGainG, 127);
    EXPECT_EQ(r.nHue, -128);
    EXPECT_EQ(r.nSaturation, 0);
    EXPECT_EQ(r.nY, 0);
    EXPECT_EQ(r.nV, 12);
    EXPECT_TRUE(boxes.Boxes().empty());
}

TEST_F(ColorPage, EditCommitsOneUndoStep)
{
    Show({Colored()});
    // Taken before the edit, as the state that undoing has to bring back.
    const ECLRECORD before = Row();
    Type(CPageColor::IDC_CONTRAST, "-9");
    EXPECT_EQ(Row().nContrast, -9);
    ExpectOneUndoStep(before);
}

TEST_F(ColorPage, UncheckingRedPreviewsZerosButTheRecordAndApplyKeepTheValues)
{
    Show({Colored()});
    UseEncoderWindow();
    Click(CPageColor::IDC_RED);
    for (int id : {CPageColor::IDC_PED_R, CPageColor::IDC_GAIN_R, CPageColor::IDC_GAMMA_R})
        EXPECT_FALSE(Enabled(id)) << id;
    EXPECT_FALSE(Enabled(CPageColor::IDC_GAIN_R_SPIN));
    EXPECT_TRUE(Enabled(CPageColor::IDC_GAIN_G));
    std::vector<VideoAdjustBlock> blocks = Posted();
    // One click makes one post, and the block carries the full set of values, not just the red
    // ones that changed.
    ASSERT_EQ(blocks.size(), 1u);
    const VideoAdjustBlock& live = blocks[0];
    EXPECT_EQ(live.value[VideoAdjustBlock::RedPedestal], 0);
    EXPECT_EQ(live.value[VideoAdjustBlock::RedGain], 0);
    EXPECT_EQ(live.value[VideoAdjustBlock::RedGamma], 0);
    EXPECT_EQ(live.value[VideoAdjustBlock::GreenGain], 22);
    EXPECT_EQ(live.value[VideoAdjustBlock::BlueGamma], 33);
    EXPECT_EQ(live.value[VideoAdjustBlock::Brightness], 1);
    EXPECT_EQ(live.value[VideoAdjustBlock::Saturation], 3);
    EXPECT_EQ(live.value[VideoAdjustBlock::VLevel], 7);
    // The zeros exist in the preview only; the record keeps its red gain.
    EXPECT_EQ(Row().nGainR, 12);

    // Apply sends the record's values although red is still unchecked.
    page->ApplyToEncoder();
    blocks = Posted();
    // The preview's block is still first in the list, so the applied one is at index 1.
    ASSERT_EQ(blocks.size(), 2u);
    EXPECT_EQ(blocks[1].value[VideoAdjustBlock::RedPedestal], 11);
    EXPECT_EQ(blocks[1].value[VideoAdjustBlock::RedGain], 12);
    EXPECT_EQ(blocks[1].value[VideoAdjustBlock::RedGamma], 13);

    // A committed edit re-enables what the rules allow, the unchecked red edits too.
    Type(CPageColor::IDC_HUE, "8");
    EXPECT_TRUE(Enabled(CPageColor::IDC_GAIN_R));
}

TEST_F(ColorPage, EachPostCarriesItsOwnValuesAndTheOneJustTyped)
{
    Show({Colored()});
    UseEncoderWindow();
    // Typed but not yet left: the preview takes the text as it stands.
    Edit(CPageColor::IDC_BRIGHTNESS)->setText("40");
    // The first click unchecks hue, which posts 0 for it; the second checks it again and brings
    // back the record's 4.
    Click(CPageColor::IDC_HUE_CHECK);
    Edit(CPageColor::IDC_BRIGHTNESS)->setText("50");
    Click(CPageColor::IDC_HUE_CHECK);
    // Pumped only after both clicks. If the posts shared one buffer, both blocks would show the
    // brightness 50.
    const std::vector<VideoAdjustBlock> blocks = Posted();
    ASSERT_EQ(blocks.size(), 2u);
    EXPECT_EQ(blocks[0].value[VideoAdjustBlock::Brightness], 40);
    EXPECT_EQ(blocks[0].value[VideoAdjustBlock::Hue], 0);
    EXPECT_EQ(blocks[1].value[VideoAdjustBlock::Brightness], 50);
    EXPECT_EQ(blocks[1].value[VideoAdjustBlock::Hue], 4);
}

TEST_F(ColorPage, LockedRowStepsTogetherAndThePreviewHasTheSteppedValue)
{
    Show({Colored()});
    UseEncoderWindow();
    Click(CPageColor::IDC_GAIN_LOCK);
    // With the gain row locked, a step on green moves all three by one: 12, 22, 32 become 13, 23,
    // 33, and the differences between them stay.
    Spin(CPageColor::IDC_GAIN_G_SPIN)->Step(1);
    EXPECT_EQ(Edit(CPageColor::IDC_GAIN_R)->text(), "13");
    EXPECT_EQ(Edit(CPageColor::IDC_GAIN_G)->text(), "23");
    EXPECT_EQ(Edit(CPageColor::IDC_GAIN_B)->text(), "33");
    // The gamma row is not locked: its partners stay.
    Spin(CPageColor::IDC_GAMMA_G_SPIN)->Step(-1);
    EXPECT_EQ(Edit(CPageColor::IDC_GAMMA_R)->text(), "13");
    EXPECT_EQ(Edit(CPageColor::IDC_GAMMA_G)->text(), "22");
    const std::vector<VideoAdjustBlock> blocks = Posted();
    // One block per step, even though the locked step changed three edits.
    ASSERT_EQ(blocks.size(), 2u);
    EXPECT_EQ(blocks[0].value[VideoAdjustBlock::GreenGain], 23);
    EXPECT_EQ(blocks[0].value[VideoAdjustBlock::RedGain], 13);
    EXPECT_EQ(blocks[1].value[VideoAdjustBlock::GreenGamma], 22);
}

TEST_F(ColorPage, WithoutAnEncoderWindowTheBoxesDoNothing)
{
    Show({Colored()});
    Click(CPageColor::IDC_RED);
    Click(CPageColor::IDC_Y_CHECK);
    // With a window the click would have disabled this edit, so its staying enabled shows that the
    // click was dropped.
    EXPECT_TRUE(Enabled(CPageColor::IDC_PED_R));
    EXPECT_TRUE(Enabled(CPageColor::IDC_Y));
    page->ApplyToEncoder();
    EXPECT_TRUE(Posted().empty());
    // A window that has gone counts as none.
    UseEncoderWindow();
    // The global still holds the old handle here. The page must therefore ask whether the window
    // exists, not just whether the handle is nonzero.
    window.reset();
    Click(CPageColor::IDC_RED);
    EXPECT_TRUE(Enabled(CPageColor::IDC_PED_R));
}

TEST_F(ColorPage, EnableRulesFollowTheBoardsInputsAndTheBatch)
{
    // A sample from the basic, YUV and RGB groups: edits, spins, check boxes and a lock.
    const int all[] = {CPageColor::IDC_BRIGHTNESS, CPageColor::IDC_BRIGHTNESS_SPIN, CPageColor::IDC_Y,
                       CPageColor::IDC_Y_CHECK,    CPageColor::IDC_PED_R,          CPageColor::IDC_PED_R_SPIN,
                       CPageColor::IDC_RED,        CPageColor::IDC_GAIN_LOCK,      CPageColor::IDC_HUE_CHECK};
    Show({Colored()});
    for (int id : all)
        EXPECT_TRUE(Enabled(id)) << id;
    UseEncoder();
    encoder.capabilities = CAP_ITU_R601; // a digital input only: no analogue picture controls
    // The enable rules are worked out again when the row is loaded, so each change of inputs needs
    // a refresh to show.
    page->RefreshRow();
    for (int id : all)
        EXPECT_FALSE(Enabled(id)) << id;
    encoder.capabilities = CAP_COMPOSITE | CAP_SVIDEO; // YUV and RGB off, the basic four on
    page->RefreshRow();
    EXPECT_TRUE(Enabled(CPageColor::IDC_BRIGHTNESS));
    EXPECT_FALSE(Enabled(CPageColor::IDC_Y));
    EXPECT_FALSE(Enabled(CPageColor::IDC_PED_R));
    EXPECT_FALSE(Enabled(CPageColor::IDC_BLUE));
    // Without an encoder everything was enabled above, so after this the batch is the only cause
    // left for disabled controls.
    RegisterPageEncoder(nullptr);
    // The flags hold for the life of this object, so it has to be a named variable that lasts
    // through the checks below.
    EncodingFlagsScope batch(true, true);
    page->RefreshRow();
    for (int id : all)
        EXPECT_FALSE(Enabled(id)) << id;
}

} // namespace
