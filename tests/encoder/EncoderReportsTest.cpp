// The encoder window's reports to other windows and the requests it takes by message.

#include "FakeEncoderFixture.h"

namespace {

// Picks out the time codes sent to one window, in order of arrival. The cast reads the low 32 bits
// as signed, because an elapsed count can be negative.
std::vector<std::int64_t> TimecodeValues(const ReportLog& log, win::HWND to)
{
    std::vector<std::int64_t> out;
    for (const auto& m : log.Of(WM_ENCODER_TIMECODE, to))
        out.push_back(static_cast<std::int32_t>(m.wParam));
    return out;
}

// Pins the order of the reports that one Record call causes. State texts are left out of that
// order and compared on their own, so where they fall between the others is not fixed here.
TEST_F(FakeEncoderTest, ARecordFromStoppedReportsRateClearedTimesSpaceAndFileInOrder)
{
    OpenQuiet();
    fake.SetParam(ENC_PARAM_MUX_BITRATE, 1411200);
    ASSERT_EQ(encoder.OpenOutput(Path("Rep")), 0);
    // The report caused by OpenOutput must arrive before the log is cleared. Otherwise it could
    // land afterwards and be counted as one of the two disk space reports expected from Record.
    ASSERT_TRUE(reports.WaitFor([&] { return reports.Of(WM_ENCODER_DISK_SPACE).size() == 1; }));
    reports.Clear();
    // One hour, not zero, so the zeros found below are the displays being cleared and not the
    // driver's time.
    fake.SetTimecode(0x01000000);
    ASSERT_EQ(encoder.Record(), 0);
    ASSERT_TRUE(reports.WaitForState("RECORDING"));
    ASSERT_TRUE(reports.WaitFor([&] { return reports.Of(WM_ENCODER_DISK_SPACE).size() == 2; }));
    std::vector<win::UINT> order;
    for (const auto& m : reports.Messages())
        if (m.message != WM_ENCODER_STATE_TEXT)
            order.push_back(m.message);
    // The two time code messages are one for the main display and one for the elapsed display, as
    // the checks by window below show.
    EXPECT_EQ(order, (std::vector<win::UINT>{WM_ENCODER_MUX_RATE, WM_ENCODER_TIMECODE,
                                             WM_ENCODER_TIMECODE, WM_ENCODER_DISK_SPACE,
                                             WM_ENCODER_FILE_NAME, WM_ENCODER_DISK_SPACE}));
    EXPECT_EQ(reports.StateTexts(),
              (std::vector<std::string>{Padded("STARTING"), Padded("RECORDING")}));
    EXPECT_EQ(reports.Of(WM_ENCODER_MUX_RATE)[0].wParam, 1411200u);
    EXPECT_EQ(TimecodeValues(reports, reports.Main()), std::vector<std::int64_t>{0});
    EXPECT_EQ(TimecodeValues(reports, reports.Elapsed()), std::vector<std::int64_t>{0});
    EXPECT_EQ(std::any_cast<std::string>(reports.Of(WM_ENCODER_FILE_NAME)[0].payload),
              Path("Rep.mpg"));
    EXPECT_EQ(reports.Of(WM_ENCODER_DISK_SPACE)[0].lParam, 1);
}

// Counts are in frames at 30 a second. The resume at 00:00:01.00 reports 30 with 0 elapsed;
// 00:00:01.12 is frame 42, 12 past the last report, so it goes out; 00:00:01.16 is 46, only 4
// further, and is held back.
TEST_F(FakeEncoderTest, TimeCodesAreReportedAtMostEveryTenFramesUnlessForced)
{
    OpenQuiet();
    ASSERT_EQ(encoder.OpenOutput(Path("Tc")), 0);
    fake.SetTimecode(0x00000100); // 00:00:01.00
    ASSERT_EQ(encoder.Record(), 0); // both displays cleared
    ASSERT_EQ(encoder.Pause(), 0);
    ASSERT_EQ(encoder.Record(), 0); // resumed: the start is 00:00:01.00
    // Sets the driver's time, then gives the encoder one data-ready call, so each value gets a
    // single chance to be reported.
    const auto step = [&](std::uint32_t packed) {
        fake.SetTimecode(packed);
        host->Run([&] { encoder.OnDriverDataReady(); });
    };
    step(0x00000105); // 5 frames on: not yet
    step(0x0000010C); // 12 frames on
    step(0x00000110); // 4 more: not yet
    step(0x00000080); // backwards, a bad time code (frames 128): nothing
    step(0x00000005); // backwards: waits for a forced report
    // The started notification reports whatever the distance from the last value. Frame 5 goes out
    // although it lies before the start at 30, which makes the elapsed count 5 - 30 = -25.
    host->Run([&] { encoder.OnDriverStateNotify(ENC_TRANSPORT_STARTED); });
    ASSERT_TRUE(reports.WaitFor([&] { return TimecodeValues(reports, reports.Elapsed()).size() == 4; }));
    EXPECT_EQ(TimecodeValues(reports, reports.Main()), (std::vector<std::int64_t>{0, 30, 42, 5}));
    EXPECT_EQ(TimecodeValues(reports, reports.Elapsed()),
              (std::vector<std::int64_t>{0, 0, 12, -25}));
}

TEST_F(FakeEncoderTest, PictureAdjustmentsGoOutInOrderAsLevelsAndColourWords)
{
    OpenQuiet();
    encoder.SetState(ENCSTATE_RECORDING);
    VideoAdjustBlock block;
    // Different values in each slot make a swapped pair visible in the log: green must be built
    // from 11, 12 and 13, and blue from 14, 15 and 16.
    for (int i = 0; i < VideoAdjustBlock::Count; ++i)
        block.value[i] = i + 1;
    block.value[VideoAdjustBlock::RedPedestal] = -1;
    block.value[VideoAdjustBlock::RedGamma] = 300; // only its low 8 bits travel
    fake.Script(ENC_DRV_SET_PARAM, ENC_PARAM_CONTRAST, {-2}); // a refusal does not end the run
    ASSERT_TRUE(win::PostMessage(encoder.GetSafeHwnd(), WM_ENCODER_VIDEO_ADJUST, 0, 0, block));
    // The block read is the last command of the run, so once it is seen the log is complete.
    ASSERT_TRUE(reports.WaitFor([&] { return !fake.Calls(ENC_DRV_GET_PARAM).empty(); }));
    // -1 travels as 0xFF and 300 as 0x2C, which gives 0x2C09FF.
    const std::int32_t red = 0xFF | (9 << 8) | (300 & 0xFF) << 16;
    // Hue (0x37) goes out before saturation (0x36), although its value comes later in the block.
    EXPECT_EQ(fake.Log(),
              (std::vector<std::string>{
                  "SET 0x34=1", "SET 0x35=2", "REPORT -2", "SET 0x37=4", "SET 0x36=3",
                  "SET 0x40=5", "SET 0x41=6", "SET 0x42=7", "SET 0x3D=" + std::to_string(red),
                  "SET 0x3E=" + std::to_string(11 | 12 << 8 | 13 << 16),
                  "SET 0x3F=" + std::to_string(14 | 15 << 8 | 16 << 16), "GET 0x43"}));
}

TEST_F(FakeEncoderTest, AFilterRequestIsAnsweredWithTheValueTheDriverReportsBack)
{
    OpenQuiet();
    // The driver will answer 1 whatever is set, so a reply that merely echoed the requested 2
    // would fail.
    fake.SetReadBack(ENC_PARAM_VERTICAL_FILTER, 1);
    ASSERT_TRUE(win::PostMessage(encoder.GetSafeHwnd(), WM_ENCODER_VERT_FILTER, 2, reports.Main()));
    ASSERT_TRUE(reports.WaitFor([&] { return reports.Of(WM_ENCODER_VERT_FILTER).size() == 1; }));
    EXPECT_EQ(reports.Of(WM_ENCODER_VERT_FILTER)[0].wParam, 1u);
    // With the read failing, the reply falls back to the value that was asked for.
    fake.Always(ENC_DRV_GET_PARAM, ENC_PARAM_HORIZONTAL_FILTER, -3);
    ASSERT_TRUE(win::PostMessage(encoder.GetSafeHwnd(), WM_ENCODER_HORZ_FILTER, 5, reports.Main()));
    ASSERT_TRUE(reports.WaitFor([&] { return reports.Of(WM_ENCODER_HORZ_FILTER).size() == 1; }));
    EXPECT_EQ(reports.Of(WM_ENCODER_HORZ_FILTER)[0].wParam, 5u); // the read was refused
    EXPECT_EQ(static_cast<win::HWND>(reports.Of(WM_ENCODER_HORZ_FILTER)[0].lParam),
              encoder.GetSafeHwnd());
}

// Rows 0, 1 and 2 are pedestal, gain and gamma. A nudge reads the whole block, moves that row by
// one in each colour and writes three words. With row 1, red stays at its limit of 127, green goes
// from 5 to 6 and blue from -3 to -2.
TEST_F(FakeEncoderTest, ColourNudgesMoveOneRowOfAllThreeColoursWithinTheirRange)
{
    OpenQuiet();
    VideoAdjustBlock block;
    block.value[VideoAdjustBlock::RedGain] = 127;
    block.value[VideoAdjustBlock::GreenGain] = 5;
    block.value[VideoAdjustBlock::BlueGain] = -3;
    block.value[VideoAdjustBlock::RedPedestal] = 9;
    block.value[VideoAdjustBlock::BlueGamma] = -128;
    fake.SetVideoAdjust(block);
    EXPECT_EQ(encoder.IncreaseColorRow(1), 0);
    EXPECT_EQ(fake.Log(), (std::vector<std::string>{
                              "GET 0x43", "SET 0x3D=" + std::to_string(PackColorWord(9, 127, 0)),
                              "SET 0x3E=" + std::to_string(PackColorWord(0, 6, 0)),
                              "SET 0x3F=" + std::to_string(PackColorWord(0, -2, -128))}));
    fake.ClearCalls();
    EXPECT_EQ(encoder.DecreaseColorRow(2), 0);
    // The blue gain is -3 again because a nudge starts from the block the driver returns, not from
    // what the last nudge sent. The gamma is already at -128 and stays there.
    EXPECT_EQ(fake.Log().back(), "SET 0x3F=" + std::to_string(PackColorWord(0, -3, -128)));
    fake.ClearCalls();
    // There is no row 3. The log is not cleared after this call, so the comparison below also
    // shows that it sent nothing.
    EXPECT_EQ(encoder.IncreaseColorRow(3), 0);
    // Without a block to start from, the nudge writes no colour at all, yet it still returns 0.
    fake.Always(ENC_DRV_GET_PARAM, ENC_PARAM_VIDEO_ADJUST_BLOCK, -1);
    EXPECT_EQ(encoder.IncreaseColorRow(0), 0);
    EXPECT_EQ(fake.Log(), (std::vector<std::string>{"GET 0x43", "REPORT -1"}));
}

struct FilterNudge {
    const char* name;
    bool increase;
    // 0 is the vertical filter and 1 the horizontal one; 2 stands for a number that matches
    // neither.
    int filter;
    std::int32_t before;
    std::vector<std::string> sent;
};

class FilterNudges : public FakeEncoderTest, public ::testing::WithParamInterface<FilterNudge> {};

// The vertical filter stops at 2 and the horizontal one at 6, with 0 as the horizontal bottom. At
// a limit the value is read but not written back.
TEST_P(FilterNudges, StepWithinTheFiltersRange)
{
    const FilterNudge& c = GetParam();
    OpenQuiet();
    fake.SetParam(ENC_PARAM_VERTICAL_FILTER, c.before);
    fake.SetParam(ENC_PARAM_HORIZONTAL_FILTER, c.before);
    // The result is 1 even at a limit or for an unknown filter, so it does not tell a caller
    // whether anything moved.
    EXPECT_EQ(c.increase ? encoder.IncreaseFilter(c.filter) : encoder.DecreaseFilter(c.filter), 1);
    EXPECT_EQ(fake.Log(), c.sent);
}

INSTANTIATE_TEST_SUITE_P(
    Steps, FilterNudges,
    ::testing::Values(FilterNudge{"VerticalUp", true, 0, 1, {"GET 0x45", "SET 0x45=2"}},
                      FilterNudge{"VerticalAtTop", true, 0, 2, {"GET 0x45"}},
                      FilterNudge{"HorizontalUp", true, 1, 5, {"GET 0x44", "SET 0x44=6"}},
                      FilterNudge{"HorizontalAtTop", true, 1, 6, {"GET 0x44"}},
                      FilterNudge{"HorizontalDown", false, 1, 3, {"GET 0x44", "SET 0x44=2"}},
                      FilterNudge{"HorizontalAtBottom", false, 1, 0, {"GET 0x44"}},
                      FilterNudge{"OtherFilter", true, 2, 0, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FakeEncoderTest, WindowSettersTakeOnlyWindowsAndRequestsSwitchTheOutputs)
{
    // Both calls come before the encoder is opened, one with a handle that is no window and one
    // with zero.
    EXPECT_EQ(encoder.SetStateWnd(0xDEAD), 0);
    EXPECT_EQ(encoder.SetNotifyWnd(0), 0);
    OpenQuiet();
    EXPECT_EQ(encoder.SetStateWnd(0xDEAD), 0);
    encoder.SetState(ENCSTATE_CUED); // still reaches the display registered before
    EXPECT_TRUE(reports.WaitForState("CUED"));

    EXPECT_TRUE(encoder.IsFileOutputEnabled());
    EXPECT_FALSE(encoder.IsPreviewEnabled());
    // Posted before the preview request. Messages posted to one window are taken in order, so once
    // the preview is on, this one has been handled too.
    win::PostMessage(encoder.GetSafeHwnd(), WM_ENCODER_SET_FILE_OUTPUT, 0, reports.Main());
    win::PostMessage(encoder.GetSafeHwnd(), WM_ENCODER_SET_PREVIEW, 8, reports.Main());
    ASSERT_TRUE(reports.WaitFor([&] { return encoder.IsPreviewEnabled(); }));
    EXPECT_FALSE(encoder.IsFileOutputEnabled());
    win::PostMessage(encoder.GetSafeHwnd(), WM_ENCODER_SETUP);
    ASSERT_TRUE(reports.WaitFor([&] { return !fake.Calls(ENC_DRV_BOARD_COMMAND).empty(); }));
    // The setup request's command is the only entry: neither the state change nor the output
    // switches sent the driver anything.
    EXPECT_EQ(fake.Log(), (std::vector<std::string>{"BOARD 0"}));
}

TEST_F(FakeEncoderTest, TheNewOutputStreamDialogReopensTheFilesUnderTheChosenName)
{
    OpenQuiet();
    // Makes the reported name end in .mpv although the dialog returns .mpg: the extension follows
    // the stream type, not the user's choice.
    fake.SetParam(ENC_PARAM_MULTIPLEXER_TYPE, ENC_MUX_VIDEO_ONLY);
    boxes.QueueFile(Path("Chosen.mpg"));
    ASSERT_TRUE(win::PostMessage(encoder.GetSafeHwnd(), WM_ENCODER_NEW_OUTPUT, 0, reports.Main()));
    ASSERT_TRUE(reports.WaitFor([&] { return !reports.Of(WM_ENCODER_FILE_NAME).empty(); }));
    ASSERT_EQ(boxes.Dialogs().size(), 1u);
    EXPECT_EQ(boxes.Dialogs()[0].title, "MPEG Output Save File");
    EXPECT_EQ(std::any_cast<std::string>(reports.Of(WM_ENCODER_FILE_NAME)[0].payload),
              Path("Chosen.mpv"));
    EXPECT_EQ(reports.Of(WM_ENCODER_DISK_SPACE).at(0).lParam, 1);
}

// Arming and showing are separate: ArmWaiting returns 1 when it newly arms, but the waiting text
// appears only if the driver is stopped.
TEST_F(FakeEncoderTest, TheWaitingStateAppearsOnlyOverAStoppedDriver)
{
    OpenQuiet();
    EXPECT_EQ(encoder.ArmWaiting(), 1);
    EXPECT_EQ(encoder.ArmWaiting(), 0); // armed already
    EXPECT_TRUE(reports.WaitForState("WAITING..."));
    EXPECT_TRUE(encoder.IsIdle());
    EXPECT_EQ(encoder.DisarmWaiting(), 1);
    EXPECT_TRUE(reports.WaitForState("STOPPED"));
    fake.SetState(ENC_DRIVER_RECORDING);
    // Returns 1 but does not count as arming, since ArmWaiting still returns 1 after it.
    EXPECT_EQ(encoder.SetWaiting(), 1);
    EXPECT_EQ(encoder.ArmWaiting(), 1);
    EXPECT_TRUE(encoder.IsRunning());
    EXPECT_EQ(reports.LastStateText(), Padded("STOPPED"));
}

// Needs no open driver, because the predicates follow the word given to SetState.
TEST_F(FakeEncoderTest, PredicatesReadTheStateWordAndAFlushCountsAsBusy)
{
    struct Row {
        std::uint16_t state;
        const char* flags; // idle, active, running, can record, busy, busy or initializing, stopped
    };
    // Paused is the one state that is busy and can still record. Waiting is idle and busy at once.
    // Initializing is where the two busy predicates part.
    const Row rows[] = {
        {ENCSTATE_STOPPED, "I..C..S"},     {ENCSTATE_RECORDING, ".AR.BB."},
        {ENCSTATE_PAUSED, ".A.CBB."},      {ENCSTATE_CUEING, "....BB."},
        {ENCSTATE_CUED, "I..C..."},        {ENCSTATE_FLUSHING, "....BB."},
        {ENCSTATE_STARTING, "....BB."},    {ENCSTATE_INITIALIZING, ".....B."},
        {ENCSTATE_PLAYING, ".AR.BB."},     {ENCSTATE_PREVIEW_ONLY, ".AR.BB."},
        {ENCSTATE_TEST_MODE, ".AR.BB."},   {ENCSTATE_ABORTING, "....BB."},
        {ENCSTATE_UNINITIALIZED, "......."}, {ENCSTATE_WAITING, "I...BB."},
    };
    for (const Row& r : rows) {
        encoder.SetState(r.state);
        // The letters must stay in the order of the row strings; both busy predicates print B, so
        // only the position tells them apart.
        const std::string got{encoder.IsIdle() ? 'I' : '.', encoder.IsActive() ? 'A' : '.',
                              encoder.IsRunning() ? 'R' : '.', encoder.CanRecord() ? 'C' : '.',
                              encoder.IsBusy() ? 'B' : '.',
                              encoder.IsBusyOrInitializing() ? 'B' : '.',
                              encoder.IsStopped() ? 'S' : '.'};
        EXPECT_EQ(got, r.flags) << "state " << r.state;
    }
}

} // namespace
