/*
 * Runs a settings record's ApplyToEncoder against an encoder double that logs its calls as
 * "Name=value" text, and compares that log with the expected calls. The fixture fills a default
 * record with telltale values and replaces the settle wait with a recorder, so a test sees both
 * the setters and the pause asked for without sleeping. Each test then changes a few record fields
 * or encoder answers and checks which calls appear, vanish or end the sequence. The return value
 * is 1 when the sequence reaches its end and 0 for a refused cue or a null encoder.
 */
#include "ParamFakes.h"

#include "src/params/ApplyToEncoder.h"
#include "src/params/EclDataType.h"

#include <gtest/gtest.h>

namespace {

// Global because the replacement wait is a free function with no fixture to write to. It outlives
// a test, so SetUp empties it.
std::vector<std::uint32_t> g_waits;

// Returns at once: a test learns the length of the pause without spending it.
void RecordWait(std::uint32_t milliseconds)
{
    g_waits.push_back(milliseconds);
}

class ApplyToEncoderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_waits.clear();
        // The hook is shared by the whole process, so the one it replaces is kept for TearDown to
        // put back; otherwise later tests would go on using the recorder.
        m_previousWait = SetCueSettleWait(&RecordWait);
        record = DefaultRecord();
        // Distinct values, so that a swapped pair of setters shows.
        record.nAudioGainLeft = -2;
        record.nAudioGainRight = 3;
        record.nBrightness = 11;
        record.nContrast = 12;
        record.nHue = 13;
        record.nSaturation = 14;
        record.nY = 15;
        record.nU = 16;
        record.nV = 17;
        // Only red is raised. Green and blue are expected as 0, so a mix-up among the three shows.
        record.nPedestalR = 1;
        record.nForceSequenceHeader = 1;
        record.nVertFilter = 2;
        record.nHorFilter = 5;
        record.nScrStart = 21;
        record.nVideoDelay = 22;
        record.nSystemHeaderRate = 23;
        // With the packet size of 2048 this agrees with the expected SetPackSize=8192, 4 x 2048.
        record.nPacketsPerPack = 4;
        // Text settings reach the encoder as numbers: "Dual Channel" is expected as SetAudioMode=2
        // and "None" as SetAudioAttenuation=1.
        SetRecordText(record.szAudioMode, "Dual Channel");
        SetRecordText(record.szAudioAttenuation, "None");
    }
    void TearDown() override { SetCueSettleWait(m_previousWait); }

    ECLRECORD record{};
    RecordingEncoder encoder;
    CueSettleWait m_previousWait = nullptr;
};

// The setters expected even for an appended clip, in sending order. They are the first 19 calls of
// the full sequence less audio attenuation, mode and sample rate.
const std::vector<std::string> kAlwaysSent = {
    "SetAudioGainLeft=-2",  "SetAudioGainRight=3", "SetBrightness=11",  "SetContrast=12",
    "SetHue=13",            "SetSaturation=14",    "SetYLevel=15",      "SetULevel=16",
    "SetVLevel=17",         "SetRedAdjust=1",      "SetGreenAdjust=0",  "SetBlueAdjust=0",
    "SetForceSequenceHeader=1", "SetForceIFrame=0", "SetVerticalFilter=2", "SetHorizontalFilter=5",
};

// Compares the whole list, so an added, lost or moved call fails, as does a changed value. Cue
// must follow the last parameter and SetWaiting must follow Cue, with a single wait of 1000 ms.
TEST_F(ApplyToEncoderTest, FullRecordInItsFixedOrder)
{
    ASSERT_EQ(record.ApplyToEncoder(&encoder), 1);
    const std::vector<std::string> expected = {
        "SetAudioGainLeft=-2", "SetAudioGainRight=3", "SetAudioAttenuation=1", "SetAudioMode=2",
        "SetAudioSampleRate=44100", "SetBrightness=11", "SetContrast=12", "SetHue=13", "SetSaturation=14",
        "SetYLevel=15", "SetULevel=16", "SetVLevel=17", "SetRedAdjust=1", "SetGreenAdjust=0", "SetBlueAdjust=0",
        "SetForceSequenceHeader=1", "SetForceIFrame=0", "SetVerticalFilter=2", "SetHorizontalFilter=5",
        "SetAutoSceneDetection=0", "SetDetelecine=0", "SetAlternateDctTable=0", "SetMpegType=0",
        "SetMultiplexerType=0", "SetVideoBitrateType=0", "SetAudioBitrate=192000", "SetVideoBitrate=1150000",
        "SetScrStart=21", "SetVideoDelay=22", "SetUseDropFrameTimecode=0", "SetSystemHeaderInterval=23",
        "SetAudioLock=1", "SetVideoLock=1", "SetCsps=0", "SetCopyrightAudio=0", "SetOriginal=0",
        "SetSystemPackType=0", "SetPacketSize=2048", "SetPackSize=8192", "SetPacksPerSecond=2",
        "SetVideoPacketSize=2048", "SetAudioPacketSize=2048", "SetVbvSize=327680", "SetVbvInitial=327680",
        "SetVideoFormat=0", "SetGopSize=15", "SetIFrameDistance=15", "SetReferenceDistance=3",
        "SetAllGopsClosed=0", "SetAnalogComponentType=1", "SetInputSource=0", "SetAutoColorDetection=1",
        "SetRemoveSetupPedestal=1", "SetAltNonIntraQuantizerMatrix=0", "SetSyncStabilizer=1",
        "SetWindowHorizontalOffset=0", "SetWindowVerticalOffset=0", "SetWindowHorizontalSize=352",
        "SetWindowVerticalSize=240", "SetSequenceHeaderInterval=1", "SetVideoAspectRatio=1", "Cue=1",
        "SetWaiting",
    };
    EXPECT_EQ(encoder.calls, expected);
    EXPECT_EQ(g_waits, (std::vector<std::uint32_t>{1000}));
}

// The clip name "append" selects the short path: no Cue and therefore no settle wait, yet
// SetWaiting still closes the sequence.
TEST_F(ApplyToEncoderTest, AppendClipOnlyAdjustsTheRunningStream)
{
    SetRecordText(record.szClipName, "append");
    ASSERT_EQ(record.ApplyToEncoder(&encoder), 1);
    std::vector<std::string> expected = kAlwaysSent;
    expected.push_back("SetWaiting");
    EXPECT_EQ(encoder.calls, expected);
    EXPECT_TRUE(g_waits.empty());
}

TEST_F(ApplyToEncoderTest, DetelecineCarriesTheVideoFormat)
{
    record.nDetelecine = 1;
    SetRecordText(record.szVideoFormat, "NTSC-Film");
    ASSERT_EQ(record.ApplyToEncoder(&encoder), 1);
    const std::vector<std::string> setters = encoder.Setters();
    EXPECT_NE(std::find(setters.begin(), setters.end(), "SetDetelecine=1"), setters.end());
    // Matched by prefix, so a video format call with any value at all fails the test.
    EXPECT_TRUE(std::none_of(setters.begin(), setters.end(),
                             [](const std::string& s) { return s.rfind("SetVideoFormat", 0) == 0; }));
}

TEST_F(ApplyToEncoderTest, TransportSendsPidsAndPaddingNotTheSystemLayerFlag)
{
    SetRecordText(record.szMultiplexer, "Transport");
    record.nInitialPaddingPackets = 7;
    ASSERT_EQ(record.ApplyToEncoder(&encoder), 1);
    const std::vector<std::string> setters = encoder.Setters();
    // Gives the position of a call, so a difference of 1 between two positions means that the
    // second follows the first directly.
    const auto at = [&](const std::string& call) { return std::find(setters.begin(), setters.end(), call); };
    ASSERT_NE(at("SetPaddingPackets=7"), setters.end());
    ASSERT_NE(at("SetProgramPid=16"), setters.end());
    EXPECT_EQ(at("SetProgramPid=16") - at("SetPaddingPackets=7"), 1);
    EXPECT_EQ(at("SetVideoPid=27") - at("SetProgramPid=16"), 1);
    EXPECT_EQ(at("SetAudioPid=28") - at("SetVideoPid=27"), 1);
    EXPECT_EQ(at("SetVideoFormat=0") - at("SetAudioPid=28"), 1);
    EXPECT_NE(at("SetMultiplexerType=5"), setters.end());
    EXPECT_EQ(at("SetCsps=0"), setters.end());
}

TEST_F(ApplyToEncoderTest, VariableRateAndMpeg2Parameters)
{
    SetRecordText(record.szVideoType, "MPEG 2");
    SetRecordText(record.szVideoBitrateType, "Variable");
    // The value does not go out as given: 12 in the record is expected as SetMinQuant=10.
    record.nMinQuant = 12;
    record.nMpeg2HorizontalResolution = 704;
    // The horizontal resolution is sent only to an encoder that reports this capability; the
    // second half of the test repeats the run without it.
    encoder.capabilities = CAP_LARGE_MPEG2;
    ASSERT_EQ(record.ApplyToEncoder(&encoder), 1);
    const std::vector<std::string> setters = encoder.Setters();
    const auto sent = [&](const std::string& call) {
        return std::find(setters.begin(), setters.end(), call) != setters.end();
    };
    EXPECT_TRUE(sent("SetMinQuant=10"));
    EXPECT_TRUE(sent("SetPeakVideoBitrate=8000000"));
    EXPECT_TRUE(sent("SetVideoBitrateType=2"));
    EXPECT_TRUE(sent("SetMpeg2HorizontalResolution=704"));
    EXPECT_FALSE(sent("SetWindowHorizontalSize=352"));
    EXPECT_FALSE(sent("SetAltNonIntraQuantizerMatrix=0"));

    // A new double drops the calls of the first run, whose SetMpeg2HorizontalResolution=704 would
    // otherwise still be found. The record stays the same, so only the capability differs.
    encoder = RecordingEncoder();
    encoder.capabilities = 0;
    record.ApplyToEncoder(&encoder);
    const std::vector<std::string> small = encoder.Setters();
    EXPECT_EQ(std::find(small.begin(), small.end(), "SetMpeg2HorizontalResolution=704"), small.end());
}

// A negative answer to Cue ends the sequence there: neither the settle wait nor SetWaiting
// follows, and the result is 0.
TEST_F(ApplyToEncoderTest, RefusedCueEndsWithoutWaiting)
{
    encoder.cueResult = -4;
    EXPECT_EQ(record.ApplyToEncoder(&encoder), 0);
    EXPECT_EQ(encoder.calls.back(), "Cue=1");
    EXPECT_TRUE(g_waits.empty());
}

// Unlike a refused Cue, a setter's error is passed over. One refusal comes at the very first call
// and one far into the list, and the run still ends with SetWaiting and returns 1.
TEST_F(ApplyToEncoderTest, RefusedParametersDoNotStopTheSequence)
{
    encoder.refuse["SetAudioGainLeft"] = win::E_UNEXPECTED;
    encoder.refuse["SetGopSize"] = -7;
    EXPECT_EQ(record.ApplyToEncoder(&encoder), 1);
    EXPECT_EQ(encoder.calls.back(), "SetWaiting");
    EXPECT_EQ(record.ApplyToEncoder(nullptr), 0);
}

} // namespace
