// The Filters, System and Transport pages.

#include "tests/ecl_views/PageFixture.h"

#include "src/ecl_views/PageFilters.h"
#include "src/ecl_views/PageSystemLayer.h"
#include "src/ecl_views/PageTransport.h"
#include "src/encoder/EncoderMessages.h"

#include "platform/win/Window.h"

#include <algorithm>

using namespace pagetest;

namespace {

// Every value the fake encoder received for one setter.
std::vector<int> Sent(const RecordingEncoder& encoder, const std::string& setter)
{
    std::vector<int> values;
    // The search for setter plus "=" at position 0 is a prefix test. With the "=" included, a
    // setter whose name merely begins the same way is not taken: "SetCopyrightAudio" does not pick
    // up "SetCopyrightAudio2=1". The substring starts one past the name, so "SetVerticalFilter=2"
    // yields 2.
    for (const std::string& call : encoder.calls)
        if (call.rfind(setter + "=", 0) == 0)
            values.push_back(std::stoi(call.substr(setter.size() + 1)));
    // The values stay in call order, so back() is the last one sent. The result is empty when the
    // setter was not called, and back() then has no element to return.
    return values;
}

class FiltersPage : public PageTest<CPageFilters> {};

TEST_F(FiltersPage, ShowingARowSendsItsFiltersAlsoWhileEncoding)
{
    ECLRECORD r = Clip();
    r.nHorFilter = 4;
    r.nVertFilter = 1;
    // Registered before Show, because the sends under test happen while the row is being loaded.
    // The flags scope below is also opened first and lasts to the end of the test, so the load
    // runs under it.
    UseEncoder();
    EncodingFlagsScope encoding(true, false);
    Show({r});
    EXPECT_EQ(Sent(encoder, "SetHorizontalFilter").back(), 4);
    EXPECT_EQ(Sent(encoder, "SetVerticalFilter").back(), 1);
    EXPECT_EQ(Edit(CPageFilters::IDC_HORZ_FILTER)->text(), "4");
}

// Tries four ways for a bad value to get through: from the record, from a committed edit, from a
// spin step on top of unsaved text, and from the apply. Every recorded value is checked, not just
// the last, so a bad value that is corrected a moment later still fails.
TEST_F(FiltersPage, NoFilterOutsideItsRangeReachesTheEncoder)
{
    ECLRECORD r = Clip();
    r.nHorFilter = 9; // as a file may hold it
    r.nVertFilter = -1;
    UseEncoder();
    Show({r});
    Type(CPageFilters::IDC_HORZ_FILTER, "12");
    Type(CPageFilters::IDC_VERT_FILTER, "7");
    // Set without a commit, so the spin step starts from an edit that already holds a number above
    // the top of 2.
    Edit(CPageFilters::IDC_VERT_FILTER)->setText("5");
    Spin(CPageFilters::IDC_VERT_SPIN)->Step(1);
    page->ApplyToEncoder();
    const std::vector<int> horizontal = Sent(encoder, "SetHorizontalFilter");
    const std::vector<int> vertical = Sent(encoder, "SetVerticalFilter");
    // Without these two checks a page that sent nothing would pass, since the loops below would
    // have nothing to look at.
    ASSERT_FALSE(horizontal.empty());
    ASSERT_FALSE(vertical.empty());
    for (int h : horizontal)
        EXPECT_TRUE(h >= 0 && h <= 6) << h;
    for (int v : vertical)
        EXPECT_TRUE(v >= 0 && v <= 2) << v;
}

TEST_F(FiltersPage, SpinStepSendsTheNewValueAndTheEditFollows)
{
    ECLRECORD r = Clip();
    r.nVertFilter = 1;
    Show({r});
    // Registered only after Show, so the sends made by loading the row are not recorded and the
    // list below can be compared exactly: one step from 1 to 2, one call.
    UseEncoder();
    Spin(CPageFilters::IDC_VERT_SPIN)->Step(1);
    EXPECT_EQ(encoder.Setters(), std::vector<std::string>{"SetVerticalFilter=2"});
    EXPECT_EQ(Edit(CPageFilters::IDC_VERT_FILTER)->text(), "2");
    // The value must stay at 2. Whether this step sends 2 again is left open, as the check looks
    // only at the last value recorded.
    Spin(CPageFilters::IDC_VERT_SPIN)->Step(1); // at the top
    EXPECT_EQ(Sent(encoder, "SetVerticalFilter").back(), 2);
    EXPECT_EQ(Edit(CPageFilters::IDC_VERT_FILTER)->text(), "2");
}

TEST_F(FiltersPage, EnableRulesAndShownOnlyControls)
{
    struct Case {
        const char* name;
        const char* type;
        const char* format;
        bool encoding;
        bool detelecine;
    };
    // The first two rows have detelecine enabled. Each later row differs from the first in one
    // respect (PAL, MPEG 2, the name "append", encoding in progress), and that alone must disable
    // it.
    const Case cases[] = {
        {"Clip1", "MPEG 1", "NTSC", false, true},     {"Clip1", "MPEG 1", "NTSC-Film", false, true},
        {"Clip1", "MPEG 1", "PAL", false, false},     {"Clip1", "MPEG 2", "NTSC", false, false},
        {"append", "MPEG 1", "NTSC", false, false},   {"Clip1", "MPEG 1", "NTSC", true, false},
    };
    std::vector<ECLRECORD> rows;
    for (const Case& c : cases) {
        ECLRECORD r = Clip(c.name);
        SetRecordText(r.szVideoType, c.type);
        SetRecordText(r.szVideoFormat, c.format);
        r.nAutoFadeDetection = 1;
        r.nExtFilterDelayComp = 12;
        rows.push_back(r);
    }
    Show(rows);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // Opened before LoadRow, so the page works out its enabled controls under this case's
        // flag, and closed at the end of the pass, so the next case starts fresh.
        EncodingFlagsScope flags(cases[i].encoding, false);
        page->LoadRow(static_cast<int>(i));
        EXPECT_EQ(Enabled(CPageFilters::IDC_DETELECINE), cases[i].detelecine) << i;
        // These four stay disabled in every case, including the two that enable detelecine.
        for (int id : {CPageFilters::IDC_ALT_DCT, CPageFilters::IDC_CONCEALMENT, CPageFilters::IDC_FADE_DETECT,
                       CPageFilters::IDC_EXT_DELAY})
            EXPECT_FALSE(Enabled(id)) << id;
    }
    // Disabled controls still show what the record holds. All rows carry the same two values, so
    // the last row loaded can answer for them.
    EXPECT_TRUE(Button(CPageFilters::IDC_FADE_DETECT)->isChecked());
    EXPECT_EQ(Edit(CPageFilters::IDC_EXT_DELAY)->text(), "12");
}

TEST_F(FiltersPage, EditCommitsOneUndoStepAndApplySendsInOrder)
{
    ECLRECORD r = Clip();
    r.nAutoFadeDetection = 1;
    r.nExtFilterDelayComp = 12;
    Show({r});
    // Taken before the click, because ExpectOneUndoStep compares the whole record byte for byte
    // after one Undo.
    const ECLRECORD before = Row();
    Click(CPageFilters::IDC_SCENE_DETECT);
    EXPECT_EQ(Row().nAutoSceneDetection, 1);
    ExpectOneUndoStep(before);

    UseEncoder();
    // Only the text changes, with no commit notification, so the 3 can reach the row below only
    // through ApplyToEncoder.
    Edit(CPageFilters::IDC_HORZ_FILTER)->setText("3");
    page->ApplyToEncoder();
    EXPECT_EQ(Row().nHorFilter, 3);
    // The page still shows the undone click, so the apply stores it again. The store reloads the page,
    // which sends the filters first; the apply's own sequence follows.
    std::vector<std::string> calls = encoder.Setters();
    // Guards the end() - 7 below, which would point before the start of a shorter list. Cutting to
    // the last seven leaves just the apply's own sequence.
    ASSERT_GE(calls.size(), 7u);
    calls.erase(calls.begin(), calls.end() - 7);
    EXPECT_EQ(calls, (std::vector<std::string>{"SetHorizontalFilter=3", "SetVerticalFilter=0", "SetAlternateDctTable=5",
                                               "SetAutoSceneDetection=1", "SetDetelecine=0",
                                               "SetAutoFadeDetection=1", "SetExternalFilterDelay=12"}));
}

TEST_F(FiltersPage, TheEncoderWindowsFilterAnswersShowOnThePage)
{
    Show({Clip()});
    // The edits are read straight after the messages with no event processing in between, so the
    // page has to update them while it handles each message.
    win::SendMessage(page->Handle(), WM_ENCODER_HORZ_FILTER, 5);
    win::SendMessage(page->Handle(), WM_ENCODER_VERT_FILTER, 2);
    EXPECT_EQ(Edit(CPageFilters::IDC_HORZ_FILTER)->text(), "5");
    EXPECT_EQ(Edit(CPageFilters::IDC_VERT_FILTER)->text(), "2");
}

class TransportPage : public PageTest<CPageTransport> {
protected:
    // A clip whose multiplexer is "Transport", the setting under which this page enables its PID
    // and padding controls.
    static ECLRECORD TransportClip()
    {
        ECLRECORD r = Clip();
        SetRecordText(r.szMultiplexer, "Transport");
        return r;
    }
};

TEST_F(TransportPage, PidTextIsReadBoundedAndShownInHex)
{
    Show({TransportClip()});
    EXPECT_EQ(Edit(CPageTransport::IDC_VIDEO_PID)->text(), "0x1b");
    const struct {
        const char* typed;
        const char* shown;
        int stored;
    } cases[] = {
        {"100", "0x64", 100},  {"0x1ff", "0x1ff", 511}, {"9000", "0x1ffe", 8190}, {"3", "0x10", 16},
        {"0x", "0x10", 16},    {"zz", "0x10", 16},      {"0xfffffffff", "0x1ffe", 8190},
    };
    for (const auto& c : cases) {
        Type(CPageTransport::IDC_AUDIO_PID, c.typed);
        EXPECT_EQ(Row().nPidAudio, c.stored) << c.typed;
        EXPECT_EQ(Edit(CPageTransport::IDC_AUDIO_PID)->text(), c.shown) << c.typed;
    }
}

TEST_F(TransportPage, SpinStepsStopAtTheRangeEnds)
{
    ECLRECORD r = TransportClip();
    // Each PID starts one step from its end: 17 goes to 16 and 8189 to 8190 on the first pass, and
    // the other two passes must leave them there.
    r.nPidProgram = 17;
    r.nPidVideo = 8189;
    Show({r});
    for (int i = 0; i < 3; ++i) {
        Spin(CPageTransport::IDC_PROGRAM_SPIN)->Step(-1);
        Spin(CPageTransport::IDC_VIDEO_SPIN)->Step(1);
    }
    EXPECT_EQ(Edit(CPageTransport::IDC_PROGRAM_PID)->text(), "0x10");
    EXPECT_EQ(Edit(CPageTransport::IDC_VIDEO_PID)->text(), "0x1ffe");
}

TEST_F(TransportPage, ApplySendsWhatThePageShowsWithoutStoring)
{
    Show({TransportClip()});
    UseEncoder();
    // None of these edits is committed, so the values sent can come only from the page. They are
    // bounded first: 9000 becomes 8190 and a bare "0x" becomes 16.
    Edit(CPageTransport::IDC_VIDEO_PID)->setText("9000");
    Edit(CPageTransport::IDC_PROGRAM_PID)->setText("0x");
    Edit(CPageTransport::IDC_AUDIO_PID)->setText("0x40");
    Edit(CPageTransport::IDC_PADDING)->setText("6");
    page->ApplyToEncoder();
    EXPECT_EQ(encoder.Setters(), (std::vector<std::string>{"SetAudioPid=64", "SetVideoPid=8190", "SetProgramPid=16",
                                                           "SetPaddingPackets=6"}));
    // The apply writes the bounded values back into the edits, yet the row keeps its 27. Show
    // cleared the modified flag, so a store during the apply would show up in the last check.
    EXPECT_EQ(Edit(CPageTransport::IDC_VIDEO_PID)->text(), "0x1ffe");
    EXPECT_EQ(Edit(CPageTransport::IDC_PROGRAM_PID)->text(), "0x10");
    EXPECT_EQ(Row().nPidVideo, 27);
    EXPECT_FALSE(table->IsModified());
}

TEST_F(TransportPage, EnabledOnlyForATransportStreamAndPatPmtNever)
{
    Show({TransportClip(), Clip("Clip2")});
    for (int id : {CPageTransport::IDC_AUDIO_PID, CPageTransport::IDC_AUDIO_SPIN, CPageTransport::IDC_VIDEO_PID,
                   CPageTransport::IDC_VIDEO_SPIN, CPageTransport::IDC_PROGRAM_PID, CPageTransport::IDC_PROGRAM_SPIN,
                   CPageTransport::IDC_PADDING})
        EXPECT_TRUE(Enabled(id)) << id;
    EXPECT_FALSE(Enabled(CPageTransport::IDC_PAT_PMT));
    // The second clip keeps the default multiplexer, so the same controls must now be disabled.
    page->LoadRow(1);
    for (int id : {CPageTransport::IDC_AUDIO_PID, CPageTransport::IDC_AUDIO_SPIN, CPageTransport::IDC_PADDING,
                   CPageTransport::IDC_PAT_PMT})
        EXPECT_FALSE(Enabled(id)) << id;
}

class SystemPage : public PageTest<CPageSystemLayer> {};

TEST_F(SystemPage, LoadStoreAndShownOnlyFlags)
{
    ECLRECORD r = Clip();
    r.nScrStart = 1234;
    r.nPesHeaders = 0;
    r.nPcrTimingEvenOnly = 1;
    SetRecordText(r.szSystemPacketType, "Variable");
    Show({r});
    EXPECT_EQ(Edit(CPageSystemLayer::IDC_SCR_START)->text(), "1234");
    EXPECT_TRUE(Button(CPageSystemLayer::IDC_VARIABLE)->isChecked());
    EXPECT_TRUE(Button(CPageSystemLayer::IDC_PCR_EVEN)->isChecked());
    for (int id : {CPageSystemLayer::IDC_PES_HEADERS, CPageSystemLayer::IDC_PES_PICTURE,
                   CPageSystemLayer::IDC_PES_SEQUENCE, CPageSystemLayer::IDC_PTS_DTS, CPageSystemLayer::IDC_PCR_EVEN,
                   CPageSystemLayer::IDC_COPYRIGHT_VIDEO})
        EXPECT_FALSE(Enabled(id)) << id;

    // A shown-only flag changed behind the rules is not stored; the edited value is.
    Button(CPageSystemLayer::IDC_PES_HEADERS)->setChecked(true);
    // Taken after the check mark is set but before the edit, as the record one Undo must restore.
    // setChecked emits no clicked signal, unlike the click() that the fixture's Click uses.
    const ECLRECORD before = Row();
    Type(CPageSystemLayer::IDC_SCR_START, "99");
    EXPECT_EQ(Row().nScrStart, 99);
    EXPECT_EQ(Row().nPesHeaders, 0);
    ExpectOneUndoStep(before);
}

TEST_F(SystemPage, AnEditThatIsNoNumberIsRefusedAndNothingStored)
{
    Show({Clip()});
    // Unlike the base page's integer edits, which read "12abc" as 12, this one refuses the text:
    // one message, no change to the table, and the record's value back in the edit.
    Type(CPageSystemLayer::IDC_VBV_SIZE, "12k");
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].text, "Enter an integer.");
    EXPECT_FALSE(table->IsModified());
    EXPECT_EQ(Edit(CPageSystemLayer::IDC_VBV_SIZE)->text(), "327680");
}

TEST_F(SystemPage, PackTypeRules)
{
    ECLRECORD fixed = Clip();
    SetRecordText(fixed.szSystemPacketType, "Fixed");
    ECLRECORD transport = Clip("Clip2");
    SetRecordText(transport.szMultiplexer, "Transport");
    Show({fixed, transport});
    EXPECT_TRUE(Enabled(CPageSystemLayer::IDC_PACKET_SIZE));
    EXPECT_FALSE(Enabled(CPageSystemLayer::IDC_PACKS_PER_SECOND));
    // The click both stores the new type in row 0 and swaps the two enabled edits at once, without
    // the row being loaded again.
    Click(CPageSystemLayer::IDC_VARIABLE);
    EXPECT_EQ(RecordText(Row().szSystemPacketType), "Variable");
    EXPECT_FALSE(Enabled(CPageSystemLayer::IDC_PACKET_SIZE));
    EXPECT_TRUE(Enabled(CPageSystemLayer::IDC_PACKS_PER_SECOND));
    page->LoadRow(1);
    for (int id : {CPageSystemLayer::IDC_HEADER_INTERVAL, CPageSystemLayer::IDC_HEADER_SPIN, CPageSystemLayer::IDC_CSPS,
                   CPageSystemLayer::IDC_FIXED, CPageSystemLayer::IDC_AUDIO_LOCK})
        EXPECT_FALSE(Enabled(id)) << id;
    EXPECT_TRUE(Enabled(CPageSystemLayer::IDC_SCR_START));
}

TEST_F(SystemPage, ApplySendsTheLayerInOrderWithoutStoring)
{
    ECLRECORD r = Clip();
    // Two packets of 2048 make the pack size of 4096 expected below, a value the record does not
    // hold itself.
    r.nPacketsPerPack = 2;
    r.nPacketSize = 2048;
    r.nCopyrightAudio = 1;
    Show({r});
    UseEncoder();
    // Left uncommitted: the 5 must be sent, while the stored delay stays 0.
    Edit(CPageSystemLayer::IDC_VIDEO_DELAY)->setText("5");
    page->ApplyToEncoder();
    EXPECT_EQ(encoder.Setters(),
              (std::vector<std::string>{
                  "SetSystemPackType=0", "SetPacketSize=2048", "SetPackSize=4096", "SetPacksPerSecond=2",
                  "SetVideoPacketSize=2048", "SetAudioPacketSize=2048", "SetVideoDelay=5", "SetScrStart=0",
                  "SetSystemHeaderInterval=0", "SetVideoLock=1", "SetAudioLock=1", "SetCsps=0", "SetOriginal=0",
                  "SetCopyrightAudio=1", "SetVbvSize=327680", "SetVbvInitial=327680", "SetPesHeaders=0",
                  "SetPesEveryPicture=1", "SetPesEverySequence=1", "SetPesPtsDts=1", "SetPcrTimingEvenOnly=1",
                  "SetCopyrightAudio2=1", "SetCopyrightVideo=0", "SetUseDropFrameTimecode=0"}));
    EXPECT_EQ(Row().nVideoDelay, 0);
}

} // namespace
