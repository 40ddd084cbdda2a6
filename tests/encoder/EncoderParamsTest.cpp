// The parameter accessors: which driver parameter each reaches, with what value, in which states.

#include "FakeEncoderFixture.h"

namespace {

// The rules name sets of states, not a direction: GetMpegType is a getter, yet it follows
// SetStates. Allows turns a rule and a state into the expected answer.
enum Rule { SetStates, GetStates, AnyState };

// One row of the table: an accessor call with its argument bound in, what the driver must see, and
// when. The call is a std::function so that setters, getters and the block read can share one
// table and one test body.
struct Accessor {
    const char* name;
    std::function<win::HRESULT(CEncoder&)> call;
    // The whole driver log expected when the state allows the call, in order. It is a list because
    // some setters send two commands: SetMuxBitrate sends 0x16=0 before the rate itself, and
    // SetVideoBitrate sends 0x16=1 first.
    std::vector<std::string> sent;
    Rule rule;
};

// Gives the getters somewhere to write. It sits at namespace scope because the lambdas capture
// nothing. Its value is not checked; the rows look at the return code and the log.
std::int32_t g_answer;

// The variable tail becomes the braced list of expected commands, so a row may name one or
// several. The value is pasted into the lambda body, so it needs no capture as long as it is a
// constant.
#define SETTER(fn, value, rule, ...) \
    Accessor{#fn, [](CEncoder& e) { return e.fn(value); }, {__VA_ARGS__}, rule}
// Takes a single expected command, and fits only accessors whose output is the 32-bit g_answer.
#define GETTER(fn, rule, sent) \
    Accessor{#fn, [](CEncoder& e) { return e.fn(&g_answer); }, {sent}, rule}

// The log shows values in decimal, so the PID 0x42 appears as 66. Where the sent number differs
// from the argument, the accessor translates: audio gains are multiplied by 18 (5 gives 90, -2
// gives -36), aspect ratio 0 is sent as 1 and 2 as 0, and detelecine 2 is sent as 0. SetDetelecine
// and SetVideoFormat reach the same parameter, 0x20.
const Accessor kAccessors[] = {
    SETTER(SetAudioLock, 1, SetStates, "SET 0x3=1"),
    SETTER(SetVideoLock, 1, SetStates, "SET 0x4=1"),
    SETTER(SetPackSize, 2324, SetStates, "SET 0x6=2324"),
    SETTER(SetCsps, 1, SetStates, "SET 0x7=1"),
    SETTER(SetMultiplexerType, 5, SetStates, "SET 0xC=5"),
    GETTER(GetMultiplexerType, AnyState, "GET 0xC"),
    SETTER(SetSystemPackType, 1, SetStates, "SET 0x11=1"),
    SETTER(SetPacksPerSecond, 75, SetStates, "SET 0x12=75"),
    SETTER(SetSystemHeaderInterval, 3, SetStates, "SET 0x13=3"),
    SETTER(SetScrStart, 9, SetStates, "SET 0x14=9"),
    SETTER(SetMuxBitrate, 1411200, SetStates, "SET 0x16=0", "SET 0x15=1411200"),
    GETTER(GetMuxBitrate, AnyState, "GET 0x15"),
    SETTER(SetAudioPacketSize, 2279, SetStates, "SET 0x17=2279"),
    SETTER(SetVideoPacketSize, 2279, SetStates, "SET 0x18=2279"),
    SETTER(SetAudioSampleRate, 48000, AnyState, "SET 0x1B=48000"),
    SETTER(SetAudioBitrate, 224000, AnyState, "SET 0x1C=224000"),
    SETTER(SetAudioMode, 3, AnyState, "SET 0x1E=3"),
    SETTER(SetVideoFormat, 2, SetStates, "SET 0x20=2"),
    SETTER(SetDetelecine, 1, SetStates, "SET 0x20=1"),
    SETTER(SetDetelecine, 2, SetStates, "SET 0x20=0"),
    GETTER(GetVideoFormat, AnyState, "GET 0x20"),
    SETTER(SetWindowVerticalOffset, 8, SetStates, "SET 0x21=8"),
    SETTER(SetWindowHorizontalOffset, 16, SetStates, "SET 0x22=16"),
    SETTER(SetVideoBitrate, 1150000, SetStates, "SET 0x16=1", "SET 0x24=1150000"),
    SETTER(SetTargetVideoBitrate, 900000, SetStates, "SET 0x16=1", "SET 0x24=900000"),
    GETTER(GetVideoBitrate, AnyState, "GET 0x24"),
    SETTER(SetVbvSize, 40, SetStates, "SET 0x25=40"),
    SETTER(SetVbvInitial, 30, SetStates, "SET 0x26=30"),
    SETTER(SetWindowHorizontalSize, 704, SetStates, "SET 0x29=704"),
    SETTER(SetWindowVerticalSize, 480, SetStates, "SET 0x2A=480"),
    SETTER(SetGopSize, 15, SetStates, "SET 0x2D=15"),
    SETTER(SetIFrameDistance, 15, SetStates, "SET 0x2E=15"),
    SETTER(SetReferenceDistance, 3, SetStates, "SET 0x2F=3"),
    SETTER(SetSequenceHeaderInterval, 2, SetStates, "SET 0x30=2"),
    SETTER(SetInputSource, 4, AnyState, "SET 0x33=4"),
    SETTER(SetBrightness, -4, AnyState, "SET 0x34=-4"),
    SETTER(SetContrast, 5, AnyState, "SET 0x35=5"),
    SETTER(SetSaturation, 6, AnyState, "SET 0x36=6"),
    SETTER(SetHue, 7, AnyState, "SET 0x37=7"),
    GETTER(GetCapabilities, GetStates, "GET 0x3B"),
    SETTER(SetRedAdjust, 0x010203, AnyState, "SET 0x3D=66051"),
    SETTER(SetGreenAdjust, 1, AnyState, "SET 0x3E=1"),
    SETTER(SetBlueAdjust, 2, AnyState, "SET 0x3F=2"),
    SETTER(SetYLevel, 3, AnyState, "SET 0x40=3"),
    SETTER(SetULevel, 4, AnyState, "SET 0x41=4"),
    SETTER(SetVLevel, 5, AnyState, "SET 0x42=5"),
    Accessor{"GetVideoAdjustBlock",
             [](CEncoder& e) {
                 // Written out by hand because this getter fills a VideoAdjustBlock, which
                 // g_answer cannot hold.
                 VideoAdjustBlock b;
                 return e.GetVideoAdjustBlock(&b);
             },
             {"GET 0x43"}, GetStates},
    SETTER(SetHorizontalFilter, 6, AnyState, "SET 0x44=6"),
    GETTER(GetHorizontalFilter, AnyState, "GET 0x44"),
    SETTER(SetVerticalFilter, 2, AnyState, "SET 0x45=2"),
    GETTER(GetVerticalFilter, AnyState, "GET 0x45"),
    SETTER(SetAudioAttenuation, 2, SetStates, "SET 0x14C=2"),
    SETTER(SetAudioGainLeft, 5, SetStates, "SET 0x14D=90"),
    SETTER(SetAudioPid, 0x42, SetStates, "SET 0x14E=66"),
    GETTER(GetAudioPid, GetStates, "GET 0x14E"),
    SETTER(SetAudioGainRight, -2, SetStates, "SET 0x14F=-36"),
    SETTER(SetCopyrightAudio, 1, SetStates, "SET 0x150=1"),
    SETTER(SetPaddingPackets, 4, SetStates, "SET 0x151=4"),
    SETTER(SetOriginal, 1, SetStates, "SET 0x152=1"),
    SETTER(SetPacketSize, 2324, SetStates, "SET 0x153=2324"),
    SETTER(SetProgramPid, 0x30, SetStates, "SET 0x154=48"),
    SETTER(SetUseDropFrameTimecode, 1, SetStates, "SET 0x155=1"),
    SETTER(SetAllGopsClosed, 1, SetStates, "SET 0x157=1"),
    SETTER(SetAutoSceneDetection, 1, SetStates, "SET 0x158=1"),
    SETTER(SetAltNonIntraQuantizerMatrix, 1, SetStates, "SET 0x159=1"),
    SETTER(SetSyncStabilizer, 1, SetStates, "SET 0x15A=1"),
    SETTER(SetVideoAspectRatio, 0, SetStates, "SET 0x15B=1"),
    SETTER(SetVideoAspectRatio, 2, SetStates, "SET 0x15B=0"),
    SETTER(SetAutoColorDetection, 1, SetStates, "SET 0x15C=1"),
    SETTER(SetRemoveSetupPedestal, 1, SetStates, "SET 0x15D=1"),
    SETTER(SetAnalogComponentType, 1, SetStates, "SET 0x15E=1"),
    SETTER(SetVideoDelay, 3, SetStates, "SET 0x15F=3"),
    SETTER(SetVideoPid, 0x41, SetStates, "SET 0x160=65"),
    GETTER(GetVideoPid, GetStates, "GET 0x160"),
    SETTER(SetMpegType, 1, SetStates, "SET 0x161=1"),
    GETTER(GetMpegType, SetStates, "GET 0x161"),
    SETTER(SetVideoBitrateType, 2, SetStates, "SET 0x162=2"),
    SETTER(SetForceIFrame, 1, SetStates, "SET 0x165=1"),
    SETTER(SetForceSequenceHeader, 1, SetStates, "SET 0x166=1"),
    SETTER(SetAutoFadeDetection, 1, SetStates, "SET 0x168=1"),
    SETTER(SetExternalFilterDelay, 2, SetStates, "SET 0x169=2"),
    SETTER(SetPcrTimingEvenOnly, 1, SetStates, "SET 0x170=1"),
    SETTER(SetPesHeaders, 1, SetStates, "SET 0x171=1"),
    SETTER(SetPesEveryPicture, 1, SetStates, "SET 0x172=1"),
    SETTER(SetPesEverySequence, 1, SetStates, "SET 0x173=1"),
    SETTER(SetPesPtsDts, 1, SetStates, "SET 0x174=1"),
    SETTER(SetCopyrightAudio2, 1, SetStates, "SET 0x176=1"),
    SETTER(SetCopyrightVideo, 1, SetStates, "SET 0x177=1"),
    SETTER(SetAlternateDctTable, 1, SetStates, "SET 0x178=1"),
    SETTER(SetMpeg2HorizontalResolution, 720, SetStates, "SET 0x179=720"),
    SETTER(SetPeakVideoBitrate, 8000000, SetStates, "SET 0x17B=8000000"),
    SETTER(SetMinQuant, 4, SetStates, "SET 0x17C=4"),
};

#undef SETTER
#undef GETTER

// States the expected gate separately from the encoder, so a change to the encoder's own checks
// makes the rows fail until this function is changed too.
bool Allows(Rule rule, std::uint16_t state)
{
    const bool set = state == ENCSTATE_STOPPED || state == ENCSTATE_CUED || state == ENCSTATE_WAITING;
    switch (rule) {
    case SetStates:
        return set;
    case GetStates:
        // Reads are let through wherever sets are, and also while recording or paused.
        // Preview-only and test mode stay shut for both rules.
        return set || state == ENCSTATE_RECORDING || state == ENCSTATE_PAUSED;
    default:
        return true;
    }
}

class Accessors : public FakeEncoderTest, public ::testing::WithParamInterface<Accessor> {};

// Runs one accessor through seven states with the same open encoder. In preview-only and test mode
// just the AnyState rows may reach the driver; SetGopSize, for example, passes in stopped, cued
// and waiting and is refused in the other four.
TEST_P(Accessors, ReachTheirParameterOnlyInTheStatesThatAllowIt)
{
    const Accessor& a = GetParam();
    OpenQuiet();
    for (const std::uint16_t state :
         {ENCSTATE_STOPPED, ENCSTATE_RECORDING, ENCSTATE_PAUSED, ENCSTATE_CUED,
          ENCSTATE_PREVIEW_ONLY, ENCSTATE_TEST_MODE, ENCSTATE_WAITING}) {
        SCOPED_TRACE(state);
        // Cleared before SetState, not after it, so the exact comparison below also demands that
        // changing the state sends the driver nothing.
        fake.ClearCalls();
        encoder.SetState(state);
        const bool allowed = Allows(a.rule, state);
        EXPECT_EQ(a.call(encoder), allowed ? 0 : win::E_UNEXPECTED);
        // A refusal by state must leave the log empty: no first command of a pair, and no error
        // report either.
        EXPECT_EQ(fake.Log(), allowed ? a.sent : std::vector<std::string>{});
    }
}

INSTANTIATE_TEST_SUITE_P(All, Accessors, ::testing::ValuesIn(kAccessors),
                         [](const auto& info) {
                             // The index keeps the names unique, which the test framework
                             // requires: SetDetelecine and SetVideoAspectRatio each appear twice
                             // in the table.
                             return std::string(info.param.name) + "_" +
                                    std::to_string(info.index);
                         });

// Here the state allows the call and the driver itself says no. The driver's code comes back as
// the return value and is logged once as a REPORT, while the error event and the encoding flag
// stay as they were.
TEST_F(FakeEncoderTest, ARefusedParameterIsReportedToTheDriverOnly)
{
    OpenQuiet();
    SetEncodingActive();
    fake.Script(ENC_DRV_SET_PARAM, ENC_PARAM_GOP_SIZE, {-4});
    EXPECT_EQ(encoder.SetGopSize(15), -4);
    // Only the second command of the pair is refused. 0x16=1 has already gone out by then, and the
    // log shows nothing that takes it back.
    fake.Script(ENC_DRV_SET_PARAM, ENC_PARAM_VIDEO_BITRATE, {-6});
    EXPECT_EQ(encoder.SetVideoBitrate(1150000), -6);
    EXPECT_EQ(fake.Log(), (std::vector<std::string>{"SET 0x2D=15", "REPORT -4", "SET 0x16=1",
                                                    "SET 0x24=1150000", "REPORT -6"}));
    EXPECT_FALSE(win::IsEventSet(errorEvent));
    EXPECT_TRUE(IsEncodingActive());
}

// Setting a PID in a forbidden state returns E_UNEXPECTED but still stores the value in the
// encoder.
TEST_F(FakeEncoderTest, ThePidsKeepTheirCopyWhenTheStateRefusesTheDriver)
{
    OpenQuiet();
    encoder.SetState(ENCSTATE_TEST_MODE);
    EXPECT_EQ(encoder.SetAudioPid(0x42), win::E_UNEXPECTED);
    EXPECT_EQ(encoder.SetVideoPid(0x41), win::E_UNEXPECTED);
    std::int32_t audio = 0, video = 0;
    EXPECT_EQ(encoder.GetAudioPid(&audio), win::E_UNEXPECTED);
    EXPECT_EQ(encoder.GetVideoPid(&video), win::E_UNEXPECTED);
    // The refused get has written the stored copy to its output, so an E_UNEXPECTED from these
    // getters does not mean that the variable was left untouched.
    EXPECT_EQ(audio, 0x42);
    EXPECT_EQ(video, 0x41);
    EXPECT_TRUE(fake.Log().empty());
    // Where the get is allowed the driver's answer replaces the copy.
    encoder.SetState(ENCSTATE_RECORDING);
    // Differs from the stored 0x42, so the result below shows which of the two sources was used.
    fake.SetParam(ENC_PARAM_AUDIO_PID, 0x55);
    EXPECT_EQ(encoder.GetAudioPid(&audio), 0);
    EXPECT_EQ(audio, 0x55);
}

} // namespace
