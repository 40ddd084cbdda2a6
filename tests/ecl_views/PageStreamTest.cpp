// The Stream page.

#include "tests/ecl_views/PageFixture.h"

#include "src/ecl_views/PageStreamProfile.h"
#include "src/encoder/EncoderMessages.h"
#include "src/encoder/EncoderRegistrations.h"

#include "platform/win/Window.h"

using namespace pagetest;

namespace {

using P = CPageStreamProfile;

// Fixture for the Stream page tests. Besides the fake encoder it can supply a real window in the
// encoder's place, so that tests can check both the setter calls and the messages the page sends.
class StreamPage : public PageTest<CPageStreamProfile> {
protected:
    void TearDown() override
    {
        // The shared handle is cleared before the window is destroyed, so that it never names a
        // window that is gone.
        g_hEncoderWnd.store(0);
        window.reset();
        PageTest<CPageStreamProfile>::TearDown();
    }
    void UseEncoderWindow()
    {
        // The handler only records the message number. It captures the fixture, so the window must
        // not outlive it; TearDown resets it.
        window = std::make_unique<win::Window>([this](const win::Message& m) -> win::LRESULT {
            messages.push_back(m.message);
            return 0;
        });
        g_hEncoderWnd.store(window->Handle());
    }
    // A variable-rate record whose audio rate can be chosen, because the tests need one rate that
    // the variable list offers and one that it lacks.
    static ECLRECORD Variable(int audio = 192000)
    {
        ECLRECORD r = Clip();
        SetRecordText(r.szVideoBitrateType, "Variable");
        r.nSystemBitrate = 3000000;
        r.nVideoBitrate = 2500000;
        r.nAudioBitrate = audio;
        return r;
    }

    std::unique_ptr<win::Window> window;
    std::vector<win::UINT> messages;
};

TEST_F(StreamPage, BothRateSetsShowTheRecordsRates)
{
    // The constant and the target edits show the same two record fields, whichever rate type is
    // selected.
    Show({Variable()});
    EXPECT_TRUE(Button(P::IDC_VARIABLE)->isChecked());
    EXPECT_EQ(Edit(P::IDC_TARGET_VIDEO)->text(), "2500000");
    EXPECT_EQ(Edit(P::IDC_VIDEO_RATE)->text(), "2500000");
    EXPECT_EQ(Edit(P::IDC_TARGET_SYSTEM)->text(), "3000000");
    EXPECT_EQ(Edit(P::IDC_SYSTEM_RATE)->text(), "3000000");
    EXPECT_EQ(Combo(P::IDC_AUDIO_CONSTANT)->count(), 14);
    EXPECT_EQ(Combo(P::IDC_AUDIO_VARIABLE)->currentText(), "192000");
}

TEST_F(StreamPage, VariableStoresTheTargetRates)
{
    // A variable rate is offered for an MPEG-2 elementary video stream.
    ECLRECORD r0 = Clip();
    SetRecordText(r0.szVideoType, "MPEG 2");
    SetRecordText(r0.szMultiplexer, "A/V Split");
    Show({r0});
    Edit(P::IDC_TARGET_SYSTEM)->setText("4000000");
    Edit(P::IDC_TARGET_VIDEO)->setText("3500000");
    // A decoy in the constant-rate field. Once Variable is chosen, the system rate must come from
    // the target field, 4000000, and not from here.
    Edit(P::IDC_SYSTEM_RATE)->setText("1111111");
    const ECLRECORD before = Row();
    Click(P::IDC_VARIABLE);
    const ECLRECORD r = Row();
    EXPECT_EQ(RecordText(r.szVideoBitrateType), "Variable");
    EXPECT_EQ(r.nSystemBitrate, 4000000);
    EXPECT_EQ(r.nVideoBitrate, 3500000);
    ExpectOneUndoStep(before);
}

TEST_F(StreamPage, ARateTheVariableListLacksNeverTakesAnotherRowsRate)
{
    Show({Variable(192000), Variable(256000)});
    page->LoadRow(1);
    EXPECT_EQ(Combo(P::IDC_AUDIO_CONSTANT)->currentText(), "256000");
    // The variable list has no 256000, so nothing may be selected. A selection left over from row
    // 0 would show 192000 for a row that does not have it.
    EXPECT_EQ(Combo(P::IDC_AUDIO_VARIABLE)->currentIndex(), -1); // not row 0's 192000
    // An edit of another field commits the page. The audio rate must survive this at 256000,
    // although the variable list has no selection to read it from.
    Type(P::IDC_PEAK_VIDEO, "6000000");
    EXPECT_EQ(Row(1).nPeakVideoBitrate, 6000000);
    EXPECT_EQ(Row(1).nAudioBitrate, 256000);
}

TEST_F(StreamPage, SystemReadsProgramForMpeg2)
{
    UseEncoder(); // one that offers MPEG 2
    encoder.muxAnswer = 1360800;
    encoder.videoAnswer = 1150000;
    Show({Clip()});
    EXPECT_EQ(Button(P::IDC_SYSTEM)->text(), "System");
    // Choosing MPEG 2 changes the multiplexer as well. The same radio button stays checked and
    // takes the label "Program", which is also the name stored in the row.
    Click(P::IDC_MPEG2);
    EXPECT_EQ(RecordText(Row().szVideoType), "MPEG 2");
    EXPECT_EQ(RecordText(Row().szMultiplexer), "Program");
    EXPECT_EQ(Button(P::IDC_SYSTEM)->text(), "Program");
    EXPECT_TRUE(Button(P::IDC_SYSTEM)->isChecked());
}

TEST_F(StreamPage, ARateThatIsNoNumberIsRefused)
{
    Show({Clip()});
    // The text is refused as a whole: the table stays unmodified and the edit goes back to the
    // row's 1150000.
    Type(P::IDC_VIDEO_RATE, "fast");
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].text, "Enter an integer.");
    EXPECT_FALSE(table->IsModified());
    EXPECT_EQ(Edit(P::IDC_VIDEO_RATE)->text(), "1150000");
}

TEST_F(StreamPage, EnableRules)
{
    ECLRECORD constant = Clip();
    ECLRECORD append = Clip("APPEND");
    // The rows are a constant-rate clip, a variable-rate clip and an append row, loaded in turn to
    // compare their rules.
    Show({constant, Variable(), append});
    EXPECT_TRUE(Enabled(P::IDC_SYSTEM_RATE));
    EXPECT_FALSE(Enabled(P::IDC_TARGET_SYSTEM));
    EXPECT_FALSE(Enabled(P::IDC_PEAK_VIDEO));
    EXPECT_FALSE(Enabled(P::IDC_MPEG2)); // no encoder: no MPEG 2
    EXPECT_FALSE(Enabled(P::IDC_VARIABLE));
    page->LoadRow(1);
    EXPECT_TRUE(Enabled(P::IDC_TARGET_SYSTEM));
    EXPECT_TRUE(Enabled(P::IDC_TARGET_VIDEO));
    EXPECT_FALSE(Enabled(P::IDC_PEAK_VIDEO)); // a peak only for an elementary video stream
    EXPECT_TRUE(Enabled(P::IDC_AUDIO_VARIABLE));
    EXPECT_FALSE(Enabled(P::IDC_VIDEO_RATE));
    UseEncoder();
    page->RefreshRow();
    EXPECT_TRUE(Enabled(P::IDC_MPEG2));
    // MPEG 2 depends on what the encoder reports, not just on one being attached.
    encoder.capabilities = 0;
    page->RefreshRow();
    EXPECT_FALSE(Enabled(P::IDC_MPEG2));
    page->LoadRow(2);
    // An append row has its stream settings disabled even though an encoder is attached.
    for (int id : {P::IDC_AV_SPLIT, P::IDC_VIDEO_ONLY, P::IDC_SYSTEM_RATE, P::IDC_CONSTANT})
        EXPECT_FALSE(Enabled(id)) << id;
    // Back on row 0, where the system rate was enabled at the start, so it is the encoding flag
    // that disables it now.
    EncodingFlagsScope encoding(true, false);
    page->LoadRow(0);
    EXPECT_FALSE(Enabled(P::IDC_AV_SPLIT));
    EXPECT_FALSE(Enabled(P::IDC_SYSTEM_RATE));
}

TEST_F(StreamPage, ApplyConstantSendsEveryRateAndCues)
{
    Show({Clip()});
    UseEncoder();
    UseEncoderWindow();
    encoder.videoAnswer = 1150000; // the encoder already has the page's video rate
    encoder.muxAnswer = 1360800;
    Choose(P::IDC_AUDIO_CONSTANT, "224000");
    // Drops the calls recorded while the audio rate was chosen, so the list below holds only what
    // ApplyToEncoder sends.
    encoder.calls.clear();
    page->ApplyToEncoder();
    // The types go before the rates. The video rate is sent although the encoder already reports
    // the same value.
    EXPECT_EQ(encoder.Setters(), (std::vector<std::string>{"SetMultiplexerType=0", "SetMpegType=0",
                                                           "SetVideoBitrateType=0", "SetAudioBitrate=224000",
                                                           "SetMuxBitrate=1360800", "SetVideoBitrate=1150000"}));
    EXPECT_EQ(Row().nAudioBitrate, 224000);
    // The window's messages arrive only when the queue is pumped. Exactly one cue is expected for
    // the whole apply.
    Pump();
    EXPECT_EQ(messages, std::vector<win::UINT>{WM_ENCODER_CUE});
}

TEST_F(StreamPage, ApplyVariableSendsTheVariableSet)
{
    ECLRECORD r = Variable();
    r.nPeakVideoBitrate = 6000000;
    r.nMinQuant = 3;
    SetRecordText(r.szMultiplexer, "Transport");
    Show({r});
    UseEncoder();
    page->ApplyToEncoder();
    // Variable is sent as type 2 and uses the target and peak setters in place of SetVideoBitrate.
    // The minimum quantizer goes between the type and the rates. The peak is sent for this
    // Transport record too.
    EXPECT_EQ(encoder.Setters(),
              (std::vector<std::string>{"SetMultiplexerType=5", "SetMpegType=0", "SetVideoBitrateType=2",
                                        "SetMinQuant=3", "SetAudioBitrate=192000", "SetMuxBitrate=3000000",
                                        "SetTargetVideoBitrate=2500000", "SetPeakVideoBitrate=6000000"}));
}

} // namespace
