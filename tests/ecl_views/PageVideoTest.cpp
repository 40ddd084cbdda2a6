// The Video page.

#include "tests/ecl_views/PageFixture.h"

#include "src/ecl_views/PageVideo.h"

using namespace pagetest;

namespace {

using V = CPageVideo;

class VideoPage : public PageTest<CPageVideo> {};

TEST_F(VideoPage, LoadShowsTheRecordAndAnEditCommitsOneUndoStep)
{
    ECLRECORD r = Clip();
    SetRecordText(r.szVideoFormat, "PAL");
    SetRecordText(r.szInputSelect, "S-Video");
    SetRecordText(r.szAnalogCompType, "700.0mV Ref");
    r.nGopSize = 12;
    r.nReferenceDistance = 2;
    Show({r});
    EXPECT_TRUE(Button(V::IDC_PAL)->isChecked());
    EXPECT_TRUE(Button(V::IDC_SVIDEO)->isChecked());
    EXPECT_TRUE(Button(V::IDC_ANALOG_700)->isChecked());
    EXPECT_TRUE(Button(V::IDC_ASPECT_4_3)->isChecked());
    EXPECT_EQ(Edit(V::IDC_GOP_SIZE)->text(), "12");
    EXPECT_EQ(Combo(V::IDC_REFERENCE_DISTANCE)->currentText(), "2");

    // Copied before the edit, so that the undo check has the earlier row to compare with.
    const ECLRECORD before = Row();
    Type(V::IDC_IFRAME_DISTANCE, "6");
    EXPECT_EQ(Row().nIFrameDistance, 6);
    ExpectOneUndoStep(before);
    Click(V::IDC_ALL_GOPS_CLOSED);
    EXPECT_EQ(Row().nAllGopsClosed, 1);
    EXPECT_FALSE(Enabled(V::IDC_ANALOG_714)); // a reference level only for a component input
}

TEST_F(VideoPage, NtscFilmShowsNtscAndIsKeptWhileDetelecineIsOn)
{
    ECLRECORD r = Clip();
    SetRecordText(r.szVideoFormat, "NTSC-Film");
    r.nDetelecine = 1;
    Show({r});
    EXPECT_TRUE(Button(V::IDC_NTSC)->isChecked());
    // An edit to an unrelated field forces a commit. If the commit took the format from the
    // checked NTSC radio, "NTSC-Film" would come back as "NTSC".
    Type(V::IDC_SEQUENCE_HEADER, "2");
    EXPECT_EQ(Row().nSequenceHeaderInterval, 2);
    EXPECT_EQ(RecordText(Row().szVideoFormat), "NTSC-Film");
}

TEST_F(VideoPage, WindowSpinsStepBySixteenAndPullThePartnerBack)
{
    Show({Clip()}); // MPEG 1 NTSC 4:3: a 352 by 240 input
    // One step is 16: the offset goes from 0 to 16, and the size gives way to 352 - 16 = 336 so
    // that both still fit the input width.
    Spin(V::IDC_HORZ_OFFSET_SPIN)->Step(1);
    EXPECT_EQ(Edit(V::IDC_HORZ_OFFSET)->text(), "16");
    EXPECT_EQ(Edit(V::IDC_HORZ_SIZE)->text(), "336");
    // Two steps give 32, which leaves 240 - 32 = 208 lines for the size.
    Spin(V::IDC_VERT_OFFSET_SPIN)->Step(1);
    Spin(V::IDC_VERT_OFFSET_SPIN)->Step(1);
    EXPECT_EQ(Edit(V::IDC_VERT_OFFSET)->text(), "32");
    EXPECT_EQ(Edit(V::IDC_VERT_SIZE)->text(), "208");
    // The size spin going up pulls the offset back.
    Spin(V::IDC_VERT_SIZE_SPIN)->Step(1);
    // 208 + 16 = 224, and with the old offset of 32 that would reach 256, past the 240 lines. The
    // offset therefore drops to 240 - 224 = 16.
    EXPECT_EQ(Edit(V::IDC_VERT_SIZE)->text(), "224");
    EXPECT_EQ(Edit(V::IDC_VERT_OFFSET)->text(), "16");
}

TEST_F(VideoPage, EnableRules)
{
    ECLRECORD append = Clip("APPEND");
    ECLRECORD mpeg2 = Clip("Clip2");
    SetRecordText(mpeg2.szVideoType, "MPEG 2");
    // Row 0 is a plain MPEG 1 clip, row 1 the APPEND entry and row 2 an MPEG 2 clip; LoadRow moves
    // between them.
    Show({Clip(), append, mpeg2});
    EXPECT_TRUE(Enabled(V::IDC_GOP_SIZE));
    EXPECT_TRUE(Enabled(V::IDC_HORZ_OFFSET));
    EXPECT_TRUE(Enabled(V::IDC_HORZ_OFFSET_SPIN));
    EXPECT_FALSE(Enabled(V::IDC_ASPECT_16_9));
    EXPECT_FALSE(Enabled(V::IDC_MPEG2_WIDTH));
    EXPECT_FALSE(Enabled(V::IDC_ITU_R601)); // no encoder: no digital input
    page->LoadRow(1);
    for (int id : {V::IDC_GOP_SIZE, V::IDC_NTSC, V::IDC_REFERENCE_DISTANCE, V::IDC_ALL_GOPS_CLOSED, V::IDC_ASPECT_4_3,
                   V::IDC_ASPECT_16_9})
        EXPECT_FALSE(Enabled(id)) << id;
    page->LoadRow(2);
    EXPECT_TRUE(Enabled(V::IDC_MPEG2_WIDTH));
    EXPECT_FALSE(Enabled(V::IDC_HORZ_SIZE)); // the window is for MPEG 1
    EXPECT_FALSE(Enabled(V::IDC_HORZ_SIZE_SPIN));
    EXPECT_FALSE(Enabled(V::IDC_ALT_QUANT));
    // With an encoder attached, its capability bits decide which inputs are enabled. S-Video is
    // not among the two bits set, so it goes off. RefreshRow makes the page look at the bits
    // again, since setting the field alone tells it nothing.
    UseEncoder();
    encoder.capabilities = CAP_COMPOSITE | CAP_ITU_R601;
    page->RefreshRow();
    EXPECT_TRUE(Enabled(V::IDC_COMPOSITE));
    EXPECT_FALSE(Enabled(V::IDC_SVIDEO));
    EXPECT_TRUE(Enabled(V::IDC_ITU_R601));
    EXPECT_FALSE(Enabled(V::IDC_ASPECT_16_9));
}

TEST_F(VideoPage, ApplySendsTheVideoSetInOrderWithoutStoring)
{
    ECLRECORD r = Clip();
    SetRecordText(r.szVideoFormat, "PAL");
    SetRecordText(r.szInputSelect, "Component");
    r.nWindowHorzSize = 352;
    r.nWindowVertSize = 288;
    Show({r});
    UseEncoder();
    // setText changes only what the control shows and commits nothing. The encoder must get this
    // 10, while the row must still hold 15 at the end.
    Edit(V::IDC_GOP_SIZE)->setText("10");
    page->ApplyToEncoder();
    // The whole list is compared, so an extra, missing or misplaced call fails. The texts arrive
    // as numbers, PAL as 2 and Component as 4.
    EXPECT_EQ(encoder.Setters(),
              (std::vector<std::string>{
                  "SetVideoFormat=2", "SetGopSize=10", "SetIFrameDistance=15", "SetReferenceDistance=3",
                  "SetSequenceHeaderInterval=1", "SetWindowVerticalOffset=0", "SetWindowHorizontalOffset=0",
                  "SetWindowHorizontalSize=352", "SetWindowVerticalSize=288", "SetInputSource=4",
                  "SetAnalogComponentType=1", "SetAllGopsClosed=0", "SetSyncStabilizer=1", "SetVideoAspectRatio=1",
                  "SetAutoColorDetection=1", "SetRemoveSetupPedestal=1", "SetAltNonIntraQuantizerMatrix=0"}));
    EXPECT_EQ(Row().nGopSize, 15);
}

TEST_F(VideoPage, DetelecineRowSendsDetelecineInsteadOfTheFormat)
{
    ECLRECORD r = Clip();
    SetRecordText(r.szVideoFormat, "NTSC-Film");
    r.nDetelecine = 1;
    Show({r});
    UseEncoder();
    // Makes the radio disagree with the record, to show that detelecine wins. The log is cleared
    // afterwards so that it holds only what the apply sends.
    Button(V::IDC_PAL)->setChecked(true); // whatever radio is selected
    encoder.calls.clear();
    page->ApplyToEncoder();
    const std::vector<std::string> calls = encoder.Setters();
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.front(), "SetDetelecine=1");
    // rfind with position 0 matches only at the start of the string, so a SetVideoFormat call
    // counts whatever its value.
    EXPECT_EQ(std::count_if(calls.begin(), calls.end(), [](const std::string& c) { return c.rfind("SetVideoFormat", 0) == 0; }), 0);
}

TEST_F(VideoPage, Mpeg2RowSwitchesAnMpeg1EncoderCuesAndThenSendsTheWidth)
{
    ECLRECORD r = Clip();
    SetRecordText(r.szVideoType, "MPEG 2");
    SetRecordText(r.szMultiplexer, "Program");
    r.nMpeg2HorizontalResolution = 704;
    Show({r});
    UseEncoder();
    page->RefreshRow();
    EXPECT_EQ(Combo(V::IDC_MPEG2_WIDTH)->currentText(), "704");
    // The encoder reports type 0 when asked, so the page has to switch it to 1 and cue it before
    // the width is sent.
    encoder.mpegAnswer = 0;
    encoder.calls.clear();
    page->ApplyToEncoder();
    // Without four calls, end() - 4 would lie before the start of the vector, so the test must end
    // here.
    ASSERT_GE(encoder.calls.size(), 4u);
    const std::vector<std::string> tail(encoder.calls.end() - 4, encoder.calls.end());
    EXPECT_EQ(tail, (std::vector<std::string>{"GetMpegType", "SetMpegType=1", "Cue=0", "SetMpeg2HorizontalResolution=704"}));

    encoder.mpegAnswer = 1; // already MPEG 2: only the width
    encoder.calls.clear();
    page->ApplyToEncoder();
    EXPECT_EQ(encoder.calls.back(), "SetMpeg2HorizontalResolution=704");
    EXPECT_EQ(std::count(encoder.calls.begin(), encoder.calls.end(), "Cue=0"), 0);
}

} // namespace
